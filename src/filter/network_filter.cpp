#include "filter/network_filter.h"

#include <string.h>

#include <algorithm>
#include <bit>

#include "filter/host_hash.h"
#include "filter/host_name.h"
#include "filter/host_of_url.h"
#include "filter/matched_request.h"
#include "filter/network_rule.h"
#include "filter/redirect_resources.h"
#include "filter/url_pattern.h"

namespace lumaru {
namespace {

// Calls take(hash, start) for each token of the address: the hash of its first kTokenPrefix bytes,
// and where it starts.
template <typename Take>
void ReadTokens(std::string_view lower, Take take) {
    std::size_t at = 0;
    while (at < lower.size()) {
        if (!IsTokenChar(lower[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        std::uint64_t hash = kHostHashSeed;
        while (at < lower.size() && IsTokenChar(lower[at])) {
            if (at - start < kTokenPrefix) {
                hash = LowerHashStep(hash, lower[at]);  // as the builder's TokenHash
            }
            ++at;
        }
        take(hash, start);
    }
}

// Whether the text holds the part: memmem, which skips through a long text, where find stops at
// every place the part's first byte stands.
bool Holds(std::string_view text, std::string_view part) {
    return part.empty() || (text.size() > 256 ? memmem(text.data(), text.size(), part.data(),
                                                       part.size()) != nullptr
                                              : text.find(part) != std::string_view::npos);
}

}  // namespace

std::uint64_t NetworkFilter::KeyOf(Key key, std::uint64_t hash) noexcept {
    const std::uint64_t mixed = MixHash(hash ^ (std::uint64_t{key} + 1) * 0x9e3779b97f4a7c15);
    return mixed == 0 ? 1 : mixed;
}

std::size_t NetworkFilter::KeyBucketOf(std::uint64_t key, std::size_t buckets) noexcept {
    return static_cast<std::size_t>(((key >> 32) * buckets) >> 32);
}

const NetworkFilter::IndexKey* NetworkFilter::Find(std::uint64_t key) const noexcept {
    if (keys_.empty()) {
        return nullptr;
    }
    const std::size_t bit = (key >> 20) & (seen_.size() * 64 - 1);
    if (!(seen_[bit / 64] & (std::uint64_t{1} << (bit % 64)))) {
        return nullptr;
    }
    const std::size_t bucket = KeyBucketOf(key, keyBuckets_.size() - 1);
    const std::uint32_t tag = static_cast<std::uint32_t>(key) & ~kTagGroups;
    const IndexKey* end = keys_.data() + keyBuckets_[bucket + 1];
    for (const IndexKey* at = keys_.data() + keyBuckets_[bucket]; at != end; ++at) {
        if ((at->tag & ~kTagGroups) == tag) {
            return at;
        }
    }
    return nullptr;
}

// Looks up every key of the request and calls take(key, tokenStart) for each found: the request's
// host and its parents, the address's tokens (where the token starts; npos for the others), the
// page's host and its parents and its name under its public suffix, and the same of the request's
// host.
template <typename Take>
void NetworkFilter::ForEachKey(Request& request, Take take) const noexcept {
    const auto has = [&](Key key) { return (request.keyKinds & (1u << key)) != 0; };
    const auto look = [&](Key key, std::uint64_t hash,
                          std::size_t tokenStart = std::string_view::npos) {
        if (const IndexKey* found = Find(KeyOf(key, hash))) {
            take(*found, tokenStart);
        }
    };
    const auto labels = [&](Key key, const HostLabels& read) {
        for (std::size_t i = 0; i < read.count; ++i) {
            look(key, read.hashes[i]);
        }
    };
    const auto entities = [&](Key key, const HostLabels& read) {
        for (std::size_t i = 0; i < read.count; ++i) {
            if (read.starts[i] < read.nameEnd) {
                look(key, read.entityHashes[i]);
            }
        }
    };
    const PublicSuffixList& suffixes = suffixes_;
    if (!request.hostName.empty()) {
        HostSide& side = request.requestSide;
        if (has(kHostKey)) {
            labels(kHostKey, side.Labels());
        }
        if (has(kRequestEntityKey)) {
            entities(kRequestEntityKey, side.Entities(suffixes));
        }
    }
    if (!request.pageHost.empty()) {
        HostSide& side = *request.pageSide;
        if (has(kPageDomainKey)) {
            labels(kPageDomainKey, side.Labels());
        }
        if (has(kPageEntityKey)) {
            entities(kPageEntityKey, side.Entities(suffixes));
        }
    }
    if (has(kTokenKey)) {
        // A token met twice is looked up twice: cheaper than remembering them; the keys found
        // are kept once.
        // The start and the end of an address whose middle was left out, apart: no token
        // runs across the gap.
        const std::size_t gap = std::min(request.gap, request.lower.size());
        ReadTokens(request.lower.substr(0, gap),
                   [&](std::uint64_t hash, std::size_t start) { look(kTokenKey, hash, start); });
        ReadTokens(request.lower.substr(gap), [&](std::uint64_t hash, std::size_t start) {
            look(kTokenKey, hash, gap + start);
        });
    }
}

template <typename Visit>
bool NetworkFilter::ForEachCandidate(Group group, Request& request, Visit visit) const noexcept {
    if (groupSizes_[group] == 0) {
        return false;
    }
    // The key's rules of the group: its refs are in the order of the groups.
    const auto visitKey = [&](const IndexKey& key, std::size_t number) {
        if (!(key.tag & (1u << group))) {
            return false;
        }
        const std::uint32_t* ref = refs_.data() + key.refs;
        const std::uint32_t* end = refs_.data() + (&key)[1].refs;
        const std::uint32_t first = std::uint32_t{group} << kGroupShift;
        if (end - ref > 8) {
            ref = std::lower_bound(ref, end, first);
        }
        for (; ref != end && (*ref >> kGroupShift) <= group; ++ref) {
            if ((*ref >> kGroupShift) == group && visit(rules_[*ref & kRuleMask], number)) {
                return true;
            }
        }
        return false;
    };
    // The first group's match looks up the request's keys and keeps those found, each once.
    if (keyKinds_[group] != 0) {
        if (!request.keysRead) {
            ForEachKey(request, [&](const IndexKey& key, std::size_t tokenStart) {
                request.KeepKey(key, keys_.data(), tokenStart);
            });
            request.keysRead = true;
        }
        for (std::size_t i = 0; i < request.keyCount; ++i) {
            if (visitKey(*request.keys[i], i)) {
                return true;
            }
        }
    }

    const std::size_t type = std::countr_zero(request.typeBit);
    const Range& unkeyed = unkeyed_[group][type];
    for (std::uint32_t i = unkeyed.begin; i < unkeyed.begin + unkeyed.count; ++i) {
        if (visit(rules_[refs_[i]], Request::kUnkeyed)) {
            return true;
        }
    }
    return false;
}

bool NetworkFilter::InDomainList(std::uint32_t number, Request& request,
                                 bool ofPage) const noexcept {
    const DomainList& list = lists_[number];
    HostSide& side = request.Side(ofPage);
    const HostLabels& labels = list.entities ? side.Entities(suffixes_) : side.Labels();
    const std::string_view host = HostTail(side.Host());
    const DomainEntry* begin = entries_.data() + list.begin;
    const DomainEntry* end = begin + list.count;
    // The entry naming the text hashed to `hash` (a host, or an entity's name), if any.
    const auto find = [&](std::uint64_t fullHash, std::string_view text,
                          bool entity) -> const DomainEntry* {
        const auto hash = static_cast<std::uint32_t>(fullHash >> 32);
        const DomainEntry* at = std::lower_bound(
            begin, end, hash, [](const DomainEntry& e, std::uint32_t h) { return e.hash < h; });
        for (; at != end && at->hash == hash; ++at) {
            if (at->entity == entity &&
                SameIgnoringCase(text, std::string_view(bytes_).substr(at->offset, at->length))) {
                return at;
            }
        }
        return nullptr;
    };
    // From the whole host to its top-level domain: the most particular entry decides.
    for (std::size_t i = labels.count; i-- > 0;) {
        const std::size_t start = labels.starts[i];
        const DomainEntry* entry = find(labels.hashes[i], host.substr(start), false);
        if (!entry && list.entities && start < labels.nameEnd) {
            entry = find(labels.entityHashes[i], host.substr(start, labels.nameEnd - start), true);
        }
        if (entry) {
            return !entry->excluded;
        }
    }
    return !list.includes;
}

bool NetworkFilter::PartyHolds(std::uint8_t party, Request& request) noexcept {
    if (party & (kFirstParty | kThirdParty)) {
        const bool third = request.ThirdParty();
        if (!((party & kThirdParty) && third) && !((party & kFirstParty) && !third)) {
            return false;
        }
    }
    if (party & (kStrictFirstParty | kStrictThirdParty)) {
        const bool same = request.SameHost();
        if (!((party & kStrictFirstParty) && same) && !((party & kStrictThirdParty) && !same)) {
            return false;
        }
    }
    return true;
}

bool NetworkFilter::Applies(const Rule& rule, Request& request, std::size_t key) const noexcept {
    // The cheapest tests first: type, pairs of bytes and method, then the pattern (for a regular
    // expression, a text it needs), party, the domain lists, and the regular expression last.
    if (!(rule.types & request.typeBit) || !request.HasPairs(rule.pairs)) {
        return false;
    }
    const Conditions& conditions = conditions_[rule.conditions];
    if (!(conditions.methods & request.methodBit)) {
        return false;
    }
    ++request.work->rules;
    if (rule.flags & kRegex) {
        const Range literal = regexLiterals_[conditions.regex];
        if (!Holds(request.lower, std::string_view(bytes_).substr(literal.begin, literal.count))) {
            return false;
        }
    } else {
        const UrlPattern pattern{std::string_view(bytes_).substr(rule.pattern, rule.patternLength),
                                 (rule.flags & kStartAnchor) != 0, (rule.flags & kEndAnchor) != 0,
                                 (rule.flags & kHostAnchor) != 0};
        const MatchedUrl url{(rule.flags & kMatchCase) ? request.url : request.lower, request.host,
                             request.gap};
        std::size_t& places = request.work->places;
        const bool matches =
            rule.tokenAt != kNoToken && key != Request::kUnkeyed
                ? MatchesUrlPatternAt(pattern, url, rule.tokenAt, request.TokenStarts(key), places)
                : MatchesUrlPattern(pattern, url, places);
        if (!matches) {
            return false;
        }
    }
    if (!PartyHolds(rule.party, request)) {
        return false;
    }
    if (conditions.domains != 0 && !InDomainList(conditions.domains, request, true)) {
        return false;
    }
    if (conditions.to != 0 && !InDomainList(conditions.to, request, false)) {
        return false;
    }
    if (conditions.denyallow != 0 && InDomainList(conditions.denyallow, request, false)) {
        return false;
    }
    if (!(rule.flags & kRegex)) {
        return true;
    }
    // An address's start and end, when its middle was left out, each as far as it goes.
    const LazyRegex& regex = regexes_[conditions.regex];
    if (request.gap == std::string_view::npos) {
        return regex.Matches(request.url);
    }
    return regex.Matches(request.url.substr(0, request.gap), true, false) ||
           regex.Matches(request.url.substr(request.gap), false, true);
}

bool NetworkFilter::AnyHostRuleMatches(Group group, Request& request) const noexcept {
    if (!(hostGroups_ & (1u << group))) {
        return false;
    }
    if (!request.hostKindsRead) {
        request.hostKindsRead = true;
        // A host the address still holds a trailing dot of ("ads.example..") is followed by no
        // separator: no "||host^" matches it.
        const std::string_view host = request.requestSide.Host();
        if (!host.empty() && !host.ends_with('.')) {
            const HostLabels& labels = request.requestSide.Labels();
            const std::string_view tail = HostTail(host);
            for (std::size_t i = 0; i < labels.count; ++i) {
                const std::uint8_t kind =
                    wholeHosts_.Find(tail.substr(labels.starts[i]), labels.hashes[i]);
                if (kind != 0) {
                    request.hostKinds[request.hostKindCount++] = kind;
                }
            }
        }
    }
    for (std::size_t i = 0; i < request.hostKindCount; ++i) {
        const HostKind& kind = hostKinds_[request.hostKinds[i]];
        for (std::size_t r = kind.begin; r < kind.begin + kind.count; ++r) {
            const HostRule& rule = hostRules_[r];
            if (rule.group == group && (rule.types & request.typeBit) &&
                (rule.methods & request.methodBit) && PartyHolds(rule.party, request)) {
                return true;
            }
        }
    }
    return false;
}

bool NetworkFilter::AnyMatches(Group group, Request& request) const noexcept {
    return AnyHostRuleMatches(group, request) ||
           ForEachCandidate(group, request, [&](const Rule& rule, std::size_t key) {
               return Applies(rule, request, key);
           });
}

FilterVerdict NetworkFilter::RedirectOf(Request& request) const noexcept {
    FilterVerdict verdict{FilterVerdict::Action::kBlock, {}};
    // A page or a window is blocked, never answered with a stand-in.
    if (request.type == RequestType::kDocument || request.type == RequestType::kPopup ||
        request.type == RequestType::kPopunder) {
        return verdict;
    }
    bool none = false;
    std::uint64_t takenAway = 0;
    ForEachCandidate(kRedirectExceptions, request, [&](const Rule& rule, std::size_t key) {
        if (Applies(rule, request, key)) {
            const std::uint8_t resource = conditions_[rule.conditions].resource;
            if (resource == 0) {
                none = true;
                return true;
            }
            if (resource < 64) {
                takenAway |= std::uint64_t{1} << resource;
            }
        }
        return false;
    });
    if (none) {
        return verdict;
    }
    // The highest priority wins, and among as high ones the rule first in the lists.
    const Conditions* best = nullptr;
    ForEachCandidate(kRedirects, request, [&](const Rule& rule, std::size_t key) {
        const Conditions& conditions = conditions_[rule.conditions];
        if ((!best || conditions.priority > best->priority ||
             (conditions.priority == best->priority && conditions.order < best->order)) &&
            !(conditions.resource < 64 &&
              (takenAway & (std::uint64_t{1} << conditions.resource))) &&
            Applies(rule, request, key)) {
            best = &conditions;
        }
        return false;
    });
    if (best && best->resource != kNoRedirect) {
        verdict = {FilterVerdict::Action::kRedirect, RedirectResourceFile(best->resource)};
    }
    return verdict;
}

FilterVerdict NetworkFilter::Match(const FilterRequest& request) const noexcept {
    return Judge(request, nullptr, nullptr);
}

FilterVerdict NetworkFilter::Match(const FilterRequest& request,
                                   const Document& document) const noexcept {
    return Judge(request, &document, nullptr);
}

FilterVerdict NetworkFilter::Match(const FilterRequest& request, Work& work) const noexcept {
    work = {};
    return Judge(request, nullptr, &work);
}

FilterVerdict NetworkFilter::Judge(const FilterRequest& request, const Document* document,
                                   Work* work) const noexcept {
    if (rules_.empty() && wholeHosts_.size() == 0) {
        return {};
    }
    Request read(*this, request, document);
    read.work = work ? work : &read.uncounted;
    if (!AnyMatches(kImportantBlocks, read)) {
        if (!AnyMatches(kBlocks, read)) {
            return {};
        }
        // An exception for pages ("$document", "$all") undoes the strict blocking of the page it
        // names, and nothing else: the page's own requests are judged each by its own rules.
        if (AnyMatches(kExceptions, read) ||
            (request.type == RequestType::kDocument && AnyMatches(kPageExceptions, read))) {
            return {FilterVerdict::Action::kAllow, {}};
        }
    }
    return RedirectOf(read);
}

void NetworkFilter::ReadDocument(std::string_view url, Document& document) const noexcept {
    document.present_ = !url.empty();
    const std::string_view host = HostTail(HostOfUrl(url));
    std::size_t length = 0;
    for (const char c : host) {
        document.host_[length++] = AsciiLower(c);
    }
    document.side_.Set(std::string_view(document.host_, length), IsAddressLiteral(host), true);
    document.side_.ReadAll(suffixes_);
}

std::size_t NetworkFilter::MemoryBytes() const noexcept {
    std::size_t bytes =
        sizeof(*this) + bytes_.capacity() + rules_.capacity() * sizeof(Rule) +
        conditions_.capacity() * sizeof(Conditions) + refs_.capacity() * sizeof(std::uint32_t) +
        keyBuckets_.capacity() * sizeof(std::uint32_t) + keys_.capacity() * sizeof(IndexKey) +
        seen_.capacity() * sizeof(std::uint64_t) + entries_.capacity() * sizeof(DomainEntry) +
        lists_.capacity() * sizeof(DomainList) + regexes_.capacity() * sizeof(LazyRegex) +
        regexLiterals_.capacity() * sizeof(Range) + wholeHosts_.MemoryBytes() +
        hostKinds_.capacity() * sizeof(HostKind) + hostRules_.capacity() * sizeof(HostRule) +
        suffixes_.MemoryBytes();
    for (const LazyRegex& regex : regexes_) {
        bytes += regex.MemoryBytes();
    }
    return bytes;
}

}  // namespace lumaru
