#include "filter/host_table.h"

#include <algorithm>
#include <bit>

#include "filter/host_hash.h"
#include "filter/host_name.h"

namespace lumaru {
namespace {

std::uint16_t TagOf(std::uint64_t mixed) {
    return static_cast<std::uint16_t>(mixed >> 48);
}

}  // namespace

HostTable::HostTable(std::span<const Entry> entries) {
    std::size_t bytes = 0;
    for (const Entry& entry : entries) {
        bytes += entry.host.size();
    }
    hosts_.reserve(bytes);
    slots_.resize(std::bit_ceil(std::max<std::size_t>(entries.size() * 3 / 2 + 1, 8)));
    const std::size_t mask = slots_.size() - 1;
    for (const Entry& entry : entries) {
        if (hosts_.size() + entry.host.size() > UINT32_MAX) {
            break;  // offsets are 32 bits; no real set of lists comes near
        }
        const std::uint64_t mixed = MixHash(HostHash(entry.host));
        std::size_t index = mixed & mask;
        while (slots_[index].length != 0) {
            index = (index + 1) & mask;
        }
        slots_[index] = {static_cast<std::uint32_t>(hosts_.size()), TagOf(mixed),
                         static_cast<std::uint8_t>(entry.host.size()), entry.flags};
        hosts_ += entry.host;
        ++size_;
    }
}

std::uint8_t HostTable::Find(std::string_view host, std::uint64_t hash) const noexcept {
    if (size_ == 0) {
        return 0;
    }
    const std::uint64_t mixed = MixHash(hash);
    const std::uint16_t tag = TagOf(mixed);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t index = mixed & mask;; index = (index + 1) & mask) {
        const Slot& slot = slots_[index];
        if (slot.length == 0) {
            return 0;
        }
        if (slot.tag == tag && slot.length == host.size() &&
            EqualsIgnoringCase(host, std::string_view(hosts_).substr(slot.offset, slot.length))) {
            return slot.flags;
        }
    }
}

}  // namespace lumaru
