#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cmath>
#include <iostream>
#include <map>
#include <mutex>

#include "app/main_window.h"
#include "blocking/request_blocker.h"
#include "common/endpoints.h"
#include "demo/demo_pages.h"
#include "demo/demo_server.h"
#include "demo/demo_world.h"
#include "gui_test_support.h"
#include "playback/address_history.h"
#include "playback/route_failover.h"
#include "recording_desktop.h"
#include "toolkit/browser.h"
#include "toolkit/kept_file_writer.h"
#include "toolkit/layout.h"
#include "toolkit/window_registry.h"

namespace lumaru {
namespace {

using namespace std::chrono_literals;
using demo::DemoRoute;
using Phase = RouteFailover::Phase;

constexpr const char* kVideoPath = "/v_19rrm66em8.html";

std::array<DemoRoute, 9> AllPlay() {
    std::array<DemoRoute, 9> routes;
    routes.fill(DemoRoute::kPlays);
    return routes;
}

// The demo world with routes that answer as each test says, and the main window on it. The demo
// configuration leaves route 3 without an address and puts route 7 where nothing listens.
class FailoverTest : public testing::Test {
protected:
    void Start(const std::array<DemoRoute, 9>& routes, double adSpeed = 1) {
        demo::DemoOptions options;
        options.routes = routes;
        options.adSpeed = adSpeed;
        // The route pages the browser asked for this video; the route check asks without it.
        options.onRequest = [this](const demo::HttpRequest& request) {
            if (request.path.rfind("/route/", 0) == 0 &&
                request.query.find("v_19rrm66em8") != std::string::npos) {
                std::lock_guard lock(mutex_);
                ++loads_[request.path];
            }
        };
        std::string error;
        server_ = demo::StartDemoServer(0, &error, options);
        ASSERT_TRUE(server_) << error;
        SetEndpoints(demo::DemoEndpoints(server_->Port()));
        test::InstallRecordingDesktop();
        main_ = LoadWindow<MainWindow>();
        ASSERT_TRUE(test::WaitUntil([] { return RequestBlocker::Instance().FilterReady(); }));
        failover_ = RouteFailover::Of(main_);
        ASSERT_TRUE(failover_);
    }

    void TearDown() override {
        test::CloseAllWindowsAndReset();
        server_.reset();
    }

    QString VideoAddress() const {
        return QString::fromStdString(demo::DemoBase(server_->Port()) + kVideoPath);
    }

    void Press(int route) {
        Control<QComboBox>(main_, "组合框1")->setCurrentIndex(route);
        Control<QLineEdit>(main_, "编辑框1")->setText(VideoAddress());
        QTest::mouseClick(Control<QPushButton>(main_, "按钮2"), Qt::LeftButton);
    }

    QWebEnginePage* Page() { return Control<Browser>(main_, "超文本浏览框1")->BrowserPage(); }

    // Runs a script of the page's own (its main world) in the route page.
    QVariant PageScript(const QString& script) {
        return test::EvaluateScript(Page(), script, 5s).value_or(QVariant());
    }

    // A route page's first play waits for a renderer and a media pipeline to start: seconds on a
    // quiet machine, many more on one that builds beside the tests.
    bool PlaysFrom(double seconds, std::chrono::milliseconds timeout = 60s) {
        return test::WaitUntil(
            [&] {
                const auto main = failover_->MainVideo();
                return failover_->phase() == Phase::kPlaying && main && main->position >= seconds;
            },
            timeout);
    }

    double Position() const {
        const auto main = failover_->MainVideo();
        return main ? main->position : -1;
    }

    std::map<std::string, int> Loads() {
        std::lock_guard lock(mutex_);
        return loads_;
    }

