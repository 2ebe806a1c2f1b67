// Presses of "播放" in a world of nine routes where k of them fail (k from 1 to 8), each failing
// route in one of the ways a route fails, against the same presses without handing on (the
// chosen route only). Every route page is played through the program's own judge and route
// order: its page answers, reports its videos once a second, and fails or plays as its way says.
// The routes that work do so as real ones do: some start at once, some wait ready for a start or
// for the user's own click, some flash their failure text for a moment first, some show up to
// 3 minutes of ads first. Prints, for each k, the share of presses that end in a playing video
// (or a player kept waiting for the user's click), the median and worst time from the press to
// the playing video (the failing routes' detection times plus the playing route's own time, as
// each next route is sent at once), and the presses handed away from a route that works. Also
// prints the detection time of each way of failing, and how often each way of working is left.
//   failover_sim_bench [--presses N]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "playback/playback_judge.h"
#include "playback/route_order.h"

namespace {

using namespace std::chrono_literals;
using lumaru::FrameReport;
using lumaru::MediaState;
using lumaru::PlaybackFailure;
using lumaru::PlaybackJudge;
using lumaru::RouteHealth;
using lumaru::RouteProbeResult;
using Clock = PlaybackJudge::Clock;
using Ms = std::chrono::milliseconds;
using State = PlaybackJudge::State;

enum class Way {
    // Ways of working.
    kPlays,          // starts the film at once
    kClickToPlay,    // the film waits, ready, until started
    kOwnButtonOnly,  // the film waits for the user's own click
    kFlashesText,    // shows its failure text for a second between tries, then plays
    kAds,            // 15 to 180 s of ads, one to three of them, then the film
    // Ways of failing.
    kSaysFailed,
    kErrorPage,
    kMediaError,
    kNoVideo,
    kNoAnswer,
    kRefused,
    kNoAddress,
    kAdsThenFails,  // ads, then a film that cannot be played
};
constexpr const char* kWayNames[] = {
    "plays",       "waits, ready", "own button only", "text flashes", "ads first",
    "says failed", "error page",   "media error",     "no video",     "no answer",
    "refused",     "no address",   "ads, then fails"};
constexpr Way kWorking[] = {Way::kPlays, Way::kClickToPlay, Way::kOwnButtonOnly, Way::kFlashesText,
                            Way::kAds};
constexpr Way kFailures[] = {Way::kSaysFailed, Way::kErrorPage,   Way::kMediaError,
                             Way::kNoVideo,    Way::kNoAnswer,    Way::kRefused,
                             Way::kNoAddress,  Way::kAdsThenFails};

bool Works(Way way) {
    return way <= Way::kAds;
}

struct Route {
    Way way = Way::kPlays;
    Ms answer{0};          // when its page answers (its first report), after it is sent there
    Ms load{0};            // when the page's load ends, after its answer
    std::vector<int> ads;  // the ads' lengths in seconds, one after another
};

struct Verdict {
    State state = State::kWaiting;
    Ms after{0};
};

// One route page from the moment the browser is sent there, fed to the judge on a 250 ms tick as
// the failover's timer does, for 5 minutes or until it fails. The judge's start of a waiting
// player is carried out as the page would take it.
Verdict PlayRoute(const Route& route) {
    const Clock::time_point start = Clock::time_point() + 1000s;
    PlaybackJudge judge(start);
    if (route.way == Way::kNoAddress) {
        judge.LoadFailed(PlaybackFailure::kNoAddress, start);
    } else if (route.way == Way::kRefused) {
        judge.LoadFailed(PlaybackFailure::kNoConnection, start + 30ms);
    }
    int adsTotal = 0;
    for (const int ad : route.ads) {
        adsTotal += ad;
    }
    Ms lastReport = -1000ms;
    std::optional<Ms> playingSince;  // the film, once started
    std::optional<Ms> adsSince;
    bool startedByProgram = false;
    for (Ms now = 0ms; judge.state() != State::kFailed && now < 300s; now += 250ms) {
        const Clock::time_point at = start + now;
        const bool answered = route.way != Way::kNoAnswer && now >= route.answer;
        const Ms loadedAt = route.answer + route.load;
        const bool loaded = answered && now >= loadedAt;
        if (route.way == Way::kErrorPage && answered) {
            judge.LoadFailed(PlaybackFailure::kErrorPage, at);
        }
        if (loaded) {
            judge.Loaded(at);
        }
        if (answered && now - lastReport >= 1s) {
            lastReport = now;
            FrameReport report{"top", true, {}, false, 800000};
            MediaState video;
            video.id = 0;
            video.area = 200000;
            const bool ready = loaded && now >= loadedAt + 500ms;
            const bool adsWay = route.way == Way::kAds || route.way == Way::kAdsThenFails;
            if (adsWay && ready) {
                adsSince = adsSince.value_or(now);
                // The ads in the player's one video, each a source of its own (a number of its
                // own), then the film.
                const double intoAds = std::chrono::duration<double>(now - *adsSince).count();
                double begins = 0;
                int index = 0;
                for (; index < static_cast<int>(route.ads.size()) &&
                       intoAds >= begins + route.ads[static_cast<std::size_t>(index)];
                     ++index) {
                    begins += route.ads[static_cast<std::size_t>(index)];
                }
                video.id = index;
                if (index < static_cast<int>(route.ads.size())) {
                    video.duration = route.ads[static_cast<std::size_t>(index)];
                    video.position = intoAds - begins;
                    video.paused = false;
                    video.ready = 4;
                } else if (route.way == Way::kAdsThenFails) {
                    video.error = 4;
                } else {
                    video.duration = 2700;
                    video.position = intoAds - adsTotal;
                    video.paused = false;
                    video.ready = 4;
                }
                report.media.push_back(video);
            } else if (ready && Works(route.way)) {
                video.duration = 2700;
                video.ready = 4;
                const bool flashing = route.way == Way::kFlashesText && now < loadedAt + 2000ms;
                const bool starts = route.way == Way::kPlays ||
                                    (route.way == Way::kFlashesText && !flashing) ||
                                    (route.way == Way::kClickToPlay && startedByProgram);
                if (starts && !playingSince) {
                    playingSince = now;
                }
                if (playingSince) {
                    video.paused = false;
                    video.position = std::chrono::duration<double>(now - *playingSince).count();
                }
                report.saysFailed = flashing;
                report.media.push_back(video);
            } else if (loaded && route.way == Way::kMediaError) {
                video.error = 4;
                report.media.push_back(video);
            } else if (route.way == Way::kNoVideo) {
                report.media.push_back(video);  // a source that never comes
            }
            report.saysFailed = report.saysFailed || route.way == Way::kSaysFailed;
            judge.Report(report, at);
        }
        judge.Tick(at);
        if (judge.ToStart(at)) {
            judge.Started(at);
            startedByProgram = true;
        }
    }
    return {judge.state(), judge.decidedAfter()};
}

struct Outcome {
    bool plays = false;        // the film plays, or the player waits for the user's click
    bool leftWorking = false;  // a route that works was handed away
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
    for (int index = chosen;;) {
        const Route& route = routes[static_cast<std::size_t>(index)];
        const Verdict verdict = PlayRoute(route);
        tried.push_back(index);
        outcome.time += verdict.after;
        if (verdict.state != State::kFailed) {
            outcome.plays = true;
            return outcome;
        }
        outcome.leftWorking = outcome.leftWorking || Works(route.way);
        const std::vector<int> next =
            handOn ? lumaru::RoutesToTry(table, health, tried) : std::vector<int>();
        if (next.empty()) {
            return outcome;
        }
        index = next.front();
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
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // One to three ads, 15 to 180 s in all.
    const auto someAds = [&] {
        std::vector<int> ads(static_cast<std::size_t>(between(1, 3)));
        int left = between(15, 180);
        for (std::size_t i = 0; i < ads.size(); ++i) {
            ads[i] = i + 1 == ads.size() ? left : std::max(5, left / static_cast<int>(ads.size()));
            left -= ads[i];
        }
        ads.back() = std::max(ads.back(), 5);
        return ads;
    };
    const auto makeRoute = [&](Way way) {
        return Route{
            way, Ms(between(300, 3000)), Ms(between(200, 4000)),
            way == Way::kAds || way == Way::kAdsThenFails ? someAds() : std::vector<int>()};
    };
    std::printf(
        "each way a route page works (page answering after 0.3-3 s, loading in 0.2-4 s; ads of "
        "15-180 s):\n");
    for (const Way way : kWorking) {
        int left = 0;
        for (int i = 0; i < 200; ++i) {
            left += PlayRoute(makeRoute(way)).state == State::kFailed;
        }
        std::printf("  %-16s left %d of 200\n", kWayNames[static_cast<int>(way)], left);
    }
    std::printf("detection time of each way of failing:\n");
    for (const Way way : kFailures) {
        std::vector<long> times;
        int missed = 0;
        for (int i = 0; i < 200; ++i) {
            const Verdict verdict = PlayRoute(makeRoute(way));
            if (verdict.state == State::kFailed) {
                times.push_back(verdict.after.count());
            } else {
                ++missed;
            }
        }
        std::sort(times.begin(), times.end());
        std::printf("  %-16s median %6ld ms  worst %6ld ms  missed %d\n",
                    kWayNames[static_cast<int>(way)], times.empty() ? 0 : times[times.size() / 2],
                    times.empty() ? 0 : times.back(), missed);
    }
    std::printf(
        "\n k  hand on: playing  median   worst  left working | chosen route only: playing\n");
    for (int k = 1; k <= 8; ++k) {
        int playing = 0;
        int leftWorking = 0;
        int baseline = 0;
        std::vector<long> times;
        for (int press = 0; press < presses; ++press) {
            std::array<Route, 9> routes;
            for (Route& route : routes) {
                route = makeRoute(kWorking[between(0, 4)]);
            }
            std::vector<int> order = {0, 1, 2, 3, 4, 5, 6, 7, 8};
            std::shuffle(order.begin(), order.end(), random);
            for (int i = 0; i < k; ++i) {
                routes[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] =
                    makeRoute(kFailures[between(0, 7)]);
            }
            // The user picks a route with an address, as the selector offers them.
            int chosen = 0;
            do {
                chosen = between(0, 8);
            } while (routes[static_cast<std::size_t>(chosen)].way == Way::kNoAddress);
            const Outcome outcome = Press(routes, chosen, true);
            playing += outcome.plays;
            leftWorking += outcome.leftWorking;
            if (outcome.plays) {
                times.push_back(outcome.time.count());
            }
            baseline += Press(routes, chosen, false).plays;
        }
        std::sort(times.begin(), times.end());
        std::printf("%2d  %14.2f%% %6.1f s %6.1f s  %12d | %8.2f%%\n", k, 100.0 * playing / presses,
                    times.empty() ? 0 : times[times.size() / 2] / 1e3,
                    times.empty() ? 0 : times.back() / 1e3, leftWorking,
                    100.0 * baseline / presses);
    }
    return 0;
}
