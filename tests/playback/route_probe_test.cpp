/*
 * Tests the route check against a loopback HTTP server: first ClassifyProbe's thresholds on their
 * own, then whole ProbeRoutes runs with hanging, slow, failing, redirecting, refused and
 * unconfigured routes. PrefixesOn puts the route number into each prefix, and RouteOf reads it
 * back inside the server's handler, so the handler can answer per route. A Recorder is made just
 * before each run and timestamps every callback report. From those times the tests check
 * deadlines, report order, that each route is reported once and that no two reports overlap.
 */
#include "playback/route_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "common/worker.h"
#include "loopback_http_server.h"

namespace lumaru {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test::LoopbackHttpServer;
using test::Reply;
using test::Request;

using Samples = std::array<std::string, kRouteCount>;

struct Reported {
    RouteProbeResult result;
    steady_clock::duration at;  // since the recorder was made
};

// Collects the reports of one run, with the moment each came.
class Recorder {
public:
    std::function<void(const RouteProbeResult&)> Callback() {
        // The lambda captures this, so the recorder must outlive the run. Setting inside_ before
        // taking the lock catches two callbacks running at once, even though the lock alone would
        // serialise them.
        return [this](const RouteProbeResult& result) {
            if (inside_.exchange(true)) {
                overlapped_ = true;
            }
            {
                std::lock_guard lock(mutex_);
                reports_.push_back({result, steady_clock::now() - start_});
            }
            changed_.notify_all();
            inside_ = false;
        };
    }

    bool WaitFor(std::size_t count, milliseconds timeout) {
        std::unique_lock lock(mutex_);
        // The predicate is checked first, so reports that came before the call count, and a
        // timeout returns false.
        return changed_.wait_for(lock, timeout, [&] { return reports_.size() >= count; });
    }

    std::vector<Reported> Reports() const {
        std::lock_guard lock(mutex_);
        // Returns a copy, so callers can scan it without holding the lock while new reports
        // arrive.
        return reports_;
    }

    // The one report of a route; fails the test when there is not exactly one.
    Reported Of(int route) const {
        const auto reports = Reports();
        const auto count = std::count_if(reports.begin(), reports.end(), [&](const Reported& r) {
            return r.result.route == route;
        });
        EXPECT_EQ(count, 1) << "reports of route " << route;
        for (const Reported& r : reports) {
            if (r.result.route == route) {
                return r;
            }
        }
        // Reached only when the route never reported; the EXPECT above has already failed, and a
        // default report is returned.
        return {};
    }

    void ExpectEveryRouteOnce() const {
        const auto reports = Reports();
        EXPECT_EQ(reports.size(), static_cast<std::size_t>(kRouteCount));
        for (int route = 0; route < kRouteCount; ++route) {
            Of(route);
        }
        EXPECT_FALSE(overlapped_) << "two reports ran at the same time";
    }

