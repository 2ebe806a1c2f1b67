#pragma once

#include <array>
#include <vector>

#include "common/shared_state.h"
#include "playback/route_probe.h"
#include "playback/route_table.h"

namespace lumaru {

// The routes to try next for a video, best first, as the last route check found them: those that
// answered, the fastest first; then the slow ones, the fastest first; then the unchecked ones;
// the ones that did not answer last. A route without an address, or one in `tried`, is left out;
// so are routes past the nine.
std::vector<int> RoutesToTry(const RouteTable& routes,
                             const std::array<RouteProbeResult, kRouteCount>& health,
                             const std::vector<int>& tried);

}  // namespace lumaru
