// The request blocker with the real browser engine: a route page loads a script, an image and a
// frame from hosts on the lists (which reach a loopback proxy when they are not blocked) and
// resources of its own from the page's server.
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "app/main_window.h"
#include "blocking/blocked_count.h"
#include "blocking/filter_lists.h"
#include "blocking/request_blocker.h"
#include "gui_test_support.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/layout.h"
#include "toolkit/user_folders.h"
#include "toolkit/user_settings.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

// The engine's proxy for the whole test program: the outside hosts of the pages arrive here, by
// their full address; the page's own server on 127.0.0.1 is reached directly. The engine reads
// its switches once, when the first browser profile of the process is made.
LoopbackHttpServer& Proxy() {
    static LoopbackHttpServer* proxy = [] {
        auto* server = new LoopbackHttpServer([](const Request& request) {
            return Reply::Ok("<html><body>outside " + request.target + "</body></html>");
        });
        const QByteArray flags =
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") +
            " --proxy-server=http://127.0.0.1:" + QByteArray::number(server->Port());
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        return server;
    }();
    return *proxy;
}

constexpr const char* kAdsPage =
    "<html><head><title>ads</title>"
    "<script src=\"http://ads.lumaru-test.example/ad.js\"></script>"
    "<script src=\"/own.js\"></script></head><body>"
    "<img src=\"http://ads.lumaru-test.example/banner.png\"><img src=\"/own.png\">"
    "<iframe src=\"http://frames.lumaru-test.example/frame.html\"></iframe>"
    "<iframe src=\"/own-frame.html\"></iframe>"
    "<img src=\"http://good.ads.lumaru-test.example/allowed.png\">"
    "<img src=\"http://pixel.tracker.lumaru-test.example/pixel.gif\">"
    "<img src=\"http://mine.lumaru-test.example/own-list.png\">"
    "</body></html>";

class RequestBlockerTest : public ShellTest {
protected:
    void SetUp() override {
        Proxy();
        ShellTest::SetUp();
        pages_ = [](const Request& request) -> std::optional<Reply> {
            if (request.target == "/ads.html") {
                return Reply::Ok(kAdsPage);
            }
            return std::nullopt;
        };
    }

    void TearDown() override {
        // Back on for the next test, before the settings file goes with the others.
        RequestBlocker::Instance().SetEnabled(true);
        ShellTest::TearDown();
    }

    // The full addresses the proxy received since `from`.
    std::vector<std::string> ProxiedSince(std::size_t from) const {
        std::vector<std::string> targets;
        const std::vector<Request> requests = Proxy().Requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            targets.push_back(requests[i].target);
        }
        return targets;
    }

    bool Proxied(std::size_t from, const std::string& target) const {
        const auto targets = ProxiedSince(from);
        return std::find(targets.begin(), targets.end(), target) != targets.end();
    }

    bool Served(const std::string& target) const {
        const auto requests = server_->Requests();
        return std::any_of(requests.begin(), requests.end(),
                           [&](const Request& request) { return request.target == target; });
    }

    // Loads the ads page in the main browser once the lists are read.
    void LoadAdsPage() {
        ASSERT_TRUE(WaitUntil([] { return RequestBlocker::Instance().FilterReady(); }));
        main_->MainBrowser()->SetAddress(Url("/ads.html"));
        ASSERT_TRUE(WaitUntil(
            [&] { return Served("/own.js") && Served("/own.png") && Served("/own-frame.html"); }));
    }
};

TEST_F(RequestBlockerTest, ListedHostsNeverReachTheNetworkAndThePagesOwnResourcesDo) {
    const std::size_t before = Proxy().RequestCount();
    LoadMain();
    LoadAdsPage();
    // The host under an exception is let through, and so is the one on no list.
    ASSERT_TRUE(WaitUntil([&] {
        return Proxied(before, "http://good.ads.lumaru-test.example/allowed.png") &&
               Proxied(before, "http://mine.lumaru-test.example/own-list.png");
    }));
    QTest::qWait(500);
    for (const std::string& target : ProxiedSince(before)) {
        EXPECT_EQ(target.find("//ads.lumaru-test.example"), std::string::npos) << target;
        EXPECT_EQ(target.find("frames.lumaru-test.example"), std::string::npos) << target;
        EXPECT_EQ(target.find("tracker.lumaru-test.example"), std::string::npos) << target;
    }
    // The main window tells the page's count quietly.
    const BlockedCount* count = BlockedCount::Of(main_->MainBrowser());
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->Count(), 4);
    EXPECT_EQ(Control<QPushButton>(main_, "按钮2")->toolTip(),
              QStringLiteral("本页已拦截 4 个广告请求"));
}

// The page the user asks for is never blocked, even on a listed host.
TEST_F(RequestBlockerTest, ATopLevelPageOnAListedHostStillOpens) {
    const std::size_t before = Proxy().RequestCount();
    LoadMain();
    ASSERT_TRUE(WaitUntil([] { return RequestBlocker::Instance().FilterReady(); }));
    main_->MainBrowser()->SetAddress(QStringLiteral("http://ads.lumaru-test.example/top.html"));
    EXPECT_TRUE(
        WaitUntil([&] { return Proxied(before, "http://ads.lumaru-test.example/top.html"); }));
}

// Switched off, every request goes out; the choice is kept in the user's settings. The user's
// own hosts are blocked too.
TEST_F(RequestBlockerTest, TheUserSwitchesBlockingOffAndAddsHostsOfTheirOwn) {
    LoadMain();
    RequestBlocker::Instance().SetEnabled(false);
    EXPECT_FALSE(ReadSetting(QStringLiteral("blocking/enabled"), true).toBool());
    std::size_t before = Proxy().RequestCount();
    LoadAdsPage();
    EXPECT_TRUE(WaitUntil([&] {
        return Proxied(before, "http://ads.lumaru-test.example/ad.js") &&
               Proxied(before, "http://frames.lumaru-test.example/frame.html");
    }));

    ASSERT_TRUE(WriteFileAtomically(OwnBlockedHostsPath(),
                                    "# my own\nmine.lumaru-test.example\n\nbad line here\n"));
    RequestBlocker::Instance().SetFilter(
        LoadHostFilter(FilterListsFolder(), OwnBlockedHostsPath()).filter);
    RequestBlocker::Instance().SetEnabled(true);
    before = Proxy().RequestCount();
    main_->MainBrowser()->BrowserPage()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    ASSERT_TRUE(WaitUntil(
        [&] { return Proxied(before, "http://good.ads.lumaru-test.example/allowed.png"); }));
    QTest::qWait(500);
    EXPECT_FALSE(Proxied(before, "http://mine.lumaru-test.example/own-list.png"));
    EXPECT_FALSE(Proxied(before, "http://ads.lumaru-test.example/ad.js"));
}

}  // namespace
}  // namespace lumaru::test
