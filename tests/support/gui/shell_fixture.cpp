#include "shell_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>

#include "app/main_window.h"
#include "common/shared_state.h"
#include "gui_test_support.h"
#include "toolkit/browser.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {

void ShellTest::SetUp() {
    server_ = std::make_unique<LoopbackHttpServer>([this](const Request& request) {
        if (pages_) {
            if (std::optional<Reply> reply = pages_(request)) {
                return *reply;
            }
        }
        if (request.target == "/config.html") {
            return Reply::Ok(configPage_);
        }
        // A page that asks for a pop-up: on a click into it, or on its own as it loads and once
        // more from a timer, as an ad does.
        for (const std::string marker : {"/popup.html?to=", "/popup-on-load.html?to="}) {
            if (request.target.rfind(marker, 0) == 0) {
                const std::string open =
                    "window.open('" + request.target.substr(marker.size()) + "');";
                const bool onLoad = marker == "/popup-on-load.html?to=";
                return Reply::Ok(
                    "<html><head><title>ready</title></head><body style=\"height:100vh\">popup"
                    "<script>" +
                    (onLoad ? open + "setTimeout(function () {" + open + "}, 300);"
                            : "document.addEventListener('click', function () {" + open + "});") +
                    "</script></body></html>");
            }
        }
        return Reply::Ok("<html><body>page " + request.target + "</body></html>");
    });
    SetEndpoints(LoopbackEndpoints(*server_));
    std::string entries;
    const char* keys[] = {"edition111", "edition88", "edition333", "edition4", "edition5",
                          "edition6",   "edition7",  "edition8",   "edition9"};
    for (int route = 0; route < 9; ++route) {
        entries +=
            std::string("[") + keys[route] + "]=" + RoutePrefix(route) + "[/" + keys[route] + "]";
    }
    entries += "[edition12]=Lumaru远程标题[/edition12][edition13]=" + server_->Url("/small.html") +
               "[/edition13][edition3]=3.00[/edition3][editionn3]=3.00[/editionn3]";
    configPage_ = ConfigPage(entries);
    desktop_ = &InstallRecordingDesktop();
}

void ShellTest::LoadMain() {
    main_ = LoadWindow<MainWindow>();
    ASSERT_TRUE(main_->isVisible());
}

void ShellTest::TearDown() {
    CloseAllWindowsAndReset();
    server_.reset();
}

std::string ShellTest::RoutePrefix(int route) const {
    return server_->Url("/route/" + std::to_string(route) + "?u=");
}

std::vector<Request> ShellTest::BrowserRequests() const {
    std::vector<Request> made;
    for (Request& request : server_->Requests()) {
        if (request.Header("User-Agent").value_or("").find("QtWebEngine") != std::string::npos) {
            made.push_back(std::move(request));
        }
    }
    return made;
}

void ShellTest::ClickPopUp(Browser* browser, const std::string& to) {
    const QString page = Url("/popup.html?to=" + to);
    browser->SetAddress(page);
    // The new document itself, loaded, not the one it replaces.
    ASSERT_TRUE(WaitUntil([&] {
        return EvaluateScript(browser->BrowserPage(),
                              "document.readyState == 'complete' ? location.href : ''")
                   .value_or(QVariant())
                   .toUrl() == QUrl(page);
    }));
    // The engine opens a window only from a user's gesture: a click into the page's view.
    QWidget* view = browser->focusProxy() ? browser->focusProxy() : browser;
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
}

}  // namespace lumaru::test
