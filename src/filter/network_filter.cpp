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
// Distinct tokens of an address kept at once; an address with more is read on from where they
// end, at each lookup.
constexpr std::size_t kMaxTokens = 96;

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

void ReadLabels(std::string_view host, bool literal, HostLabels& labels) {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    const std::string_view tail = Tail(host);
    const bool whole = tail.size() == host.size();
    labels.count = 0;
    labels.nameEnd = 0;
    std::uint64_t hash = kHostHashSeed;
    for (std::size_t at = tail.size(); at-- > 0;) {
        hash = HostHashStep(hash, tail[at]);
        const bool labelStart =
            at == 0 ? whole || host[host.size() - tail.size() - 1] == '.' : tail[at - 1] == '.';
        if (labelStart && (!literal || at == 0)) {
            labels.hashes[labels.count] = hash;
            labels.starts[labels.count] = static_cast<std::uint8_t>(at);
            ++labels.count;
        }
    }
}

void ReadEntities(std::string_view host, std::size_t suffixLength, HostLabels& labels) {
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
            hash = HostHashStep(hash, tail[--at]);
        }
        labels.entityHashes[i] = hash;
    }
}

}  // namespace

// One request as the rules look at it, read once; what not every request needs is read when
// first asked for.
struct NetworkFilter::Request {
    Request(const NetworkFilter& filter, std::string_view url, std::string_view pageUrl,
            RequestType type, std::string_view method)
        : filter(filter), pageUrl(pageUrl), type(type), url(url) {
        typeBit = static_cast<std::uint16_t>(
            1u << std::min<unsigned>(static_cast<unsigned>(type), kRequestTypeCount - 1));
        methodBit = MethodBit(method);
        hostName = HostOfUrl(url);
        if (!hostName.empty()) {
            host.begin = static_cast<std::size_t>(hostName.data() - url.data());
            host.end = host.begin + hostName.size();
            host.literal = IsAddressLiteral(hostName);
        }
        pageHost = HostOfUrl(pageUrl);
        // The address is matched in lower case, and with its host's trailing dot left out
        // ("https://ads.example./"), which names the same host.
        const bool dropDot = hostName.ends_with('.');
        const std::size_t size = url.size() - dropDot;
        char* copies = stackUrl;
        if (2 * size > sizeof(stackUrl)) {
            heapUrl.reset(new (std::nothrow) char[2 * size]);
            copies = heapUrl.get();
        }
        if (!copies) {
            failed = true;
            return;
        }
        const std::size_t dot = dropDot ? host.end - 1 : size;
        for (std::size_t from = 0, to = 0; from < url.size(); ++from) {
            if (from != dot) {
                copies[to] = AsciiLower(url[from]);
                copies[size + to] = url[from];
                ++to;
            }
        }
        lower = std::string_view(copies, size);
        if (dropDot) {
            this->url = std::string_view(copies + size, size);
            hostName.remove_suffix(1);
            host.end -= 1;
        }
    }

    const HostLabels& RequestLabels() {
        if (!requestLabelsRead) {
            ReadLabels(hostName, host.literal, requestLabels);
            requestLabelsRead = true;
        }
        return requestLabels;
    }
    const HostLabels& RequestEntities() {
        RequestLabels();
        if (!requestEntitiesRead) {
            ReadEntities(hostName, filter.suffixes_.SuffixLength(Tail(hostName)), requestLabels);
            requestEntitiesRead = true;
        }
        return requestLabels;
    }
    const HostLabels& PageLabels() {
        if (!pageLabelsRead) {
            ReadLabels(pageHost, IsAddressLiteral(pageHost), pageLabels);
            pageLabelsRead = true;
        }
        return pageLabels;
    }
    const HostLabels& PageEntities() {
        PageLabels();
        if (!pageEntitiesRead) {
            ReadEntities(pageHost, filter.suffixes_.SuffixLength(Tail(pageHost)), pageLabels);
            pageEntitiesRead = true;
        }
        return pageLabels;
    }

