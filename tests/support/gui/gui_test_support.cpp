#include "gui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QWebEnginePage>
#include <memory>

#include "app/outside_requests.h"
#include "common/shared_state.h"
#include "loopback_http_server.h"
#include "playback/route_health.h"
#include "toolkit/user_folders.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {

Endpoints LoopbackEndpoints(const LoopbackHttpServer& server) {
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    Endpoints endpoints;
    endpoints.remoteConfig = server.Url("/config.html");
    endpoints.radio = server.Url("/radio.html");
    endpoints.feedback = server.Url("/feedback.html");
    endpoints.contact = server.Url("/contact.html");
    endpoints.chatGroup = server.Url("/group.html");
    endpoints.chatGroupNumber = "123456";
    endpoints.internetProbe = server.Url("/probe");
    endpoints.defaultVideo = server.Url("/v_19rrm66em8.html");
    endpoints.platformHosts = {host, host, host, host, host};
    endpoints.resourceSiteBase = server.Url("/resource");
    endpoints.blogListAddress = server.Url("/blog/films.html");
    endpoints.videoSearchBase = server.Url("/videosearch");
    for (std::size_t site = 0; site < endpoints.siteSearchHosts.size(); ++site) {
        endpoints.siteSearchHosts[site] = server.Url("/sitesearch/" + std::to_string(site));
    }
    endpoints.liveSite = server.Url("/live");
    endpoints.roomPlayer = "{liveSite}/{room}/{room}";
    return endpoints;
}

std::optional<QVariant> EvaluateScript(QWebEnginePage* page, const QString& script,
                                       std::chrono::milliseconds timeout) {
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [answer](const QVariant& value) { *answer = value; });
    WaitUntil([&] { return answer->has_value(); }, timeout);
    return *answer;
}

void CloseAllWindowsAndReset(bool keepUserFiles) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<ToolkitWindow*>(widget)) {
            DestroyWindow(window);
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Program::Instance().Reset();
    ResetOutsideRequests();
    RouteHealthBoard::Instance().Reset();
    State() = SharedState{};
    SetEndpoints(DefaultEndpoints());
    if (!keepUserFiles) {
        QDir(UserDataFolder()).removeRecursively();
        QDir(UserConfigFolder()).removeRecursively();
    }
}

std::string ConfigPage(const std::string& entries) {
    return "<html><body><!-- 正文开始 -->" + entries + "<!-- 正文结束 --></body></html>";
}

}  // namespace lumaru::test
