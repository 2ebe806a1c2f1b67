#pragma once

// Gathers the network rules of ad-block filter lists, the user's own host list and the public
// suffix list into a NetworkFilter.

#include <cstdint>
#include <string>
#include <string_view>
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

    // A rule read, waiting for Build, which files it in the index.
    struct Pending {
        std::uint32_t rule;  // in filter_.rules_
        Group group;
        bool counts;                 // false for the redirect half of a "redirect=" rule
        std::uint64_t identity;      // what "$badfilter" compares
        std::uint64_t hostIdentity;  // for a host line, that of "||host^" too; 0 otherwise
    };

    // Whether the rule could be kept; false for a regular expression the engine rejects.
    bool Add(const NetworkRule& rule, bool plainHost);
    void AddRule(const NetworkFilter::Rule& rule, Group group, const NetworkRule& read,
                 bool counts);
    std::uint32_t AddDomainList(std::string_view value);

    NetworkFilter filter_;
    std::vector<Pending> pending_;
    std::unordered_set<std::uint64_t> cancelled_;           // identities "$badfilter" names
    std::unordered_map<std::string, std::uint32_t> lists_;  // each domain list's value, once
};

}  // namespace lumaru
