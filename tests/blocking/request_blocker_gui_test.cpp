// The request blocker with the real browser engine: a route page loads a script, an image and a
// frame from hosts on the lists (which reach a loopback proxy when they are not blocked) and
// resources of its own from the page's server; rules on paths, stand-ins and exceptions for some
// pages; and a page that sends the browser to a harmful host.
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <QComboBox>

#include "app/main_window.h"
#include "blocking/blocked_count.h"
#include "blocking/filter_lists.h"
#include "blocking/request_blocker.h"
#include "demo/demo_clip.h"
#include "gui_test_support.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/layout.h"
#include "toolkit/program_pages.h"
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
            if (request.target == "http://selfnav.lumaru-test.example/start.html") {
                return Reply::Ok(
                    "<html><body><script>location.href = '/ad-frame.html';</script></body></html>");
            }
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
        // What each blocked request was answered with: a stand-in's name, or empty.
        standInScope_ = std::make_unique<QObject>();
        QObject::connect(
            &RequestBlocker::Instance(), &RequestBlocker::Blocked, standInScope_.get(),
            [this](const QUrl&, const QString& standIn) { standIns_.push_back(standIn); });
    }

    void TearDown() override {
        standInScope_.reset();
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

    std::vector<QString> standIns_;
    std::unique_ptr<QObject> standInScope_;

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

// A playing route page opens a pop-under on its first click, through a link laid over its player
// or with window.open, at a host the lists name only for pop-ups. It is dropped: never played
// through the route, the video's page stays, and it counts as blocked. A click pop-up to the
// page's own site still plays through the route.
TEST_F(RequestBlockerTest, APopUnderOnTheFirstClickIsDroppedAndCounted) {
    const std::string popunder = "http://popunder.lumaru-test.example/landing?id=7";
    pages_ = [](const Request& request) -> std::optional<Reply> {
        if (request.target == "/clip.mp4") {
            return Reply::Make("200 OK", {{"Content-Type", "video/mp4"}}, demo::kDemoClip);
        }
        if (request.target.rfind("/player.html?", 0) != 0) {
            return std::nullopt;
        }
        const bool link = request.target.find("how=link") != std::string::npos;
        const std::string to = request.target.substr(request.target.find("&to=") + 4);
        return Reply::Ok(
            "<html><body style=\"margin:0\"><video src=\"/clip.mp4\" autoplay muted loop "
            "style=\"width:100%;height:100%\"></video>" +
            (link ? "<a target=\"_blank\" href=\"" + to +
                        "\" style=\"position:fixed;left:0;top:0;right:0;bottom:0\"></a>"
                  : "<script>document.addEventListener('click', function () {"
                    "  window.open('" +
                        to + "'); }, {once: true});</script>") +
            "</body></html>");
    };
    LoadMain();
    ASSERT_TRUE(WaitUntil([] { return RequestBlocker::Instance().FilterReady(); }));
    Control<QComboBox>(main_, "组合框1")->setCurrentIndex(0);
    Browser* browser = main_->MainBrowser();
    const BlockedCount* count = BlockedCount::Of(browser);
    ASSERT_NE(count, nullptr);
    const std::size_t proxiedBefore = Proxy().RequestCount();
    for (const char* how : {"link", "open"}) {
        const QString page = Url(std::string("/player.html?how=") + how + "&to=" + popunder);
        browser->SetAddress(page);
        ASSERT_TRUE(WaitUntil([&] {
            return EvaluateScript(browser->BrowserPage(),
                                  "document.readyState == 'complete' ? location.href : ''")
                       .value_or(QVariant())
                       .toUrl() == QUrl(page);
        }));
        const int before = count->Count();
        QWidget* view = browser->focusProxy() ? browser->focusProxy() : browser;
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(40, 40));
        EXPECT_TRUE(WaitUntil([&] { return count->Count() == before + 1; })) << how;
        QTest::qWait(500);
        EXPECT_EQ(browser->url(), QUrl(page)) << how;
        // Neither opened nor played through the route.
        for (const std::string& target : ProxiedSince(proxiedBefore)) {
            EXPECT_EQ(target.find("popunder"), std::string::npos) << target;
        }
        for (const Request& request : BrowserRequests()) {
            EXPECT_NE(request.target.rfind("/route/", 0), 0u) << request.target;
        }
    }
    const std::string own = server_->Url("/x/cover/abc/video.html");
    ClickPopUp(browser, own);
    EXPECT_TRUE(WaitUntil(
        [&] { return browser->url() == QUrl(QString::fromStdString(RoutePrefix(0) + own)); }));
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
    const LoadedFilters loaded = LoadFilters(FilterListsFolder(), OwnBlockedHostsPath());
    RequestBlocker::Instance().SetFilters(loaded.requests, loaded.harmfulHosts);
    RequestBlocker::Instance().SetEnabled(true);
    before = Proxy().RequestCount();
    main_->MainBrowser()->BrowserPage()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    ASSERT_TRUE(WaitUntil(
        [&] { return Proxied(before, "http://good.ads.lumaru-test.example/allowed.png"); }));
    QTest::qWait(500);
    EXPECT_FALSE(Proxied(before, "http://mine.lumaru-test.example/own-list.png"));
    EXPECT_FALSE(Proxied(before, "http://ads.lumaru-test.example/ad.js"));
}

