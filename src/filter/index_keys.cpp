#include "filter/index_keys.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "filter/host_hash.h"
#include "filter/host_name.h"

namespace lumaru {
namespace {

// Tokens so common in addresses that a rule filed under one would be tried for most requests.
constexpr std::string_view kCommonTokens[] = {
    "http", "https", "www",    "com",    "net",    "org", "js",  "css",  "html", "htm",
    "php",  "json",  "png",    "jpg",    "jpeg",   "gif", "svg", "webp", "mp4",  "cdn",
    "img",  "image", "images", "static", "assets", "api", "v1",  "v2",   "min",  "index",
};

}  // namespace

bool IsCommonToken(std::string_view token) {
    return std::find(std::begin(kCommonTokens), std::end(kCommonTokens), token) !=
           std::end(kCommonTokens);
}

std::uint64_t TokenHash(std::string_view token) {
    std::uint64_t hash = kHostHashSeed;
    for (const char c : token.substr(0, kTokenPrefix)) {
        hash = HostHashStep(hash, c);
    }
    return hash;
}

std::string_view LeadingHost(std::string_view pattern, bool endFixed) {
    std::size_t end = 0;
    while (end < pattern.size() && (IsTokenChar(pattern[end]) || pattern[end] == '.' ||
                                    pattern[end] == '-' || pattern[end] == '_')) {
        ++end;
    }
    const std::string_view host = pattern.substr(0, end);
    const bool ends = end == pattern.size()
                          ? endFixed
                          : std::string_view("^/:?").find(pattern[end]) != std::string_view::npos;
    return ends && IsHostName(host) ? host : std::string_view();
}

KeyCounts::KeyCounts(std::size_t expected)
    : counters_(2 * std::clamp<std::size_t>(std::bit_ceil(expected * 2), 1 << 12, 1 << 20)),
      mask_(counters_.size() / 2 - 1) {}

void KeyCounts::Add(std::uint64_t key) {
    for (std::uint16_t* counter :
         {&counters_[key & mask_], &counters_[mask_ + 1 + ((key >> 32) & mask_)]}) {
        *counter += *counter != UINT16_MAX;
    }
}

std::uint32_t KeyCounts::Count(std::uint64_t key) const {
    return std::min(counters_[key & mask_], counters_[mask_ + 1 + ((key >> 32) & mask_)]);
}

}  // namespace lumaru
