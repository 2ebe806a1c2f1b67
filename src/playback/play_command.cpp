#include "playback/play_command.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "common/endpoints.h"
#include "common/shared_state.h"
#include "net/url_parts.h"
#include "playback/address_history.h"
#include "playback/route_failover.h"
#include "playback/route_table.h"
#include "toolkit/browser.h"
#include "toolkit/gbk_text.h"
#include "toolkit/layout.h"
#include "toolkit/window.h"

namespace lumaru {

namespace {

Browser* MainBrowserOf(const QWidget& main) {
    return Control<Browser>(&main, "超文本浏览框1");
}

}  // namespace

void UncoverMainBrowser(QWidget& main) {
    // The picture's painter lets its pixels go while it is hidden; going home draws it again.
    Control<QLabel>(&main, "图片框1")->hide();
    Control<QLabel>(&main, "标签1")->hide();
}

void PlayCommand(ToolkitWindow& main) {
    UncoverMainBrowser(main);
    const int route = Control<QComboBox>(&main, "组合框1")->currentIndex();
    if (route >= 0 && route < kRouteCount) {
        auto* box = Control<QLineEdit>(&main, "编辑框1");
        if (AddressHistory* history = AddressHistory::Of(box)) {
            history->Add(box->text());
        }
        if (RouteFailover* failover = RouteFailover::Of(&main)) {
            failover->Play(route, box->text());
        } else {
            MainBrowserOf(main)->SetAddress(
                FromGbk(ComposeRouteAddress(PlayingRoutes(), route, ToGbk(box->text()))));
        }
    }
    main.SetAlwaysOnTop(false);
}

bool RedirectNewWindow(ToolkitWindow& main, const QString& address) {
    // A page may ask for any address; only a web address is played.
    if (!IsWebAddress(ToGbk(address))) {
        return false;
    }
    UncoverMainBrowser(main);
    const int route = Control<QComboBox>(&main, "组合框1")->currentIndex();
    const auto target = RedirectNewWindowTarget(PlayingRoutes(), route, ToGbk(address),
                                                TencentCoverPrefix(CurrentEndpoints()));
    if (target) {
        MainBrowserOf(main)->SetAddress(FromGbk(*target));
    }
    return false;
}

}  // namespace lumaru
