#pragma once

// A host as the network filter's rules look at it, the request's own or its document's: its
// parent domains as hashes, its public suffix, and its site, each worked out when first asked for.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filter/host_name.h"
#include "filter/public_suffix_list.h"

namespace lumaru {

// At most this many labels of a host are read: a host of kMaxHostLength bytes has no more (its
// last ones, the parents closest to the top-level domain, are the ones kept).
inline constexpr std::size_t kMaxLabels = kMaxHostLength / 2 + 1;

// A host's parent domains as the index and the domain lists look them up: the hash of the host
// from each label's start to its end, the shortest (the top-level domain) first, and, for
// "name.*", of the host from each label's start to its public suffix.
struct HostLabels {
    std::size_t count = 0;
    std::uint64_t hashes[kMaxLabels];
    std::uint8_t starts[kMaxLabels];  // in the host's last kMaxHostLength bytes
    // The host without its public suffix (and the dot before it) ends at nameEnd; for each
    // label i with starts[i] < nameEnd, entityHashes[i] hashes the host from there to nameEnd.
    // 0 when the host has no such name.
    std::size_t nameEnd = 0;
    std::uint64_t entityHashes[kMaxLabels];
};

// Only the last kMaxHostLength bytes of a host (without a trailing dot) can hold a rule's host.
std::string_view HostTail(std::string_view host) noexcept;

class HostSide {
public:
    // `literal`: an address, without parent domains. `lowered`: the host is in lower case already.
    void Set(std::string_view host, bool literal, bool lowered) noexcept;

    std::string_view Host() const noexcept { return host_; }

    const HostLabels& Labels() noexcept;
    // The labels with their entity hashes.
    const HostLabels& Entities(const PublicSuffixList& suffixes) noexcept;
    // The registrable domain (public_suffix_list.h).
    std::string_view Site(const PublicSuffixList& suffixes) noexcept;

    // Reads everything at once, so that the side is only read from then on.
    void ReadAll(const PublicSuffixList& suffixes) noexcept;

private:
    // Of the host's last kMaxHostLength bytes, which alone hold a rule's host.
    std::size_t SuffixLength(const PublicSuffixList& suffixes) noexcept;

    std::string_view host_;
    bool literal_ = false;
    bool lowered_ = false;
    bool labelsRead_ = false;
    bool entitiesRead_ = false;
    bool suffixRead_ = false;
    std::size_t suffixLength_ = 0;
    HostLabels labels_;
};

}  // namespace lumaru
