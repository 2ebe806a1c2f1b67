#include "filter/network_filter_builder.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "filter/filter_line.h"
#include "filter/host_hash.h"
#include "filter/host_name.h"
#include "filter/list_lines.h"
#include "filter/regex_prefilter.h"
#include "filter/url_pattern.h"
#include "regex/compiled_regex.h"

namespace lumaru {
namespace {

using Kind = NetworkRuleLine::Kind;

// Room for `more` elements beyond those held, when they do not fit: exactly, so that a list's
// arrays are never twice the size their rules need.
template <typename Container>
void MakeRoom(Container& container, std::size_t more) {
    if (container.size() + more > container.capacity()) {
        container.reserve(container.size() + more);
    }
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
        entry.hash = static_cast<std::uint32_t>(HostHash(name) >> 32);
        entry.offset = static_cast<std::uint32_t>(filter_.bytes_.size());
        entry.length = static_cast<std::uint8_t>(name.size());
        entry.excluded = excluded;
        entry.entity = entity;
        filter_.bytes_ += name;
        filter_.entries_.push_back(entry);
        list.includes |= !excluded;
        list.entities |= entity;
    });
    list.count = static_cast<std::uint32_t>(filter_.entries_.size() - list.begin);
    std::sort(filter_.entries_.begin() + list.begin, filter_.entries_.end(),
              [](const auto& a, const auto& b) { return a.hash < b.hash; });
    const auto number = static_cast<std::uint32_t>(filter_.lists_.size());
    filter_.lists_.push_back(list);
    lists_.emplace(std::move(key), number);
    return number;
}

bool NetworkFilterBuilder::AddConditions(const Conditions& conditions, bool own,
                                         std::uint16_t& number) {
    if (filter_.conditions_.empty()) {
        filter_.conditions_.push_back(NoConditions());
    }
    const auto tuple = [](const Conditions& c) {
        return std::make_tuple(c.domains, c.to, c.denyallow, c.regex, c.methods, c.priority,
                               c.resource);
    };
    const auto key = tuple(conditions);
    if (!own) {
        if (key == tuple(NoConditions())) {
            number = 0;
            return true;
        }
        if (const auto found = conditions_.find(key); found != conditions_.end()) {
            number = found->second;
            return true;
        }
    }
    if (filter_.conditions_.size() > UINT16_MAX) {
        return false;
    }
    number = static_cast<std::uint16_t>(filter_.conditions_.size());
    filter_.conditions_.push_back(conditions);
    if (!own) {
        conditions_.emplace(key, number);
    }
    return true;
}

void NetworkFilterBuilder::AddRule(const Pending& rule, Group group, const NetworkRule& read,
                                   bool counts) {
    Pending& added = pending_.emplace_back(rule);
    added.group = group;
    added.counts = counts;
    added.identity = read.identity;
    added.hostIdentity = read.hostIdentity;
}

