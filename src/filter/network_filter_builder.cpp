#include "filter/network_filter_builder.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "filter/filter_line.h"
#include "filter/host_hash.h"
#include "filter/host_name.h"
#include "filter/list_lines.h"
#include "filter/url_pattern.h"

namespace lumaru {
namespace {

using Kind = NetworkRuleLine::Kind;

constexpr std::size_t npos = std::string_view::npos;

// Tokens so common in addresses that a rule filed under one would be tried for most requests.
constexpr std::string_view kCommonTokens[] = {
    "http", "https", "www",    "com",    "net",    "org", "js",  "css",  "html", "htm",
    "php",  "json",  "png",    "jpg",    "jpeg",   "gif", "svg", "webp", "mp4",  "cdn",
    "img",  "image", "images", "static", "assets", "api", "v1",  "v2",   "min",  "index",
};

bool IsCommonToken(std::string_view token) {
    return std::find(std::begin(kCommonTokens), std::end(kCommonTokens), token) !=
           std::end(kCommonTokens);
}

std::uint64_t TokenHash(std::string_view token) {
    std::uint64_t hash = kHostHashSeed;
    for (const char c : token) {
        hash = (hash ^ static_cast<unsigned char>(AsciiLower(c))) * 0x100000001b3;
    }
    return hash;
}

// A token of a pattern: a whole run of letters and digits that any address the pattern matches
// holds as a whole run too, since the pattern fixes what stands on both sides of it.
// startFixed: the pattern is anchored at its start ("|", "||"); endFixed: at its end.
template <typename Take>
void ForEachUsableToken(std::string_view pattern, bool startFixed, bool endFixed, Take take) {
    for (std::size_t at = 0; at < pattern.size();) {
        if (!IsTokenChar(pattern[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < pattern.size() && IsTokenChar(pattern[end])) {
            ++end;
        }
        const bool left = at == 0 ? startFixed : pattern[at - 1] != '*';
        const bool right = end == pattern.size() ? endFixed : pattern[end] != '*';
        if (left && right) {
            take(pattern.substr(at, end - at));
        }
        at = end;
    }
}

// The host a "||" pattern starts with, when the pattern fixes where it ends ("||host^",
// "||host/path", "||host:8080"): then only a request to that host or below it can match.
std::string_view LeadingHost(std::string_view pattern, bool endFixed) {
    std::size_t end = 0;
    while (end < pattern.size() && (IsTokenChar(pattern[end]) || pattern[end] == '.' ||
                                    pattern[end] == '-' || pattern[end] == '_')) {
        ++end;
    }
    const std::string_view host = pattern.substr(0, end);
    const bool ends =
        end == pattern.size() ? endFixed : std::string_view("^/:?").find(pattern[end]) != npos;
    return ends && IsHostName(host) ? host : std::string_view();
}

}  // namespace

void NetworkFilterBuilder::SetPublicSuffixList(std::string_view datText) {
    filter_.suffixes_ = PublicSuffixList::Read(datText);
}

void NetworkFilterBuilder::SetPublicSuffixList(PublicSuffixList list) {
    filter_.suffixes_ = std::move(list);
}

std::uint32_t NetworkFilterBuilder::AddDomainList(std::string_view value) {
    if (value.empty()) {
        return 0;
    }
    std::string key(value);
    for (char& c : key) {
        c = AsciiLower(c);
    }
    if (const auto found = lists_.find(key); found != lists_.end()) {
        return found->second;
    }
    if (filter_.lists_.empty()) {
        filter_.lists_.emplace_back();  // number 0 stands for no list
    }
    NetworkFilter::DomainList list;
    list.begin = static_cast<std::uint32_t>(filter_.entries_.size());
    ForEachDomain(key, [&](std::string_view name, bool excluded, bool entity) {
        NetworkFilter::DomainEntry entry;
        entry.hash = HostHash(name);
        entry.offset = static_cast<std::uint32_t>(filter_.bytes_.size());
        entry.length = static_cast<std::uint8_t>(name.size());
        entry.excluded = excluded;
        entry.entity = entity;
        filter_.bytes_ += name;
        filter_.entries_.push_back(entry);
        list.includes |= !excluded;
    });
    list.count = static_cast<std::uint32_t>(filter_.entries_.size() - list.begin);
    std::sort(filter_.entries_.begin() + list.begin, filter_.entries_.end(),
              [](const auto& a, const auto& b) { return a.hash < b.hash; });
    const auto number = static_cast<std::uint32_t>(filter_.lists_.size());
    filter_.lists_.push_back(list);
    lists_.emplace(std::move(key), number);
    return number;
}

void NetworkFilterBuilder::AddRule(const NetworkFilter::Rule& rule, Group group,
                                   const NetworkRule& read, bool counts) {
    const auto number = static_cast<std::uint32_t>(filter_.rules_.size());
    filter_.rules_.push_back(rule);
    pending_.push_back({number, group, counts, read.identity, read.hostIdentity});
}

bool NetworkFilterBuilder::Add(const NetworkRule& read, bool plainHost) {
    using Rule = NetworkFilter::Rule;
    // Offsets are 32 bits; no real set of lists comes near.
    if (filter_.bytes_.size() + read.pattern.size() + read.domains.size() + read.to.size() +
            read.denyallow.size() + 1 >
        UINT32_MAX) {
        return false;
    }
    Rule rule;
    rule.flags = (read.hostAnchor ? NetworkFilter::kHostAnchor : 0) |
                 (read.startAnchor ? NetworkFilter::kStartAnchor : 0) |
                 (read.endAnchor ? NetworkFilter::kEndAnchor : 0) |
                 (read.matchCase ? NetworkFilter::kMatchCase : 0);
    if (read.regex) {
        CompiledRegex regex;
        if (!regex.Compile(read.pattern, read.matchCase)) {
            return false;
        }
        rule.flags |= NetworkFilter::kRegex;
        rule.regex = static_cast<std::uint32_t>(filter_.regexes_.size());
        filter_.regexes_.push_back(std::move(regex));
    } else {
        rule.pattern = static_cast<std::uint32_t>(filter_.bytes_.size());
        for (const char c : read.pattern) {
            filter_.bytes_ += read.matchCase ? c : AsciiLower(c);
        }
        if (plainHost) {
            filter_.bytes_ += '^';
        }
        rule.patternLength = static_cast<std::uint16_t>(filter_.bytes_.size() - rule.pattern);
    }
    rule.types = read.types;
    rule.methods = read.methods;
    rule.party = read.party;
    rule.domains = AddDomainList(read.domains);
    rule.to = AddDomainList(read.to);
    rule.denyallow = AddDomainList(read.denyallow);
    rule.resource = read.resource;
    rule.priority = read.priority;

    using Redirect = NetworkRule::Redirect;
    if (read.exception) {
        AddRule(rule,
                read.redirect == Redirect::kNone ? NetworkFilter::kExceptions
                                                 : NetworkFilter::kRedirectExceptions,
                read, true);
        return true;
    }
    if (read.redirect != Redirect::kRedirectOnly) {
        AddRule(rule, read.important ? NetworkFilter::kImportantBlocks : NetworkFilter::kBlocks,
                read, true);
    }
    if (read.redirect != Redirect::kNone) {
        // A "redirect=" rule is a block and a redirect: it counts once.
        AddRule(rule, NetworkFilter::kRedirects, read, read.redirect == Redirect::kRedirectOnly);
    }
    return true;
}

void NetworkFilterBuilder::AddFilterList(std::string_view text, FilterListStats* stats) {
    FilterListStats unused;
    FilterListStats& counts = stats ? *stats : unused;
    ForEachActiveLine(text, counts, [&](std::string_view line) {
        const NetworkRuleLine read = ReadNetworkRule(line);
        const NetworkRule& rule = read.rule;
        switch (read.kind) {
            case Kind::kBlank:
                ++counts.blankLines;
                break;
            case Kind::kComment:
                ++counts.comments;
                break;
            case Kind::kCosmetic:
                ++counts.skippedCosmetic;
                break;
            case Kind::kOther:
                ++counts.skippedOther;
                break;
            case Kind::kBadPattern:
                ++counts.skippedBadPattern;
                break;
            case Kind::kOption: {
                ++counts.skippedWithOptions;
                const auto found = counts.skippedOptions.find(read.option);
                if (found != counts.skippedOptions.end()) {
                    ++found->second;
                } else {
                    counts.skippedOptions.emplace(read.option, 1);
                }
                break;
            }
            case Kind::kBadfilter:
                ++counts.badfilters;
                cancelled_.insert(rule.identity);
                break;
            case Kind::kPlainHost:
                ++(Add(rule, true) ? counts.plainHosts : counts.skippedBadPattern);
                break;
            case Kind::kRule:
                if (!Add(rule, false)) {
                    ++counts.skippedBadPattern;
                } else if (rule.exception) {
                    ++counts.exceptionRules;
                } else if (rule.redirect == NetworkRule::Redirect::kRedirectOnly) {
                    ++counts.redirectRules;
                } else {
                    ++counts.blockRules;
                }
                break;
        }
    });
}

void NetworkFilterBuilder::AddHostLines(std::string_view text) {
    ForEachLine(text, [&](std::string_view line) {
        const FilterLine read = ReadUserHostLine(line);
        if (read.kind != FilterLine::Kind::kBlock && read.kind != FilterLine::Kind::kException) {
            return;
        }
        // As "||host^", with the whole-host options ReadFilterLine keeps.
        NetworkRule rule;
        rule.hostAnchor = true;
        rule.pattern = read.host;
        rule.exception = read.kind == FilterLine::Kind::kException;
        rule.important = !rule.exception && (read.options & FilterLine::kImportant);
        rule.types = (1u << kRequestTypeCount) - 1;
        if (!(read.options & (FilterLine::kDocument | FilterLine::kAll))) {
            rule.types &= ~(1u << static_cast<unsigned>(RequestType::kDocument));
        }
        rule.party = (read.options & FilterLine::kThirdParty) ? kThirdParty : 0;
        // Identity 0: the lists' "$badfilter" rules do not cancel the user's own lines.
        Add(rule, true);
    });
}

NetworkFilter NetworkFilterBuilder::Build() && {
    using Rule = NetworkFilter::Rule;
    NetworkFilter& filter = filter_;
    std::vector<bool> dead(filter.rules_.size());
    for (const Pending& pending : pending_) {
        dead[pending.rule] = (pending.identity != 0 && cancelled_.count(pending.identity)) ||
                             (pending.hostIdentity != 0 && cancelled_.count(pending.hostIdentity));
    }
    const auto patternOf = [&](const Rule& rule) {
        return std::string_view(filter.bytes_).substr(rule.pattern, rule.patternLength);
    };
    const auto leadingHost = [&](const Rule& rule) {
        return (rule.flags & NetworkFilter::kHostAnchor) && !(rule.flags & NetworkFilter::kRegex)
                   ? LeadingHost(patternOf(rule), rule.flags & NetworkFilter::kEndAnchor)
                   : std::string_view();
    };
    const auto forEachToken = [&](const Rule& rule, auto take) {
        ForEachUsableToken(patternOf(rule),
                           rule.flags & (NetworkFilter::kStartAnchor | NetworkFilter::kHostAnchor),
                           rule.flags & NetworkFilter::kEndAnchor, take);
    };

    // How many rules each token could file, to file each rule under its rarest.
    std::unordered_map<std::uint64_t, std::uint32_t> tokenCounts;
    for (const Pending& pending : pending_) {
        const Rule& rule = filter.rules_[pending.rule];
        if (dead[pending.rule] || (rule.flags & NetworkFilter::kRegex) ||
            !leadingHost(rule).empty()) {
            continue;
        }
        forEachToken(rule, [&](std::string_view token) { ++tokenCounts[TokenHash(token)]; });
    }

    // Every rule's keys, and the rules filed under none, per request type.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    keyed.reserve(pending_.size());
    std::array<std::array<std::vector<std::uint32_t>, kRequestTypeCount>,
               NetworkFilter::kGroupCount>
        unkeyed;
    const auto fileUnderDomains = [&](Group group, std::uint32_t list, NetworkFilter::Key hostKey,
                                      NetworkFilter::Key entityKey, std::uint32_t number) {
        if (list == 0 || !filter.lists_[list].includes) {
            return false;
        }
        const NetworkFilter::DomainList& domains = filter.lists_[list];
        for (std::uint32_t i = domains.begin; i < domains.begin + domains.count; ++i) {
            const NetworkFilter::DomainEntry& entry = filter.entries_[i];
            // A top-level domain holds too many sites to file under.
            const std::string_view name =
                std::string_view(filter.bytes_).substr(entry.offset, entry.length);
            if (!entry.excluded && !entry.entity && name.find('.') == npos) {
                return false;
            }
        }
        for (std::uint32_t i = domains.begin; i < domains.begin + domains.count; ++i) {
            const NetworkFilter::DomainEntry& entry = filter.entries_[i];
            if (!entry.excluded) {
                keyed.emplace_back(
                    NetworkFilter::KeyOf(group, entry.entity ? entityKey : hostKey, entry.hash),
                    number);
            }
        }
        return true;
    };
    for (const Pending& pending : pending_) {
        if (dead[pending.rule]) {
            continue;
        }
        const Rule& rule = filter.rules_[pending.rule];
        if (const std::string_view host = leadingHost(rule); !host.empty()) {
            keyed.emplace_back(
                NetworkFilter::KeyOf(pending.group, NetworkFilter::kHostKey, HostHash(host)),
                pending.rule);
            continue;
        }
        std::uint64_t best = 0;
        std::uint64_t bestScore = UINT64_MAX;
        if (!(rule.flags & NetworkFilter::kRegex)) {
            forEachToken(rule, [&](std::string_view token) {
                const std::uint64_t hash = TokenHash(token);
                // Rarer first; among as rare, longer.
                std::uint64_t score = (std::uint64_t{tokenCounts[hash]} << 8) + 255 -
                                      std::min<std::size_t>(token.size(), 255);
                if (token.size() < 2 || IsCommonToken(token)) {
                    score += std::uint64_t{1} << 40;
                }
                if (score < bestScore) {
                    bestScore = score;
                    best = hash;
                }
            });
        }
        const bool goodToken = bestScore < (std::uint64_t{1} << 40);
        if (goodToken) {
            keyed.emplace_back(NetworkFilter::KeyOf(pending.group, NetworkFilter::kTokenKey, best),
                               pending.rule);
            continue;
        }
        if (fileUnderDomains(pending.group, rule.domains, NetworkFilter::kPageDomainKey,
                             NetworkFilter::kPageEntityKey, pending.rule) ||
            fileUnderDomains(pending.group, rule.to, NetworkFilter::kRequestDomainKey,
                             NetworkFilter::kRequestEntityKey, pending.rule)) {
            continue;
        }
        if (bestScore != UINT64_MAX) {
            keyed.emplace_back(NetworkFilter::KeyOf(pending.group, NetworkFilter::kTokenKey, best),
                               pending.rule);
            continue;
        }
        for (std::size_t type = 0; type < kRequestTypeCount; ++type) {
            if (rule.types & (1u << type)) {
                unkeyed[pending.group][type].push_back(pending.rule);
            }
        }
    }

    // Rules are renumbered in the order their keys sort in, so that the rules a lookup tries lie
    // side by side; the dead ones and their regular expressions go.
    std::sort(keyed.begin(), keyed.end());
    constexpr std::uint32_t kUnnumbered = UINT32_MAX;
    std::vector<std::uint32_t> renumbered(filter.rules_.size(), kUnnumbered);
    std::vector<Rule> rules;
    std::vector<CompiledRegex> regexes;
    const auto renumber = [&](std::uint32_t old) {
        if (renumbered[old] == kUnnumbered) {
            renumbered[old] = static_cast<std::uint32_t>(rules.size());
            Rule rule = filter.rules_[old];
            if (rule.flags & NetworkFilter::kRegex) {
                const std::uint32_t regex = rule.regex;
                rule.regex = static_cast<std::uint32_t>(regexes.size());
                regexes.push_back(std::move(filter.regexes_[regex]));
            }
            rules.push_back(rule);
        }
        return renumbered[old];
    };

    std::size_t keys = 0;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        keys += i == 0 || keyed[i].first != keyed[i - 1].first;
    }
    filter.buckets_.assign(std::bit_ceil(std::max<std::size_t>(keys * 2, 16)), {});
    filter.seen_.assign(std::bit_ceil(std::max<std::size_t>(keys * 16, 64)) / 64, 0);
    filter.refs_.clear();
    filter.refs_.reserve(keyed.size());
    const std::size_t mask = filter.buckets_.size() - 1;
    for (std::size_t i = 0; i < keyed.size();) {
        const std::uint64_t key = keyed[i].first;
        const auto begin = static_cast<std::uint32_t>(filter.refs_.size());
        for (; i < keyed.size() && keyed[i].first == key; ++i) {
            filter.refs_.push_back(renumber(keyed[i].second));
        }
        std::size_t slot = key & mask;
        while (filter.buckets_[slot].key != 0) {
            slot = (slot + 1) & mask;
        }
        filter.buckets_[slot] = {key, begin,
                                 static_cast<std::uint32_t>(filter.refs_.size() - begin)};
        const std::size_t bit = (key >> 20) & (filter.seen_.size() * 64 - 1);
        filter.seen_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    for (std::size_t group = 0; group < NetworkFilter::kGroupCount; ++group) {
        for (std::size_t type = 0; type < kRequestTypeCount; ++type) {
            NetworkFilter::Range& range = filter.unkeyed_[group][type];
            range.begin = static_cast<std::uint32_t>(filter.refs_.size());
            for (const std::uint32_t old : unkeyed[group][type]) {
                filter.refs_.push_back(renumber(old));
            }
            range.count = static_cast<std::uint32_t>(filter.refs_.size() - range.begin);
        }
    }
    filter.rules_ = std::move(rules);
    filter.regexes_ = std::move(regexes);

    filter.ruleCount_ = 0;
    for (const Pending& pending : pending_) {
        filter.ruleCount_ += !dead[pending.rule] && pending.counts;
    }
    filter.bytes_.shrink_to_fit();
    filter.entries_.shrink_to_fit();
    filter.lists_.shrink_to_fit();
    filter.refs_.shrink_to_fit();
    filter.rules_.shrink_to_fit();
    return std::move(filter);
}

}  // namespace lumaru
