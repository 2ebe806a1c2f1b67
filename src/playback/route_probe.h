#pragma once

// The route health probe: is each parse route answering, and how fast?
//
// A route is probed with one GET of its prefix followed by its sample video address, the
// address the route would play. Only the response's head matters: the transfer ends at the first
// byte of the body, so a route serving a large page costs no more than one serving a small one.

#include <array>
#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

#include "common/shared_state.h"
#include "playback/route_table.h"

namespace lumaru {

enum class RouteHealth {
    kUnchecked,      // not probed (yet); ProbeRoutes never reports it
    kAnswering,      // a head with status below 400 arrived within slowAfter
    kSlow,           // as kAnswering, but the head took longer than slowAfter
    kNotAnswering,   // refused, no head before the deadline, or status 400 and above
    kNotConfigured,  // the route has no prefix
};

struct RouteProbeResult {
    int route = -1;  // 0 to 8
    RouteHealth health = RouteHealth::kUnchecked;
    // From the start of the request to the final response's head, redirects included. Only
    // meaningful when status is not 0.
    std::chrono::milliseconds headTime{0};
    // The final response's HTTP status; 0 when no head arrived.
    int status = 0;
};

struct RouteProbeOptions {
    // Each probe ends within this, however the route's server behaves.
    std::chrono::milliseconds deadline{3000};
    // A head taking longer than this makes an answering route slow.
    std::chrono::milliseconds slowAfter{1500};
    // Probes running at the same time (values below 1 count as 1).
    int maxInFlight = 3;
};

// The health of a route whose probe ended so: headArrived tells whether a final response head
// arrived, status and headTime describe it (ignored when none did).
RouteHealth ClassifyProbe(bool headArrived, int status, std::chrono::milliseconds headTime,
                          const RouteProbeOptions& options);

// Probes every route with a prefix, at most options.maxInFlight at a time, and reports each route
// once through `report` as its result is known. Routes without a prefix are reported
// kNotConfigured first, without a request.
//
// Returns once every route is reported, or promptly (well within a second, also while a server
// hangs) once `stop` is requested; no report starts after the stop is seen, and none runs after
// the return. Run it on a worker thread: it blocks for up to about
// ceil(probed routes / maxInFlight) deadlines.
//
// `report` is called on the calling thread and on the probing threads ProbeRoutes starts (up to
// maxInFlight - 1 of them), one call at a time; it must not throw. Anything it shares with other
// threads of the caller (a window, say) is the caller's to guard.
void ProbeRoutes(const RouteTable& prefixes, const std::array<std::string, kRouteCount>& samples,
                 std::stop_token stop, const std::function<void(const RouteProbeResult&)>& report,
                 const RouteProbeOptions& options = {});

}  // namespace lumaru
