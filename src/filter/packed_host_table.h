#pragma once

// A read-only set of hosts, each with a byte of flags, looked up by the backward host hash
// (host_hash.h) so that a host and all its parents are looked up in one pass over it. A host is
// kept as its 64-bit hash beside its flags, about 9.5 bytes whatever its length; the hashes are
// spread over buckets of about eight by their high bits, without empty slots. A lookup reads one
// bucket; it allocates nothing and takes no lock.
//
// Two names agreeing in all 64 bits are taken for one another: with a hundred thousand hosts, a
// name not in the set is found in it about once in a hundred trillion lookups. A name made on
// purpose to agree with a listed one gains no more than a fresh domain would: it could slip past
// a block (as a new domain does) or block itself, never anyone else's host.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lumaru {

class PackedHostTable {
public:
    struct Entry {
        std::string_view host;
        std::uint8_t flags;  // not 0
    };

    PackedHostTable() = default;

    // Entries with hosts of 1 to 255 bytes, distinct in any letter case; any other is left out.
    explicit PackedHostTable(std::span<const Entry> entries);

    // The flags of the host, letter case ignored, given with its HostHash (host_hash.h); 0 when
    // it is not in. Any bytes are taken.
    std::uint8_t Find(std::string_view host, std::uint64_t hash) const noexcept;

    std::size_t size() const noexcept { return flags_.size(); }
    std::size_t MemoryBytes() const noexcept {
        return firsts_.capacity() * sizeof(std::uint32_t) +
               hashes_.capacity() * sizeof(std::uint64_t) + flags_.capacity();
    }

private:
    std::vector<std::uint32_t> firsts_;  // per bucket its first host, and one more
    std::vector<std::uint64_t> hashes_;  // the hosts' mixed hashes, bucket by bucket
    std::vector<std::uint8_t> flags_;    // in the same order
};

}  // namespace lumaru
