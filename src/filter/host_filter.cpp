#include "filter/host_filter.h"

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

HostFilter::HostFilter(std::span<const Entry> entries) {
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
                         static_cast<std::uint8_t>(entry.host.size()), entry.rules};
        hosts_ += entry.host;
        ++size_;
    }
}

std::uint8_t HostFilter::RulesOf(std::string_view host, std::uint64_t hash) const noexcept {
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
            return slot.rules;
        }
    }
}

HostFilter::Verdict HostFilter::Match(std::string_view host) const noexcept {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    if (host.empty() || host.size() > kMaxHostLength || size_ == 0) {
        return Verdict::kNone;
    }
    const bool withParents = !IsAddressLiteral(host);
    std::uint8_t rules = 0;
    std::uint64_t hash = kHostHashSeed;
    for (std::size_t at = host.size(); at-- > 0;) {
        hash = HostHashStep(hash, host[at]);
        if (at == 0 || (withParents && host[at - 1] == '.')) {
            rules |= RulesOf(host.substr(at), hash);
            if (rules & kImportantBlock) {
                return Verdict::kBlocked;
            }
        }
    }
    if (rules & kAllow) {
        return Verdict::kAllowed;
    }
    return rules & kBlock ? Verdict::kBlocked : Verdict::kNone;
}

}  // namespace lumaru
