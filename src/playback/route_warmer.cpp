#include "playback/route_warmer.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "net/url_parts.h"
#include "playback/route_table.h"
#include "playback/route_warming.h"
#include "toolkit/browser.h"
#include "toolkit/browser_profile.h"
#include "toolkit/gbk_text.h"
#include "toolkit/layout.h"
#include "toolkit/window.h"

namespace lumaru {
namespace {

const QString kWarmedTitle = QStringLiteral("warmed");

bool& WarmingEnabled() {
    static bool enabled = true;
    return enabled;
}

// A page of the program's own that asks for the origin's root as a page of the profile would,
// with the route site's cookies: the engine keeps credentialed connections apart, and a navigation
// uses only those. HEAD, so that no page comes back; the answer itself is of no interest, and the
// title tells when it is over.
QString ConnectAheadPage(const std::string& origin) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>"
               "fetch('%1/', {method: 'HEAD', mode: 'no-cors', credentials: 'include',"
               " cache: 'no-store'}).finally(function () { document.title = '%2'; });"
               "</script></head><body></body></html>")
        .arg(QString::fromStdString(origin), kWarmedTitle);
}

// Warms the selected route when the user is about to play; see WarmRoutesAhead.
class RouteWarmer final : public QObject {
public:
    explicit RouteWarmer(ToolkitWindow& main)
        : QObject(&main),
          routes_(Control<QComboBox>(&main, "组合框1")),
          browser_(Control<Browser>(&main, "超文本浏览框1")) {
        connect(Control<QLineEdit>(&main, "编辑框1"), &QLineEdit::textChanged, this,
                [this](const QString& text) {
                    if (IsPlainWebAddress(ToGbk(text.trimmed()))) {
                        Warm();
                    }
                });
        connect(routes_, &QComboBox::activated, this, &RouteWarmer::Warm);
        Control<QPushButton>(&main, "按钮2")->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // The pointer comes to rest on "播放".
        if (event->type() == QEvent::Enter) {
            Warm();
        }
        return false;
    }

private:
    void Warm() {
        const int route = routes_->currentIndex();
        if (route < 0 || route >= kRouteCount) {
            return;
        }
        const std::string origin = RouteOrigin(PlayingRoutes()[static_cast<std::size_t>(route)]);
        if (origin.empty() || !schedule_.Due(origin, WarmingSchedule::Clock::now())) {
            return;
        }
        // The main browser's page is made now rather than at the press: a shown page starts its
        // renderer at once, and the route page's navigation takes it over.
        browser_->BrowserPage();
        // The connection through a hidden page of the program's own, which goes once its
        // question is answered (or after a while without answer): the connection stays in the
        // profile's pool.
        auto* page = new QWebEnginePage(BrowserProfile(), this);
        const auto done = [page] { page->deleteLater(); };
        connect(page, &QWebEnginePage::titleChanged, page, [done](const QString& title) {
            if (title == kWarmedTitle) {
                done();
            }
        });
        QTimer::singleShot(kGiveUp, page, done);
        page->setHtml(ConnectAheadPage(origin));
    }

    // How long a warming page may wait for its answer.
    static constexpr std::chrono::seconds kGiveUp{10};

    QComboBox* routes_;
    Browser* browser_;
    WarmingSchedule schedule_;
};

}  // namespace

void WarmRoutesAhead(ToolkitWindow& main) {
    if (WarmingEnabled()) {
        new RouteWarmer(main);
    }
}

void SetRouteWarmingEnabled(bool enabled) {
    WarmingEnabled() = enabled;
}

}  // namespace lumaru
