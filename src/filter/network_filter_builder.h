#pragma once

// Gathers the network rules of ad-block filter lists, the user's own host list and the public
// suffix list into a NetworkFilter.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "filter/filter_list_stats.h"
#include "filter/network_filter.h"
#include "filter/network_rule.h"
#include "filter/public_suffix_list.h"

namespace lumaru {

class NetworkFilterBuilder {
public:
    // The public suffix list that tells a page's site from another's, for the party options and
    // "domain=name.*"; as its text (effective_tld_names.dat), or read already. Without it every
    // host's last label counts as its public suffix.
    void SetPublicSuffixList(std::string_view datText);
    void SetPublicSuffixList(PublicSuffixList list);

    // Reads one list's text (Adblock Plus / uBlock Origin syntax, lines ending in "\n" or
    // "\r\n") and keeps its network rules; counts every line by kind into *stats, adding to the
    // counts already there, so one record can cover several lists. "$badfilter" rules cancel
    // their rule in every list given to this builder.
    void AddFilterList(std::string_view text, FilterListStats* stats = nullptr);

    // The user's own list, in HostFilterBuilder::AddHostLines's format: one host a line (a
    // trailing dot allowed), or "||host^" and "@@||host^" rules; blank lines and lines starting
    // with '#' or '!' are passed over, and so is any line that is none of these.
    void AddHostLines(std::string_view text);

    // Without the index and the host set every rule is tried for every request of its types: far
    // slower, and the plain scan the index's verdicts are checked against. On by default.
    void SetIndexed(bool indexed) { indexed_ = indexed; }

    NetworkFilter Build() &&;

private:
    using Group = NetworkFilter::Group;
    using Conditions = NetworkFilter::Conditions;

    // A rule read, waiting for Build, which packs it into the filter.
    struct Pending {
        // The pattern's offset in filter_.bytes_ (NetworkFilter::Rule's), a regular expression's
        // source too.
        std::uint32_t pattern = 0;
        std::uint16_t patternLength = 0;
        std::uint16_t types = 0;
        std::uint16_t conditions = 0;  // in filter_.conditions_; regex: in filter_.regexes_
        std::uint8_t flags = 0;
        std::uint8_t party = 0;
        Group group = NetworkFilter::kBlocks;
        bool counts = false;  // false for the redirect half of a "redirect=" rule
        std::array<std::uint8_t, 4> pairs = {};
        std::uint16_t tokenAt = NetworkFilter::kNoToken;  // of the token it is filed under
        std::uint64_t identity = 0;                       // what "$badfilter" compares
        std::uint64_t hostIdentity = 0;  // for a host line, that of "||host^" too; 0 otherwise
    };

    // The conditions of a rule that has none: number 0 of the filter's.
    static Conditions NoConditions() { return {0, 0, 0, 0, kAllMethods, 0, 0, 0}; }

    // Whether the rule could be kept; false for a regular expression the engine rejects.
    bool Add(const NetworkRule& rule, bool plainHost);
    void AddRule(const Pending& rule, Group group, const NetworkRule& read, bool counts);
    std::uint32_t AddDomainList(std::string_view value);
    // The number of the conditions in filter_.conditions_, each set kept once but those `own` to
    // a rule (a regular expression's, a redirect's); false when there are too many to number.
    bool AddConditions(const Conditions& conditions, bool own, std::uint16_t& number);
    // Build's stages (network_filter_filing.cpp), in order. Files the live rules on a whole host
    // in the filter's host set and marks them in `onHost`; keeps each other rule's rarest pairs
    // of bytes; files each under its rarest key, or under none; packs what is kept.
    struct Filing {
        // (key, group << kGroupShift | rule): sorted, each key's rules in the order of groups.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
        // The rules filed under no key, per group and request type.
        std::array<std::array<std::vector<std::uint32_t>, kRequestTypeCount>,
                   NetworkFilter::kGroupCount>
            unkeyed;
    };
    void BuildHostRules(const std::vector<bool>& dead, std::vector<bool>& onHost);
    void ChoosePairs(const std::vector<std::uint32_t>& indexed);
    void FileRules(const std::vector<std::uint32_t>& indexed, Filing& filing);
    void PackFilter(Filing& filing);
    // The host a "||" rule's pattern starts with (index_keys.h's LeadingHost); whether the rule
    // is about that whole host and nothing else.
    std::string_view LeadingHostOf(const Pending& rule) const;
    bool OnlyHost(const Pending& rule, std::string_view host) const;

    std::string_view PatternOf(const Pending& rule) const {
        return std::string_view(filter_.bytes_).substr(rule.pattern, rule.patternLength);
    }

    NetworkFilter filter_;
    std::vector<Pending> pending_;
    std::unordered_set<std::uint64_t> cancelled_;           // identities "$badfilter" names
    std::unordered_map<std::string, std::uint32_t> lists_;  // each domain list's value, once
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint16_t,
                        std::int16_t, std::uint8_t>,
             std::uint16_t>
        conditions_;  // each set of conditions but none, once
    bool indexed_ = true;
};

}  // namespace lumaru
