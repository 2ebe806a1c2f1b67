// The route check's cost to the GUI thread: three route selectors marked while nine routes are
// checked against a loopback site whose routes answer at once, late, with an error or never,
// against the same selectors with the event loop idle for as long. Prints, for each, the longest
// single event the GUI thread handled and the longest gap between two ticks of a 1 ms timer on
// it, and the check's time.
//   route_check_bench [--runs N]
#include <time.h>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_runs.h"
#include "common/endpoints.h"
#include "common/shared_state.h"
#include "loopback_http_server.h"
#include "playback/route_health.h"
#include "playback/route_selector.h"

namespace {

using namespace std::chrono_literals;
using lumaru::test::LoopbackHttpServer;
using lumaru::test::Reply;
using lumaru::test::Request;

// Times every event the GUI thread handles, outermost ones only: the longest is the longest the
// GUI thread was kept from everything else.
class TimingApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        longestEventMs_ = std::max(longestEventMs_, clock.nsecsElapsed() / 1e6);
        --depth_;
        return handled;
    }

    double TakeLongestEventMs() { return std::exchange(longestEventMs_, 0.0); }

private:
    int depth_ = 0;
    double longestEventMs_ = 0;
};

struct Stalls {
    double seconds = 0;
    double gapMs = 0;    // the longest gap between two ticks of the timer
    double eventMs = 0;  // the longest single event the GUI thread handled
};

// Spins the event loop until `done` or `limit`, with a 1 ms timer ticking. On a virtual machine
// the gap between ticks also holds the times the machine lent the processor elsewhere; the
// longest event is the GUI thread's own work.
template <typename Done>
Stalls Watch(TimingApplication& app, Done done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceTick;
    sinceTick.start();
    Stalls stalls;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        stalls.gapMs = std::max(stalls.gapMs, static_cast<double>(sinceTick.restart()));
    });
    ticker.start(1);
    app.TakeLongestEventMs();
    while (!done() && clock.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
    stalls.eventMs = app.TakeLongestEventMs();
    stalls.seconds = clock.nsecsElapsed() / 1e9;
    return stalls;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = lumaru::bench::RunsFromArguments(argc, argv, 5);
    TimingApplication app(argc, argv);
    // Routes 0, 4 and 8 answer at once, 1 and 5 after 200 ms and 2 s, 2 with 404, 3 and 6 never,
    // 7 after 900 ms.
    LoopbackHttpServer server([](const Request& request) {
        const std::string& target = request.target;
        const auto route = [&](char digit) {
            return target.starts_with(std::string("/r/") + digit);
        };
        if (route('1'))
            return Reply::Ok("late").Delay(200ms);
        if (route('5'))
            return Reply::Ok("slow").Delay(2s);
        if (route('7'))
            return Reply::Ok("late").Delay(900ms);
        if (route('2'))
            return Reply::Make("404 Not Found", {}, "gone");
        if (route('3') || route('6'))
            return Reply::Hang();
        return Reply::Ok("<html>route</html>");
    });
    lumaru::Endpoints endpoints = lumaru::DefaultEndpoints();
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    endpoints.platformHosts = {host, host, host, host, host};
    lumaru::SetEndpoints(endpoints);
    for (int route = 0; route < 9; ++route) {
        lumaru::State().routeTable[static_cast<std::size_t>(route)] =
            server.Url("/r/" + std::to_string(route) + "?u=");
    }

    std::vector<std::unique_ptr<QComboBox>> selectors;
    for (int i = 0; i < 3; ++i) {
        selectors.push_back(std::make_unique<QComboBox>());
        lumaru::FillRouteSelector(selectors.back().get());
        selectors.back()->show();
    }
    lumaru::RouteHealthBoard& board = lumaru::RouteHealthBoard::Instance();
    // A first check paints the selectors and loads their fonts; it is not counted.
    board.Recheck();
    Watch(
        app, [&] { return !board.Checking(); }, 30s);
    std::vector<double> seconds, checkGap, checkEvent, idleGap, idleEvent;
    for (int run = 0; run < runs; ++run) {
        board.Recheck();
        const Stalls check = Watch(
            app, [&] { return !board.Checking(); }, 30s);
        const Stalls idle = Watch(
            app, [] { return false; },
            std::chrono::milliseconds(static_cast<long long>(check.seconds * 1000)));
        seconds.push_back(check.seconds);
        checkGap.push_back(check.gapMs);
        checkEvent.push_back(check.eventMs);
        idleGap.push_back(idle.gapMs);
        idleEvent.push_back(idle.eventMs);
    }
    lumaru::State().routeProbeWorker.reset();
    const auto worst = [](const std::vector<double>& values) {
        return *std::max_element(values.begin(), values.end());
    };
    std::printf("Nine routes checked, three selectors marked, %d runs, medians [worst]\n", runs);
    std::printf("  check took: %.2f s\n", lumaru::bench::Median(seconds));
    std::printf("  longest event on the GUI thread: checking %.2f ms [%.2f], idle %.2f ms [%.2f]\n",
                lumaru::bench::Median(checkEvent), worst(checkEvent),
                lumaru::bench::Median(idleEvent), worst(idleEvent));
    std::printf("  longest gap between ticks:       checking %.1f ms [%.1f], idle %.1f ms [%.1f]\n",
                lumaru::bench::Median(checkGap), worst(checkGap), lumaru::bench::Median(idleGap),
                worst(idleGap));
    return 0;
}
