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
        entry.hash = HostHash(name);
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

void NetworkFilterBuilder::AddRule(const NetworkFilter::Rule& rule, Group group,
                                   const NetworkRule& read, bool counts) {
    const auto number = static_cast<std::uint32_t>(filter_.rules_.size());
    filter_.rules_.push_back(rule);
    pending_.push_back({number, group, counts, read.identity, read.hostIdentity});
}

bool NetworkFilterBuilder::Add(const NetworkRule& read, bool plainHost) {
    using Rule = NetworkFilter::Rule;
    // Offsets are 32 bits and rule numbers 29; no real set of lists comes near.
    if (filter_.rules_.size() + 2 > NetworkFilter::kRuleMask ||
        filter_.bytes_.size() + read.pattern.size() + read.domains.size() + read.to.size() +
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
        if (!regex.Compile(read.pattern, read.matchCase, true)) {
            return false;
        }
        rule.flags |= NetworkFilter::kRegex;
        rule.regex = static_cast<std::uint32_t>(filter_.regexes_.size());
        filter_.regexes_.push_back(std::move(regex));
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
    rule.methods = read.methods;
    rule.party = read.party;
    rule.domains = AddDomainList(read.domains);
    rule.to = AddDomainList(read.to);
    rule.denyallow = AddDomainList(read.denyallow);
    rule.resource = read.resource;
    rule.priority = read.priority;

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
    MakeRoom(filter_.rules_, lines);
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
    // A rule on a whole host ("||host^") and no particular pages: filed under the host, as its
    // labels are no better.
    const auto onlyHost = [&](const Rule& rule, std::string_view host) {
        const std::size_t rest = rule.patternLength - host.size();
        return !host.empty() && (rest == 0 || (rest == 1 && patternOf(rule).back() == '^')) &&
               host.find('.') != npos && rule.domains == 0 && rule.to == 0;
    };
    const auto forEachToken = [&](const Rule& rule, auto take) {
        if (rule.flags & NetworkFilter::kRegex) {
            std::vector<RegexAtom> atoms;
            if (ReadRegexAtoms(patternOf(rule), atoms)) {
                ForEachRegexToken(atoms, take);
            }
        } else {
            ForEachUsableToken(
                patternOf(rule),
                rule.flags & (NetworkFilter::kStartAnchor | NetworkFilter::kHostAnchor),
                rule.flags & NetworkFilter::kEndAnchor, take);
        }
    };

    // Each rule's rarest pairs of bytes (PairOf) of the text every address it matches holds: its
    // pattern's literal runs, or the text a regular expression needs.
    const auto forEachPair = [&](const Rule& rule, auto take) {
        std::string_view text = patternOf(rule);
        if (rule.flags & NetworkFilter::kRegex) {
            const NetworkFilter::Range literal = filter.regexLiterals_[rule.regex];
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
    for (const Pending& pending : pending_) {
        if (!dead[pending.rule]) {
            forEachPair(filter.rules_[pending.rule],
                        [&](std::uint8_t pair) { ++pairCounts[pair]; });
        }
    }
    for (const Pending& pending : pending_) {
        Rule& rule = filter.rules_[pending.rule];
        if (dead[pending.rule]) {
            continue;
        }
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
    const auto fileable = [&](std::uint32_t list) {
        if (list == 0 || !filter.lists_[list].includes) {
            return false;
        }
        const NetworkFilter::DomainList& domains = filter.lists_[list];
        for (std::uint32_t i = domains.begin; i < domains.begin + domains.count; ++i) {
            const NetworkFilter::DomainEntry& entry = filter.entries_[i];
            const std::string_view name =
                std::string_view(filter.bytes_).substr(entry.offset, entry.length);
            if (!entry.excluded && !entry.entity && name.find('.') == npos) {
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
                take(entry.entity ? entityKey : hostKey, entry.hash);
            }
        }
    };

    // How many rules of a group each key could file, to file each rule under its rarest: a
    // lookup reads only its own group's rules of a bucket.
    KeyCounts counts(pending_.size() / 2);
    const auto countOf = [&](Group group, NetworkFilter::Key key,
                             std::uint64_t hash) -> std::uint32_t& {
        return counts[NetworkFilter::KeyOf(key, hash) ^ (std::uint64_t{group} + 1)];
    };
    for (const Pending& pending : pending_) {
        const Rule& rule = filter.rules_[pending.rule];
        if (dead[pending.rule]) {
            continue;
        }
        const auto countDomains = [&](NetworkFilter::Key key, std::uint64_t hash) {
            ++countOf(pending.group, key, hash);
        };
        // A rule on a whole host is filed under it whatever the counts: it is not counted, the
        // rules with a path on a host weigh their host by each other.
        const std::string_view host = leadingHost(rule);
        if (onlyHost(rule, host)) {
            continue;
        }
        if (!host.empty()) {
            ++countOf(pending.group, NetworkFilter::kHostKey, HostHash(host));
        }
        forEachToken(rule, [&](std::string_view token) {
            ++countOf(pending.group, NetworkFilter::kTokenKey, TokenHash(token));
        });
        if (fileable(rule.domains)) {
            forEachIncluded(rule.domains, NetworkFilter::kPageDomainKey,
                            NetworkFilter::kPageEntityKey, countDomains);
        }
        if (fileable(rule.to)) {
            forEachIncluded(rule.to, NetworkFilter::kHostKey, NetworkFilter::kRequestEntityKey,
                            countDomains);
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
    keyed.reserve(pending_.size());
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
    for (const Pending& pending : pending_) {
        if (dead[pending.rule]) {
            continue;
        }
        const Rule& rule = filter.rules_[pending.rule];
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
            (pending.group == NetworkFilter::kPageExceptions && !host.empty())) {
            file(pending.group, NetworkFilter::kHostKey, HostHash(host), pending.rule);
            continue;
        }
        if (!host.empty()) {
            best = HostHash(host);
            bestScore = std::uint64_t{countOf(pending.group, NetworkFilter::kHostKey, best)} << 8;
            bestKey = NetworkFilter::kHostKey;
            if (host.find('.') == npos) {
                bestScore += kPoor;  // a top-level domain: most requests have one
            }
        }
        forEachToken(rule, [&](std::string_view token) {
            const std::uint64_t hash = TokenHash(token);
            // Rarer first; among as rare, longer.
            std::uint64_t score =
                (std::uint64_t{countOf(pending.group, NetworkFilter::kTokenKey, hash)} << 8) + 255 -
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
            domainCost(pending.group, rule.domains, NetworkFilter::kPageDomainKey,
                       NetworkFilter::kPageEntityKey);
        const std::uint64_t requestCost = domainCost(
            pending.group, rule.to, NetworkFilter::kHostKey, NetworkFilter::kRequestEntityKey);
        const std::uint64_t domainsCost = std::min(pageCost, requestCost);
        if (bestScore < kPoor && (bestScore >> 8) <= domainsCost) {
            file(pending.group, bestKey, best, pending.rule);
            continue;
        }
        if (domainsCost != UINT64_MAX) {
            const bool page = pageCost <= requestCost;
            forEachIncluded(page ? rule.domains : rule.to,
                            page ? NetworkFilter::kPageDomainKey : NetworkFilter::kHostKey,
                            page ? NetworkFilter::kPageEntityKey : NetworkFilter::kRequestEntityKey,
                            [&](NetworkFilter::Key key, std::uint64_t hash) {
                                file(pending.group, key, hash, pending.rule);
                            });
            continue;
        }
        // With a poor key, a rule for a few request types is better tried for those alone.
        if (bestScore != UINT64_MAX && std::popcount(rule.types) > 3) {
            file(pending.group, bestKey, best, pending.rule);
            continue;
        }
        for (std::size_t type = 0; type < kRequestTypeCount; ++type) {
            if (rule.types & (1u << type)) {
                unkeyed[pending.group][type].push_back(pending.rule);
            }
        }
    }

    // Rules are renumbered in the order their keys sort in, so that the rules a lookup tries lie
    // side by side; the dead ones and their regular expressions go. The two halves of a rule
    // kept in two groups share their regular expression.
    std::sort(keyed.begin(), keyed.end());
    constexpr std::uint32_t kUnnumbered = UINT32_MAX;
    std::vector<std::uint32_t> renumbered(filter.rules_.size(), kUnnumbered);
    std::vector<std::uint32_t> regexNumbers(filter.regexes_.size(), kUnnumbered);
    std::vector<Rule> rules;
    std::vector<CompiledRegex> regexes;
    std::vector<NetworkFilter::Range> regexLiterals;
    const auto renumber = [&](std::uint32_t old) {
        if (renumbered[old] == kUnnumbered) {
            renumbered[old] = static_cast<std::uint32_t>(rules.size());
            Rule rule = filter.rules_[old];
            if (rule.flags & NetworkFilter::kRegex) {
                std::uint32_t& regex = regexNumbers[rule.regex];
                if (regex == kUnnumbered) {
                    regex = static_cast<std::uint32_t>(regexes.size());
                    regexes.push_back(std::move(filter.regexes_[rule.regex]));
                    regexLiterals.push_back(filter.regexLiterals_[rule.regex]);
                }
                rule.regex = regex;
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
            const std::uint32_t group = keyed[i].second & ~NetworkFilter::kRuleMask;
            filter.refs_.push_back(group | renumber(keyed[i].second & NetworkFilter::kRuleMask));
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
    filter.regexLiterals_ = std::move(regexLiterals);

    filter.ruleCount_ = 0;
    filter.groupSizes_ = {};
    for (const Pending& pending : pending_) {
        filter.ruleCount_ += !dead[pending.rule] && pending.counts;
        filter.groupSizes_[pending.group] += !dead[pending.rule];
    }
    filter.bytes_.shrink_to_fit();
    filter.entries_.shrink_to_fit();
    filter.lists_.shrink_to_fit();
    filter.refs_.shrink_to_fit();
    filter.rules_.shrink_to_fit();
    return std::move(filter);
}

}  // namespace lumaru
