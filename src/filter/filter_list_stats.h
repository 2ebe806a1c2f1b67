#pragma once

// What a filter list held, line by line: the rules a filter keeps and the kinds it leaves out, for
// the record. The host filter (HostFilterBuilder) and the network filter (NetworkFilterBuilder)
// count into the same record, each by its own reading; every line is counted once either way.

#include <cstddef>
#include <map>
#include <string>

namespace lumaru {

struct FilterListStats {
    // Kept.
    // Host filter: "||host^", bare or with whole-host options ("$3p", "$all").
    // Network filter: every block rule, "redirect=" ones too.
    std::size_t blockRules = 0;
    // Host filter: "@@||host^", bare or with "$3p". Network filter: every exception, redirect
    // exceptions ("@@...$redirect-rule") too.
    std::size_t exceptionRules = 0;
    // Network filter: "redirect-rule=" rules, which only change a block another rule makes.
    std::size_t redirectRules = 0;
    std::size_t plainHosts = 0;  // a line that is only a host name or an IPv4 address
    std::size_t badfilters = 0;  // "...$badfilter", cancelling a rule
    // Left out.
    // Host filter: "||host^$domain=...", "$script", "$popup", "$csp=...". Network filter: an
    // option it does not implement or cannot read, counted by name in skippedOptions.
    std::size_t skippedWithOptions = 0;
    // Host filter only: "||host/path", wildcards, "/regex/", substrings.
    std::size_t skippedPathOrPattern = 0;
    // Network filter only: a pattern that matches every address with no option to narrow it,
    // or a regular expression the engine rejects.
    std::size_t skippedBadPattern = 0;
    std::size_t skippedCosmetic = 0;  // "##", "#@#", "#?#", "#$#", "#%#", "##+js", "$$"
    std::size_t skippedInactive = 0;  // inside "!#if" for another platform
    std::size_t skippedOther = 0;  // non-ASCII hosts and patterns, overlong ones, local hosts lines
    std::size_t comments = 0;      // "!", "[Adblock Plus 2.0]", "!#" directives
    std::size_t blankLines = 0;

    // Network filter: skippedWithOptions by the option a rule was passed over for ("csp",
    // "popup", "removeparam") or what was wrong with it ("unknown option", "malformed domain
    // list", "unknown redirect resource"). Not lines of their own: they add up to
    // skippedWithOptions.
    std::map<std::string, std::size_t, std::less<>> skippedOptions;

    std::size_t lines() const noexcept {
        return blockRules + exceptionRules + redirectRules + plainHosts + badfilters +
               skippedWithOptions + skippedPathOrPattern + skippedBadPattern + skippedCosmetic +
               skippedInactive + skippedOther + comments + blankLines;
    }
};

}  // namespace lumaru
