#pragma once

// A read-only set of hosts, each with a byte of flags, looked up by the backward host hash
// (host_hash.h) so that a host and all its parents are looked up in one pass over it. Lookups
// allocate nothing and take no lock.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumaru {

class HostTable {
public:
    struct Entry {
        std::string_view host;  // lower-case
        std::uint8_t flags;     // not 0
    };

    HostTable() = default;

    // Entries with distinct hosts of 1 to 253 bytes.
    explicit HostTable(std::span<const Entry> entries);

    // The flags of the host, letter case ignored, given with its HostHash; 0 when it is not in.
    std::uint8_t Find(std::string_view host, std::uint64_t hash) const noexcept;

    std::size_t size() const noexcept { return size_; }
    std::size_t MemoryBytes() const noexcept {
        return hosts_.capacity() + slots_.capacity() * sizeof(Slot);
    }

private:
    // One open-addressing slot: 8 bytes, the host's bytes in hosts_.
    struct Slot {
        std::uint32_t offset = 0;
        std::uint16_t tag = 0;    // more bits of the hash, to skip most comparisons
        std::uint8_t length = 0;  // 0: an empty slot
        std::uint8_t flags = 0;
    };

    std::string hosts_;        // every host's lower-cased bytes, back to back
    std::vector<Slot> slots_;  // a power of two of them, at most two thirds used
    std::size_t size_ = 0;
};

}  // namespace lumaru
