/*
 * GUI tests for the main window's Play button and for how browsers handle pop-ups per route.
 * PlayTest loads the main window on top of ShellTest, then drives named controls and waits for a
 * browser's address or the server's recorded requests. Route addresses come from RoutePrefix, and
 * several tests wait a fixed time before checking that nothing navigated.
 */
#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/main_window.h"
#include "common/endpoints.h"
#include "common/shared_state.h"
#include "gui_test_support.h"
#include "playback/route_failover.h"
#include "playback/route_table.h"
#include "playback/route_test_window.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/layout.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

// Each test starts with the main window loaded, so main_ and its controls are ready.
class PlayTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        LoadMain();
    }

    // Selects the route index in 组合框1, puts the text in 编辑框1 and clicks 按钮2. An index of -1 clears
    // the selection.
    void Play(int route, const QString& text) {
        Control<QComboBox>(main_, "组合框1")->setCurrentIndex(route);
        Control<QLineEdit>(main_, "编辑框1")->setText(text);
        QTest::mouseClick(Control<QPushButton>(main_, "按钮2"), Qt::LeftButton);
    }

    // Polls the browser's address until it equals the expected one and returns whether that
    // happened.
    bool BrowserReaches(Browser* browser, const QString& address) {
        return WaitUntil([&] { return browser->url() == QUrl(address); });
    }

    // Counts visible top-level ToolkitWindows; an unchanged count shows a pop-up opened no new
    // window.
    int ToolkitWindowCount() const {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            count += qobject_cast<ToolkitWindow*>(widget) && widget->isVisible() ? 1 : 0;
        }
        return count;
    }
};

// Playing hides 图片框1 and 标签1 and turns off always-on-top, while leaving 选择框1 checked. Here route
// 8's prefix leads to the server's /route/8?u=, so that request target shows the page really
// loaded.
TEST_F(PlayTest, PlaySendsTheBrowserToTheRoutePrefixFollowedByTheText) {
    main_->SetAlwaysOnTop(true);
    Control<QCheckBox>(main_, "选择框1")->setChecked(true);
    const std::string video = server_->Url("/v_19rrm66em8.html");
    Play(8, QString::fromStdString(video));

    EXPECT_TRUE(Control<QLabel>(main_, "图片框1")->isHidden());
    EXPECT_TRUE(Control<QLabel>(main_, "标签1")->isHidden());
    EXPECT_FALSE(main_->AlwaysOnTop());
    EXPECT_TRUE(Control<QCheckBox>(main_, "选择框1")->isChecked());
    ASSERT_TRUE(
        BrowserReaches(main_->MainBrowser(), QString::fromStdString(RoutePrefix(8) + video)));
    // A real navigation: the route page was asked for.
    EXPECT_TRUE(WaitUntil([&] {
        const auto requests = server_->Requests();
        return std::any_of(requests.begin(), requests.end(), [&](const Request& request) {
            return request.target == "/route/8?u=" + video;
        });
    }));
}

// The text is appended as is: no trimming and no check that it is an address.
TEST_F(PlayTest, PlayComposesAnyTextUnchanged) {
    Play(0, QStringLiteral("  abc def "));
    EXPECT_TRUE(BrowserReaches(main_->MainBrowser(),
                               QString::fromStdString(RoutePrefix(0) + "  abc def ")));
    Play(2, QStringLiteral("not an address"));
    EXPECT_TRUE(BrowserReaches(main_->MainBrowser(),
                               QString::fromStdString(RoutePrefix(2) + "not an address")));
}