// A page whose ads only the lists' finer rules name: a script by its path, an ad SDK the page waits
// on (answered with a stand-in that does nothing, so the page goes on), and a blocked host whose
// player script an exception lets through on the test's own pages.
TEST_F(RequestBlockerTest, PathRulesStandInsAndExceptionsForSomePages) {
    pages_ = [](const Request& request) -> std::optional<Reply> {
        if (request.target == "/rules.html") {
            return Reply::Ok(
                "<html><head><title>loading</title>"
                "<script src=\"http://clean.lumaru-test.example/js/lumaru-banner-ad.js\"></script>"
                "<script src=\"http://ima.lumaru-test.example/ima3.js\"></script>"
                "<script src=\"http://cdn.lumaru-test.example/player.js\"></script>"
                "</head><body><img src=\"http://cdn.lumaru-test.example/banner.png\">"
                "<script>document.title = window.google && google.ima ? 'ima' : 'none';"
                "</script></body></html>");
        }
        return std::nullopt;
    };
    const std::size_t before = Proxy().RequestCount();
    LoadMain();
    ASSERT_TRUE(WaitUntil([] { return RequestBlocker::Instance().FilterReady(); }));
    Browser* browser = main_->MainBrowser();
    browser->SetAddress(Url("/rules.html"));
    // The page ran on past the stand-in, which did what the SDK would have: define google.ima.
    EXPECT_TRUE(WaitUntil([&] { return browser->BrowserPage()->title() == "ima"; }))
        << browser->BrowserPage()->title().toStdString();
    EXPECT_TRUE(
        WaitUntil([&] { return Proxied(before, "http://cdn.lumaru-test.example/player.js"); }));
    QTest::qWait(500);
    for (const char* blocked : {"lumaru-banner-ad.js", "ima3.js", "banner.png"}) {
        for (const std::string& target : ProxiedSince(before)) {
            EXPECT_EQ(target.find(blocked), std::string::npos) << target;
        }
    }
    EXPECT_NE(std::find(standIns_.begin(), standIns_.end(), QStringLiteral("google-ima.js")),
              standIns_.end());
}

// A blocked frame is answered with an empty frame: where the ad was, the page shows nothing, not
// the engine's error page.
TEST_F(RequestBlockerTest, ABlockedFrameComesBackEmpty) {
    LoadMain();
    LoadAdsPage();
    EXPECT_TRUE(WaitUntil([&] {
        return std::find(standIns_.begin(), standIns_.end(), QStringLiteral("noop.html")) !=
               standIns_.end();
    }));
    // The ad script and pictures fail as before: there is nothing to show in their place.
    EXPECT_GE(std::count(standIns_.begin(), standIns_.end(), QString()), 3);
}