    std::unique_ptr<demo::HttpServer> server_;
    MainWindow* main_ = nullptr;
    RouteFailover* failover_ = nullptr;
    std::mutex mutex_;
    std::map<std::string, int> loads_;
};

// Each way a route fails hands the video to another route that plays it, once, with the status
// line saying so; the selector shows the route that plays.
struct Way {
    const char* name;
    int route;         // the route the user picks
    DemoRoute answer;  // how it answers (routes 3 and 7 fail through the configuration)
    PlaybackFailure expected;
};

void PrintTo(const Way& way, std::ostream* out) {
    *out << way.name;
}

class FailoverWayTest : public FailoverTest, public testing::WithParamInterface<Way> {};

TEST_P(FailoverWayTest, TheNextRoutePlays) {
    const Way way = GetParam();
    std::array<DemoRoute, 9> routes = AllPlay();
    routes[static_cast<std::size_t>(way.route)] = way.answer;
    Start(routes);
    QSignalSpy failed(failover_, &RouteFailover::RouteFailed);
    QStringList said;
    QObject::connect(failover_, &RouteFailover::PhaseChanged, failover_,
                     [&] { said << failover_->StatusText(); });
    Press(way.route);

    ASSERT_TRUE(PlaysFrom(1, 75s)) << int(failover_->phase());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toInt(), way.route);
    EXPECT_EQ(failed[0][1].value<PlaybackFailure>(), way.expected);
    const int playing = failover_->PlayingRoute();
    EXPECT_NE(playing, way.route);
    EXPECT_EQ(Control<QComboBox>(main_, "组合框1")->currentIndex(), playing);
    const QString switching =
        QStringLiteral("线路%1无法播放，正在换到线路%2").arg(way.route + 1).arg(playing + 1);
    EXPECT_TRUE(said.contains(switching)) << said.join(" / ").toStdString();
    for (const auto& [page, count] : Loads()) {
        EXPECT_EQ(count, 1) << page;
    }
    std::cout << "detected " << way.name << " after "
              << failed[0][2].value<std::chrono::milliseconds>().count() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailoverWayTest,
    testing::Values(
        Way{"SaysFailed", 2, DemoRoute::kSaysFailed, PlaybackFailure::kRouteSaysFailed},
        Way{"HttpError", 2, DemoRoute::kHttpError, PlaybackFailure::kErrorPage},
        Way{"MediaError", 2, DemoRoute::kMediaError, PlaybackFailure::kMediaError},
        Way{"NoVideo", 2, DemoRoute::kNoVideo, PlaybackFailure::kNoVideo},
        Way{"NoAnswer", 2, DemoRoute::kSilent, PlaybackFailure::kNoAnswer},
        Way{"NoAddress", demo::kEmptyDemoRoute, DemoRoute::kPlays, PlaybackFailure::kNoAddress},
        Way{"Refused", demo::kRefusedDemoRoute, DemoRoute::kPlays, PlaybackFailure::kNoConnection}),
    [](const testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

// With no route that plays, every route is tried once and the status line says so; the selector
// goes back to the user's choice.
TEST_F(FailoverTest, AllRoutesFailingSaysSoAndStops) {
    Start({DemoRoute::kSaysFailed, DemoRoute::kHttpError, DemoRoute::kMediaError,
           DemoRoute::kSaysFailed, DemoRoute::kHttpError, DemoRoute::kMediaError,
           DemoRoute::kSaysFailed, DemoRoute::kHttpError, DemoRoute::kMediaError});
    QSignalSpy failed(failover_, &RouteFailover::RouteFailed);
    Press(4);
    ASSERT_TRUE(test::WaitUntil([&] { return failover_->phase() == Phase::kFailed; }, 120s));
    // Route 3 has no address: the chosen route and seven others are tried.
    EXPECT_EQ(failed.size(), 8);
    EXPECT_EQ(failover_->StatusText(),
              QStringLiteral("试过的8条线路都无法播放这个视频，请稍后再试或换一个地址"));
    EXPECT_EQ(Control<QComboBox>(main_, "组合框1")->currentIndex(), 4);
    const auto loads = Loads();
    EXPECT_EQ(loads.size(), 7u);  // route 3 has no address, route 7 does not connect
    for (const auto& [page, count] : loads) {
        EXPECT_EQ(count, 1) << page;
    }
    QTest::qWait(2000);
    EXPECT_EQ(failed.size(), 8);
}

// F8 moves the video to the next route, on from where it was; playing the same address again
// goes on from where it was left, and "从头播放" starts over.
TEST_F(FailoverTest, ASwitchByHandAndAReplayGoOnFromThePlace) {
    Start(AllPlay());
    Press(0);
    ASSERT_TRUE(PlaysFrom(7));
    const double before = Position();
    const auto switched = std::chrono::steady_clock::now();
    QTest::keyClick(main_, Qt::Key_F8);
    ASSERT_TRUE(test::WaitUntil(
        [&] { return failover_->PlayingRoute() == 1 && failover_->phase() == Phase::kPlaying; },
        30s));
    ASSERT_TRUE(PlaysFrom(before - 0.5, 10s)) << Position();
    // The new route's video goes on within 2 s of where the old one was, whatever its page took.
    EXPECT_LE(Position(), before + 2) << before;
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - switched).count();
    std::cout << "switched from " << before << " s to " << Position() << " s; the new page took "
              << took << " s\n";

    // The same address again, from the address box: it goes on from the kept place.
    ASSERT_TRUE(PlaysFrom(before + 1));
    const double left = Position();
    Press(0);
    ASSERT_TRUE(PlaysFrom(left - 1));
    EXPECT_TRUE(failover_->StatusText().startsWith(QStringLiteral("从上次看到的 0:")))
        << failover_->StatusText().toStdString();
    auto* startOver = main_->findChild<QPushButton*>(QStringLiteral("播放提示按钮"));
    ASSERT_TRUE(startOver);
    EXPECT_EQ(startOver->text(), QStringLiteral("从头播放"));
    QTest::mouseClick(startOver, Qt::LeftButton);
    EXPECT_TRUE(test::WaitUntil([&] { return Position() >= 0 && Position() < 3; }, 10s))
        << Position();
}

// Route pages as they are: a player that starts with sound while "解析失败" waits in its script and
// a hidden element, one that waits ready behind its play button, one framed from another site, and
// one that plays a short ad first. Each plays the film (never the ad) on the route the user chose
// and is never left.
class WorkingPageTest : public FailoverTest, public testing::WithParamInterface<DemoRoute> {};

TEST_P(WorkingPageTest, IsNeverLeft) {
    std::array<DemoRoute, 9> routes = AllPlay();
    routes[4] = GetParam();
    Start(routes);
    QSignalSpy failed(failover_, &RouteFailover::RouteFailed);
    Press(4);
    ASSERT_TRUE(PlaysFrom(3)) << int(failover_->phase());
    QTest::qWait(4000);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(failover_->PlayingRoute(), 4);
    EXPECT_EQ(failover_->phase(), Phase::kPlaying);
    ASSERT_TRUE(failover_->MainVideo());
    EXPECT_GT(failover_->MainVideo()->duration, 60);
}

INSTANTIATE_TEST_SUITE_P(Pages, WorkingPageTest,
                         testing::Values(DemoRoute::kPlays, DemoRoute::kClickToPlay,
                                         DemoRoute::kFramed, DemoRoute::kAdFirst),
                         [](const testing::TestParamInfo<DemoRoute>& info) {
                             switch (info.param) {
                                 case DemoRoute::kPlays:
                                     return std::string("WithSound");
                                 case DemoRoute::kClickToPlay:
                                     return std::string("WaitingForAClick");
                                 case DemoRoute::kFramed:
                                     return std::string("Framed");
                                 default:
                                     return std::string("AdFirst");
                             }
                         });

// A player that takes no start but its own button's keeps the route: the status line asks for a
// click on the player, and the user's click plays the film there. (On a route whose pop-ups are
// not played: the click also opens the route page's pop-up.)
TEST_F(FailoverTest, APlayerThatWaitsForItsOwnButtonAsksForAClick) {
    std::array<DemoRoute, 9> routes = AllPlay();
    routes[6] = DemoRoute::kOwnButtonOnly;
    Start(routes);
    QSignalSpy failed(failover_, &RouteFailover::RouteFailed);
    Press(6);
    ASSERT_TRUE(test::WaitUntil([&] { return failover_->phase() == Phase::kWaitsForClick; }, 60s))
        << int(failover_->phase());
    EXPECT_EQ(failover_->StatusText(), QStringLiteral("线路7已就绪：请点击播放器开始播放"));
    QTest::qWait(15000);  // past every deadline a route has to play
    EXPECT_EQ(failover_->phase(), Phase::kWaitsForClick);
    EXPECT_TRUE(failed.isEmpty());

    const QRectF button = [&] {
        const QVariantList box =
            PageScript(
                "(function () { var button = document.getElementById('play-button');"
                "  button.scrollIntoView({block: 'center'});"
                "  var r = button.getBoundingClientRect();"
                "  return [r.x, r.y, r.width, r.height]; })()")
                .toList();
        return box.size() == 4 ? QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(),
                                        box[3].toDouble())
                               : QRectF();
    }();
    ASSERT_FALSE(button.isEmpty());
    QWidget* view = Control<Browser>(main_, "超文本浏览框1")->focusProxy();
    ASSERT_TRUE(view);
    QTest::mouseClick(view, Qt::LeftButton, {}, button.center().toPoint());
    ASSERT_TRUE(PlaysFrom(2));
    EXPECT_EQ(failover_->PlayingRoute(), 6);
    EXPECT_TRUE(failover_->StatusText().isEmpty()) << failover_->StatusText().toStdString();
    EXPECT_TRUE(failed.isEmpty());
}

// 90 s of ads (played here at 6 times their speed), then a film that cannot be played: the route
// is handed on, and the next one goes on from the place kept for the film, never the ads'.
TEST_F(FailoverTest, AFilmThatFailsAfterItsAdsIsHandedOnAndResumesAtTheFilmsPlace) {
    std::array<DemoRoute, 9> routes = AllPlay();
    routes[4] = DemoRoute::kLongAdsThenFail;
    Start(routes, /*adSpeed=*/6);
    AddressHistory* history = AddressHistory::Of(Control<QLineEdit>(main_, "编辑框1"));
    ASSERT_TRUE(history);
    history->Add(VideoAddress());
    history->SetPosition(VideoAddress(), 40);
    QSignalSpy failed(failover_, &RouteFailover::RouteFailed);
    Press(4);
    ASSERT_TRUE(test::WaitUntil([&] { return !failed.isEmpty(); }, 60s));
    EXPECT_EQ(failed[0][0].toInt(), 4);
    EXPECT_EQ(failed[0][1].value<PlaybackFailure>(), PlaybackFailure::kMediaError);
    // It failed after its ads, not before them.
    EXPECT_GE(failed[0][2].value<std::chrono::milliseconds>(), 14s);
    EXPECT_DOUBLE_EQ(history->Position(VideoAddress()), 40);
    ASSERT_TRUE(PlaysFrom(40));
    EXPECT_NE(failover_->PlayingRoute(), 4);
    EXPECT_LT(Position(), 45);
}

// What a page the browser has left says does not count for the new route: a frame of the old page
// that speaks up after the switch (here its last report again, from a frame never heard before)
// does not make a route that never answers play.
TEST_F(FailoverTest, ALateReportOfAnOldPageDoesNotCountForTheNewRoute) {
    std::array<DemoRoute, 9> routes = AllPlay();
    routes[1] = DemoRoute::kSilent;
    Start(routes);
    Browser* browser = Control<Browser>(main_, "超文本浏览框1");
    QString last;
    QObject::connect(browser, &Browser::ProgramScriptMessage, failover_,
                     [&](const QString& name, const QString& text) {
                         if (name == QStringLiteral("playback-watch")) {
                             last = text;
                         }
                     });
    Press(0);
    ASSERT_TRUE(PlaysFrom(3));
    ASSERT_TRUE(last.contains(QStringLiteral("\"paused\":false")));
    QSignalSpy failed(failover_, &RouteFailover::RouteFailed);
    QTest::keyClick(main_, Qt::Key_F8);
    ASSERT_TRUE(test::WaitUntil([&] { return failover_->PlayingRoute() == 1; }));
    QString late = last;
    late.replace(QRegularExpression(QStringLiteral("\"frame\":\"[a-z0-9]+\"")),
                 QStringLiteral("\"frame\":\"anewframeoftheoldpage\""));
    for (int i = 0; i < 12 && failed.isEmpty(); ++i) {
        late.replace(QRegularExpression(QStringLiteral("\"position\":[0-9.]+")),
                     QStringLiteral("\"position\":%1").arg(10 + i));
        emit browser->ProgramScriptMessage(QStringLiteral("playback-watch"), late);
        QTest::qWait(1000);
    }
    ASSERT_TRUE(test::WaitUntil([&] { return !failed.isEmpty(); }, 20s));
    EXPECT_EQ(failed[0][0].toInt(), 1);
    EXPECT_EQ(failed[0][1].value<PlaybackFailure>(), PlaybackFailure::kNoAnswer);
}

// An episode picked inside the route page becomes the address played: in the address box, first
// in the recent addresses, and where its place is kept. The recent addresses are written on a
// thread of their own, never the window's.
TEST_F(FailoverTest, AnEpisodePickedInsideTheRoutePageBecomesTheAddress) {
    std::atomic<int> written = 0;
    std::atomic<int> writtenByTheWindows = 0;
    QThread* windows = QThread::currentThread();
    KeptFileWriter::SetWrittenObserver([&](const QString&) {
        ++written;
        writtenByTheWindows += QThread::currentThread() == windows;
    });
    Start(AllPlay());
    Press(0);
    ASSERT_TRUE(PlaysFrom(2));
    const QString episode =
        VideoAddress().replace(QStringLiteral(".html"), QStringLiteral("-2.html"));
    PageScript("document.getElementById('episode-2').click()");
    auto* box = Control<QLineEdit>(main_, "编辑框1");
    ASSERT_TRUE(test::WaitUntil([&] { return box->text() == episode; }))
        << box->text().toStdString();
    AddressHistory* history = AddressHistory::Of(box);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->Addresses().value(0), episode);
    ASSERT_TRUE(PlaysFrom(7));
    EXPECT_EQ(failover_->PlayingRoute(), 0);
    // Leaving keeps the episode's place, not the first address's.
    QTest::keyClick(main_, Qt::Key_F8);
    EXPECT_GE(history->Position(episode), 6);
    EXPECT_EQ(history->Position(VideoAddress()), 0);
    EXPECT_TRUE(test::WaitUntil([&] { return written > 0; }));
    EXPECT_EQ(writtenByTheWindows, 0);
    KeptFileWriter::SetWrittenObserver({});
}

