#include "playback/route_test_window.h"

#include <QComboBox>
#include <QPushButton>

#include "common/endpoints.h"
#include "common/shared_state.h"
#include "net/url_parts.h"
#include "playback/route_selector.h"
#include "playback/route_table.h"
#include "toolkit/browser.h"
#include "toolkit/gbk_text.h"
#include "toolkit/layout.h"
#include "toolkit/main_window_seam.h"

namespace lumaru {
namespace {

constexpr ControlSpec kRouteTestLayout[] = {
    {"标签1", ControlKind::Label, nullptr, 56, 0, 56, 40, "测试线路："},
    {"组合框1", ControlKind::ComboList, nullptr, 136, 8, 88, 20, "", LabelledBy("标签1")},
    {"按钮1", ControlKind::Button, nullptr, 264, 8, 72, 24, "测试播放"},
    {"超文本浏览框1", ControlKind::Browser, nullptr, 0, 32, 592, 328, "", Says("测试页面")},
};

}  // namespace

RouteTestWindow::RouteTestWindow() {
    setWindowTitle(QString());
    setAccessibleName(QStringLiteral("线路测试"));  // no caption, but a screen reader needs a name
    BuildLayout(this, kRouteTestLayout);
    SetOuterGeometry(50, 50, 595, 390);
    auto* routes = Control<QComboBox>(this, "组合框1");
    FillRouteSelector(routes);
    connect(Control<QPushButton>(this, "按钮1"), &QPushButton::clicked, this,
            &RouteTestWindow::TestRoute);
    // A pop-up shows in this browser itself, when it is a web address.
    auto* browser = Control<Browser>(this, "超文本浏览框1");
    // "测试播放" is the click the route page's player waits for.
    browser->SetMediaStartsWithoutClick(true);
    browser->OnNewWindowRequested([browser](const QString& address) {
        if (IsWebAddress(ToGbk(address))) {
            browser->SetAddress(address);
        }
        return false;
    });
}

void RouteTestWindow::Created() {
    SetMainWindowVisible(false);
}

void RouteTestWindow::AboutToBeDestroyed() {
    SetMainWindowVisible(true);
}

void RouteTestWindow::TestRoute() {
    const int route = Control<QComboBox>(this, "组合框1")->currentIndex();
    if (route < 0 || route >= kRouteCount) {
        return;
    }
    const auto samples = RouteSampleTable(CurrentEndpoints());
    Control<Browser>(this, "超文本浏览框1")
        ->SetAddress(FromGbk(
            ComposeRouteAddress(PlayingRoutes(), route, samples[static_cast<std::size_t>(route)])));
}

}  // namespace lumaru
