#include "filter/url_pattern.h"

namespace lumaru {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The length of the part's match at `at`, or npos. A part has no '*'; its '^' takes a separator,
// or nothing at the address's end; before `hostEnd` none, as a host is read whole ("||host^" is
// about the host "host", never a longer one holding a byte no name holds).
std::size_t MatchPartAt(std::string_view part, std::string_view url, std::size_t at,
                        std::size_t& places, std::size_t hostEnd = 0) {
    ++places;
    std::size_t i = at;
    for (const char c : part) {
        if (c == '^') {
            if (i < url.size()) {
                if (!IsSeparator(url[i]) || i < hostEnd) {
                    return npos;
                }
                ++i;
            }
        } else if (i == url.size() || url[i] != c) {
            return npos;
        } else {
            ++i;
        }
    }
    return i - at;
}

// The first place at or after `from` where the part matches: its start and its length.
struct Found {
    std::size_t at = npos;
    std::size_t length = 0;
};

Found FindPart(std::string_view part, std::string_view url, std::size_t from, std::size_t& places) {
    if (part.empty()) {
        return {from, 0};
    }
    const char first = part.front();
    for (std::size_t at = from; at <= url.size();) {
        if (first != '^') {
            at = url.find(first, at);
            if (at == npos) {
                return {};
            }
        }
        const std::size_t length = MatchPartAt(part, url, at, places);
        if (length != npos) {
            return {at, length};
        }
        ++at;
    }
    return {};
}

// Whether the last part matches ending exactly at the address's end, starting at `from` or later.
// Its trailing '^'s may match nothing there, so it may end up to that many bytes short.
bool MatchesAtEnd(std::string_view part, std::string_view url, std::size_t from,
                  std::size_t& places) {
    std::size_t carets = 0;
    while (carets < part.size() && part[part.size() - 1 - carets] == '^') {
        ++carets;
    }
    for (std::size_t shortBy = 0; shortBy <= carets; ++shortBy) {
        const std::size_t length = part.size() - shortBy;
        if (length > url.size() || url.size() - length < from) {
            continue;
        }
        const std::size_t at = url.size() - length;
        if (MatchPartAt(part, url, at, places) == length) {
            return true;
        }
    }
    return false;
}

// From `from` on, the rest of the parts after the first: each '*' takes the least it can, which
// leaves the most room for the parts after it.
bool MatchesRest(std::string_view rest, std::string_view url, std::size_t from, bool end,
                 std::size_t& places) {
    for (;;) {
        const std::size_t star = rest.find('*');
        const std::string_view part = rest.substr(0, star);
        if (star == npos) {
            return end ? MatchesAtEnd(part, url, from, places)
                       : FindPart(part, url, from, places).at != npos;
        }
        const Found found = FindPart(part, url, from, places);
        if (found.at == npos) {
            return false;
        }
        from = found.at + found.length;
        rest.remove_prefix(star + 1);
    }
}

}  // namespace

bool MatchesUrlPattern(const UrlPattern& pattern, std::string_view url, const UrlHost& host,
                       std::size_t& places) noexcept {
    const std::string_view text = pattern.text;
    const std::size_t star = text.find('*');
    const std::string_view first = text.substr(0, star);
    const std::string_view rest = star == npos ? std::string_view() : text.substr(star + 1);
    // Where the first part may start, and whether the first place it matches is the only one
    // worth trying: with a '*' after it, a later start leaves less room for the rest.
    const auto matchesFrom = [&](std::size_t at) {
        const std::size_t length = MatchPartAt(first, url, at, places, pattern.host ? host.end : 0);
        if (length == npos) {
            return false;
        }
        if (star == npos) {
            return !pattern.end || at + length == url.size();
        }
        return MatchesRest(rest, url, at + length, pattern.end, places);
    };
    if (pattern.host) {
        if (host.begin >= host.end || host.end > url.size()) {
            return false;
        }
        if (matchesFrom(host.begin)) {
            return true;
        }
        if (host.literal) {
            return false;
        }
        for (std::size_t at = host.begin + 1; at < host.end; ++at) {
            if (url[at - 1] == '.' && matchesFrom(at)) {
                return true;
            }
        }
        return false;
    }
    if (pattern.start) {
        return matchesFrom(0);
    }
    if (star != npos) {
        // Unanchored with a '*' after the first part: its first match is the best.
        const Found found = FindPart(first, url, 0, places);
        return found.at != npos &&
               MatchesRest(rest, url, found.at + found.length, pattern.end, places);
    }
    if (pattern.end) {
        return MatchesAtEnd(first, url, 0, places);
    }
    return FindPart(first, url, 0, places).at != npos;
}

}  // namespace lumaru
