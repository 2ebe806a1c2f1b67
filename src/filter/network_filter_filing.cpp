// NetworkFilterBuilder::Build and its stages: which rules "$badfilter" cancels, the rules on whole
// hosts into the host set, each rule's rarest pairs of bytes and the key each other rule is filed
// under (the packing of what is kept is network_filter_pack.cpp's).
#include "filter/network_filter_builder.h"

#include <algorithm>
#include <bit>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "filter/host_hash.h"
#include "filter/index_keys.h"
#include "filter/regex_prefilter.h"

namespace lumaru {
namespace {

constexpr std::size_t npos = std::string_view::npos;

}  // namespace

NetworkFilter NetworkFilterBuilder::Build() && {
    std::vector<bool> dead(pending_.size());
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const Pending& pending = pending_[i];
        dead[i] = (pending.identity != 0 && cancelled_.count(pending.identity)) ||
                  (pending.hostIdentity != 0 && cancelled_.count(pending.hostIdentity));
    }
    // The rules on a whole host go to the host set; the index files the rest.
    std::vector<bool> onHost(pending_.size());
    if (indexed_) {
        BuildHostRules(dead, onHost);
    }
    std::vector<std::uint32_t> indexed;
    for (std::uint32_t i = 0; i < pending_.size(); ++i) {
        if (!dead[i] && !onHost[i]) {
            indexed.push_back(i);
        }
    }
    ChoosePairs(indexed);
    Filing filing;
    FileRules(indexed, filing);
    PackFilter(filing);

    NetworkFilter& filter = filter_;
    filter.ruleCount_ = 0;
    filter.groupSizes_ = {};
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        filter.ruleCount_ += !dead[i] && pending_[i].counts;
        filter.groupSizes_[pending_[i].group] += !dead[i];
    }
    return std::move(filter);
}

void NetworkFilterBuilder::BuildHostRules(const std::vector<bool>& dead,
                                          std::vector<bool>& onHost) {
    using HostRule = NetworkFilter::HostRule;
    NetworkFilter& filter = filter_;
    // A rule whose pattern is "host^" and that nothing but its types, methods and party narrows,
    // in a group that asks only whether any rule matches: it matches a request whose host or a
    // parent of it is that host, as a rule of the index filed under the host would.
    const auto wholeHost = [&](const Pending& rule) {
        const Conditions& conditions = filter.conditions_[rule.conditions];
        if (rule.flags != NetworkFilter::kHostAnchor || conditions.domains != 0 ||
            conditions.to != 0 || conditions.denyallow != 0 ||
            !(rule.group == NetworkFilter::kImportantBlocks ||
              rule.group == NetworkFilter::kBlocks || rule.group == NetworkFilter::kExceptions)) {
            return std::string_view();
        }
        const std::string_view pattern = PatternOf(rule);
        const std::string_view host = LeadingHost(pattern, false);
        return !host.empty() && host.size() + 1 == pattern.size() && pattern.back() == '^' &&
                       host.find('.') != npos
                   ? host
                   : std::string_view();
    };

    // Each distinct HostRule once, by number.
    std::vector<HostRule> kinds;
    std::unordered_map<std::uint64_t, std::uint16_t> numbers;
    struct OnHost {
        std::uint64_t hash;
        std::string_view host;
        std::uint16_t kind;  // in kinds
        std::uint32_t rule;  // in pending_
    };
    std::vector<OnHost> rules;
    for (std::uint32_t i = 0; i < pending_.size(); ++i) {
        const Pending& rule = pending_[i];
        const std::string_view host = dead[i] ? std::string_view() : wholeHost(rule);
        if (host.empty()) {
            continue;
        }
        const HostRule kind{rule.group, rule.party, rule.types,
                            filter.conditions_[rule.conditions].methods};
        const std::uint64_t key = std::uint64_t{kind.group} << 48 |
                                  std::uint64_t{kind.party} << 32 |
                                  std::uint64_t{kind.types} << 16 | kind.methods;
        auto found = numbers.find(key);
        if (found == numbers.end()) {
            if (kinds.size() == UINT16_MAX) {
                continue;  // more kinds than any list has: left to the index
            }
            found = numbers.emplace(key, static_cast<std::uint16_t>(kinds.size())).first;
            kinds.push_back(kind);
        }
        rules.push_back({HostHash(host), host, found->second, i});
    }
    std::sort(rules.begin(), rules.end(), [](const OnHost& a, const OnHost& b) {
        return std::tie(a.hash, a.host, a.kind) < std::tie(b.hash, b.host, b.kind);
    });

    // Each host with the set of its rules' kinds; each set once, numbered from 1 to 255 (the
    // host table's flags). A host whose set finds no number keeps its rules in the index.
    std::map<std::vector<std::uint16_t>, std::uint8_t> sets;
    std::vector<PackedHostTable::Entry> hosts;
    filter.hostKinds_.assign(1, {});
    filter.hostRules_.clear();
    filter.hostGroups_ = 0;
    std::vector<std::uint16_t> set;
    for (std::size_t i = 0; i < rules.size();) {
        std::size_t end = i;
        set.clear();
        for (; end < rules.size() && rules[end].hash == rules[i].hash &&
               rules[end].host == rules[i].host;
             ++end) {
            if (set.empty() || set.back() != rules[end].kind) {
                set.push_back(rules[end].kind);
            }
        }
        auto found = sets.find(set);
        if (found == sets.end() && filter.hostKinds_.size() <= UINT8_MAX &&
            filter.hostRules_.size() + set.size() <= UINT16_MAX) {
            const auto number = static_cast<std::uint8_t>(filter.hostKinds_.size());
            filter.hostKinds_.push_back({static_cast<std::uint16_t>(filter.hostRules_.size()),
                                         static_cast<std::uint16_t>(set.size())});
            for (const std::uint16_t kind : set) {
                filter.hostRules_.push_back(kinds[kind]);
                filter.hostGroups_ |= static_cast<std::uint8_t>(1u << kinds[kind].group);
            }
            found = sets.emplace(set, number).first;
        }
        if (found != sets.end()) {
            hosts.push_back({rules[i].host, found->second});
            for (std::size_t r = i; r < end; ++r) {
                onHost[rules[r].rule] = true;
            }
        }
        i = end;
    }
    // Every host here is a lower-case host name (LeadingHost): the table keeps them all.
    filter.wholeHosts_ = PackedHostTable(hosts);
    filter.hostKinds_.shrink_to_fit();
    filter.hostRules_.shrink_to_fit();
}

