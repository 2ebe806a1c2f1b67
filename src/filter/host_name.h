#pragma once

// Host names as the filter stores and looks them up: ASCII only (internationalised names in their
// "xn--" form), compared without regard to letter case.

#include <cstddef>
#include <string_view>

namespace lumaru {

// The longest name DNS can resolve; a longer host never matches.
inline constexpr std::size_t kMaxHostLength = 253;

constexpr char AsciiLower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text equals `lower` (given in lower case) with the text's letter case ignored.
constexpr bool EqualsIgnoringCase(std::string_view text, std::string_view lower) noexcept {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AsciiLower(text[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

// Dot-separated labels of ASCII letters, digits, '-' and '_', each 1 to 63 bytes and starting
// with a letter or digit; kMaxHostLength bytes at most in all. Digits-only names pass too, so
// this holds for an IPv4 address as well.
bool IsHostName(std::string_view host) noexcept;

// Four dot-separated decimal numbers of at most 255.
bool IsIpv4Address(std::string_view host) noexcept;

// An address rather than a name: bracketed (IPv6), or ending in a label of digits only, which no
// top-level domain does. An address has no parent domains.
bool IsAddressLiteral(std::string_view host) noexcept;

}  // namespace lumaru