// A frame whose page sends it on to another page of its own site starts that load itself, so
// the engine names the frame as its initiator; the lists mean the frame's loads for the page that
// holds the frame, to which the ad is a third party.
TEST_F(RequestBlockerTest, AFrameThatSendsItselfOnIsJudgedByThePageHoldingIt) {
    pages_ = [](const Request& request) -> std::optional<Reply> {
        if (request.target == "/holds-frame.html") {
            return Reply::Ok(
                "<html><body><iframe src=\"http://selfnav.lumaru-test.example/start.html\">"
                "</iframe></body></html>");
        }
        return std::nullopt;
    };
    const std::size_t before = Proxy().RequestCount();
    LoadMain();
    ASSERT_TRUE(WaitUntil([] { return RequestBlocker::Instance().FilterReady(); }));
    main_->MainBrowser()->SetAddress(Url("/holds-frame.html"));
    EXPECT_TRUE(WaitUntil([&] { return !standIns_.empty(); }));
    EXPECT_TRUE(Proxied(before, "http://selfnav.lumaru-test.example/start.html"));
    EXPECT_FALSE(Proxied(before, "http://selfnav.lumaru-test.example/ad-frame.html"));
}

// A page that sends the browser to a host on the malware lists gets the program's warning page,
// which names the host: "返回" goes back, "仍然打开" goes on. What the program sends the browser to
// is never stopped.
TEST_F(RequestBlockerTest, AHarmfulHostAPageSendsTheBrowserToShowsTheWarning) {
    const std::string harmful = "http://harmful.lumaru-test.example/landing.html";
    pages_ = [harmful](const Request& request) -> std::optional<Reply> {
        if (request.target == "/leads-away.html") {
            return Reply::Ok("<html><head><title>away</title></head><body><a id=\"go\" href=\"" +
                             harmful + "\">go</a></body></html>");
        }
        return std::nullopt;
    };
    const std::size_t before = Proxy().RequestCount();
    LoadMain();
    ASSERT_TRUE(WaitUntil([] { return RequestBlocker::Instance().FilterReady(); }));
    Browser* browser = main_->MainBrowser();
    QWebEnginePage* page = browser->BrowserPage();
    const auto title = [&] { return page->title(); };
    const auto run = [&](const char* script) { EvaluateScript(page, QString::fromLatin1(script)); };
    const auto followTheLink = [&] {
        ASSERT_TRUE(WaitUntil([&] { return title() == "away" && !page->isLoading(); }));
        run("document.getElementById('go').click(); true");
        ASSERT_TRUE(WaitUntil([&] { return title() == kHarmfulPageTitle; }))
            << title().toStdString();
        EXPECT_TRUE(EvaluateScript(page, "document.body.innerText")
                        .value_or(QVariant())
                        .toString()
                        .contains(QStringLiteral("harmful.lumaru-test.example")));
    };

    browser->SetAddress(Url("/leads-away.html"));
    followTheLink();
    run("document.getElementById('back').click(); true");
    followTheLink();
    QTest::qWait(300);
    EXPECT_FALSE(Proxied(before, harmful));
    run("document.getElementById('proceed').click(); true");
    EXPECT_TRUE(WaitUntil([&] { return Proxied(before, harmful); }));

    // Played or typed, the same address opens at once.
    const std::size_t typed = Proxy().RequestCount();
    browser->SetAddress(QString::fromStdString(harmful) + "?typed");
    EXPECT_TRUE(WaitUntil([&] { return Proxied(typed, harmful + "?typed"); }));
    EXPECT_TRUE(WaitUntil([&] {
        return browser->url() == QUrl(QString::fromStdString(harmful) + "?typed") &&
               !page->isLoading();
    }));
    EXPECT_NE(title(), kHarmfulPageTitle);
}

}  // namespace
}  // namespace lumaru::test
