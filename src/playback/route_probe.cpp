#include "playback/route_probe.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "net/fetch_page.h"

namespace lumaru {
namespace {

// The head is all a probe needs: its first body byte ends the transfer as a body past the cap
// does, which still leaves the head and its time.
constexpr std::size_t kProbeBodyCap = 0;

// The three digits after the status line's first space; 0 when there are none.
int StatusOf(std::string_view head) {
    const std::size_t space = head.find(' ');
    if (space == std::string_view::npos || head.size() < space + 4) {
        return 0;
    }
    int status = 0;
    for (const char digit : head.substr(space + 1, 3)) {
        if (digit < '0' || digit > '9') {
            return 0;
        }
        status = status * 10 + (digit - '0');
    }
    return status;
}

class ProbeRun {
public:
    ProbeRun(const RouteTable& prefixes, const std::array<std::string, kRouteCount>& samples,
             std::stop_token stop, const std::function<void(const RouteProbeResult&)>& report,
             const RouteProbeOptions& options)
        : prefixes_(prefixes),
          samples_(samples),
          stop_(std::move(stop)),
          report_(report),
          options_(options) {}

    void Queue(int route) { queued_.push_back(route); }
    std::size_t Queued() const { return queued_.size(); }

    // Reports one result unless the run was stopped; never two at once, so the caller's report
    // needs no lock of its own against itself.
    void Report(const RouteProbeResult& result) {
        std::lock_guard lock(reportMutex_);
        if (!stop_.stop_requested()) {
            report_(result);
        }
    }

    // Takes queued routes one after another until none is left or the run is stopped; every
    // thread of the run drains the same queue.
    void Drain() {
        for (std::size_t at = next_++; at < queued_.size() && !stop_.stop_requested();
             at = next_++) {
            Report(Probe(queued_[at]));
        }
    }

private:
    RouteProbeResult Probe(int route) const {
        std::string head;
        std::optional<std::chrono::milliseconds> headTime;
        FetchPage(ComposeRouteAddress(prefixes_, route, samples_[static_cast<std::size_t>(route)]),
                  {.returnedHeaders = &head,
                   .headTime = &headTime,
                   .stop = stop_,
                   .deadline = options_.deadline,
                   .maxBodyBytes = kProbeBodyCap});
        RouteProbeResult result;
        result.route = route;
        if (headTime) {
            result.headTime = *headTime;
            result.status = StatusOf(head);
        }
        result.health =
            ClassifyProbe(headTime.has_value(), result.status, result.headTime, options_);
        return result;
    }

    const RouteTable& prefixes_;
    const std::array<std::string, kRouteCount>& samples_;
    const std::stop_token stop_;
    const std::function<void(const RouteProbeResult&)>& report_;
    const RouteProbeOptions& options_;
    std::vector<int> queued_;
    std::atomic<std::size_t> next_{0};
    std::mutex reportMutex_;
};

}  // namespace

RouteHealth ClassifyProbe(bool headArrived, int status, std::chrono::milliseconds headTime,
                          const RouteProbeOptions& options) {
    if (!headArrived || status <= 0 || status >= 400 || headTime > options.deadline) {
        return RouteHealth::kNotAnswering;
    }
    return headTime > options.slowAfter ? RouteHealth::kSlow : RouteHealth::kAnswering;
}

void ProbeRoutes(const RouteTable& prefixes, const std::array<std::string, kRouteCount>& samples,
                 std::stop_token stop, const std::function<void(const RouteProbeResult&)>& report,
                 const RouteProbeOptions& options) {
    ProbeRun run(prefixes, samples, stop, report, options);
    for (int route = 0; route < kRouteCount; ++route) {
        if (prefixes[static_cast<std::size_t>(route)].empty()) {
            run.Report({.route = route, .health = RouteHealth::kNotConfigured});
        } else {
            run.Queue(route);
        }
    }

    // The calling thread is one of the lanes; the helpers join when they go out of scope.
    const std::size_t lanes =
        std::min(static_cast<std::size_t>(std::max(options.maxInFlight, 1)), run.Queued());
    std::vector<std::jthread> helpers;
    helpers.reserve(lanes);
    try {
        while (helpers.size() + 1 < lanes) {
            helpers.emplace_back([&run] { run.Drain(); });
        }
    } catch (const std::system_error&) {
        // No thread to be had: the lanes that started take the whole queue.
    }
    run.Drain();
}

}  // namespace lumaru
