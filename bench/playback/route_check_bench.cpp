// The route check's cost to the GUI thread: three route selectors marked while nine routes are
// checked against a loopback site whose routes answer at once, late, with an error or never,
// against the same selectors with the event loop idle for as long. Prints the longest gap between
// two ticks of a 1 ms timer on the GUI thread in each, and the check's time.
//   route_check_bench [--runs N]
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
#include <vector>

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

// Spins the event loop until `done` or `limit`; answers the seconds taken and the longest gap in
// milliseconds between two ticks of a 1 ms timer.
template <typename Done>
std::pair<double, double> Watch(Done done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    ticker.start(1);
    while (!done() && clock.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
    return {clock.nsecsElapsed() / 1e9, static_cast<double>(longestGap)};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    QApplication app(argc, argv);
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
    std::vector<double> checkSeconds, checkStalls, idleStalls;
    for (int run = 0; run < runs; ++run) {
        board.Recheck();
        const auto [seconds, stall] = Watch([&] { return !board.Checking(); }, 30s);
        checkSeconds.push_back(seconds);
        checkStalls.push_back(stall);
        const auto idle = Watch([] { return false; },
                                std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
        idleStalls.push_back(idle.second);
    }
    lumaru::State().routeProbeWorker.reset();
    std::printf("Nine routes checked, three selectors marked, %d runs, medians [worst]\n", runs);
    std::printf("  check took:                         %.2f s\n", Median(checkSeconds));
    std::printf("  longest GUI stall while checking:   %.0f ms [%.0f ms]\n", Median(checkStalls),
                *std::max_element(checkStalls.begin(), checkStalls.end()));
    std::printf("  longest GUI stall idle, as long:    %.0f ms [%.0f ms]\n", Median(idleStalls),
                *std::max_element(idleStalls.begin(), idleStalls.end()));
    return 0;
}
