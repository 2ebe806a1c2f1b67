#pragma once

// The hash the filters look hosts up by: FNV-1a over the lower-cased bytes, taken from the end of
// a host backwards. Walking a host from its end, the hash reached at a label's start is that of
// the parent domain starting there, so one pass hashes a host and all its parents.

#include <cstdint>
#include <string_view>

#include "filter/host_name.h"

namespace lumaru {

inline constexpr std::uint64_t kHostHashSeed = 0xcbf29ce484222325;

// One byte of the hash, for text already in lower case.
constexpr std::uint64_t LowerHashStep(std::uint64_t hash, char c) noexcept {
    return (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
}

constexpr std::uint64_t HostHashStep(std::uint64_t hash, char c) noexcept {
    return LowerHashStep(hash, AsciiLower(c));
}

// FNV's low bits are weak; this mixes them all in before a slot index or a tag is taken.
constexpr std::uint64_t MixHash(std::uint64_t hash) noexcept {
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccd;
    hash ^= hash >> 33;
    return hash;
}

// The backward hash of a whole host (or of any text), letter case ignored.
constexpr std::uint64_t HostHash(std::string_view host) noexcept {
    std::uint64_t hash = kHostHashSeed;
    for (std::size_t at = host.size(); at-- > 0;) {
        hash = HostHashStep(hash, host[at]);
    }
    return hash;
}

}  // namespace lumaru
