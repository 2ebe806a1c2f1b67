#pragma once

// The host a request goes to, read from its address without copying.

#include <string_view>

namespace lumaru {

// The host of an http, https, ws or wss address (scheme in any letter case) as a view into it:
// without user information or port, an IPv6 literal with its brackets. Empty for any other
// scheme, an address without "://", or an empty host.
std::string_view HostOfUrl(std::string_view url) noexcept;

}  // namespace lumaru
