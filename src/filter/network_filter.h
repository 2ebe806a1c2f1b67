#pragma once

// The ad-block network filter: the block, exception and redirect rules of Adblock Plus and
// uBlock Origin filter lists, matched against each request a page makes. Built once by
// NetworkFilterBuilder, then read-only: Match allocates nothing (but a thread's first match of a
// regular-expression rule, regex/compiled_regex.h) and takes no lock, so any number of threads
// may call it at once.
//
// The rules live in a few flat arrays: one byte arena for patterns and hosts, small fixed rule
// records, and one hash index that files each rule under the key that files the fewest rules:
// the host a "||host..." pattern starts with, a token (the start of a run of letters and digits
// the address must hold), or the hosts of the pages or requests it is limited to; the few left
// go to a short list per request type. A request looks its keys up once (its host and parents,
// its address's tokens, its page's host and parents); each group of rules then reads only the
// buckets found.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filter/filter_request.h"
#include "filter/public_suffix_list.h"
#include "regex/compiled_regex.h"

namespace lumaru {

class NetworkFilter {
public:
    // An empty filter: matches nothing.
    NetworkFilter() = default;

    // What the rules say about the request:
    // - kBlock when a block rule matches it and no exception does, or an "important" block does;
    // - kAllow when an exception matches a request that a block rule matches too, or the page
    //   is let through whole ("@@...$document" matching the page's address);
    // - kRedirect for a block that a "redirect=" or "redirect-rule=" rule answers with a
    //   resource, unless a redirect exception takes it away;
    // - kNone when no block rule matches.
    // A page itself (kDocument) is blocked by rules that name pages ("$document", "$all") and,
    // as uBlock Origin's strict blocking, by rules on a whole host without type options
    // ("||host^"); it is never redirected. Any strings are taken: a malformed, empty or huge
    // address simply gets a verdict.
    FilterVerdict Match(const FilterRequest& request) const noexcept;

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
        kPageExceptions,      // exceptions for pages ("$document"): matched against the page too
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
    static constexpr std::uint16_t kRegex = 1;
    static constexpr std::uint16_t kHostAnchor = 2;
    static constexpr std::uint16_t kStartAnchor = 4;
    static constexpr std::uint16_t kEndAnchor = 8;
    static constexpr std::uint16_t kMatchCase = 16;

    // One rule: 36 bytes.
    struct Rule {
        // The pattern's offset in bytes_: without anchors, lower-case unless kMatchCase; a regular
        // expression's source as written.
        std::uint32_t pattern = 0;
        std::uint32_t regex = 0;    // for kRegex: index in regexes_
        std::uint32_t domains = 0;  // index in lists_ of "domain=", 0 for none
        std::uint32_t to = 0;
        std::uint32_t denyallow = 0;
        std::uint16_t patternLength = 0;
        std::uint16_t types = 0;    // bits 1 << RequestType
        std::uint16_t methods = 0;  // bits of MethodBit (network_rule.h) it holds for
        std::uint16_t flags = 0;
        std::int16_t priority = 0;  // of a redirect
        std::uint8_t resource = 0;  // of a redirect or a redirect exception
        std::uint8_t party = 0;     // network_rule.h's bits
        // Pairs of bytes (url_pattern.h's PairOf) every address the rule matches holds, the
        // rarest among the rules; 0 for none.
        std::array<std::uint8_t, 4> pairs = {};
    };

    // One host of a domain list.
    struct DomainEntry {
        std::uint64_t hash = 0;  // HostHash of the host, or of the name of an entity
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

    // One key of the index and its rules, refs_[begin, begin + count): each a rule's number with
    // its group in the top bits, in the order of the groups.
    static constexpr unsigned kGroupShift = 29;
    static constexpr std::uint32_t kRuleMask = (1u << kGroupShift) - 1;
    struct Bucket {
        std::uint64_t key = 0;  // 0: an empty slot
        std::uint32_t begin = 0;
        std::uint32_t count = 0;
    };

    struct Range {
        std::uint32_t begin = 0;
        std::uint32_t count = 0;
    };

    static std::uint64_t KeyOf(Key key, std::uint64_t hash) noexcept;
    const Bucket* Find(std::uint64_t key) const noexcept;

    template <typename Take>
    void ForEachBucket(Request& request, Take take) const noexcept;
    template <typename Visit>
    bool ForEachCandidate(Group group, Request& request, Visit visit) const noexcept;
    bool AnyMatches(Group group, Request& request) const noexcept;
    bool Applies(const Rule& rule, Request& request) const noexcept;
    bool InDomainList(std::uint32_t list, Request& request, bool ofPage) const noexcept;
    FilterVerdict RedirectOf(Request& request) const noexcept;
    bool PageAllowed(const FilterRequest& request) const noexcept;

    std::string bytes_;  // patterns and hosts
    std::vector<Rule> rules_;
    std::vector<std::uint32_t> refs_;  // the index's lists of rules
    std::vector<Bucket> buckets_;      // a power of two of them, at most half used
    std::vector<std::uint64_t> seen_;  // a bit per key hash: whether any key may have it
    std::vector<DomainEntry> entries_;
    std::vector<DomainList> lists_;
    std::vector<CompiledRegex> regexes_;
    // Per regular expression, text in bytes_ that any address it matches holds (lower-case).
    std::vector<Range> regexLiterals_;
    // Per group, a bit 1 << Key for each kind of key any of its rules is filed under.
    std::array<std::uint8_t, kGroupCount> keyKinds_ = {};
    std::array<std::size_t, kGroupCount> groupSizes_ = {};  // rules per group
    // Rules filed under no key, per group and request type, in refs_.
    std::array<std::array<Range, kRequestTypeCount>, kGroupCount> unkeyed_ = {};
    PublicSuffixList suffixes_;
    std::size_t ruleCount_ = 0;
};

}  // namespace lumaru
