#include "filter/host_side.h"

#include "filter/host_hash.h"

namespace lumaru {
namespace {

// `lowered`: the host is in lower case already.
void ReadLabels(std::string_view host, bool literal, bool lowered, HostLabels& labels) {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    const std::string_view tail = HostTail(host);
    const bool whole = tail.size() == host.size();
    labels.count = 0;
    labels.nameEnd = 0;
    std::uint64_t hash = kHostHashSeed;
    // From the end: the top-level domain first. A host of dots has a label start at every byte,
    // more than any name has: the labels past kMaxLabels are not read.
    for (std::size_t at = tail.size(); at-- > 0 && labels.count < kMaxLabels;) {
        hash = lowered ? LowerHashStep(hash, tail[at]) : HostHashStep(hash, tail[at]);
        const bool labelStart =
            at == 0 ? whole || host[host.size() - tail.size() - 1] == '.' : tail[at - 1] == '.';
        if (labelStart && (!literal || at == 0)) {
            labels.hashes[labels.count] = hash;
            labels.starts[labels.count] = static_cast<std::uint8_t>(at);
            ++labels.count;
        }
    }
}

void ReadEntities(std::string_view host, std::size_t suffixLength, bool lowered,
                  HostLabels& labels) {
    const std::string_view tail = HostTail(host);
    if (suffixLength == 0 || suffixLength + 1 >= tail.size()) {
        return;
    }
    labels.nameEnd = tail.size() - suffixLength - 1;
    std::uint64_t hash = kHostHashSeed;
    std::size_t at = labels.nameEnd;
    for (std::size_t i = 0; i < labels.count; ++i) {
        if (labels.starts[i] >= labels.nameEnd) {
            continue;
        }
        while (at > labels.starts[i]) {
            --at;
            hash = lowered ? LowerHashStep(hash, tail[at]) : HostHashStep(hash, tail[at]);
        }
        labels.entityHashes[i] = hash;
    }
}

}  // namespace

std::string_view HostTail(std::string_view host) noexcept {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    return host.size() > kMaxHostLength ? host.substr(host.size() - kMaxHostLength) : host;
}

void HostSide::Set(std::string_view host, bool literal, bool lowered) noexcept {
    host_ = host;
    literal_ = literal;
    lowered_ = lowered;
    labelsRead_ = entitiesRead_ = suffixRead_ = false;
}

const HostLabels& HostSide::Labels() noexcept {
    if (!labelsRead_) {
        ReadLabels(host_, literal_, lowered_, labels_);
        labelsRead_ = true;
    }
    return labels_;
}

const HostLabels& HostSide::Entities(const PublicSuffixList& suffixes) noexcept {
    Labels();
    if (!entitiesRead_) {
        ReadEntities(host_, SuffixLength(suffixes), lowered_, labels_);
        entitiesRead_ = true;
    }
    return labels_;
}

std::string_view HostSide::Site(const PublicSuffixList& suffixes) noexcept {
    return PublicSuffixList::RegistrableDomain(host_, SuffixLength(suffixes));
}

void HostSide::ReadAll(const PublicSuffixList& suffixes) noexcept {
    Entities(suffixes);
}

std::size_t HostSide::SuffixLength(const PublicSuffixList& suffixes) noexcept {
    if (!suffixRead_) {
        const std::string_view tail = HostTail(host_);
        suffixLength_ =
            tail.size() == host_.size() - host_.ends_with('.') ? suffixes.SuffixLength(tail) : 0;
        suffixRead_ = true;
    }
    return suffixLength_;
}

}  // namespace lumaru
