#pragma once

// What a filter list held, line by line: the rules the host filter keeps and the kinds it leaves
// out, for the record.

#include <cstddef>

namespace lumaru {

struct FilterListStats {
    // Kept.
    std::size_t blockRules = 0;      // "||host^", bare or with whole-host options ("$3p", "$all")
    std::size_t exceptionRules = 0;  // "@@||host^", bare or with "$3p"
    std::size_t plainHosts = 0;      // a line that is only a host name or an IPv4 address
    std::size_t badfilters = 0;      // "||host^$badfilter", cancelling a rule above
    // Left out.
    std::size_t skippedWithOptions = 0;    // "||host^$domain=...", "$script", "$popup", "$csp=..."
    std::size_t skippedPathOrPattern = 0;  // "||host/path", wildcards, "/regex/", substrings
    std::size_t skippedCosmetic = 0;       // "##", "#@#", "#?#", "#$#", "#%#", "##+js", "$$"
    std::size_t skippedInactive = 0;       // inside "!#if" for another platform
    std::size_t skippedOther = 0;          // non-ASCII hosts and patterns, overlong hosts
    std::size_t comments = 0;              // "!", "[Adblock Plus 2.0]", "!#" directives
    std::size_t blankLines = 0;

    std::size_t lines() const noexcept {
        return blockRules + exceptionRules + plainHosts + badfilters + skippedWithOptions +
               skippedPathOrPattern + skippedCosmetic + skippedInactive + skippedOther + comments +
               blankLines;
    }
};

}  // namespace lumaru
