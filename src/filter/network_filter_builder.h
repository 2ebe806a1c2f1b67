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
        std::uint64_t identity = 0;      // what "$badfilter" compares
        std::uint64_t hostIdentity = 0;  // for a host line, that of "||host^" too; 0 otherwise
    };

    // The conditions of a rule that has none: number 0 of the filter's.
    static Conditions NoConditions() { return {0, 0, 0, 0, kAllMethods, 0, 0}; }

    // Whether the rule could be kept; false for a regular expression the engine rejects.
    bool Add(const NetworkRule& rule, bool plainHost);
    void AddRule(const Pending& rule, Group group, const NetworkRule& read, bool counts);
    std::uint32_t AddDomainList(std::string_view value);
    // The number of the conditions in filter_.conditions_, each set kept once but those `own` to
    // a rule (a regular expression's); false when there are too many to number.
    bool AddConditions(const Conditions& conditions, bool own, std::uint16_t& number);
    // Files the live rules on a whole host in the filter's host set; marks them in `onHost`.
    void BuildHostRules(const std::vector<bool>& dead, std::vector<bool>& onHost);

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
};

}  // namespace lumaru
