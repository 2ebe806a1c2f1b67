// Presses of "播放" in a world of nine routes where k of them fail (k from 1 to 8), each failing
// route in one of the ways a route fails, against the same presses without handing on (the
// chosen route only). Every route page is played through the program's own judge and route
// order: its page answers, reports its videos once a second, and fails or plays as its way says.
// Prints, for each k, the share of presses that end in a playing video, the median and worst
// time from the press to the playing video (the failing routes' detection times plus the playing
// route's own time, as each next route is sent at once). Also prints the detection time of each
// way of failing.
//   failover_sim_bench [--presses N]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "playback/playback_judge.h"
#include "playback/route_order.h"

namespace {

using namespace std::chrono_literals;
using lumaru::MediaState;
using lumaru::PlaybackFailure;
using lumaru::PlaybackJudge;
using lumaru::RouteHealth;
using lumaru::RouteProbeResult;
using Clock = PlaybackJudge::Clock;
using Ms = std::chrono::milliseconds;

enum class Way {
    kPlays,
    kSaysFailed,
    kErrorPage,
    kMediaError,
    kNoVideo,
    kNoAnswer,
    kRefused,
    kNoAddress
};
constexpr const char* kWayNames[] = {"plays",    "says failed", "error page", "media error",
                                     "no video", "no answer",   "refused",    "no address"};
constexpr Way kFailures[] = {Way::kSaysFailed, Way::kErrorPage, Way::kMediaError, Way::kNoVideo,
                             Way::kNoAnswer,   Way::kRefused,   Way::kNoAddress};

struct Route {
    Way way = Way::kPlays;
    Ms answer{0};  // when its page answers (its first report), after it is sent there
    Ms load{0};    // when the page's load ends, after its answer
};

// One route page from the moment the browser is sent there, fed to the judge on a 250 ms tick as
// the failover's timer does. Hands back the verdict and its time.
std::pair<PlaybackJudge::State, Ms> PlayRoute(const Route& route) {
    const Clock::time_point start = Clock::time_point() + 1000s;
    PlaybackJudge judge(start);
    if (route.way == Way::kNoAddress) {
        judge.LoadFailed(PlaybackFailure::kNoAddress, start);
    } else if (route.way == Way::kRefused) {
        judge.LoadFailed(PlaybackFailure::kNoConnection, start + 30ms);
    }
    Ms lastReport = -1000ms;
    double position = 0;
    for (Ms now = 0ms; judge.state() == PlaybackJudge::State::kWaiting && now < 120s;
         now += 250ms) {
        const Clock::time_point at = start + now;
        const bool answered = route.way != Way::kNoAnswer && now >= route.answer;
        const bool loaded = answered && now >= route.answer + route.load;
        if (route.way == Way::kErrorPage && answered) {
            judge.LoadFailed(PlaybackFailure::kErrorPage, at);
        }
        if (loaded) {
            judge.Loaded(at);
        }
        if (answered && now - lastReport >= 1s) {
            lastReport = now;
            MediaState video;
            video.id = 0;
            video.area = 200000;
            video.duration = loaded ? 2700 : 0;
            if (route.way == Way::kMediaError && loaded) {
                video.error = 4;
            }
            if (route.way == Way::kPlays && loaded) {
                video.paused = false;
                video.position = position;
                position += 1;
            }
            std::vector<MediaState> media;
            if (route.way != Way::kSaysFailed) {
                media.push_back(video);
            }
            judge.Report({"top", true, media, route.way == Way::kSaysFailed}, at);
        }
        judge.Tick(at);
    }
    return {judge.state(), judge.decidedAfter()};
}

struct Outcome {
    bool plays = false;
    Ms time{0};
};

Outcome Press(const std::array<Route, 9>& routes, int chosen, bool handOn) {
    lumaru::RouteTable table;
    std::array<RouteProbeResult, lumaru::kRouteCount> health{};
    for (int i = 0; i < 9; ++i) {
        const Route& route = routes[static_cast<std::size_t>(i)];
        table[static_cast<std::size_t>(i)] =
            route.way == Way::kNoAddress ? "" : "http://route" + std::to_string(i) + "/?v=";
        const bool dead = route.way == Way::kNoAnswer || route.way == Way::kRefused;
        health[static_cast<std::size_t>(i)] = {
            i, dead ? RouteHealth::kNotAnswering : RouteHealth::kAnswering, route.answer,
            dead ? 0 : 200};
    }
    Outcome outcome;
    std::vector<int> tried;
    for (int route = chosen;;) {
        const auto [state, after] = PlayRoute(routes[static_cast<std::size_t>(route)]);
        outcome.time += after;
        tried.push_back(route);
        if (state == PlaybackJudge::State::kPlaying) {
            outcome.plays = true;
            return outcome;
        }
        const std::vector<int> next =
            handOn ? lumaru::RoutesToTry(table, health, tried) : std::vector<int>();
        if (next.empty()) {
            return outcome;
        }
        route = next.front();
    }
}

}  // namespace

int main(int argc, char** argv) {
    int presses = 2000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--presses") == 0) {
            presses = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    std::mt19937 random(2026);
    const auto between = [&](int low, int high) {
        return Ms(std::uniform_int_distribution<int>(low, high)(random));
    };
    std::printf(
        "detection time of each way of failing (page answering after 0.3-3 s, loading in "
        "0.2-4 s):\n");
    for (const Way way : kFailures) {
        std::vector<long> times;
        for (int i = 0; i < 200; ++i) {
            times.push_back(
                PlayRoute({way, between(300, 3000), between(200, 4000)}).second.count());
        }
        std::sort(times.begin(), times.end());
        std::printf("  %-12s median %6ld ms  worst %6ld ms\n", kWayNames[static_cast<int>(way)],
                    times[times.size() / 2], times.back());
    }
    std::printf("\n k  hand on: playing  median   worst | chosen route only: playing\n");
    for (int k = 1; k <= 8; ++k) {
        int playing = 0;
        int baseline = 0;
        std::vector<long> times;
        for (int press = 0; press < presses; ++press) {
            std::array<Route, 9> routes;
            for (Route& route : routes) {
                route = {Way::kPlays, between(300, 3000), between(200, 4000)};
            }
            std::vector<int> order = {0, 1, 2, 3, 4, 5, 6, 7, 8};
            std::shuffle(order.begin(), order.end(), random);
            for (int i = 0; i < k; ++i) {
                routes[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])].way =
                    kFailures[std::uniform_int_distribution<int>(0, 6)(random)];
            }
            // The user picks a route with an address, as the selector offers them.
            int chosen = 0;
            do {
                chosen = std::uniform_int_distribution<int>(0, 8)(random);
            } while (routes[static_cast<std::size_t>(chosen)].way == Way::kNoAddress);
            const Outcome outcome = Press(routes, chosen, true);
            playing += outcome.plays;
            if (outcome.plays) {
                times.push_back(outcome.time.count());
            }
            baseline += Press(routes, chosen, false).plays;
        }
        std::sort(times.begin(), times.end());
        std::printf("%2d  %14.2f%% %6.1f s %6.1f s | %8.2f%%\n", k, 100.0 * playing / presses,
                    times.empty() ? 0 : times[times.size() / 2] / 1e3,
                    times.empty() ? 0 : times.back() / 1e3, 100.0 * baseline / presses);
    }
    return 0;
}
