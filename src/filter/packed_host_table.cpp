#include "filter/packed_host_table.h"

#include "filter/host_hash.h"

namespace lumaru {
namespace {

constexpr std::size_t kHostsPerBucket = 8;
constexpr std::size_t kMaxLength = 255;

// The bucket from the mixed hash's high half (any count of buckets, no power of two needed).
std::size_t BucketOf(std::uint64_t mixed, std::size_t buckets) {
    return static_cast<std::size_t>(((mixed >> 32) * buckets) >> 32);
}

}  // namespace

PackedHostTable::PackedHostTable(std::span<const Entry> entries) {
    std::vector<std::uint64_t> kept;
    std::vector<std::uint8_t> flags;
    for (const Entry& entry : entries) {
        // Bucket numbers are 32 bits; no real set of lists comes near.
        if (!entry.host.empty() && entry.host.size() <= kMaxLength && kept.size() < UINT32_MAX) {
            kept.push_back(MixHash(HostHash(entry.host)));
            flags.push_back(entry.flags);
        }
    }
    if (kept.empty()) {
        return;
    }
    const std::size_t count = (kept.size() + kHostsPerBucket - 1) / kHostsPerBucket;
    firsts_.assign(count + 1, 0);
    for (const std::uint64_t mixed : kept) {
        ++firsts_[BucketOf(mixed, count) + 1];
    }
    for (std::size_t b = 1; b <= count; ++b) {
        firsts_[b] += firsts_[b - 1];
    }
    // Each host into its bucket's next slot, counting the buckets' starts back up as they fill.
    hashes_.resize(kept.size());
    flags_.resize(kept.size());
    std::vector<std::uint32_t> next(firsts_.begin(), firsts_.end() - 1);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::uint32_t at = next[BucketOf(kept[i], count)]++;
        hashes_[at] = kept[i];
        flags_[at] = flags[i];
    }
}

std::uint8_t PackedHostTable::Find(std::string_view host, std::uint64_t hash) const noexcept {
    if (flags_.empty() || host.empty() || host.size() > kMaxLength) {
        return 0;
    }
    const std::uint64_t mixed = MixHash(hash);
    const std::size_t bucket = BucketOf(mixed, firsts_.size() - 1);
    for (std::uint32_t at = firsts_[bucket]; at != firsts_[bucket + 1]; ++at) {
        if (hashes_[at] == mixed) {
            return flags_[at];
        }
    }
    return 0;
}

}  // namespace lumaru
