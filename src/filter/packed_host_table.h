#pragma once

// A read-only set of host names, each with a byte of flags, packed for a large set: about 4 bytes
// a host beside three quarters of its own bytes, where HostTable takes 12 to 16 beside all of
// them. The hosts are spread over buckets of about eight by their hash, without empty slots: a
// bucket's hosts lie side by side, each with a byte of its hash, its length and its flags, and
// their names back to back in the same order, 6 bits a character (a name has only letters,
// digits, '-', '_' and '.'; letter case is not kept). A lookup reads one bucket; it allocates
// nothing and takes no lock.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumaru {

class PackedHostTable {
public:
    struct Entry {
        std::string_view host;  // of letters, digits, '-', '_' and '.'
        std::uint8_t flags;     // not 0
    };

    PackedHostTable() = default;

    // Entries with hosts of 1 to 255 bytes, distinct in any letter case; any other is left out.
    explicit PackedHostTable(std::span<const Entry> entries);

    // The flags of the host, letter case ignored, given with its HostHash (host_hash.h); 0 when
    // it is not in. Any bytes are taken.
    std::uint8_t Find(std::string_view host, std::uint64_t hash) const noexcept;

    std::size_t size() const noexcept { return slots_.size(); }
    std::size_t MemoryBytes() const noexcept {
        return buckets_.capacity() * sizeof(Bucket) + slots_.capacity() * sizeof(Slot) +
               hosts_.capacity();
    }

private:
    struct Bucket {
        std::uint32_t first = 0;   // its first slot
        std::uint32_t offset = 0;  // where that slot's host starts in hosts_
    };
    struct Slot {
        std::uint8_t tag = 0;  // a byte of the hash, to skip most comparisons
        std::uint8_t length = 0;
        std::uint8_t flags = 0;
    };

    std::vector<Bucket> buckets_;  // and one more, which ends the last
    std::vector<Slot> slots_;
    std::string hosts_;  // packed
};

}  // namespace lumaru
