#pragma once

// The ad-block network filter: the block, exception and redirect rules of Adblock Plus and
// uBlock Origin filter lists, matched against each request a page makes. Built once by
// NetworkFilterBuilder, then read-only: Match allocates nothing (but a regular-expression rule's
// first match compiles it, and a thread's first match of any makes its match space,
// regex/lazy_regex.h) and takes no lock, so any number of threads may call it at once.
//
// Most rules of the lists are blocks and exceptions on a whole host ("||host^" or a line that is
// only a host, narrowed at most by type, party and method): those live in a packed host set,
// each host once with a byte naming what its rules say beyond the host. The others live in a few
// flat arrays: one byte arena for patterns and hosts, each text once; small fixed rule records,
// what few of them have beyond pattern, types and party shared between them; and one hash index
// that files each rule under the key that files the fewest rules: the host a "||host..." pattern
// starts with, a token (the start of a run of letters and digits the address must hold), or the
// hosts of the pages or requests it is limited to; the few left go to a short list per request
// type. A request looks its host and parents up in the host set once, and its keys in the index
// once (its host and parents, its address's tokens, its page's host and parents); each group of
// rules then reads only what was found.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filter/filter_request.h"
#include "filter/host_side.h"
#include "filter/packed_host_table.h"
#include "filter/public_suffix_list.h"
#include "regex/lazy_regex.h"

namespace lumaru {

class NetworkFilter {
public:
    // The document requests come from, as the rules read it: its host with the host's parent
    // domains, public suffix and site. Read once (ReadDocument) for all the requests one document
    // makes, it spares each Match reading it again. Not copyable: it points into itself.
    class Document {
    public:
        Document() = default;
        Document(const Document&) = delete;
        Document& operator=(const Document&) = delete;

    private:
        friend class NetworkFilter;
        bool present_ = false;            // read from an address: not the browser's own
        char host_[kMaxHostLength] = {};  // lower case, its last kMaxHostLength bytes
        mutable HostSide side_;           // read whole: Match only reads it
    };

    // An empty filter: matches nothing.
    NetworkFilter() = default;

    // What the rules say about the request, as the lists' authors mean it for the document that
    // made it (FilterRequest::documentUrl):
    // - kBlock when a block rule matches it and no exception does, or an "important" block does;
    // - kAllow when an exception matches a request that a block rule matches too;
    // - kRedirect for a block that a "redirect=" or "redirect-rule=" rule answers with a
    //   resource, unless a redirect exception takes it away;
    // - kNone when no block rule matches.
    // A page itself (kDocument) is blocked by rules that name pages ("$document", "$all") and,
    // as uBlock Origin's strict blocking, by rules on a whole host without type options
    // ("||host^"), unless an exception for pages ("@@...$document") names it; that exception
    // allows nothing else. Pages and windows (kPopup, kPopunder) are never redirected.
    // Any strings are taken: a malformed, empty or huge address simply gets a verdict, past its
    // first 4 KiB as those bytes. Never throws, and allocates nothing (but see above).
    FilterVerdict Match(const FilterRequest& request) const noexcept;
    // The same, with the request's document read already by this filter (documentUrl is not
    // read).
    FilterVerdict Match(const FilterRequest& request, const Document& document) const noexcept;

    // What one match did, the measure of its work for the tests and the benchmark that bound it:
    // the rules it tried, and the places in the address it compared a pattern's text at.
    struct Work {
        std::size_t rules = 0;
        std::size_t places = 0;
    };
    // Match, telling its work.
    FilterVerdict Match(const FilterRequest& request, Work& work) const noexcept;

    // Reads the document at the address (may be only an origin; empty: none, as for the
    // browser's own requests) for this filter's Match.
    void ReadDocument(std::string_view url, Document& document) const noexcept;

    // How many rules are kept (a "redirect=" rule counts once).
    std::size_t RuleCount() const noexcept { return ruleCount_; }

