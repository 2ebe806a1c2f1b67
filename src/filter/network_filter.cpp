#include "filter/network_filter.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>

#include "filter/host_hash.h"
#include "filter/host_name.h"
#include "filter/host_of_url.h"
#include "filter/network_rule.h"
#include "filter/redirect_resources.h"
#include "filter/url_pattern.h"

namespace lumaru {
namespace {

constexpr std::size_t kMaxLabels = kMaxHostLength / 2 + 1;
// Addresses up to this long are lower-cased on the stack; longer ones on the heap.
constexpr std::size_t kStackUrl = 2048;
// Keys of the index a request's keys found, kept for its matches against each group.
constexpr std::size_t kMaxKeys = 64;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// A host's parent domains as the index and the domain lists look them up: the hash of the host
// from each label's start to its end, the shortest (the top-level domain) first, and, for
// "name.*", of the host from each label's start to its public suffix.
struct HostLabels {
    std::size_t count = 0;
    std::uint64_t hashes[kMaxLabels];
    std::uint8_t starts[kMaxLabels];  // in the host's last 253 bytes
    // The host without its public suffix (and the dot before it) ends at nameEnd; for each
    // label i with starts[i] < nameEnd, entityHashes[i] hashes the host from there to nameEnd.
    // 0 when the host has no such name.
    std::size_t nameEnd = 0;
    std::uint64_t entityHashes[kMaxLabels];
};

// Only the last 253 bytes of a host can hold a rule's host.
std::string_view Tail(std::string_view host) {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    return host.size() > kMaxHostLength ? host.substr(host.size() - kMaxHostLength) : host;
}

// `lowered`: the host is in lower case already.
void ReadLabels(std::string_view host, bool literal, bool lowered, HostLabels& labels) {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    const std::string_view tail = Tail(host);
    const bool whole = tail.size() == host.size();
    labels.count = 0;
    labels.nameEnd = 0;
    std::uint64_t hash = kHostHashSeed;
    for (std::size_t at = tail.size(); at-- > 0;) {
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
    const std::string_view tail = Tail(host);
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

// A host of a request, its own or its page's, with its labels, its public suffix and its site
// read when first asked for.
class HostSide {
public:
    // `lowered`: the host is in lower case already.
    void Set(std::string_view host, bool literal, bool lowered) {
        host_ = host;
        literal_ = literal;
        lowered_ = lowered;
    }

    std::string_view Host() const { return host_; }

    const HostLabels& Labels() {
        if (!labelsRead_) {
            ReadLabels(host_, literal_, lowered_, labels_);
            labelsRead_ = true;
        }
        return labels_;
    }

    const HostLabels& Entities(const PublicSuffixList& suffixes) {
        Labels();
        if (!entitiesRead_) {
            ReadEntities(host_, SuffixLength(suffixes), lowered_, labels_);
            entitiesRead_ = true;
        }
        return labels_;
    }

    // The registrable domain (public_suffix_list.h).
    std::string_view Site(const PublicSuffixList& suffixes) {
        return PublicSuffixList::RegistrableDomain(host_, SuffixLength(suffixes));
    }

private:
    // Of the host's last 253 bytes, which alone hold a rule's host.
    std::size_t SuffixLength(const PublicSuffixList& suffixes) {
        if (!suffixRead_) {
            const std::string_view tail = Tail(host_);
            suffixLength_ = tail.size() == host_.size() - host_.ends_with('.')
                                ? suffixes.SuffixLength(tail)
                                : 0;
            suffixRead_ = true;
        }
        return suffixLength_;
    }

    std::string_view host_;
    bool literal_ = false;
    bool lowered_ = false;
    bool labelsRead_ = false;
    bool entitiesRead_ = false;
    bool suffixRead_ = false;
    std::size_t suffixLength_ = 0;
    HostLabels labels_;
};

}  // namespace

// One request as the rules look at it, read once; what not every request needs is read when
// first asked for.
struct NetworkFilter::Request {
    Request(const NetworkFilter& filter, std::string_view url, std::string_view pageUrl,
            RequestType type, std::string_view method)
        : filter(filter), pageUrl(pageUrl), type(type), url(url) {
        for (const std::uint8_t kinds : filter.keyKinds_) {
            keyKinds |= kinds;
        }
        typeBit = static_cast<std::uint16_t>(
            1u << std::min<unsigned>(static_cast<unsigned>(type), kRequestTypeCount - 1));
        methodBit = MethodBit(method);
        hostName = HostOfUrl(url);
        if (!hostName.empty()) {
            host.begin = static_cast<std::size_t>(hostName.data() - url.data());
            host.end = host.begin + hostName.size();
            host.literal = IsAddressLiteral(hostName);
        }
        pageHost = pageUrl.data() == url.data() && pageUrl.size() == url.size()
                       ? hostName
                       : HostOfUrl(pageUrl);
        // The address is matched in lower case, and with its host's trailing dot left out
        // ("https://ads.example./"), which names the same host.
        const bool dropDot = hostName.ends_with('.');
        const std::size_t size = url.size() - dropDot;
        const std::size_t copiesSize = dropDot ? 2 * size : size;
        char* copies = stackUrl;
        if (copiesSize > sizeof(stackUrl)) {
            heapUrl.reset(new (std::nothrow) char[copiesSize]);
            copies = heapUrl.get();
        }
        if (!copies) {
            failed = true;
            return;
        }
        for (std::size_t i = 0; i < size; ++i) {
            copies[i] = AsciiLower(url[i]);
        }
        lower = std::string_view(copies, size);
        if (dropDot) {
            // The dot's place: the copies take what follows it one byte earlier.
            const std::size_t dot = host.end - 1;
            for (std::size_t from = dot + 1; from < url.size(); ++from) {
                copies[from - 1] = AsciiLower(url[from]);
            }
            char* original = copies + size;
            std::copy(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(dot), original);
            std::copy(url.begin() + static_cast<std::ptrdiff_t>(dot) + 1, url.end(),
                      original + dot);
            this->url = std::string_view(original, size);
            hostName.remove_suffix(1);
            host.end -= 1;
        }
        requestSide.Set(lower.substr(host.begin, host.end - host.begin), host.literal, true);
        pageSide.Set(pageHost, IsAddressLiteral(pageHost), false);
    }

    HostSide& Side(bool ofPage) { return ofPage ? pageSide : requestSide; }

    // Whether the request goes to another site than its page's; without a page, it is its own.
    bool ThirdParty() {
        if (!partyRead) {
            if (pageUrl.empty()) {
                thirdParty = false;
                sameHost = true;
            } else {
                thirdParty = !SameIgnoringCase(requestSide.Site(filter.suffixes_),
                                               pageSide.Site(filter.suffixes_));
                std::string_view a = hostName;
                std::string_view b = pageHost;
                a.remove_suffix(a.ends_with('.'));
                b.remove_suffix(b.ends_with('.'));
                sameHost = SameIgnoringCase(a, b);
            }
            partyRead = true;
        }
        return thirdParty;
    }
    bool SameHost() {
        ThirdParty();
        return sameHost;
    }

    const NetworkFilter& filter;
    std::string_view pageUrl;
    RequestType type;
    std::uint16_t typeBit = 0;
    std::uint16_t methodBit = 0;
    std::string_view hostName;
    UrlHost host;
    std::string_view pageHost;
    std::string_view url;    // the address, its host's trailing dot left out
    std::string_view lower;  // the same in lower case
    bool failed = false;     // no memory to copy a huge address in

    // Whether the address holds each pair of bytes (PairOf) the rule needs; the address's pairs
    // are read at the first rule asked about.
    bool HasPairs(const std::array<std::uint8_t, 4>& needed) {
        if (!pairsRead) {
            pairs[0] = 1;  // pair 0 stands for any
            for (std::size_t i = 1; i < lower.size(); ++i) {
                const std::uint8_t pair = PairOf(lower[i - 1], lower[i]);
                pairs[pair / 64] |= std::uint64_t{1} << (pair % 64);
            }
            pairsRead = true;
        }
        for (const std::uint8_t pair : needed) {
            if (!(pairs[pair / 64] & (std::uint64_t{1} << (pair % 64)))) {
                return false;
            }
        }
        return true;
    }
    std::uint64_t pairs[4] = {};
    bool pairsRead = false;

    // The kinds of key to look up: those of every group, or of the one group a request is
    // matched against.
    std::uint8_t keyKinds = 0;
    // The index's keys the request's keys found, up to kMaxKeys.
    const IndexKey* keys[kMaxKeys];
    std::size_t keyCount = 0;
    bool keysRead = false;
    bool keysOverflow = false;  // more found: they are looked up again for each group

    // The kinds (wholeHosts_'s flags) of the request's host and its parents in wholeHosts_.
    std::uint8_t hostKinds[kMaxLabels];
    std::size_t hostKindCount = 0;
    bool hostKindsRead = false;

    bool partyRead = false;
    bool thirdParty = false;
    bool sameHost = false;
    HostSide requestSide;
    HostSide pageSide;

    // The lower-case copy, then (for a host with a trailing dot) the address without it.
    char stackUrl[2 * kStackUrl];
    std::unique_ptr<char[]> heapUrl;
};

namespace {

// Calls take(hash) for each token of the address, the hash of its first kTokenPrefix bytes,
// until take returns false.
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
        if (!take(hash)) {
            return;
        }
    }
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
    const auto tag = static_cast<std::uint32_t>(key);
    const IndexKey* end = keys_.data() + keyBuckets_[bucket + 1];
    for (const IndexKey* at = keys_.data() + keyBuckets_[bucket]; at != end; ++at) {
        if (at->tag == tag) {
            return at;
        }
    }
    return nullptr;
}

// Looks up every key of the request and calls take(key) for each found, until it returns false:
// the request's host and its parents, the address's tokens, the page's host and its parents and
// its name under its public suffix, and the same of the request's host.
template <typename Take>
void NetworkFilter::ForEachKey(Request& request, Take take) const noexcept {
    const auto has = [&](Key key) { return (request.keyKinds & (1u << key)) != 0; };
    const auto look = [&](Key key, std::uint64_t hash) {
        const IndexKey* found = Find(KeyOf(key, hash));
        return !found || take(*found);
    };
    const auto labels = [&](Key key, const HostLabels& read) {
        for (std::size_t i = 0; i < read.count; ++i) {
            if (!look(key, read.hashes[i])) {
                return false;
            }
        }
        return true;
    };
    const auto entities = [&](Key key, const HostLabels& read) {
        for (std::size_t i = 0; i < read.count; ++i) {
            if (read.starts[i] < read.nameEnd && !look(key, read.entityHashes[i])) {
                return false;
            }
        }
        return true;
    };
    const PublicSuffixList& suffixes = suffixes_;
    if (!request.hostName.empty()) {
        HostSide& side = request.requestSide;
        if ((has(kHostKey) && !labels(kHostKey, side.Labels())) ||
            (has(kRequestEntityKey) && !entities(kRequestEntityKey, side.Entities(suffixes)))) {
            return;
        }
    }
    if (!request.pageHost.empty()) {
        HostSide& side = request.pageSide;
        if ((has(kPageDomainKey) && !labels(kPageDomainKey, side.Labels())) ||
            (has(kPageEntityKey) && !entities(kPageEntityKey, side.Entities(suffixes)))) {
            return;
        }
    }
    if (has(kTokenKey)) {
        // A token met twice is looked up twice: cheaper than remembering them; the keys found
        // are kept once.
        ReadTokens(request.lower, [&](std::uint64_t hash) { return look(kTokenKey, hash); });
    }
}

template <typename Visit>
bool NetworkFilter::ForEachCandidate(Group group, Request& request, Visit visit) const noexcept {
    if (groupSizes_[group] == 0) {
        return false;
    }
    // The key's rules of the group: its refs are in the order of the groups.
    const auto visitKey = [&](const IndexKey& key) {
        const std::uint32_t* ref = refs_.data() + key.refs;
        const std::uint32_t* end = refs_.data() + (&key)[1].refs;
        const std::uint32_t first = std::uint32_t{group} << kGroupShift;
        if (end - ref > 8) {
            ref = std::lower_bound(ref, end, first);
        }
        for (; ref != end && (*ref >> kGroupShift) <= group; ++ref) {
            if ((*ref >> kGroupShift) == group && visit(rules_[*ref & kRuleMask])) {
                return true;
            }
        }
        return false;
    };
    // The first group's match looks up the request's keys and keeps those found; a request
    // with very many of them looks them up again for each group.
    if (keyKinds_[group] != 0) {
        if (!request.keysRead) {
            ForEachKey(request, [&](const IndexKey& key) {
                if (std::find(request.keys, request.keys + request.keyCount, &key) !=
                    request.keys + request.keyCount) {
                    return true;
                }
                if (request.keyCount == kMaxKeys) {
                    request.keysOverflow = true;
                    return false;
                }
                request.keys[request.keyCount++] = &key;
                return true;
            });
            request.keysRead = true;
        }
        if (request.keysOverflow) {
            bool stopped = false;
            ForEachKey(request, [&](const IndexKey& key) {
                stopped = visitKey(key);
                return !stopped;
            });
            if (stopped) {
                return true;
            }
        } else {
            for (std::size_t i = 0; i < request.keyCount; ++i) {
                if (visitKey(*request.keys[i])) {
                    return true;
                }
            }
        }
    }

    const std::size_t type = std::countr_zero(request.typeBit);
    const Range& unkeyed = unkeyed_[group][type];
    for (std::uint32_t i = unkeyed.begin; i < unkeyed.begin + unkeyed.count; ++i) {
        if (visit(rules_[refs_[i]])) {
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
    const std::string_view host = Tail(side.Host());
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

bool NetworkFilter::Applies(const Rule& rule, Request& request) const noexcept {
    // The cheapest tests first: type, pairs of bytes and method, then the pattern (for a regular
    // expression, a text it needs), party, the domain lists, and the regular expression last.
    if (!(rule.types & request.typeBit) || !request.HasPairs(rule.pairs)) {
        return false;
    }
    const Conditions& conditions = conditions_[rule.conditions];
    if (!(conditions.methods & request.methodBit)) {
        return false;
    }
    if (rule.flags & kRegex) {
        const Range literal = regexLiterals_[conditions.regex];
        if (request.lower.find(std::string_view(bytes_).substr(literal.begin, literal.count)) ==
            std::string_view::npos) {
            return false;
        }
    } else {
        const UrlPattern pattern{std::string_view(bytes_).substr(rule.pattern, rule.patternLength),
                                 (rule.flags & kStartAnchor) != 0, (rule.flags & kEndAnchor) != 0,
                                 (rule.flags & kHostAnchor) != 0};
        if (!MatchesUrlPattern(pattern, (rule.flags & kMatchCase) ? request.url : request.lower,
                               request.host)) {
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
    return !(rule.flags & kRegex) || regexes_[conditions.regex].Matches(request.url);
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
            const std::string_view tail = Tail(host);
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
           ForEachCandidate(group, request,
                            [&](const Rule& rule) { return Applies(rule, request); });
}

bool NetworkFilter::PageAllowed(const FilterRequest& request) const noexcept {
    if (request.pageUrl.empty()) {
        return false;
    }
    if (groupSizes_[kPageExceptions] == 0) {
        return false;
    }
    Request page(*this, request.pageUrl, request.pageUrl, RequestType::kDocument, "GET");
    page.keyKinds = keyKinds_[kPageExceptions];
    return !page.failed && AnyMatches(kPageExceptions, page);
}

FilterVerdict NetworkFilter::RedirectOf(Request& request) const noexcept {
    FilterVerdict verdict{FilterVerdict::Action::kBlock, {}};
    if (request.type == RequestType::kDocument) {
        return verdict;  // a page is blocked, never answered with a stand-in
    }
    bool none = false;
    std::uint64_t takenAway = 0;
    ForEachCandidate(kRedirectExceptions, request, [&](const Rule& rule) {
        if (Applies(rule, request)) {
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
    const Conditions* best = nullptr;
    ForEachCandidate(kRedirects, request, [&](const Rule& rule) {
        const Conditions& conditions = conditions_[rule.conditions];
        if ((!best || conditions.priority > best->priority) &&
            !(conditions.resource < 64 &&
              (takenAway & (std::uint64_t{1} << conditions.resource))) &&
            Applies(rule, request)) {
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
    if (rules_.empty() && wholeHosts_.size() == 0) {
        return {};
    }
    Request read(*this, request.url, request.pageUrl, request.type, request.method);
    if (read.failed) {
        return {};
    }
    if (!AnyMatches(kImportantBlocks, read)) {
        if (!AnyMatches(kBlocks, read)) {
            return {};
        }
        if (AnyMatches(kExceptions, read) ||
            (request.type == RequestType::kDocument && AnyMatches(kPageExceptions, read)) ||
            PageAllowed(request)) {
            return {FilterVerdict::Action::kAllow, {}};
        }
    }
    return RedirectOf(read);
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