    steady_clock::time_point Start() const { return start_; }

private:
    // Set when the recorder is built, so a report's time counts from there; the tests build it
    // just before calling ProbeRoutes.
    const steady_clock::time_point start_ = steady_clock::now();
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Reported> reports_;
    // Atomic because reports may come from probe threads other than the test's.
    std::atomic<bool> inside_{false};
    std::atomic<bool> overlapped_{false};
};

// Route n's prefix on the server: "/r<n>?url=", so the request names its route.
RouteTable PrefixesOn(const LoopbackHttpServer& server) {
    RouteTable prefixes;
    for (int route = 0; route < kRouteCount; ++route) {
        prefixes[static_cast<std::size_t>(route)] =
            server.Url("/r" + std::to_string(route) + "?url=");
    }
    return prefixes;
}

// Each route gets a distinct sample, so a request's full target shows which sample was appended to
// which prefix.
Samples SampleVideos() {
    Samples samples;
    for (int route = 0; route < kRouteCount; ++route) {
        samples[static_cast<std::size_t>(route)] =
            "http://video" + std::to_string(route) + ".example/v.html";
    }
    return samples;
}

// The route a request was made for, from its "/r<n>?url=" target; -1 for any other target.
int RouteOf(const Request& request) {
    // The size check makes target[2] readable, and rfind at position 0 tests that the target
    // starts with "/r".
    if (request.target.size() < 3 || request.target.rfind("/r", 0) != 0) {
        return -1;
    }
    const char digit = request.target[2];
    // Only one digit is read: "/r7?url=" gives 7, and the digits 0 to 8 cover the routes these
    // tests use.
    return digit >= '0' && digit <= '8' ? digit - '0' : -1;
}

int PortClosedJustNow() {
    // The server is destroyed on return, so its port had a listener a moment ago and now refuses
    // connections.
    LoopbackHttpServer gone;
    return gone.Port();
}

TEST(ClassifyProbe, HeadStatusAndTimeGiveTheHealth) {
    const RouteProbeOptions options{.deadline = 3000ms, .slowAfter = 1500ms};
    struct Case {
        bool headArrived;
        int status;
        milliseconds headTime;
        RouteHealth expected;
    };
    // The bounds are inclusive: 1500 ms still answers and 1501 ms is slow, while 3000 ms is slow
    // and 3001 ms is past the deadline. Statuses 2xx and 3xx answer, while 4xx, 5xx and 0 do not.
    // With no head, the status and time do not matter.
    const Case cases[] = {
        {true, 200, 0ms, RouteHealth::kAnswering},
        {true, 200, 1500ms, RouteHealth::kAnswering},
        {true, 200, 1501ms, RouteHealth::kSlow},
        {true, 200, 3000ms, RouteHealth::kSlow},
        {true, 200, 3001ms, RouteHealth::kNotAnswering},  // past the deadline
        {true, 204, 10ms, RouteHealth::kAnswering},
        {true, 304, 10ms, RouteHealth::kAnswering},  // a redirect not followed still answers
        {true, 399, 2000ms, RouteHealth::kSlow},
        {true, 400, 10ms, RouteHealth::kNotAnswering},
        {true, 404, 10ms, RouteHealth::kNotAnswering},
        {true, 500, 2000ms, RouteHealth::kNotAnswering},
        {true, 0, 10ms, RouteHealth::kNotAnswering},  // no readable status
        {false, 200, 10ms, RouteHealth::kNotAnswering},
        {false, 0, 0ms, RouteHealth::kNotAnswering},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyProbe(c.headArrived, c.status, c.headTime, options), c.expected)
            << c.headArrived << " " << c.status << " " << c.headTime.count() << " ms";
    }
    // Options given only slowAfter still classify 300 ms as slow, with the deadline taking its
    // default.
    EXPECT_EQ(ClassifyProbe(true, 200, 300ms, {.slowAfter = 200ms}), RouteHealth::kSlow);
}

