#include "playback/route_warming.h"

#include <algorithm>

#include "net/url_parts.h"
#include "text/text_search.h"

namespace lumaru {

std::string RouteOrigin(std::string_view prefix) {
    if (!IsPlainWebAddress(prefix)) {
        return {};
    }
    // Up to the end of the host and port: the first '/', '?' or '#' after "://".
    const std::size_t hostStart = prefix.find("://") + 3;
    const std::size_t hostEnd = std::min(prefix.find_first_of("/?#", hostStart), prefix.size());
    std::string origin = ToLowerAscii(prefix.substr(0, hostEnd));
    // The user information is no part of an origin, and must not reach a script.
    if (const std::size_t at = origin.rfind('@'); at != std::string::npos && at > hostStart) {
        origin.erase(hostStart, at + 1 - hostStart);
    }
    // A host name, an address in brackets and a port: nothing else may stand in an origin.
    for (std::size_t i = hostStart; i < origin.size(); ++i) {
        const char c = origin[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
        if (!plain) {
            return {};
        }
    }
    return origin.size() > hostStart ? origin : std::string();
}

bool WarmingSchedule::Due(const std::string& origin, Clock::time_point now) {
    std::erase_if(warmed_, [now](const auto& warmed) { return now - warmed.second >= kInterval; });
    if (std::any_of(warmed_.begin(), warmed_.end(),
                    [&](const auto& warmed) { return warmed.first == origin; })) {
        return false;
    }
    warmed_.emplace_back(origin, now);
    return true;
}

}  // namespace lumaru
