#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVariant>
#include <QWebEnginePage>

#include <QSignalSpy>
#include <algorithm>

#include "app/main_window.h"
#include "blocking/request_blocker.h"
#include "common/endpoints.h"
#include "common/shared_state.h"
#include "demo/demo_pages.h"
#include "demo/demo_server.h"
#include "demo/demo_world.h"
#include "gui_test_support.h"
#include "live/live_window.h"
#include "playback/route_failover.h"
#include "recording_desktop.h"
#include "toolkit/browser.h"
#include "toolkit/clickable_label.h"
#include "toolkit/layout.h"
#include "toolkit/window_registry.h"

namespace lumaru::demo {
namespace {

using namespace std::chrono_literals;

// The demo program's world in one process: the demo server on an ephemeral port and the
// program's windows on the demo endpoints.
class DemoWorldTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server_ = StartDemoServer(0, &error);
        ASSERT_TRUE(server_) << error;
        base_ = DemoBase(server_->Port());
        SetEndpoints(DemoEndpoints(server_->Port()));
        desktop_ = &test::InstallRecordingDesktop();
        // These tests look at what one route page does; on a busy machine a slow page must not
        // be handed on to the next route meanwhile.
        RouteFailover::SetAutoSwitch(false);
    }

    void TearDown() override {
        test::CloseAllWindowsAndReset();
        server_.reset();
    }

    std::unique_ptr<HttpServer> server_;
    std::string base_;
    test::RecordingDesktop* desktop_ = nullptr;
};

TEST_F(DemoWorldTest, OpensWithTheDemoCaptionAndReplaysARoutePagesClickedPopupOnce) {
    auto* main = LoadWindow<MainWindow>();
    ASSERT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Lumaru演示版"));
    ASSERT_EQ(desktop_->messages.size(), 1u);
    EXPECT_EQ(desktop_->messages[0].text, QStringLiteral("已经是最新版本"));

    ASSERT_TRUE(test::WaitUntil([] { return RequestBlocker::Instance().FilterReady(); }));
    const QString routePrefix = QString::fromStdString(base_ + "/route/0?url=");
    Control<QComboBox>(main, "组合框1")->setCurrentIndex(0);
    Control<QLineEdit>(main, "编辑框1")
        ->setText(QString::fromStdString(base_ + "/v_19rrm66em8.html"));
    QTest::mouseClick(Control<QPushButton>(main, "按钮2"), Qt::LeftButton);

    // The route page asks for its pop-up on its own after a moment: without a click it is dropped.
    Browser* browser = main->MainBrowser();
    const QString routePage = routePrefix + QString::fromStdString(base_ + "/v_19rrm66em8.html");
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            return test::EvaluateScript(browser->BrowserPage(),
                                        "document.readyState == 'complete' ? location.href : ''")
                       .value_or(QVariant())
                       .toUrl() == QUrl(routePage);
        },
        45s))
        << browser->url().toString().toStdString();
    QTest::qWait(2500);
    EXPECT_EQ(browser->url(), QUrl(routePage)) << browser->url().toString().toStdString();

    // A click on the page opens it; the main browser plays it through route 0.
    QWidget* view = browser->focusProxy() ? browser->focusProxy() : browser;
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(40, 40));
    const auto playsPopup = [&] { return browser->url().toString().contains(kPopupMarker); };
    ASSERT_TRUE(test::WaitUntil(playsPopup, 20s)) << browser->url().toString().toStdString();
    const QString replay = browser->url().toString();
    EXPECT_TRUE(replay.startsWith(routePrefix)) << replay.toStdString();
    // The replayed route page opens no other pop-up: the browser stays where it is.
    QTest::qWait(3000);
    EXPECT_EQ(browser->url().toString(), replay);
}