// Nine routes of every kind in one run with the real options: the hanging route holds the run
// for the 3 s deadline and no longer.
TEST(ProbeRoutes, EveryKindOfRouteAtTheRealDeadline) {
    // Routes 4 and 6 never reach this handler, since route 4 points at a closed port and route 6
    // has no prefix. Route 5 falls to the default and hangs.
    LoopbackHttpServer server([](const Request& request) {
        if (request.target == "/final") {
            return Reply::Ok("final");
        }
        switch (RouteOf(request)) {
            case 0:
                return Reply::Ok("fast");
            case 1:
                return Reply::Ok("slow").Delay(2000ms);
            case 2:
                return Reply::Make("404 Not Found", {}, "missing");
            case 3:
                return Reply::Make("500 Internal Server Error", {}, "broken");
            case 7:
                // The probe follows this redirect: route 7 is expected to answer with 200, and
                // "/final" is the eighth request counted below.
                return Reply::Make("302 Found", {{"Location", "/final"}}, "moved");
            case 8:
                // Ten seconds of body: the probe must not wait for it.
                return Reply::Ok(std::string(100, 'x')).Trickle(100ms);
            default:
                return Reply::Hang();
        }
    });
    RouteTable prefixes = PrefixesOn(server);
    // Route 4's connection is refused, so it is reported as not answering with status 0.
    prefixes[4] = "http://127.0.0.1:" + std::to_string(PortClosedJustNow()) + "/r4?url=";
    prefixes[6].clear();
    Samples samples = SampleVideos();
    samples[6] = server.Url("/sample6");  // reached only if the empty prefix were probed

    Recorder recorder;
    // Passes an empty stop token and the default options, whose deadline the bounds below put at 3
    // s.
    ProbeRoutes(prefixes, samples, {}, recorder.Callback());
    const auto took = steady_clock::now() - recorder.Start();

    recorder.ExpectEveryRouteOnce();
    struct Expected {
        RouteHealth health;
        int status;
    };
    const Expected expected[kRouteCount] = {
        {RouteHealth::kAnswering, 200},    {RouteHealth::kSlow, 200},
        {RouteHealth::kNotAnswering, 404}, {RouteHealth::kNotAnswering, 500},
        {RouteHealth::kNotAnswering, 0},   {RouteHealth::kNotAnswering, 0},
        {RouteHealth::kNotConfigured, 0},  {RouteHealth::kAnswering, 200},
        {RouteHealth::kAnswering, 200},
    };
    for (int route = 0; route < kRouteCount; ++route) {
        const RouteProbeResult result = recorder.Of(route).result;
        EXPECT_EQ(result.route, route);
        EXPECT_EQ(result.health, expected[route].health) << "route " << route;
        EXPECT_EQ(result.status, expected[route].status) << "route " << route;
    }
    EXPECT_LT(recorder.Of(0).result.headTime, 1500ms);
    EXPECT_GE(recorder.Of(1).result.headTime, 2000ms);
    // Route 8's body would take 100 × 100 ms = 10 s, so a report before 1.5 s shows that the head
    // alone decided it.
    EXPECT_LT(recorder.Of(8).at, 1500ms) << "the trickling body held the probe";

    const Reported hung = recorder.Of(5);
    // At the deadline, not a second deadline later (with room for a loaded machine).
    EXPECT_GE(hung.at, 3000ms);
    EXPECT_LT(hung.at, 4500ms);
    EXPECT_LT(took, 4500ms);

    // One GET of prefix + sample per configured route, the redirect's target besides.
    const auto requests = server.Requests();
    // Routes 4 and 6 are left out: route 4 never connects, and route 6 is never probed.
    for (int route : {0, 1, 2, 3, 5, 7, 8}) {
        const std::string target =
            "/r" + std::to_string(route) + "?url=" + samples[static_cast<std::size_t>(route)];
        EXPECT_EQ(std::count_if(
                      requests.begin(), requests.end(),
                      [&](const Request& r) { return r.method == "GET" && r.target == target; }),
                  1)
            << target;
    }
    // Seven route GETs plus the redirect's "/final" make eight; nothing else reached the server.
    EXPECT_EQ(requests.size(), 8u);
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(),
                             [](const Request& r) { return r.target == "/sample6"; }));
}

// Even routes get no prefix and every configured route hangs, with a 1000 ms deadline instead of
// the default.
TEST(ProbeRoutes, UnconfiguredRoutesComeFirstWithoutARequestAndTheDeadlineIsTheOptions) {
    LoopbackHttpServer server([](const Request&) { return Reply::Hang(); });
    RouteTable prefixes = PrefixesOn(server);
    for (int route : {0, 2, 4, 6, 8}) {
        prefixes[static_cast<std::size_t>(route)].clear();
    }
    Recorder recorder;
    ProbeRoutes(prefixes, SampleVideos(), {}, recorder.Callback(), {.deadline = 1000ms});

    recorder.ExpectEveryRouteOnce();
    const auto reports = recorder.Reports();
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const RouteProbeResult& result = reports[i].result;
        const bool configured = result.route % 2 == 1;
        EXPECT_EQ(result.health,
                  configured ? RouteHealth::kNotAnswering : RouteHealth::kNotConfigured)
            << "route " << result.route;
        // Five unconfigured routes at once, then the four hanging ones at their deadline.
        EXPECT_EQ(configured, i >= 5) << "report " << i << " is route " << result.route;
        if (configured) {
            // By default three probes are in flight at once. Three hanging routes end near 1000
            // ms, and the fourth starts only then and ends near 2000 ms, hence the 2900 ms bound.
            EXPECT_GE(reports[i].at, 1000ms) << "route " << result.route;
            EXPECT_LT(reports[i].at, 2900ms) << "route " << result.route;
        } else {
            EXPECT_LT(reports[i].at, 500ms) << "route " << result.route;
        }
    }
    const auto requests = server.Requests();
    // Only the four odd routes were asked; the unconfigured routes sent nothing.
    EXPECT_EQ(requests.size(), 4u);
    for (const Request& request : requests) {
        EXPECT_EQ(RouteOf(request) % 2, 1) << request.target;
    }
}