// A route without a prefix never sends the browser to the bare video address: with "自动换线路"
// off the status line says why; on, the next route plays it.
TEST_F(PlayTest, AnEmptyPrefixNeverLoadsTheBareAddress) {
    // Table index 3 is shown to the user as 线路4, one higher.
    State().routeTable[3].clear();
    const QString video = Url("/bare.html");
    RouteFailover::SetAutoSwitch(false);
    Play(3, video);
    EXPECT_EQ(RouteFailover::Of(main_)->StatusText(), QStringLiteral("线路4无法播放（没有地址）"));
    RouteFailover::SetAutoSwitch(true);
    Play(3, video);
    const QString routes = QString::fromStdString(server_->Url("/route/"));
    EXPECT_TRUE(WaitUntil([&] {
        const QString address = main_->MainBrowser()->url().toString();
        return address.startsWith(routes) && address.endsWith(video);
    })) << main_->MainBrowser()->url().toString().toStdString();
    // Whichever way the route ends, the bare page is never requested.
    for (const Request& request : BrowserRequests()) {
        EXPECT_NE(request.target, "/bare.html");
    }
}

TEST_F(PlayTest, WithoutARouteThereIsNoNavigationButTheRestHappens) {
    main_->SetAlwaysOnTop(true);
    Play(-1, Url("/v.html"));
    EXPECT_TRUE(Control<QLabel>(main_, "图片框1")->isHidden());
    EXPECT_FALSE(main_->AlwaysOnTop());
    // The wait gives any stray navigation time to show up before the requests are checked.
    QTest::qWait(500);
    for (const Request& request : BrowserRequests()) {
        EXPECT_NE(request.target, "/v.html");
        EXPECT_NE(request.target.rfind("/route/", 0), 0u) << request.target;
    }
    EXPECT_TRUE(main_->MainBrowser()->url().isEmpty());
}

// A clicked pop-up plays in the main browser as RoutePrefix(0) followed by the target, with no
// extra window.
TEST_F(PlayTest, APopUpFromAClickPlaysThroughTheSelectedRouteInTheMainBrowser) {
    const int windowsBefore = ToolkitWindowCount();
    const std::string target = server_->Url("/x/cover/abc/video.html");
    Control<QComboBox>(main_, "组合框1")->setCurrentIndex(0);
    ClickPopUp(main_->MainBrowser(), target);
    EXPECT_TRUE(
        BrowserReaches(main_->MainBrowser(), QString::fromStdString(RoutePrefix(0) + target)));
    EXPECT_EQ(ToolkitWindowCount(), windowsBefore);
}

// A pop-up the page asks for without a click (as it loads, from a timer) is dropped by the engine:
// the main browser stays on the page, whatever route is selected.
TEST_F(PlayTest, APopUpWithoutAClickIsDroppedAndTheMainBrowserStays) {
    Control<QComboBox>(main_, "组合框1")->setCurrentIndex(0);
    const QString page = Url("/popup-on-load.html?to=" + server_->Url("/ad.html"));
    main_->MainBrowser()->SetAddress(page);
    ASSERT_TRUE(BrowserReaches(main_->MainBrowser(), page));
    // The wait leaves room for the page's load-time or timer pop-up to fire.
    QTest::qWait(1500);
    EXPECT_EQ(main_->MainBrowser()->url(), QUrl(page));
    EXPECT_TRUE(main_->MainBrowser()->StatusText().isEmpty());
    for (const Request& request : BrowserRequests()) {
        EXPECT_NE(request.target, "/ad.html");
    }
}

TEST_F(PlayTest, TencentRouteReplacesTheFirst23CharactersOfThePopUp) {
    const std::string cover = "http://" + CurrentEndpoints().platformHosts[1] + "/x/cover";
    Control<QComboBox>(main_, "组合框1")->setCurrentIndex(1);
    const std::string target = server_->Url("/page/video.html");
    ClickPopUp(main_->MainBrowser(), target);
    EXPECT_TRUE(BrowserReaches(main_->MainBrowser(),
                               QString::fromStdString(RoutePrefix(1) + cover + target.substr(23))));
    // A pop-up address shorter than 23 characters becomes the prefix alone.
    ClickPopUp(main_->MainBrowser(), "http://x.y/");
    EXPECT_TRUE(
        BrowserReaches(main_->MainBrowser(), QString::fromStdString(RoutePrefix(1) + cover)));
}

