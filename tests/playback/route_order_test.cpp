/*
 * Checks the order RoutesToTry gives: answering routes fastest first with ties by route number,
 * then slow ones, then unchecked, then the dead last. Routes with no prefix and routes already
 * tried are left out.
 */
#include "playback/route_order.h"

#include <gtest/gtest.h>

namespace lumaru {
namespace {

using namespace std::chrono_literals;

TEST(RoutesToTry, FastestAnsweringFirstThenSlowThenUncheckedAndTheDeadLast) {
    RouteTable routes;
    for (int i = 0; i < kRouteCount; ++i) {
        routes[static_cast<std::size_t>(i)] = "http://route" + std::to_string(i) + "/?v=";
    }
    // Route 7 is marked fastest but has no prefix, so no expected order holds it.
    routes[7].clear();
    const auto mark = [](RouteHealth health, std::chrono::milliseconds time = 0ms) {
        // Each result carries route -1, so the order takes route numbers from array positions, not
        // from this field.
        return RouteProbeResult{-1, health, time, health == RouteHealth::kNotAnswering ? 0 : 200};
    };
    const std::array<RouteProbeResult, kRouteCount> health = {
        mark(RouteHealth::kNotAnswering),      // 0
        mark(RouteHealth::kAnswering, 300ms),  // 1
        mark(RouteHealth::kUnchecked),         // 2
        mark(RouteHealth::kSlow, 1600ms),      // 3
        mark(RouteHealth::kAnswering, 40ms),   // 4
        mark(RouteHealth::kSlow, 2500ms),      // 5
        mark(RouteHealth::kAnswering, 300ms),  // 6: as fast as 1, after it
        mark(RouteHealth::kAnswering, 1ms),    // 7: no address
        mark(RouteHealth::kNotConfigured),     // 8: dead, with an address the check never saw
    };
    // Tried numbers are dropped from the list, and numbers outside the table, such as 99 and -1,
    // change nothing.
    struct Case {
        std::vector<int> tried;
        std::vector<int> expected;
    } cases[] = {
        {{}, {4, 1, 6, 3, 5, 2, 0, 8}},
        {{4, 6}, {1, 3, 5, 2, 0, 8}},
        {{0, 1, 2, 3, 4, 5, 6, 8}, {}},
        {{99, -1}, {4, 1, 6, 3, 5, 2, 0, 8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoutesToTry(routes, health, c.tried), c.expected);
    }
    EXPECT_TRUE(RoutesToTry(RouteTable{}, health, {}).empty());
}

}  // namespace
}  // namespace lumaru