TEST(ProbeRoutes, NoMoreThanMaxInFlightAtOnce) {
    std::mutex mutex;
    int active = 0;
    int peak = 0;
    // The handler counts the requests being served at once and keeps the highest count; each
    // request takes 300 ms, so probes overlap.
    LoopbackHttpServer server([&](const Request&) {
        {
            std::lock_guard lock(mutex);
            peak = std::max(peak, ++active);
        }
        std::this_thread::sleep_for(300ms);
        {
            std::lock_guard lock(mutex);
            --active;
        }
        return Reply::Ok("ok");
    });
    struct Case {
        RouteProbeOptions options;
        int peak;
    };
    // The default options allow three probes at a time, while maxInFlight 1 runs them one after
    // another.
    const Case cases[] = {{{}, 3}, {{.maxInFlight = 1}, 1}};
    for (const Case& c : cases) {
        {
            std::lock_guard lock(mutex);
            // Reset under the lock before each run, so the peak belongs to that run alone.
            peak = 0;
        }
        Recorder recorder;
        ProbeRoutes(PrefixesOn(server), SampleVideos(), {}, recorder.Callback(), c.options);

        recorder.ExpectEveryRouteOnce();
        for (const Reported& reported : recorder.Reports()) {
            EXPECT_EQ(reported.result.health, RouteHealth::kAnswering);
        }
        std::lock_guard lock(mutex);
        EXPECT_EQ(peak, c.peak) << "maxInFlight " << c.options.maxInFlight;
    }
    // Both runs ask every route once, since PrefixesOn configures all of them.
    EXPECT_EQ(server.RequestCount(), 2u * kRouteCount);
}

TEST(ProbeRoutes, StopEndsTheRunPromptlyAndNothingIsReportedAfterIt) {
    LoopbackHttpServer server([](const Request& request) {
        // Routes 0 and 1 answer at once, and every other route hangs until the stop.
        return RouteOf(request) < 2 ? Reply::Ok("ok") : Reply::Hang();
    });
    Recorder recorder;
    std::promise<void> returned;
    auto done = returned.get_future();
    {
        // ProbeRoutes runs on the worker so the test thread can stop it mid-run; the promise shows
        // when it has returned.
        Worker worker([&](std::stop_token stop) {
            ProbeRoutes(PrefixesOn(server), SampleVideos(), stop, recorder.Callback());
            returned.set_value();
        });
        // Routes 0 and 1 answered; three hanging probes are in flight.
        ASSERT_TRUE(recorder.WaitFor(2, 5000ms));
        // Five requests means the two that answered plus three hanging ones, which is the default
        // in-flight limit.
        ASSERT_TRUE(server.WaitForRequests(5, 5000ms));
        const auto stopped = steady_clock::now();
        worker.RequestStop();
        ASSERT_EQ(done.wait_for(2000ms), std::future_status::ready);
        EXPECT_LT(steady_clock::now() - stopped, 1000ms);
    }
    const auto reports = recorder.Reports();
    // The three probes cut off by the stop give no report at all.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(recorder.Of(0).result.health, RouteHealth::kAnswering);
    EXPECT_EQ(recorder.Of(1).result.health, RouteHealth::kAnswering);
    EXPECT_EQ(server.RequestCount(), 5u) << "no probe starts after the stop";

    // A run stopped before it begins asks nothing and reports nothing, unconfigured routes
    // included.
    std::stop_source stop;
    stop.request_stop();
    RouteTable prefixes = PrefixesOn(server);
    // Route 3 has no prefix, so it would otherwise be reported at once without a request.
    prefixes[3].clear();
    Recorder late;
    ProbeRoutes(prefixes, SampleVideos(), stop.get_token(), late.Callback());
    EXPECT_TRUE(late.Reports().empty());
    EXPECT_EQ(server.RequestCount(), 5u);
}

}  // namespace
}  // namespace lumaru
