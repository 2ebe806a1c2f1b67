#include "filter/host_of_url.h"

#include "filter/host_name.h"

namespace lumaru {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsWebScheme(std::string_view scheme) {
    if (scheme.size() > 5) {
        return false;
    }
    char lower[5] = {};
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        lower[i] = AsciiLower(scheme[i]);
    }
    const std::string_view name(lower, scheme.size());
    return name == "http" || name == "https" || name == "ws" || name == "wss";
}

}  // namespace

std::string_view HostOfUrl(std::string_view url) noexcept {
    const std::size_t colon = url.find(':');
    if (colon == npos || !IsWebScheme(url.substr(0, colon)) || url.substr(colon + 1, 2) != "//") {
        return {};
    }
    std::string_view authority = url.substr(colon + 3);
    // Browsers read a backslash after the host as a slash in web addresses. One pass finds where
    // the authority ends and the last '@' before it.
    std::size_t end = 0;
    std::size_t user = npos;
    for (; end < authority.size(); ++end) {
        const char c = authority[end];
        if (c == '/' || c == '\\' || c == '?' || c == '#') {
            break;
        }
        if (c == '@') {
            user = end;
        }
    }
    authority = authority.substr(0, end);
    if (user != npos) {
        authority.remove_prefix(user + 1);
    }
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        return close == npos ? std::string_view() : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

}  // namespace lumaru