// The route page plays the demo clip as soon as it opens: no click on the player.
TEST_F(DemoWorldTest, TheRoutePagePlaysTheClipWithoutAClick) {
    auto* main = LoadWindow<MainWindow>();
    ASSERT_TRUE(main->isVisible());
    // As a user would, "播放" is pressed once the window has come up: its small browser's page
    // (in the same renderer as the route page, on the same host) is there.
    auto* small = Control<Browser>(main, "超文本浏览框2");
    ASSERT_TRUE(test::WaitUntil([&] { return small->url().toString().endsWith("/small.html"); }));
    ASSERT_TRUE(test::WaitUntil([&] { return !small->BrowserPage()->isLoading(); }));
    Control<QComboBox>(main, "组合框1")->setCurrentIndex(0);
    Control<QLineEdit>(main, "编辑框1")
        ->setText(QString::fromStdString(base_ + "/v_19rrm66em8.html"));
    QTest::mouseClick(Control<QPushButton>(main, "按钮2"), Qt::LeftButton);

    QWebEnginePage* page = main->MainBrowser()->BrowserPage();
    double played = 0;
    const auto playing = [&] {
        played = test::EvaluateScript(
                     page,
                     "(function () { var v = document.querySelector('video');"
                     "  return v ? (v.paused ? -1000 - v.readyState : v.currentTime) : -1; })()",
                     5s)
                     .value_or(0)
                     .toDouble();
        return played > 0.5;
    };
    EXPECT_TRUE(test::WaitUntil(playing, 20s)) << played;
}

// Route 1's page frames its player from another site, and the lists' rules hold for the frame's
// own document: the IMA loader, redirected for that site only, is answered by its stand-in, which
// runs in the frame; the player's own script, on a host blocked but for that site, runs there and
// stays blocked in the route page.
TEST_F(DemoWorldTest, AFramedPlayerOfAnotherSiteIsJudgedAsItsOwnDocument) {
    QSignalSpy blocked(&RequestBlocker::Instance(), &RequestBlocker::Blocked);
    auto* main = LoadWindow<MainWindow>();
    ASSERT_TRUE(test::WaitUntil([] { return RequestBlocker::Instance().FilterReady(); }));
    Control<QComboBox>(main, "组合框1")->setCurrentIndex(kFramedDemoRoute);
    Control<QLineEdit>(main, "编辑框1")
        ->setText(QString::fromStdString(base_ + "/v_show/id_XMTcz.html"));
    QTest::mouseClick(Control<QPushButton>(main, "按钮2"), Qt::LeftButton);

    QWebEnginePage* page = main->MainBrowser()->BrowserPage();
    const auto report = [&](const char* item) {
        return test::EvaluateScript(
                   page, QStringLiteral("(function () { var e = document.getElementById("
                                        "'player-report'); return e ? (e.dataset.%1 || '') : ''; "
                                        "})()")
                             .arg(QLatin1String(item)))
            .value_or(QVariant())
            .toString();
    };
    ASSERT_TRUE(test::WaitUntil([&] { return !report("ima").isEmpty(); }, 40s));
    EXPECT_EQ(report("ima"), QStringLiteral("true")) << report("imaLoad").toStdString();
    EXPECT_EQ(report("own"), QStringLiteral("true"));
    EXPECT_EQ(report("ownHere"), QStringLiteral("false"));
    const bool standIn = std::any_of(blocked.begin(), blocked.end(), [](const QList<QVariant>& b) {
        return b.at(1).toString() == QStringLiteral("google-ima.js");
    });
    EXPECT_TRUE(standIn);
}

// A room of the demo live site plays on the live site's own page of the room, which names it.
TEST_F(DemoWorldTest, ADoubleClickedRoomPlaysTheLiveSitesRoomPage) {
    auto* main = LoadWindow<MainWindow>();
    QTest::mouseClick(Control<ClickableLabel>(main, "超级链接框1"), Qt::LeftButton);
    auto* live = FindWindow<LiveWindow>();
    ASSERT_TRUE(live);
    QTest::mouseClick(Control<QPushButton>(live, "按钮1"), Qt::LeftButton);  // "YY首页"
    auto* rooms = Control<QTreeWidget>(live, "超级列表框1");
    // A row comes first and its cells after it.
    ASSERT_TRUE(test::WaitUntil([&] {
        return rooms->topLevelItemCount() > 0 && !rooms->topLevelItem(0)->text(2).isEmpty();
    }));
    QTreeWidgetItem* first = rooms->topLevelItem(0);
    const QString room = first->text(2);
    const QPoint onRow = rooms->visualItemRect(first).center();
    QTest::mouseClick(rooms->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(rooms->viewport(), Qt::LeftButton, {}, onRow);

    QWebEnginePage* page = main->MainBrowser()->BrowserPage();
    const QString roomPage = QString::fromStdString(base_) + "/live/" + room + "/" + room;
    EXPECT_TRUE(test::WaitUntil([&] {
        return page->url().toString() == roomPage &&
               page->title() == QStringLiteral("YY直播间 ") + room;
    })) << page->url().toString().toStdString()
        << " " << page->title().toStdString();
}

}  // namespace
}  // namespace lumaru::demo
