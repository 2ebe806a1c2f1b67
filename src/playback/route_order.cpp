#include "playback/route_order.h"

#include <algorithm>
#include <tuple>

namespace lumaru {
namespace {

int Rank(RouteHealth health) {
    switch (health) {
        case RouteHealth::kAnswering:
            return 0;
        case RouteHealth::kSlow:
            return 1;
        case RouteHealth::kUnchecked:
            return 2;
        case RouteHealth::kNotAnswering:
        case RouteHealth::kNotConfigured:
            break;
    }
    return 3;
}

}  // namespace

std::vector<int> RoutesToTry(const RouteTable& routes,
                             const std::array<RouteProbeResult, kRouteCount>& health,
                             const std::vector<int>& tried) {
    std::vector<int> order;
    for (int route = 0; route < kRouteCount; ++route) {
        if (!routes[static_cast<std::size_t>(route)].empty() &&
            std::find(tried.begin(), tried.end(), route) == tried.end()) {
            order.push_back(route);
        }
    }
    const auto key = [&](int route) {
        const RouteProbeResult& result = health[static_cast<std::size_t>(route)];
        const int rank = Rank(result.health);
        // Only an answer's time says which is faster.
        const auto time = rank <= 1 ? result.headTime : std::chrono::milliseconds(0);
        return std::tuple(rank, time, route);
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    return order;
}

}  // namespace lumaru
