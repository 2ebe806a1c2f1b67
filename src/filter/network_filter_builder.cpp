#include "filter/network_filter_builder.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "filter/filter_line.h"
#include "filter/host_hash.h"
#include "filter/host_name.h"
#include "filter/list_lines.h"
#include "filter/url_pattern.h"
#include "regex/compiled_regex.h"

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

// Counts by 64-bit key (never 0), in one flat open-addressing table: the builder counts a few
// hundred thousand keys, which std::unordered_map takes most of the build's time for.
class KeyCounts {
public:
    explicit KeyCounts(std::size_t expected) : slots_(std::bit_ceil(expected * 2 + 1024)) {}

    std::uint32_t& operator[](std::uint64_t key) {
        if ((size_ + 1) * 2 > slots_.size()) {
            Grow();
        }
        Slot& slot = SlotOf(key);
        if (slot.key == 0) {
            slot.key = key;
            ++size_;
        }
        return slot.count;
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t count = 0;
    };

    Slot& SlotOf(std::uint64_t key) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t index = key & mask;
        while (slots_[index].key != 0 && slots_[index].key != key) {
            index = (index + 1) & mask;
        }
        return slots_[index];
    }

    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.key != 0) {
                SlotOf(slot.key) = slot;
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

// Room for `more` elements, growing at least twice as large as it was, as push_back would.
template <typename Container>
void MakeRoom(Container& container, std::size_t more) {
    if (container.size() + more > container.capacity()) {
        container.reserve(std::max(container.size() + more, 2 * container.capacity()));
    }
}

bool IsCommonToken(std::string_view token) {
    return std::find(std::begin(kCommonTokens), std::end(kCommonTokens), token) !=
           std::end(kCommonTokens);
}

// The hash the index knows a token by: of its first kTokenPrefix bytes, in the order they come
// (the filter's request side hashes the same way).
std::uint64_t TokenHash(std::string_view token) {
    std::uint64_t hash = kHostHashSeed;
    for (const char c : token.substr(0, kTokenPrefix)) {
        hash = HostHashStep(hash, c);
    }
    return hash;
}

// A token of a pattern: a run of letters and digits that any address the pattern matches holds
// as a whole run too, since the pattern fixes what stands on both sides of it; or, as the index
// knows tokens by their start, one fixed only before it that is at least kTokenPrefix long.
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
        if (left && (right || end - at >= kTokenPrefix)) {
            take(pattern.substr(at, end - at));
        }
        at = end;
    }
}

// What a regular expression holds at its top level, one item after another, as far as the
// index goes: a literal character, the start "^" or end "$" of the address, or unknown ground
// (groups, classes, ".", the escapes of classes, and anything a quantifier follows: "ads?" may be
// "ad").
struct RegexAtom {
    enum class Kind : std::uint8_t { kLiteral, kEdge, kUnknown };
    Kind kind = Kind::kUnknown;
    char literal = 0;  // lower-case
};