    // About how many bytes the filter takes.
    std::size_t MemoryBytes() const noexcept;

private:
    friend class NetworkFilterBuilder;
    struct Request;

    // The rules are kept in groups, matched in turn as the verdict needs them.
    enum Group : std::uint8_t {
        kImportantBlocks,
        kBlocks,
        kExceptions,
        kPageExceptions,      // exceptions for pages ("$document"): undo a page's strict blocking
        kRedirects,           // "redirect=" and "redirect-rule=": which resource answers a block
        kRedirectExceptions,  // "@@...$redirect-rule" and the like
        kGroupCount,
    };

    // What a rule is filed under in the index.
    enum Key : std::uint8_t {
        kHostKey,           // the request's host or a parent domain ("||host^", "to=")
        kTokenKey,          // a token of the request's address
        kPageDomainKey,     // the page's host or a parent domain ("domain=")
        kPageEntityKey,     // the page's host under its public suffix ("domain=name.*")
        kRequestEntityKey,  // the request's host under its public suffix ("to=name.*")
        kKeyCount,
    };

    // Bits of Rule::flags.
    static constexpr std::uint8_t kRegex = 1;
    static constexpr std::uint8_t kHostAnchor = 2;
    static constexpr std::uint8_t kStartAnchor = 4;
    static constexpr std::uint8_t kEndAnchor = 8;
    static constexpr std::uint8_t kMatchCase = 16;

    // A rule filed under no token of its pattern (Rule::tokenAt).
    static constexpr std::uint16_t kNoToken = 0xffff;

    // One rule: 20 bytes.
    struct Rule {
        // The pattern's offset in bytes_: without anchors, lower-case unless kMatchCase. None for
        // a regular expression.
        std::uint32_t pattern = 0;
        std::uint16_t patternLength = 0;
        std::uint16_t types = 0;       // bits 1 << RequestType
        std::uint16_t conditions = 0;  // index in conditions_; 0: none
        std::uint8_t flags = 0;
        std::uint8_t party = 0;  // network_rule.h's bits
        // Pairs of bytes (url_pattern.h's PairOf) every address the rule matches holds, the
        // rarest among the rules; 0 for none.
        std::array<std::uint8_t, 4> pairs = {};
        // Where in the pattern the token the index files the rule under starts: the pattern is
        // compared only where the address holds the token. kNoToken when filed otherwise.
        std::uint16_t tokenAt = kNoToken;
    };

    // What few rules have beyond pattern, types and party, each set once for all rules with it.
    // The first, number 0, holds none of it.
    struct Conditions {
        std::uint32_t domains = 0;  // index in lists_ of "domain=", 0 for none
        std::uint32_t to = 0;
        std::uint32_t denyallow = 0;
        std::uint32_t regex = 0;    // for kRegex: index in regexes_
        std::uint16_t methods = 0;  // bits of MethodBit (network_rule.h) it holds for
        std::int16_t priority = 0;  // of a redirect
        std::uint8_t resource = 0;  // of a redirect or a redirect exception
        // Of a redirect (whose conditions are its own): where its rule stands in the lists, which
        // tells between redirects of one priority, as the lists' order does.
        std::uint32_t order = 0;
    };

    // What a rule on a whole host says beyond its host. A host in wholeHosts_ has a kind
    // (its flags there): the set of these its rules make, hostRules_[kind.begin, + kind.count).
    struct HostRule {
        Group group = kBlocks;
        std::uint8_t party = 0;
        std::uint16_t types = 0;
        std::uint16_t methods = 0;
    };
    struct HostKind {
        std::uint16_t begin = 0;
        std::uint16_t count = 0;
    };

    // One host of a domain list.
    struct DomainEntry {
        std::uint32_t hash = 0;  // HostHash's high half: of the host, or of the name of an entity
        std::uint32_t offset = 0;
        std::uint8_t length = 0;
        bool excluded = false;  // "~host"
        bool entity = false;    // "name.*"
    };

