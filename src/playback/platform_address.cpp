#include "playback/platform_address.h"

#include "net/url_parts.h"

namespace lumaru {

bool IsPlatformVideoAddress(std::string_view address, const std::array<std::string, 5>& hosts) {
    if (!IsPlainWebAddress(address)) {
        return false;
    }
    const std::string host = UrlHost(address, true);
    for (std::string_view platform : hosts) {
        if (platform.empty()) {
            continue;
        }
        // The platform's site: its host without a leading "www.", and any host under it.
        if (platform.starts_with("www.")) {
            platform.remove_prefix(4);
        }
        if (host == platform || (host.size() > platform.size() && host.ends_with(platform) &&
                                 host[host.size() - platform.size() - 1] == '.')) {
            return true;
        }
    }
    return false;
}

}  // namespace lumaru