// Reads the atoms of a regular expression; false for one this cannot be sure of: an alternative
// at the top level, escapes that spell characters or groups by number, unbalanced brackets.
bool ReadRegexAtoms(std::string_view source, std::vector<RegexAtom>& atoms) {
    using Kind = RegexAtom::Kind;
    // Reads past a class or a group starting at `at`; false when it does not end.
    const auto skipClass = [&](std::size_t& at) {
        ++at;
        if (at < source.size() && source[at] == '^') {
            ++at;
        }
        if (at < source.size() && source[at] == ']') {
            ++at;
        }
        for (; at < source.size(); ++at) {
            if (source[at] == '\\') {
                ++at;
            } else if (source[at] == ']') {
                ++at;
                return true;
            }
        }
        return false;
    };
    const auto skipGroup = [&](std::size_t& at) {
        int depth = 0;
        while (at < source.size()) {
            const char c = source[at];
            if (c == '\\') {
                at += 2;
            } else if (c == '[') {
                if (!skipClass(at)) {
                    return false;
                }
            } else {
                depth += c == '(' ? 1 : c == ')' ? -1 : 0;
                ++at;
                if (depth == 0) {
                    return true;
                }
            }
        }
        return false;
    };
    atoms.clear();
    for (std::size_t at = 0; at < source.size();) {
        const char c = source[at];
        RegexAtom atom;
        if (c == '\\') {
            if (at + 1 >= source.size()) {
                return false;
            }
            const char escaped = source[at + 1];
            if (IsTokenChar(escaped)) {
                if (std::string_view("dDwWsSbBtnrfv").find(escaped) == npos) {
                    return false;  // \x2f, \u002f, \p{..}, \1: characters or groups by number
                }
            } else {
                atom = {Kind::kLiteral, escaped};
            }
            at += 2;
        } else if (c == '[') {
            if (!skipClass(at)) {
                return false;
            }
        } else if (c == '(') {
            if (!skipGroup(at)) {
                return false;
            }
        } else if (c == '|' || c == ')' || c == '*' || c == '+' || c == '?' || c == '{') {
            return false;
        } else {
            if (c == '^' || c == '$') {
                const bool edge = c == '^' ? at == 0 : at + 1 == source.size();
                atom.kind = edge ? Kind::kEdge : Kind::kUnknown;
            } else if (c != '.') {
                atom = {Kind::kLiteral, AsciiLower(c)};
            }
            ++at;
        }
        if (at < source.size()) {
            std::size_t end = at;
            if (source[at] == '*' || source[at] == '+' || source[at] == '?') {
                end = at + 1;
            } else if (source[at] == '{') {
                end = source.find('}', at);
                if (end == npos ||
                    source.substr(at + 1, end - at - 1).find_first_not_of("0123456789,") != npos) {
                    return false;
                }
                ++end;
            }
            if (end != at) {
                atom = {};
                at = end;
                if (at < source.size() && (source[at] == '?' || source[at] == '+')) {
                    ++at;
                }
            }
        }
        atoms.push_back(atom);
    }
    return true;
}

// The tokens of a regular expression's atoms: a run of literal letters and digits with a literal
// other character (or an edge) on both sides holds in every address the expression matches; so
// does one at least kTokenPrefix long with such a character before it.
template <typename Take>
void ForEachRegexToken(const std::vector<RegexAtom>& atoms, Take take) {
    using Kind = RegexAtom::Kind;
    const auto bounds = [](const RegexAtom& atom) {
        return atom.kind == Kind::kEdge ||
               (atom.kind == Kind::kLiteral && !IsTokenChar(atom.literal));
    };
    std::string run;
    bool runBounded = false;  // a bound stands before the run
    for (std::size_t i = 0; i <= atoms.size(); ++i) {
        if (i < atoms.size() && atoms[i].kind == Kind::kLiteral && IsTokenChar(atoms[i].literal)) {
            if (run.empty()) {
                runBounded = i > 0 && bounds(atoms[i - 1]);
            }
            run += atoms[i].literal;
            continue;
        }
        const bool bounded = i < atoms.size() && bounds(atoms[i]);
        if (!run.empty() && runBounded && (bounded || run.size() >= kTokenPrefix)) {
            take(std::string_view(run));
        }
        run.clear();
    }
}

// The longest run of literal characters of a regular expression's atoms, lower-case: every
// address the expression matches holds it (in any letter case).
std::string LongestRegexLiteral(const std::vector<RegexAtom>& atoms) {
    std::string longest;
    std::string run;
    for (const RegexAtom& atom : atoms) {
        if (atom.kind == RegexAtom::Kind::kLiteral) {
            run += atom.literal;
        } else {
            run.clear();
        }
        if (run.size() > longest.size()) {
            longest = run;
        }
    }
    return longest;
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
    if (read.regex) {
        rule.flags |= NetworkFilter::kRegex;
        conditions.regex = static_cast<std::uint32_t>(filter_.regexLiterals_.size());
    }
    if (!AddConditions(conditions, read.regex, rule.conditions)) {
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
    // Room for a rule a line, so that the arrays do not move again and again as they grow.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    MakeRoom(pending_, lines);
    MakeRoom(filter_.bytes_, text.size() / 2);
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
        rule.types = (1u << kRequestTypeCount) - 1;
        rule.pagesToo = true;
        rule.party = (read.options & FilterLine::kThirdParty) ? kThirdParty : 0;
        // Identity 0: the lists' "$badfilter" rules do not cancel the user's own lines.
        Add(rule, true);
    });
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