    struct DomainList {
        std::uint32_t begin = 0;  // in entries_, sorted by hash
        std::uint32_t count = 0;
        bool includes = false;  // any entry not excluded: the host must be among them
        bool entities = false;  // any "name.*"
    };

    // One key of the index (or several, whose hashes agree in the bits kept): its rules are
    // refs_[refs, the next key's refs), each a rule's number with its group in the top bits, in
    // the order of the groups. The keys are spread over buckets of about four by their hash,
    // without empty slots: keyBuckets_ holds each bucket's first key.
    static constexpr unsigned kGroupShift = 29;
    static constexpr std::uint32_t kRuleMask = (1u << kGroupShift) - 1;
    // The low bits of a key's tag: a bit 1 << Group for each group it has rules of.
    static constexpr std::uint32_t kTagGroups = (1u << kGroupCount) - 1;
    struct IndexKey {
        std::uint32_t tag = 0;  // the key's low half, its kTagGroups bits naming its groups
        std::uint32_t refs = 0;
    };

    struct Range {
        std::uint32_t begin = 0;
        std::uint32_t count = 0;
    };

    static std::uint64_t KeyOf(Key key, std::uint64_t hash) noexcept;
    // The bucket of keyBuckets_ a key is in, of `buckets`: from its high half.
    static std::size_t KeyBucketOf(std::uint64_t key, std::size_t buckets) noexcept;
    const IndexKey* Find(std::uint64_t key) const noexcept;

    template <typename Take>
    void ForEachKey(Request& request, Take take) const noexcept;
    // Calls visit(rule, key) for each rule of the group the request's keys find (key: the number
    // of the request's key that found it, or Request::kUnkeyed), until visit returns true.
    template <typename Visit>
    bool ForEachCandidate(Group group, Request& request, Visit visit) const noexcept;
    bool AnyMatches(Group group, Request& request) const noexcept;
    bool AnyHostRuleMatches(Group group, Request& request) const noexcept;
    bool Applies(const Rule& rule, Request& request, std::size_t key) const noexcept;
    static bool PartyHolds(std::uint8_t party, Request& request) noexcept;
    bool InDomainList(std::uint32_t list, Request& request, bool ofPage) const noexcept;
    FilterVerdict RedirectOf(Request& request) const noexcept;
    FilterVerdict Judge(const FilterRequest& request, const Document* document,
                        Work* work) const noexcept;

    std::string bytes_;  // patterns and hosts, each once
    std::vector<Rule> rules_;
    std::vector<Conditions> conditions_;
    std::vector<std::uint32_t> refs_;        // the index's lists of rules
    std::vector<std::uint32_t> keyBuckets_;  // per bucket its first key in keys_, and one more
    std::vector<IndexKey> keys_;             // by bucket, and one more ending the last
    std::vector<std::uint64_t> seen_;        // a bit per key hash: whether any key may have it
    std::vector<DomainEntry> entries_;
    std::vector<DomainList> lists_;
    std::vector<LazyRegex> regexes_;  // compiled by their first match
    // Per regular expression, text in bytes_ that any address it matches holds (lower-case).
    std::vector<Range> regexLiterals_;
    // The rules on a whole host.
    PackedHostTable wholeHosts_;
    std::vector<HostKind> hostKinds_;  // by kind, 0 unused
    std::vector<HostRule> hostRules_;
    std::uint8_t hostGroups_ = 0;  // a bit 1 << Group for each group any host rule is in
    // Per group, a bit 1 << Key for each kind of key any of its rules is filed under.
    std::array<std::uint8_t, kGroupCount> keyKinds_ = {};
    std::array<std::size_t, kGroupCount> groupSizes_ = {};  // rules per group
    // Rules filed under no key, per group and request type, in refs_.
    std::array<std::array<Range, kRequestTypeCount>, kGroupCount> unkeyed_ = {};
    PublicSuffixList suffixes_;
    std::size_t ruleCount_ = 0;
};

}  // namespace lumaru
