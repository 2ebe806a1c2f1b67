#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "loopback_http_server.h"
#include "recording_desktop.h"

namespace lumaru {
class Browser;
class MainWindow;
}  // namespace lumaru

namespace lumaru::test {

// A started program without its event loop: loopback endpoints, a configuration page whose
// route k has the prefix RoutePrefix(k), a recording desktop, and the main window loaded and
// shown after the notice said it is up to date. Every page the server serves names its own
// address, "/popup.html?to=X" asks for a new window on X when clicked, and
// "/popup-on-load.html?to=X" asks for one without a click. A test serves pages of its own
// through pages_, set before LoadMain and asked first (on the server's threads).
class ShellTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the main window as the program's start does (the notice window runs inside).
    void LoadMain();

    std::string RoutePrefix(int route) const;
    // Opens the page that asks for a pop-up of `to` in the browser and clicks into it, as a user
    // does.
    void ClickPopUp(Browser* browser, const std::string& to);
    // The requests a browser made: without those of the program's own fetches, such as the
    // route check's.
    std::vector<Request> BrowserRequests() const;
    QString Url(const std::string& path) const {
        return QString::fromStdString(server_->Url(path));
    }

    std::function<std::optional<Reply>(const Request&)> pages_;
    std::unique_ptr<LoopbackHttpServer> server_;
    std::string configPage_;
    RecordingDesktop* desktop_ = nullptr;
    MainWindow* main_ = nullptr;
};

}  // namespace lumaru::test