NetworkFilter NetworkFilterBuilder::Build() && {
    using Rule = NetworkFilter::Rule;
    NetworkFilter& filter = filter_;
    std::vector<bool> dead(pending_.size());
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const Pending& pending = pending_[i];
        dead[i] = (pending.identity != 0 && cancelled_.count(pending.identity)) ||
                  (pending.hostIdentity != 0 && cancelled_.count(pending.hostIdentity));
    }
    // The rules on a whole host go to the host set; the index files the rest.
    std::vector<bool> onHost(pending_.size());
    BuildHostRules(dead, onHost);
    std::vector<std::uint32_t> indexed;
    for (std::uint32_t i = 0; i < pending_.size(); ++i) {
        if (!dead[i] && !onHost[i]) {
            indexed.push_back(i);
        }
    }

    const auto leadingHost = [&](const Pending& rule) {
        return (rule.flags & NetworkFilter::kHostAnchor) && !(rule.flags & NetworkFilter::kRegex)
                   ? LeadingHost(PatternOf(rule), rule.flags & NetworkFilter::kEndAnchor)
                   : std::string_view();
    };
    const auto conditionsOf = [&](const Pending& rule) -> const Conditions& {
        return filter.conditions_[rule.conditions];
    };
    // A rule on a whole host ("||host^") and no particular pages: filed under the host, as its
    // labels are no better.
    const auto onlyHost = [&](const Pending& rule, std::string_view host) {
        const std::size_t rest = rule.patternLength - host.size();
        return !host.empty() && (rest == 0 || (rest == 1 && PatternOf(rule).back() == '^')) &&
               host.find('.') != npos && conditionsOf(rule).domains == 0 &&
               conditionsOf(rule).to == 0;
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

    // Each rule's rarest pairs of bytes (PairOf) of the text every address it matches holds: its
    // pattern's literal runs, or the text a regular expression needs.
    const auto forEachPair = [&](const Pending& rule, auto take) {
        std::string_view text = PatternOf(rule);
        if (rule.flags & NetworkFilter::kRegex) {
            const NetworkFilter::Range literal = filter.regexLiterals_[conditionsOf(rule).regex];
            text = std::string_view(filter.bytes_).substr(literal.begin, literal.count);
        }
        const bool literalOnly = rule.flags & NetworkFilter::kRegex;
        for (std::size_t i = 1; i < text.size(); ++i) {
            const char a = text[i - 1];
            const char b = text[i];
            if (literalOnly || (a != '*' && a != '^' && b != '*' && b != '^')) {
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
    KeyCounts counts(indexed.size() / 2);
    const auto countOf = [&](Group group, NetworkFilter::Key key,
                             std::uint64_t hash) -> std::uint32_t& {
        return counts[NetworkFilter::KeyOf(key, hash) ^ (std::uint64_t{group} + 1)];
    };
    for (const std::uint32_t number : indexed) {
        const Pending& rule = pending_[number];
        const auto countDomains = [&](NetworkFilter::Key key, std::uint64_t hash) {
            ++countOf(rule.group, key, hash);
        };
        // A rule on a whole host is filed under it whatever the counts: it is not counted, the
        // rules with a path on a host weigh their host by each other.
        const std::string_view host = leadingHost(rule);
        if (onlyHost(rule, host)) {
            continue;
        }
        if (!host.empty()) {
            ++countOf(rule.group, NetworkFilter::kHostKey, HostHash(host));
        }
        forEachToken(rule, [&](std::string_view token) {
            ++countOf(rule.group, NetworkFilter::kTokenKey, TokenHash(token));
        });
        if (fileable(conditionsOf(rule).domains)) {
            forEachIncluded(conditionsOf(rule).domains, NetworkFilter::kPageDomainKey,
                            NetworkFilter::kPageEntityKey, countDomains);
        }
        if (fileable(conditionsOf(rule).to)) {
            forEachIncluded(conditionsOf(rule).to, NetworkFilter::kHostKey,
                            NetworkFilter::kRequestEntityKey, countDomains);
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

    // Every rule's keys, and the rules filed under none, per request type.
    // (key, group << kGroupShift | rule): sorted, each key's rules come in the order of groups.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    keyed.reserve(indexed.size());
    std::array<std::array<std::vector<std::uint32_t>, kRequestTypeCount>,
               NetworkFilter::kGroupCount>
        unkeyed;
    filter.keyKinds_ = {};
    const auto file = [&](Group group, NetworkFilter::Key key, std::uint64_t hash,
                          std::uint32_t number) {
        keyed.emplace_back(NetworkFilter::KeyOf(key, hash),
                           std::uint32_t{group} << NetworkFilter::kGroupShift | number);
        filter.keyKinds_[group] |= static_cast<std::uint8_t>(1u << key);
    };
    for (const std::uint32_t number : indexed) {
        const Pending& rule = pending_[number];
        const Conditions& conditions = conditionsOf(rule);
        // The key that files the fewest rules: the host the pattern starts with, a token, or the
        // hosts of a domain list; tokens too common in addresses, or of one letter, only when
        // nothing else will do.
        constexpr std::uint64_t kPoor = std::uint64_t{1} << 40;
        std::uint64_t best = 0;
        std::uint64_t bestScore = UINT64_MAX;
        NetworkFilter::Key bestKey = NetworkFilter::kTokenKey;
        const std::string_view host = leadingHost(rule);
        // An exception for pages is looked up for a page's address apart from the request's own
        // keys; under its host, that costs the page's host alone.
        if (onlyHost(rule, host) ||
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
            }
        });
        const std::uint64_t pageCost =
            domainCost(rule.group, conditions.domains, NetworkFilter::kPageDomainKey,
                       NetworkFilter::kPageEntityKey);
        const std::uint64_t requestCost = domainCost(
            rule.group, conditions.to, NetworkFilter::kHostKey, NetworkFilter::kRequestEntityKey);
        const std::uint64_t domainsCost = std::min(pageCost, requestCost);
        if (bestScore < kPoor && (bestScore >> 8) <= domainsCost) {
            file(rule.group, bestKey, best, number);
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
            file(rule.group, bestKey, best, number);
            continue;
        }
        for (std::size_t type = 0; type < kRequestTypeCount; ++type) {
            if (rule.types & (1u << type)) {
                unkeyed[rule.group][type].push_back(number);
            }
        }
    }

    // The texts the filter keeps, each once, in a new arena: the patterns as the rules are
    // numbered, then the hosts of the domain lists.
    std::string bytes;
    bytes.reserve(filter.bytes_.size());
    std::unordered_map<std::string_view, std::uint32_t> placed;
    const auto place = [&](std::string_view text) {
        const auto [at, added] = placed.emplace(text, static_cast<std::uint32_t>(bytes.size()));
        if (added) {
            bytes += text;
        }
        return at->second;
    };

    // Rules are renumbered in the order their keys sort in, so that the rules a lookup tries lie
    // side by side; the dead ones, their regular expressions and their conditions go. The two
    // halves of a rule kept in two groups share their regular expression.
    constexpr std::uint32_t kUnnumbered = UINT32_MAX;
    std::vector<std::uint32_t> renumbered(pending_.size(), kUnnumbered);
    std::vector<std::uint32_t> regexNumbers(filter.regexLiterals_.size(), kUnnumbered);
    std::vector<std::uint32_t> conditionNumbers(filter.conditions_.size(), kUnnumbered);
    std::vector<Rule> rules;
    rules.reserve(indexed.size());
    std::vector<Conditions> conditions;
    conditions.reserve(filter.conditions_.size() + 1);
    std::vector<LazyRegex> regexes;
    regexes.reserve(filter.regexLiterals_.size());
    std::vector<NetworkFilter::Range> regexLiterals;
    regexLiterals.reserve(filter.regexLiterals_.size());
    const auto renumber = [&](std::uint32_t old) {
        if (renumbered[old] != kUnnumbered) {
            return renumbered[old];
        }
        renumbered[old] = static_cast<std::uint32_t>(rules.size());
        const Pending& pending = pending_[old];
        Rule& rule = rules.emplace_back();
        rule.types = pending.types;
        rule.flags = pending.flags;
        rule.party = pending.party;
        rule.pairs = pending.pairs;
        if (!(pending.flags & NetworkFilter::kRegex)) {
            rule.pattern = place(PatternOf(pending));
            rule.patternLength = pending.patternLength;
        }
        std::uint32_t& number = conditionNumbers[pending.conditions];
        if (number == kUnnumbered) {
            number = static_cast<std::uint32_t>(conditions.size());
            Conditions kept = filter.conditions_[pending.conditions];
            if (pending.flags & NetworkFilter::kRegex) {
                std::uint32_t& regex = regexNumbers[kept.regex];
                if (regex == kUnnumbered) {
                    regex = static_cast<std::uint32_t>(regexes.size());
                    regexes.push_back(std::move(filter.regexes_[kept.regex]));
                    const NetworkFilter::Range literal = filter.regexLiterals_[kept.regex];
                    regexLiterals.push_back(
                        {place(
                             std::string_view(filter.bytes_).substr(literal.begin, literal.count)),
                         literal.count});
                }
                kept.regex = regex;
            }
            conditions.push_back(kept);
        }
        rule.conditions = static_cast<std::uint16_t>(number);
        return renumbered[old];
    };
    // Conditions number 0 stays the one with none.
    if (!conditionNumbers.empty()) {
        conditionNumbers[0] = 0;
    }
    conditions.push_back(NoConditions());

    // The index: keys whose buckets and low halves agree are one; each bucket's keys side by side.
    std::sort(keyed.begin(), keyed.end());
    std::size_t keys = 0;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        keys += i == 0 || keyed[i].first != keyed[i - 1].first;
    }
    filter.seen_.assign(std::bit_ceil(std::max<std::size_t>(keys * 16, 64)) / 64, 0);
    const std::size_t bucketCount = std::max<std::size_t>(keys / 4, 1);
    for (auto& [key, ref] : keyed) {
        const std::size_t bit = (key >> 20) & (filter.seen_.size() * 64 - 1);
        filter.seen_[bit / 64] |= std::uint64_t{1} << (bit % 64);
        key = std::uint64_t{NetworkFilter::KeyBucketOf(key, bucketCount)} << 32 |
              static_cast<std::uint32_t>(key);
    }
    std::sort(keyed.begin(), keyed.end());
    keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
    filter.keyBuckets_.assign(bucketCount + 1, 0);
    filter.keys_.clear();
    filter.keys_.reserve(keys + 1);
    filter.refs_.clear();
    filter.refs_.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        const std::uint64_t key = keyed[i].first;
        if (i == 0 || key != keyed[i - 1].first) {
            filter.keys_.push_back(
                {static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(filter.refs_.size())});
            ++filter.keyBuckets_[(key >> 32) + 1];
        }
        const std::uint32_t group = keyed[i].second & ~NetworkFilter::kRuleMask;
        filter.refs_.push_back(group | renumber(keyed[i].second & NetworkFilter::kRuleMask));
    }
    for (std::size_t b = 1; b <= bucketCount; ++b) {
        filter.keyBuckets_[b] += filter.keyBuckets_[b - 1];
    }
    filter.keys_.push_back({0, static_cast<std::uint32_t>(filter.refs_.size())});
    if (keyed.empty()) {
        filter.keys_.clear();
        filter.keyBuckets_.clear();
        filter.seen_.clear();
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
    for (NetworkFilter::DomainEntry& entry : filter.entries_) {
        entry.offset = place(nameOf(entry));
    }
    filter.rules_ = std::move(rules);
    filter.conditions_ = std::move(conditions);
    filter.regexes_ = std::move(regexes);
    filter.regexLiterals_ = std::move(regexLiterals);
    filter.bytes_ = std::move(bytes);

    filter.ruleCount_ = 0;
    filter.groupSizes_ = {};
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        filter.ruleCount_ += !dead[i] && pending_[i].counts;
        filter.groupSizes_[pending_[i].group] += !dead[i];
    }
    filter.bytes_.shrink_to_fit();
    filter.rules_.shrink_to_fit();
    filter.conditions_.shrink_to_fit();
    filter.regexes_.shrink_to_fit();
    filter.regexLiterals_.shrink_to_fit();
    filter.entries_.shrink_to_fit();
    filter.lists_.shrink_to_fit();
    filter.keys_.shrink_to_fit();
    filter.refs_.shrink_to_fit();
    return std::move(filter);
}

}  // namespace lumaru