std::string_view NetworkFilterBuilder::LeadingHostOf(const Pending& rule) const {
    return (rule.flags & NetworkFilter::kHostAnchor) && !(rule.flags & NetworkFilter::kRegex)
               ? LeadingHost(PatternOf(rule), rule.flags & NetworkFilter::kEndAnchor)
               : std::string_view();
}

bool NetworkFilterBuilder::OnlyHost(const Pending& rule, std::string_view host) const {
    const Conditions& conditions = filter_.conditions_[rule.conditions];
    const std::size_t rest = rule.patternLength - host.size();
    return !host.empty() && (rest == 0 || (rest == 1 && PatternOf(rule).back() == '^')) &&
           host.find('.') != npos && conditions.domains == 0 && conditions.to == 0;
}

void NetworkFilterBuilder::ChoosePairs(const std::vector<std::uint32_t>& indexed) {
    // Each rule's rarest pairs of bytes (PairOf) of the text every address it matches holds: its
    // pattern's literal runs, or the text a regular expression needs.
    const auto forEachPair = [&](const Pending& rule, auto take) {
        std::string_view text = PatternOf(rule);
        const bool regex = rule.flags & NetworkFilter::kRegex;
        if (regex) {
            const NetworkFilter::Range literal =
                filter_.regexLiterals_[filter_.conditions_[rule.conditions].regex];
            text = std::string_view(filter_.bytes_).substr(literal.begin, literal.count);
        }
        for (std::size_t i = 1; i < text.size(); ++i) {
            const char a = text[i - 1];
            const char b = text[i];
            if (regex || (a != '*' && a != '^' && b != '*' && b != '^')) {
                take(PairOf(AsciiLower(a), AsciiLower(b)));
            }
        }
    };
    std::array<std::uint32_t, 256> pairCounts = {};
    for (const std::uint32_t number : indexed) {
        forEachPair(pending_[number], [&](std::uint8_t pair) { ++pairCounts[pair]; });
    }
    for (const std::uint32_t number : indexed) {
        Pending& rule = pending_[number];
        std::array<std::uint64_t, 4> seen = {1};  // pair 0 stands for any: never needed
        forEachPair(rule, [&](std::uint8_t pair) {
            std::uint64_t& word = seen[pair / 64];
            const std::uint64_t bit = std::uint64_t{1} << (pair % 64);
            if (word & bit) {
                return;
            }
            word |= bit;
            // Keep the rarest: put the pair in place of a more common one.
            for (std::uint8_t& kept : rule.pairs) {
                if (kept == 0 || pairCounts[pair] < pairCounts[kept]) {
                    std::swap(kept, pair);
                    if (pair == 0) {
                        break;
                    }
                }
            }
        });
    }
}