// A page's own script that hears every message, in a frame of its own where the orders pass,
// sees no key and cannot use what it sees: an order played again, or changed, seeks nothing.
TEST_F(FailoverTest, APagesOwnScriptCannotSeekTheFilmWithTheProgramsOrders) {
    Start(AllPlay());
    Press(0);
    ASSERT_TRUE(PlaysFrom(2));
    PageScript(
        "window.heard = [];"
        "var spy = document.createElement('iframe'); document.body.appendChild(spy);"
        "spy.contentWindow.addEventListener('message', function (e) {"
        "  window.heard.push(e.data); });");
    // "从头播放" sends the film back to its start: an order the spy's frame is handed too.
    auto* startOver = main_->findChild<QPushButton*>(QStringLiteral("播放提示按钮"));
    ASSERT_TRUE(startOver);
    emit startOver->clicked();
    ASSERT_TRUE(test::WaitUntil([&] { return PageScript("window.heard.length").toInt() > 0; }));
    EXPECT_FALSE(PageScript("JSON.stringify(window.heard)")
                     .toString()
                     .contains(QStringLiteral("lumaruCommand")));
    ASSERT_TRUE(PlaysFrom(4));
    // The order again, and changed to another place, from the page and from its frame.
    PageScript(
        "var order = window.heard[0];"
        "var changed = {lumaruOrder: order.lumaruOrder.replace(/\\|[0-9.]+$/, '|1.0'),"
        "  code: order.code};"
        "for (var target of [window, document.querySelector('iframe').contentWindow]) {"
        "  target.postMessage(order, '*'); target.postMessage(changed, '*'); }"
        "window.postMessage({lumaruOrder: '999999|x|y|0|seek|1.0', code: order.code}, '*');");
    QTest::qWait(1500);
    EXPECT_GE(Position(), 4);
}

}  // namespace
}  // namespace lumaru
