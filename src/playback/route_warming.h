#pragma once

// Connecting ahead of the press: what to warm before the user plays, and how often. Only the
// route's own origin is ever warmed, never anything of the video's address.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaru {

// The origin a route's page is served from, "scheme://host[:port]", taken from the route's prefix
// alone; empty when the prefix is not an http or https address with a host of printable ASCII.
std::string RouteOrigin(std::string_view prefix);

// Warms each origin at most once a minute: more would only repeat what the engine's pool holds.
class WarmingSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kInterval{60};

    // Whether `origin` is due at `now`; when it is, it counts as warmed from `now` on.
    bool Due(const std::string& origin, Clock::time_point now);

private:
    // The origins warmed within the last interval; a user has a few routes.
    std::vector<std::pair<std::string, Clock::time_point>> warmed_;
};

}  // namespace lumaru