void NetworkFilterBuilder::FileRules(const std::vector<std::uint32_t>& indexed, Filing& filing) {
    NetworkFilter& filter = filter_;
    const auto conditionsOf = [&](const Pending& rule) -> const Conditions& {
        return filter.conditions_[rule.conditions];
    };
    const auto forEachToken = [&](const Pending& rule, auto take) {
        if (rule.flags & NetworkFilter::kRegex) {
            std::vector<RegexAtom> atoms;
            if (ReadRegexAtoms(PatternOf(rule), atoms)) {
                ForEachRegexToken(atoms, take);
            }
        } else {
            ForEachUsableToken(
                PatternOf(rule),
                rule.flags & (NetworkFilter::kStartAnchor | NetworkFilter::kHostAnchor),
                rule.flags & NetworkFilter::kEndAnchor, take);
        }
    };

    // A domain list can file its rule when the rule holds only on the hosts it names, none of
    // them a top-level domain (which holds too many sites): under each of them.
    const auto nameOf = [&](const NetworkFilter::DomainEntry& entry) {
        return std::string_view(filter.bytes_).substr(entry.offset, entry.length);
    };
    const auto fileable = [&](std::uint32_t list) {
        if (list == 0 || !filter.lists_[list].includes) {
            return false;
        }
        const NetworkFilter::DomainList& domains = filter.lists_[list];
        for (std::uint32_t i = domains.begin; i < domains.begin + domains.count; ++i) {
            const NetworkFilter::DomainEntry& entry = filter.entries_[i];
            if (!entry.excluded && !entry.entity && nameOf(entry).find('.') == npos) {
                return false;
            }
        }
        return true;
    };
    const auto forEachIncluded = [&](std::uint32_t list, NetworkFilter::Key hostKey,
                                     NetworkFilter::Key entityKey, auto take) {
        const NetworkFilter::DomainList& domains = filter.lists_[list];
        for (std::uint32_t i = domains.begin; i < domains.begin + domains.count; ++i) {
            const NetworkFilter::DomainEntry& entry = filter.entries_[i];
            if (!entry.excluded) {
                take(entry.entity ? entityKey : hostKey, HostHash(nameOf(entry)));
            }
        }
    };

    // How many rules of a group each key could file, to file each rule under its rarest: a
    // lookup reads only its own group's rules of a key.
    KeyCounts counts(indexed.size() * 2);
    const auto keyOf = [](Group group, NetworkFilter::Key key, std::uint64_t hash) {
        return NetworkFilter::KeyOf(key, hash) ^ (std::uint64_t{group} + 1);
    };
    const auto countOf = [&](Group group, NetworkFilter::Key key, std::uint64_t hash) {
        return counts.Count(keyOf(group, key, hash));
    };
    for (const std::uint32_t number : indexed) {
        const Pending& rule = pending_[number];
        const auto count = [&](NetworkFilter::Key key, std::uint64_t hash) {
            counts.Add(keyOf(rule.group, key, hash));
        };
        // A rule on a whole host is filed under it whatever the counts: it is not counted, the
        // rules with a path on a host weigh their host by each other.
        const std::string_view host = LeadingHostOf(rule);
        if (OnlyHost(rule, host)) {
            continue;
        }
        if (!host.empty()) {
            count(NetworkFilter::kHostKey, HostHash(host));
        }
        forEachToken(rule, [&](std::string_view token) {
            count(NetworkFilter::kTokenKey, TokenHash(token));
        });
        if (fileable(conditionsOf(rule).domains)) {
            forEachIncluded(conditionsOf(rule).domains, NetworkFilter::kPageDomainKey,
                            NetworkFilter::kPageEntityKey, count);
        }
        if (fileable(conditionsOf(rule).to)) {
            forEachIncluded(conditionsOf(rule).to, NetworkFilter::kHostKey,
                            NetworkFilter::kRequestEntityKey, count);
        }
    }
    // What filing under a domain list costs a request: the most rules one of its hosts files.
    const auto domainCost = [&](Group group, std::uint32_t list, NetworkFilter::Key hostKey,
                                NetworkFilter::Key entityKey) {
        if (!fileable(list)) {
            return UINT64_MAX;
        }
        std::uint64_t cost = 0;
        forEachIncluded(list, hostKey, entityKey, [&](NetworkFilter::Key key, std::uint64_t hash) {
            cost = std::max<std::uint64_t>(cost, countOf(group, key, hash));
        });
        return cost;
    };

    filing.keyed.reserve(indexed.size());
    filter.keyKinds_ = {};
    const auto file = [&](Group group, NetworkFilter::Key key, std::uint64_t hash,
                          std::uint32_t number) {
        filing.keyed.emplace_back(NetworkFilter::KeyOf(key, hash),
                                  std::uint32_t{group} << NetworkFilter::kGroupShift | number);
        filter.keyKinds_[group] |= static_cast<std::uint8_t>(1u << key);
    };
    const auto fileUnkeyed = [&](const Pending& rule, std::uint32_t number) {
        for (std::size_t type = 0; type < kRequestTypeCount; ++type) {
            if (rule.types & (1u << type)) {
                filing.unkeyed[rule.group][type].push_back(number);
            }
        }
    };
    for (const std::uint32_t number : indexed) {
        Pending& rule = pending_[number];
        if (!indexed_) {
            fileUnkeyed(rule, number);
            continue;
        }
        const Conditions& conditions = conditionsOf(rule);
        // The key that files the fewest rules: the host the pattern starts with, a token, or the
        // hosts of a domain list; tokens too common in addresses, or of one letter, only when
        // nothing else will do.
        constexpr std::uint64_t kPoor = std::uint64_t{1} << 40;
        std::uint64_t best = 0;
        std::uint64_t bestScore = UINT64_MAX;
        NetworkFilter::Key bestKey = NetworkFilter::kTokenKey;
        // Where the best token stands in a pattern (a regular expression's tokens stand nowhere
        // fixed).
        std::size_t bestTokenAt = NetworkFilter::kNoToken;
        const std::string_view host = LeadingHostOf(rule);
        // An exception for pages is looked up for a page's address apart from the request's own
        // keys; under its host, that costs the page's host alone.
        if (OnlyHost(rule, host) ||
            (rule.group == NetworkFilter::kPageExceptions && !host.empty())) {
            file(rule.group, NetworkFilter::kHostKey, HostHash(host), number);
            continue;
        }
        if (!host.empty()) {
            best = HostHash(host);
            bestScore = std::uint64_t{countOf(rule.group, NetworkFilter::kHostKey, best)} << 8;
            bestKey = NetworkFilter::kHostKey;
            if (host.find('.') == npos) {
                bestScore += kPoor;  // a top-level domain: most requests have one
            }
        }
        forEachToken(rule, [&](std::string_view token) {
            const std::uint64_t hash = TokenHash(token);
            // Rarer first; among as rare, longer.
            std::uint64_t score =
                (std::uint64_t{countOf(rule.group, NetworkFilter::kTokenKey, hash)} << 8) + 255 -
                std::min<std::size_t>(token.size(), 255);
            if (token.size() < 2 || IsCommonToken(token)) {
                score += kPoor;
            }
            if (score < bestScore) {
                bestScore = score;
                best = hash;
                bestKey = NetworkFilter::kTokenKey;
                const std::string_view pattern = PatternOf(rule);
                bestTokenAt = (rule.flags & NetworkFilter::kRegex)
                                  ? NetworkFilter::kNoToken
                                  : static_cast<std::size_t>(token.data() - pattern.data());
            }
        });
        const std::uint64_t pageCost =
            domainCost(rule.group, conditions.domains, NetworkFilter::kPageDomainKey,
                       NetworkFilter::kPageEntityKey);
        const std::uint64_t requestCost = domainCost(
            rule.group, conditions.to, NetworkFilter::kHostKey, NetworkFilter::kRequestEntityKey);
        const std::uint64_t domainsCost = std::min(pageCost, requestCost);
        const auto fileBest = [&] {
            file(rule.group, bestKey, best, number);
            if (bestKey == NetworkFilter::kTokenKey && bestTokenAt < NetworkFilter::kNoToken) {
                rule.tokenAt = static_cast<std::uint16_t>(bestTokenAt);
            }
        };
        if (bestScore < kPoor && (bestScore >> 8) <= domainsCost) {
            fileBest();
            continue;
        }
        if (domainsCost != UINT64_MAX) {
            const bool page = pageCost <= requestCost;
            forEachIncluded(page ? conditions.domains : conditions.to,
                            page ? NetworkFilter::kPageDomainKey : NetworkFilter::kHostKey,
                            page ? NetworkFilter::kPageEntityKey : NetworkFilter::kRequestEntityKey,
                            [&](NetworkFilter::Key key, std::uint64_t hash) {
                                file(rule.group, key, hash, number);
                            });
            continue;
        }
        // With a poor key, a rule for a few request types is better tried for those alone.
        if (bestScore != UINT64_MAX && std::popcount(rule.types) > 3) {
            fileBest();
            continue;
        }
        fileUnkeyed(rule, number);
    }
}

}  // namespace lumaru
