#pragma once

// Matching a network rule's address pattern (Adblock Plus syntax, without its options) against a
// request's address: "*" stands for any text, "^" for a separator or the address's end, and the
// anchors "|" (the address's start or end) and "||" (the host's start or a dot inside the host).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace lumaru {

// A separator for "^": anything but a letter, a digit, '_', '-', '.' and '%'.
constexpr bool IsSeparator(char c) noexcept {
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             c == '_' || c == '-' || c == '.' || c == '%');
}

// The bytes addresses and patterns are cut into tokens of, for the rules' index: letters and
// digits. A table: every byte of an address is asked about.
inline constexpr auto kTokenChars = [] {
    std::array<bool, 256> table = {};
    for (int c = 0; c < 256; ++c) {
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    return table;
}();
constexpr bool IsTokenChar(char c) noexcept {
    return kTokenChars[static_cast<unsigned char>(c)];
}

// Two bytes side by side, lower-case, as one of 256 numbers: a rule that needs a pair the
// address has not got is passed over before its pattern is tried. 0 stands also for "any".
constexpr std::uint8_t PairOf(char first, char second) noexcept {
    const unsigned both =
        (static_cast<unsigned char>(first) << 8) | static_cast<unsigned char>(second);
    return static_cast<std::uint8_t>((both * 0x9E3779B1u) >> 24);
}

// The index knows a token by its first bytes only, so that a pattern's token that may go on in
// the address ("/adsbygoogle*") still files its rule once it is this long.
inline constexpr std::size_t kTokenPrefix = 8;

struct UrlPattern {
    std::string_view text;  // without anchors; letter case as the address is given
    bool start = false;     // "|" first
    bool end = false;       // "|" last
    bool host = false;      // "||" first
};

// Where the host lies in the address, for "||": [begin, end), empty when it has none. In an
// address literal ("1.2.3.4", "[::1]") "||" matches only at the host's start.
struct UrlHost {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool literal = false;
};

// The address a pattern is matched against: its text (the caller lowers both for a match without
// regard to letter case), where its host lies, and where the middle of an overlong address was
// left out of it (no part of a pattern matches across that gap, which only a '*' spans; npos when
// nothing was).
struct MatchedUrl {
    std::string_view text;
    UrlHost host;
    std::size_t gap = std::string_view::npos;
};

// Whether the pattern matches the address, compared byte for byte. Time at most about the
// address's length times the pattern's; reads nothing outside either. Adds to `places` each place
// in the address a part of the pattern was compared at, the measure of its work.
bool MatchesUrlPattern(const UrlPattern& pattern, const MatchedUrl& url,
                       std::size_t& places) noexcept;

// The same for a pattern that holds a token (index_keys.h) at `tokenAt` in its text, which the
// index found in the address: the token stands where a run of letters and digits starts, so the
// pattern is compared only where the token's part would put one of `tokenStarts` (ascending) at
// the token, and the parts around it each once. Time about the pattern's length times the token's
// places, and the address's length for each '*'.
bool MatchesUrlPatternAt(const UrlPattern& pattern, const MatchedUrl& url, std::size_t tokenAt,
                         std::span<const std::uint16_t> tokenStarts, std::size_t& places) noexcept;

}  // namespace lumaru
