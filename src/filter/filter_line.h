#pragma once

// Reading one line of an ad-block filter list (Adblock Plus and uBlock Origin syntax) for the only
// rules a host filter can keep, those about a whole host: "||host^", "@@||host^" and a line that
// is only a host name. Every other line is told apart by kind, so a list can be accounted for.

#include <cstdint>
#include <string_view>

namespace lumaru {

struct FilterLine {
    enum class Kind : std::uint8_t {
        kBlank,
        kComment,        // "! ...", "[Adblock Plus 2.0]", "# ..." and "!#" directives
        kBlock,          // "||host^", optionally with whole-host options
        kException,      // "@@||host^", likewise
        kPlainHost,      // only a host name (two labels or more) or an IPv4 address, or a
                         // hosts file's line
        kBadfilter,      // "||host^$badfilter": cancels the same rule without "badfilter"
        kWithOptions,    // "||host^" with an option that narrows or changes what it does
        kPathOrPattern,  // paths, wildcards, regular expressions, substrings, URL anchors
        kCosmetic,       // element hiding, scriptlets, HTML filtering
        kOther,          // non-ASCII hosts and patterns, overlong hosts, local hosts lines
    };

    // Options that still leave a rule about its whole host; "$badfilter" compares them, since it
    // cancels only a rule with the very same ones.
    static constexpr std::uint8_t kThirdParty = 1;  // "third-party", "3p"
    static constexpr std::uint8_t kDocument = 2;    // "document", "doc"
    static constexpr std::uint8_t kAll = 4;         // "all"
    static constexpr std::uint8_t kImportant = 8;   // "important": wins over exceptions

    Kind kind = Kind::kOther;
    // For kBlock, kException, kPlainHost and kBadfilter: the host as written, letter case kept.
    std::string_view host;
    // For kBlock, kException and kBadfilter: the options above that the rule carries.
    std::uint8_t options = 0;
    // For kBadfilter: whether the cancelled rule is an exception.
    bool exception = false;
};

// Reads one line, given without its line break and surrounding blanks. Linear in the line's
// length; reads nothing outside it.
FilterLine ReadFilterLine(std::string_view line) noexcept;

// One line of the user's own host list: a host (a trailing dot allowed) reads as kBlock,
// "||host^" and "@@||host^" with whole-host options as ReadFilterLine reads them; blank lines and
// lines starting with '#' or '!' read as kComment, anything else as kOther.
FilterLine ReadUserHostLine(std::string_view line) noexcept;

// What a list's line is before it is read as a rule: blank, a comment ("!", "[Adblock Plus 2.0]",
// "# ..."), a cosmetic rule, or a network rule. Both filters' readers start with it.
enum class LineClass : std::uint8_t { kRule, kBlank, kComment, kCosmetic };
LineClass ClassifyLine(std::string_view line) noexcept;

// Whether any byte is outside ASCII.
bool HasNonAscii(std::string_view text) noexcept;

// Element hiding and its exceptions ("##", "#@#"), procedural and CSS-injecting rules ("#?#",
// "#$#", "#@$?#" ...), scriptlets ("#%#", "##+js") and uBlock's HTML filters ("$$", "$@$").
bool IsCosmeticRule(std::string_view line) noexcept;

// A host list's line (URLhaus): a name of two labels or more whose last starts with a letter, or
// an IPv4 address. In Adblock Plus syntax such a line matches any address containing it, which
// blocking the host never exceeds. Single words, and script names such as "_chartbeat.js" (no
// label starts with '_'), stay substring patterns.
bool IsPlainHostLine(std::string_view line) noexcept;

// A hosts file's line ("0.0.0.0 ads.example", "127.0.0.1 t.example", "::1 x.example"): an address
// that goes nowhere and one host. `host` is the host when it is one a list would name
// (IsPlainHostLine), empty for a name of this machine ("127.0.0.1 localhost").
struct HostsFileLine {
    bool isHostsLine = false;
    std::string_view host;
};
HostsFileLine ReadHostsFileLine(std::string_view line) noexcept;

}  // namespace lumaru
