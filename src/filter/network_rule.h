#pragma once

// Reading one network rule of an ad-block filter list, in Adblock Plus and uBlock Origin syntax:
// an address pattern ("||host^", "/ads/*.js", "|https://", "/regex/"), optionally an exception
// ("@@"), and after "$" the options that narrow it (request types, party, pages, methods) or say
// what it does (important, redirect, badfilter). Every other kind of line is told apart, so that
// a list can be accounted for line by line.

#include <cstdint>
#include <string_view>

#include "filter/filter_request.h"

namespace lumaru {

// Sets of request types, as bits 1 << RequestType.
constexpr std::uint16_t TypeBit(RequestType type) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(type));
}
// Everything a page loads, itself included: what a rule on a whole host covers.
inline constexpr std::uint16_t kPageTypes =
    static_cast<std::uint16_t>(TypeBit(RequestType::kOther) * 2 - 1);
// "$all": that and the windows a page opens.
inline constexpr std::uint16_t kAllTypes = kPageTypes | TypeBit(RequestType::kPopup);
// A rule without type options: what a page loads, but not the page itself or its windows.
inline constexpr std::uint16_t kDefaultTypes = kPageTypes & ~TypeBit(RequestType::kDocument);

// Bits of a rule's party options.
inline constexpr std::uint8_t kFirstParty = 1;        // "1p", "first-party", "~third-party"
inline constexpr std::uint8_t kThirdParty = 2;        // "3p", "third-party", "~first-party"
inline constexpr std::uint8_t kStrictFirstParty = 4;  // "strict1p": the page's very host
inline constexpr std::uint8_t kStrictThirdParty = 8;  // "strict3p": any other host

// The request methods "method=" names, as bits; kOtherMethod for any method not named here.
inline constexpr std::uint16_t kOtherMethod = 1 << 8;
inline constexpr std::uint16_t kAllMethods = (1 << 9) - 1;
std::uint16_t MethodBit(std::string_view method) noexcept;

// The redirect resource of a "redirect=none" rule, which takes redirects away.
inline constexpr std::uint8_t kNoRedirect = 0xff;

struct NetworkRule {
    enum class Redirect : std::uint8_t {
        kNone,
        kBlockAndRedirect,  // "redirect=": blocks, and answers with the resource
        kRedirectOnly,      // "redirect-rule=": answers so only a request another rule blocks
    };

    bool exception = false;
    bool important = false;
    bool matchCase = false;
    bool regex = false;        // pattern is a regular expression
    bool hostAnchor = false;   // "||": the pattern starts at the host or after a dot in it
    bool startAnchor = false;  // "|" first: the pattern starts at the address's start
    bool endAnchor = false;    // "|" last: the pattern ends at the address's end
    // The pattern without its anchors, as written; for a regular expression, between the slashes.
    std::string_view pattern;
    std::uint16_t types = 0;  // bits 1 << RequestType the rule covers
    // The rule covers pages only as a rule on a whole host without type options does: as a
    // request of their own, and no exception for the requests a page makes.
    bool pagesToo = false;
    std::uint8_t party = 0;  // the bits above; 0 for any party
    std::uint16_t methods = kAllMethods;
    // "domain=" ("from="), "to=" and "denyallow=" as written: '|'-separated hosts, "~" before a
    // host it excludes, "name.*" for a name under any public suffix. Empty when not given.
    std::string_view domains;
    std::string_view to;
    std::string_view denyallow;
    Redirect redirect = Redirect::kNone;
    // The redirect resource (redirect_resources.h) or kNoRedirect. On an exception, the one it
    // takes away; 0 there takes every redirect away.
    std::uint8_t resource = 0;
    std::int16_t priority = 0;  // of a redirect: the highest priority among those matched wins
    // What "$badfilter" compares: the same for two rules that differ only in the order, letter
    // case or spelling of their options ("3p" and "third-party").
    std::uint64_t identity = 0;
    // For a line that is only a host: the identity of "||host^" too, which says the same.
    std::uint64_t hostIdentity = 0;
};

struct NetworkRuleLine {
    enum class Kind : std::uint8_t {
        kBlank,
        kComment,     // "! ...", "[Adblock Plus 2.0]", "# ..."
        kRule,        // a block rule (also with "redirect="), an exception, or "redirect-rule="
        kPlainHost,   // only a host name or an IPv4 address, or a hosts file's line: "||host^"
        kBadfilter,   // cancels the rule with the same identity
        kOption,      // passed over: an option not implemented, or an unknown value (`option`)
        kBadPattern,  // passed over: a pattern that matches every address with no option to narrow
                      // it, or a regular expression the engine rejects (the builder tells)
        kCosmetic,    // element hiding, scriptlets, HTML filtering
        kOther,       // non-ASCII, too long to keep, or a hosts file's line for this machine
    };
    Kind kind = Kind::kOther;
    NetworkRule rule;  // for kRule, kPlainHost and kBadfilter
    // For kOption: the option's name, lower-case, or a short note on what is wrong with it
    // ("domain=/regex/", "redirect=unknown"); a view into static text or into the line.
    std::string_view option;
};

// Reads one line, given without its line break and surrounding blanks. Reads nothing outside it;
// the views it returns point into it.
NetworkRuleLine ReadNetworkRule(std::string_view line) noexcept;

// A rule (without "@@") split at the "$" its options start after: the last "$" followed by an
// option's first character, or by nothing. In a rule that starts and ends with "/" (a regular
// expression, unless an option's value ends it) only a "$" followed by a known option's name.
struct RuleOptions {
    std::string_view pattern;
    std::string_view options;
    bool hasOptions = false;  // also for a "$" followed by nothing
};
RuleOptions SplitRuleOptions(std::string_view rule) noexcept;

// Calls read(name, excluded, entity) for each entry of a "domain=", "to=" or "denyallow=" value,
// the "~" and the ".*" taken off, and returns true; returns false at once, without reading
// further, when an entry is not a host name (empty entries, regular expressions, ...).
template <typename Read>
bool ForEachDomain(std::string_view value, Read read);

bool IsDomainEntry(std::string_view name) noexcept;

// Calls take(item, excluded) for each item of a list (items between separators, "~" taken off
// one that has it) until take returns false; returns whether it went through them all.
template <typename Take>
bool ForEachListItem(std::string_view list, char separator, Take take) {
    for (;;) {
        const std::size_t end = list.find(separator);
        std::string_view item = list.substr(0, end);
        const bool excluded = item.starts_with('~');
        if (excluded) {
            item.remove_prefix(1);
        }
        if (!take(item, excluded)) {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        list.remove_prefix(end + 1);
    }
}

template <typename Read>
bool ForEachDomain(std::string_view value, Read read) {
    return ForEachListItem(value, '|', [&](std::string_view entry, bool excluded) {
        const bool entity = entry.ends_with(".*");
        if (entity) {
            entry.remove_suffix(2);
        }
        if (!IsDomainEntry(entry)) {
            return false;
        }
        read(entry, excluded, entity);
        return true;
    });
}

}  // namespace lumaru
