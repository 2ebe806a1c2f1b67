#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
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
#include "playback/route_failover.h"
#include "recording_desktop.h"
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
    void Start(const std::array<DemoRoute, 9>& routes) {
        demo::DemoOptions options;
        options.routes = routes;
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

    void Press(int route) {
        Control<QComboBox>(main_, "组合框1")->setCurrentIndex(route);
        Control<QLineEdit>(main_, "编辑框1")
            ->setText(QString::fromStdString(demo::DemoBase(server_->Port()) + kVideoPath));
        QTest::mouseClick(Control<QPushButton>(main_, "按钮2"), Qt::LeftButton);
    }

    bool PlaysFrom(double seconds, std::chrono::milliseconds timeout = 30s) {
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

    ASSERT_TRUE(PlaysFrom(1, 45s)) << int(failover_->phase());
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

// A route page that plays a short ad before the main video: the ad is neither a failure nor the
// main video.
TEST_F(FailoverTest, AnAdBeforeTheMainVideoIsNeitherAFailureNorTheMainVideo) {
    std::array<DemoRoute, 9> routes = AllPlay();
    routes[8] = DemoRoute::kAdFirst;
    Start(routes);
    QSignalSpy failed(failover_, &RouteFailover::RouteFailed);
    Press(8);
    ASSERT_TRUE(PlaysFrom(3));
    EXPECT_EQ(failover_->PlayingRoute(), 8);
    ASSERT_TRUE(failover_->MainVideo());
    EXPECT_GT(failover_->MainVideo()->duration, 60);
    EXPECT_TRUE(failed.isEmpty());
}

}  // namespace
}  // namespace lumaru
