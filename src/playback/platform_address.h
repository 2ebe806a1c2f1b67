#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lumaru {

// True for an http or https address on one of the five platforms' hosts (in route order, as the
// endpoints table has them) or on a subdomain of the platform's site: "www.iqiyi.com" covers
// m.iqiyi.com too. The address a user copies from the platform's page, to play it.
bool IsPlatformVideoAddress(std::string_view address, const std::array<std::string, 5>& hosts);

}  // namespace lumaru