// A page may ask for any address in a pop-up; only web addresses are ever played.
TEST_F(PlayTest, APopUpToAnAddressThatIsNoWebAddressLeavesEveryBrowserWhereItWas) {
    const char* const targets[] = {"file:///etc/passwd", "javascript:alert(1)",
                                   "lumaru-custom:open"};
    Control<QComboBox>(main_, "组合框1")->setCurrentIndex(0);
    for (const char* target : targets) {
        ClickPopUp(main_->MainBrowser(), target);
        QTest::qWait(700);
        // The browser stays on the page that asked for the pop-up.
        EXPECT_EQ(main_->MainBrowser()->url(), QUrl(Url(std::string("/popup.html?to=") + target)))
            << target;
    }

    // 按钮5 opens the RouteTestWindow, whose browser must refuse the same targets.
    QTest::mouseClick(Control<QPushButton>(main_, "按钮5"), Qt::LeftButton);
    auto* browser = Control<Browser>(FindWindow<RouteTestWindow>(), "超文本浏览框1");
    for (const char* target : targets) {
        ClickPopUp(browser, target);
        QTest::qWait(700);
        EXPECT_EQ(browser->url(), QUrl(Url(std::string("/popup.html?to=") + target))) << target;
    }
    // The main browser is still on the last page from the first loop; the test window's pop-ups
    // did not touch it.
    EXPECT_TRUE(main_->MainBrowser()->url() ==
                QUrl(Url(std::string("/popup.html?to=") + targets[2])));
}

// Only routes 5 and 8 are tried. The pop-up's address shows as status text, but the browser stays
// on the asking page.
TEST_F(PlayTest, RoutesFiveToEightIgnoreAPopUp) {
    for (int route : {5, 8}) {
        Control<QComboBox>(main_, "组合框1")->setCurrentIndex(route);
        const std::string target = server_->Url("/route-" + std::to_string(route));
        ClickPopUp(main_->MainBrowser(), target);
        // The pop-up was asked for: its address is the status text meanwhile.
        ASSERT_TRUE(WaitUntil(
            [&] { return main_->MainBrowser()->StatusText() == QString::fromStdString(target); }));
        QTest::qWait(500);
        EXPECT_EQ(main_->MainBrowser()->url(), QUrl(Url("/popup.html?to=" + target))) << route;
    }
}

// Opening the route test hides the main window. Each of routes 0 to 8 plays its sample behind its
// prefix. A clicked pop-up loads its own address, with no prefix, in the test browser. Closing the
// test brings the main window back.
TEST_F(PlayTest, RouteTestPlaysEachSampleAndKeepsPopUpsInItsOwnBrowser) {
    QTest::mouseClick(Control<QPushButton>(main_, "按钮5"), Qt::LeftButton);
    auto* test = FindWindow<RouteTestWindow>();
    ASSERT_TRUE(test);
    EXPECT_TRUE(test->isVisible());
    EXPECT_FALSE(main_->isVisible());

    auto* browser = Control<Browser>(test, "超文本浏览框1");
    const auto samples = RouteSampleTable(CurrentEndpoints());
    for (int route = 0; route < 9; ++route) {
        Control<QComboBox>(test, "组合框1")->setCurrentIndex(route);
        QTest::mouseClick(Control<QPushButton>(test, "按钮1"), Qt::LeftButton);
        EXPECT_TRUE(BrowserReaches(
            browser,
            QString::fromStdString(RoutePrefix(route) + samples[static_cast<std::size_t>(route)])))
            << route;
    }
    // A pop-up from a click shows in the test browser itself.
    const QString target = Url("/popped.html");
    ClickPopUp(browser, target.toStdString());
    EXPECT_TRUE(BrowserReaches(browser, target));
    EXPECT_TRUE(main_->MainBrowser()->url().isEmpty());

    test->close();
    EXPECT_TRUE(main_->isVisible());
}

}  // namespace
}  // namespace lumaru::test