    // Whether the request goes to another site than its page's; without a page, it is its own.
    bool ThirdParty() {
        if (!partyRead) {
            if (pageUrl.empty()) {
                thirdParty = false;
                sameHost = true;
            } else {
                thirdParty = !SameIgnoringCase(filter.suffixes_.RegistrableDomain(hostName),
                                               filter.suffixes_.RegistrableDomain(pageHost));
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

    // The address's distinct tokens, hashed, up to kMaxTokens; tokensEnd is where reading them
    // stopped (the address's length when all are here).
    std::size_t tokenCount = 0;
    std::uint64_t tokens[kMaxTokens];
    std::size_t tokensEnd = 0;
    bool tokensRead = false;

    bool partyRead = false;
    bool thirdParty = false;
    bool sameHost = false;
    bool requestLabelsRead = false;
    bool requestEntitiesRead = false;
    bool pageLabelsRead = false;
    bool pageEntitiesRead = false;
    HostLabels requestLabels;
    HostLabels pageLabels;

    char stackUrl[2 * kStackUrl];  // the lower-case copy, then the other
    std::unique_ptr<char[]> heapUrl;
};

namespace {

// Calls take(hash) for each token of the address from `at` on; stops, returning where, when
// take returns false.
template <typename Take>
std::size_t ReadTokens(std::string_view lower, std::size_t at, Take take) {
    while (at < lower.size()) {
        if (!IsTokenChar(lower[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        std::uint64_t hash = kHostHashSeed;
        while (at < lower.size() && IsTokenChar(lower[at])) {
            hash = (hash ^ static_cast<unsigned char>(lower[at])) * 0x100000001b3;
            ++at;
        }
        if (!take(hash)) {
            return start;
        }
    }
    return at;
}

}  // namespace

std::uint64_t NetworkFilter::KeyOf(Group group, Key key, std::uint64_t hash) noexcept {
    const std::uint64_t salt = (std::uint64_t{group} * kKeyCount + key + 1) * 0x9e3779b97f4a7c15;
    const std::uint64_t mixed = MixHash(hash ^ salt);
    return mixed == 0 ? 1 : mixed;
}

const NetworkFilter::Bucket* NetworkFilter::Find(std::uint64_t key) const noexcept {
    if (buckets_.empty()) {
        return nullptr;
    }
    const std::size_t bit = (key >> 20) & (seen_.size() * 64 - 1);
    if (!(seen_[bit / 64] & (std::uint64_t{1} << (bit % 64)))) {
        return nullptr;
    }
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t slot = key & mask;; slot = (slot + 1) & mask) {
        const Bucket& bucket = buckets_[slot];
        if (bucket.key == key) {
            return &bucket;
        }
        if (bucket.key == 0) {
            return nullptr;
        }
    }
}

template <typename Visit>
bool NetworkFilter::ForEachCandidate(Group group, Request& request, Visit visit) const noexcept {
    const auto visitBucket = [&](std::uint64_t key) {
        const Bucket* bucket = Find(key);
        if (!bucket) {
            return false;
        }
        for (std::uint32_t i = bucket->begin; i < bucket->begin + bucket->count; ++i) {
            if (visit(rules_[refs_[i]])) {
                return true;
            }
        }
        return false;
    };
    const auto visitLabels = [&](Key key, const HostLabels& labels) {
        for (std::size_t i = 0; i < labels.count; ++i) {
            if (visitBucket(KeyOf(group, key, labels.hashes[i]))) {
                return true;
            }
        }
        return false;
    };
    const auto visitEntities = [&](Key key, const HostLabels& labels) {
        for (std::size_t i = 0; i < labels.count; ++i) {
            if (labels.starts[i] < labels.nameEnd &&
                visitBucket(KeyOf(group, key, labels.entityHashes[i]))) {
                return true;
            }
        }
        return false;
    };

    if (!request.hostName.empty()) {
        if (visitLabels(kHostKey, request.RequestLabels())) {
            return true;
        }
    }

    // The address's tokens: read into the request once, the rest (of a very long address) read
    // again at each lookup.
    if (!request.tokensRead) {
        request.tokensEnd = ReadTokens(request.lower, 0, [&](std::uint64_t hash) {
            if (std::find(request.tokens, request.tokens + request.tokenCount, hash) !=
                request.tokens + request.tokenCount) {
                return true;
            }
            if (request.tokenCount == kMaxTokens) {
                return false;
            }
            request.tokens[request.tokenCount++] = hash;
            return true;
        });
        request.tokensRead = true;
    }
    for (std::size_t i = 0; i < request.tokenCount; ++i) {
        if (visitBucket(KeyOf(group, kTokenKey, request.tokens[i]))) {
            return true;
        }
    }
    bool stopped = false;
    ReadTokens(request.lower, request.tokensEnd, [&](std::uint64_t hash) {
        stopped = visitBucket(KeyOf(group, kTokenKey, hash));
        return !stopped;
    });
    if (stopped) {
        return true;
    }

    if (!request.pageHost.empty()) {
        if (visitLabels(kPageDomainKey, request.PageLabels()) ||
            visitEntities(kPageEntityKey, request.PageEntities())) {
            return true;
        }
    }
    if (!request.hostName.empty()) {
        if (visitLabels(kRequestDomainKey, request.RequestLabels()) ||
            visitEntities(kRequestEntityKey, request.RequestEntities())) {
            return true;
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

bool NetworkFilter::InDomainList(std::uint32_t number, const Request& request,
                                 bool ofPage) const noexcept {
    const DomainList& list = lists_[number];
    const HostLabels& labels = ofPage ? request.pageLabels : request.requestLabels;
    const std::string_view host = Tail(ofPage ? request.pageHost : request.hostName);
    const DomainEntry* begin = entries_.data() + list.begin;
    const DomainEntry* end = begin + list.count;
    // The entry naming the text hashed to `hash` (a host, or an entity's name), if any.
    const auto find = [&](std::uint64_t hash, std::string_view text,
                          bool entity) -> const DomainEntry* {
        const DomainEntry* at = std::lower_bound(
            begin, end, hash, [](const DomainEntry& e, std::uint64_t h) { return e.hash < h; });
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
        if (!entry && start < labels.nameEnd) {
            entry = find(labels.entityHashes[i], host.substr(start, labels.nameEnd - start), true);
        }
        if (entry) {
            return !entry->excluded;
        }
    }
    return !list.includes;
}

bool NetworkFilter::Applies(const Rule& rule, Request& request) const noexcept {
    if (!(rule.types & request.typeBit) || !(rule.methods & request.methodBit)) {
        return false;
    }
    if (rule.party & (kFirstParty | kThirdParty)) {
        const bool third = request.ThirdParty();
        if (!((rule.party & kThirdParty) && third) && !((rule.party & kFirstParty) && !third)) {
            return false;
        }
    }
    if (rule.party & (kStrictFirstParty | kStrictThirdParty)) {
        const bool same = request.SameHost();
        if (!((rule.party & kStrictFirstParty) && same) &&
            !((rule.party & kStrictThirdParty) && !same)) {
            return false;
        }
    }
    if (!(rule.flags & kRegex)) {
        const UrlPattern pattern{std::string_view(bytes_).substr(rule.pattern, rule.patternLength),
                                 (rule.flags & kStartAnchor) != 0, (rule.flags & kEndAnchor) != 0,
                                 (rule.flags & kHostAnchor) != 0};
        if (!MatchesUrlPattern(pattern, (rule.flags & kMatchCase) ? request.url : request.lower,
                               request.host)) {
            return false;
        }
    }
    if (rule.domains != 0) {
        request.PageEntities();
        if (!InDomainList(rule.domains, request, true)) {
            return false;
        }
    }
    if (rule.to != 0 || rule.denyallow != 0) {
        request.RequestEntities();
        if (rule.to != 0 && !InDomainList(rule.to, request, false)) {
            return false;
        }
        if (rule.denyallow != 0 && InDomainList(rule.denyallow, request, false)) {
            return false;
        }
    }
    return !(rule.flags & kRegex) || regexes_[rule.regex].Matches(request.url);
}

bool NetworkFilter::AnyMatches(Group group, Request& request) const noexcept {
    return ForEachCandidate(group, request,
                            [&](const Rule& rule) { return Applies(rule, request); });
}

bool NetworkFilter::PageAllowed(const FilterRequest& request) const noexcept {
    if (request.pageUrl.empty()) {
        return false;
    }
    Request page(*this, request.pageUrl, request.pageUrl, RequestType::kDocument, "GET");
    return !page.failed && AnyMatches(kExceptions, page);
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
            if (rule.resource == 0) {
                none = true;
                return true;
            }
            if (rule.resource < 64) {
                takenAway |= std::uint64_t{1} << rule.resource;
            }
        }
        return false;
    });
    if (none) {
        return verdict;
    }
    const Rule* best = nullptr;
    ForEachCandidate(kRedirects, request, [&](const Rule& rule) {
        if ((!best || rule.priority > best->priority) &&
            !(rule.resource < 64 && (takenAway & (std::uint64_t{1} << rule.resource))) &&
            Applies(rule, request)) {
            best = &rule;
        }
        return false;
    });
    if (best && best->resource != kNoRedirect) {
        verdict = {FilterVerdict::Action::kRedirect, RedirectResourceFile(best->resource)};
    }
    return verdict;
}

FilterVerdict NetworkFilter::Match(const FilterRequest& request) const noexcept {
    if (rules_.empty()) {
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
        if (AnyMatches(kExceptions, read) || PageAllowed(request)) {
            return {FilterVerdict::Action::kAllow, {}};
        }
    }
    return RedirectOf(read);
}

std::size_t NetworkFilter::MemoryBytes() const noexcept {
    std::size_t bytes =
        sizeof(*this) + bytes_.capacity() + rules_.capacity() * sizeof(Rule) +
        refs_.capacity() * sizeof(std::uint32_t) + buckets_.capacity() * sizeof(Bucket) +
        seen_.capacity() * sizeof(std::uint64_t) + entries_.capacity() * sizeof(DomainEntry) +
        lists_.capacity() * sizeof(DomainList) + regexes_.capacity() * sizeof(CompiledRegex) +
        suffixes_.MemoryBytes();
    for (const CompiledRegex& regex : regexes_) {
        bytes += regex.MemoryBytes();
    }
    return bytes;
}

}  // namespace lumaru
