#include "filter/packed_host_table.h"

#include <array>
#include <cstring>

#include "filter/host_hash.h"

namespace lumaru {
namespace {

constexpr std::size_t kHostsPerBucket = 8;
constexpr std::size_t kMaxLength = 255;

// The bucket from the mixed hash's high half (any count of buckets, no power of two needed), the
// tag from its low byte.
std::size_t BucketOf(std::uint64_t mixed, std::size_t buckets) {
    return static_cast<std::size_t>(((mixed >> 32) * buckets) >> 32);
}

std::uint8_t TagOf(std::uint64_t mixed) {
    return static_cast<std::uint8_t>(mixed);
}

// The 6-bit code of each byte a name may hold, a letter's the same in either case; 0 for any
// other.
constexpr std::array<std::uint8_t, 256> kCodes = [] {
    std::array<std::uint8_t, 256> codes = {};
    std::uint8_t next = 1;
    for (const char c : std::string_view("-._0123456789abcdefghijklmnopqrstuvwxyz")) {
        codes[static_cast<unsigned char>(c)] = next;
        if (c >= 'a' && c <= 'z') {
            codes[static_cast<unsigned char>(c - 'a' + 'A')] = next;
        }
        ++next;
    }
    return codes;
}();

constexpr std::size_t PackedSize(std::size_t length) {
    return (length * 6 + 7) / 8;
}

// Packs the name into `out` (PackedSize bytes), first character in the low bits; false when it
// holds a byte no name has.
bool Pack(std::string_view name, std::uint8_t* out) {
    std::uint32_t bits = 0;
    unsigned count = 0;
    for (const char c : name) {
        const std::uint8_t code = kCodes[static_cast<unsigned char>(c)];
        if (code == 0) {
            return false;
        }
        bits |= std::uint32_t{code} << count;
        count += 6;
        if (count >= 8) {
            *out++ = static_cast<std::uint8_t>(bits);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) {
        *out = static_cast<std::uint8_t>(bits);
    }
    return true;
}

}  // namespace

PackedHostTable::PackedHostTable(std::span<const Entry> entries) {
    std::vector<const Entry*> kept;
    std::size_t bytes = 0;
    for (const Entry& entry : entries) {
        const std::size_t size = PackedSize(entry.host.size());
        // Offsets are 32 bits; no real set of lists comes near.
        if (entry.host.empty() || entry.host.size() > kMaxLength || bytes + size > UINT32_MAX) {
            continue;
        }
        bool named = true;
        for (const char c : entry.host) {
            named = named && kCodes[static_cast<unsigned char>(c)] != 0;
        }
        if (named) {
            kept.push_back(&entry);
            bytes += size;
        }
    }
    if (kept.empty()) {
        return;
    }
    const std::size_t count = (kept.size() + kHostsPerBucket - 1) / kHostsPerBucket;
    std::vector<std::uint32_t> bucketOf(kept.size());
    buckets_.assign(count + 1, {});
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::uint64_t mixed = MixHash(HostHash(kept[i]->host));
        bucketOf[i] = static_cast<std::uint32_t>(BucketOf(mixed, count));
        Bucket& bucket = buckets_[bucketOf[i] + 1];
        ++bucket.first;
        bucket.offset += static_cast<std::uint32_t>(PackedSize(kept[i]->host.size()));
    }
    for (std::size_t b = 1; b <= count; ++b) {
        buckets_[b].first += buckets_[b - 1].first;
        buckets_[b].offset += buckets_[b - 1].offset;
    }
    // Each entry into its bucket's next slot, counting the buckets' starts back up as they fill.
    slots_.resize(kept.size());
    hosts_.resize(bytes);
    std::vector<Bucket> next(buckets_.begin(), buckets_.end() - 1);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Entry& entry = *kept[i];
        Bucket& at = next[bucketOf[i]];
        slots_[at.first++] = {TagOf(MixHash(HostHash(entry.host))),
                              static_cast<std::uint8_t>(entry.host.size()), entry.flags};
        Pack(entry.host, reinterpret_cast<std::uint8_t*>(hosts_.data()) + at.offset);
        at.offset += static_cast<std::uint32_t>(PackedSize(entry.host.size()));
    }
}

std::uint8_t PackedHostTable::Find(std::string_view host, std::uint64_t hash) const noexcept {
    if (slots_.empty() || host.empty() || host.size() > kMaxLength) {
        return 0;
    }
    const std::uint64_t mixed = MixHash(hash);
    const std::uint8_t tag = TagOf(mixed);
    const Bucket& bucket = buckets_[BucketOf(mixed, buckets_.size() - 1)];
    const Slot* slot = slots_.data() + bucket.first;
    const Slot* end = slots_.data() + (&bucket)[1].first;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(hosts_.data()) + bucket.offset;
    // The host is packed once a slot's tag and length agree with it.
    std::uint8_t packed[PackedSize(kMaxLength)];
    bool isPacked = false;
    for (; slot != end; bytes += PackedSize(slot->length), ++slot) {
        if (slot->tag != tag || slot->length != host.size()) {
            continue;
        }
        if (!isPacked) {
            if (!Pack(host, packed)) {
                return 0;  // a byte no host in the table has
            }
            isPacked = true;
        }
        if (std::memcmp(bytes, packed, PackedSize(host.size())) == 0) {
            return slot->flags;
        }
    }
    return 0;
}

}  // namespace lumaru