bool NetworkFilterBuilder::Add(const NetworkRule& read, bool plainHost) {
    // Offsets are 32 bits and rule numbers 29; no real set of lists comes near.
    if (pending_.size() + 2 > NetworkFilter::kRuleMask ||
        filter_.bytes_.size() + read.pattern.size() + read.domains.size() + read.to.size() +
                read.denyallow.size() + 1 >
            UINT32_MAX) {
        return false;
    }
    Pending rule;
    rule.flags = (read.hostAnchor ? NetworkFilter::kHostAnchor : 0) |
                 (read.startAnchor ? NetworkFilter::kStartAnchor : 0) |
                 (read.endAnchor ? NetworkFilter::kEndAnchor : 0) |
                 (read.matchCase ? NetworkFilter::kMatchCase : 0);
    // A regular expression is checked now and compiled by the first request that reaches it.
    if (read.regex && !CompiledRegex::Accepts(read.pattern, read.matchCase)) {
        return false;
    }
    Conditions conditions;
    conditions.domains = AddDomainList(read.domains);
    conditions.to = AddDomainList(read.to);
    conditions.denyallow = AddDomainList(read.denyallow);
    conditions.methods = read.methods;
    conditions.resource = read.resource;
    conditions.priority = read.priority;
    const bool redirect = !read.exception && read.redirect != NetworkRule::Redirect::kNone;
    conditions.order = redirect ? static_cast<std::uint32_t>(pending_.size()) : 0;
    if (read.regex) {
        rule.flags |= NetworkFilter::kRegex;
        conditions.regex = static_cast<std::uint32_t>(filter_.regexLiterals_.size());
    }
    if (!AddConditions(conditions, read.regex || redirect, rule.conditions)) {
        return false;  // more than 65,536 sets of conditions: no real set of lists comes near
    }
    if (read.regex) {
        filter_.regexes_.emplace_back(read.pattern, read.matchCase);
        // What an address must hold for the expression to match: tried first, as it costs less.
        std::vector<RegexAtom> atoms;
        const std::string literal =
            ReadRegexAtoms(read.pattern, atoms) ? LongestRegexLiteral(atoms) : std::string();
        filter_.regexLiterals_.push_back({static_cast<std::uint32_t>(filter_.bytes_.size()),
                                          static_cast<std::uint32_t>(literal.size())});
        filter_.bytes_ += literal;
    }
    // A regular expression's source is kept too: the index files it by the tokens in it.
    rule.pattern = static_cast<std::uint32_t>(filter_.bytes_.size());
    for (const char c : read.pattern) {
        filter_.bytes_ += read.matchCase || read.regex ? c : AsciiLower(c);
    }
    if (plainHost) {
        filter_.bytes_ += '^';
    }
    rule.patternLength = static_cast<std::uint16_t>(filter_.bytes_.size() - rule.pattern);
    rule.types = read.types;
    rule.party = read.party;

    using Redirect = NetworkRule::Redirect;
    if (read.exception && read.redirect != Redirect::kNone) {
        AddRule(rule, NetworkFilter::kRedirectExceptions, read, true);
        return true;
    }
    if (read.exception) {
        // An exception for pages is also matched against a request's page; one for other
        // types too is kept twice, and counts once.
        constexpr std::uint16_t kDocument = 1u << static_cast<unsigned>(RequestType::kDocument);
        const bool forPages = (rule.types & kDocument) && !read.pagesToo;
        if (forPages) {
            AddRule(rule, NetworkFilter::kPageExceptions, read, true);
        }
        if (rule.types & (forPages ? ~kDocument : 0xffff)) {
            AddRule(rule, NetworkFilter::kExceptions, read, !forPages);
        }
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
    // Room for what the list's rule lines can keep, so that the arrays do not move again and
    // again as they grow, nor take room for its blank lines, comments and cosmetic rules: a rule
    // each (a few keep two), and the text of each (a regular expression's twice: the text it
    // needs too), with a byte more for a host line's '^'.
    std::size_t rules = 0;
    std::size_t bytes = 0;
    ForEachLine(text, [&](std::string_view line) {
        if (ClassifyLine(line) == LineClass::kRule) {
            ++rules;
            bytes += line.size() + 1 +
                     (line.starts_with('/') || line.starts_with("@@/") ? line.size() : 0);
        }
    });
    MakeRoom(pending_, rules + rules / 16);
    MakeRoom(filter_.bytes_, bytes);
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
        // As "||host^", with the whole-host options ReadFilterLine keeps ("3p", "important").
        NetworkRule rule;
        rule.hostAnchor = true;
        rule.pattern = read.host;
        rule.exception = read.kind == FilterLine::Kind::kException;
        rule.important = !rule.exception && (read.options & FilterLine::kImportant);
        // A whole host: its pages too, as the lists' host rules.
        rule.types = kPageTypes;
        rule.pagesToo = true;
        rule.party = (read.options & FilterLine::kThirdParty) ? kThirdParty : 0;
        // Identity 0: the lists' "$badfilter" rules do not cancel the user's own lines.
        Add(rule, true);
    });
}

}  // namespace lumaru
