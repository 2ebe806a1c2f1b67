#include "filter/url_pattern.h"

#include <string.h>

#include <algorithm>

namespace lumaru {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The first place at or after a position where a part matches: its start and its length.
struct Found {
    std::size_t at = npos;
    std::size_t length = 0;
};

// One address matched against one pattern's parts (the text between its '*'s), counting each
// place a part is compared at.
struct Matcher {
    std::string_view url;
    const UrlHost& host;
    std::size_t gap;
    std::size_t& places;

    // The length of the part's match at `at`, or npos. A part has no '*'; its '^' takes a
    // separator, or nothing at the address's end; before `hostEnd` none, as a host is read whole
    // ("||host^" is about the host "host", never a longer one holding a byte no name holds).
    std::size_t MatchPartAt(std::string_view part, std::size_t at, std::size_t hostEnd = 0) const {
        ++places;
        return ComparePart(part, at, hostEnd);
    }

    // The same, not counted.
    std::size_t ComparePart(std::string_view part, std::size_t at, std::size_t hostEnd) const {
        return ComparePartFrom(part, at, hostEnd, 0);
    }

    // The same, comparing the part's bytes from `pivot` on first, then those before it: each
    // byte of a part has its place in the address, as a '^' takes nothing only past the end. A
    // part never spans the gap.
    std::size_t ComparePartFrom(std::string_view part, std::size_t at, std::size_t hostEnd,
                                std::size_t pivot) const {
        if (at < gap && gap < at + std::min(part.size(), url.size() - at)) {
            return npos;
        }
        const auto fits = [&](std::size_t k) {
            const std::size_t i = at + k;
            if (part[k] == '^') {
                return i >= url.size() || (IsSeparator(url[i]) && i >= hostEnd);
            }
            return i < url.size() && url[i] == part[k];
        };
        for (std::size_t k = pivot; k < part.size(); ++k) {
            if (!fits(k)) {
                return npos;
            }
        }
        for (std::size_t k = 0; k < pivot; ++k) {
            if (!fits(k)) {
                return npos;
            }
        }
        return std::min(part.size(), url.size() - at);
    }

    // Where the part first matches at or after `from`. In a short address, each place its first
    // byte stands is compared; in a long one, the part is looked for by its longest run without
    // '^' (memmem skips through the address, where a byte the address is full of would stop the
    // search at every other place), and compared whole only where that run is.
    Found FindPart(std::string_view part, std::size_t from) const {
        if (part.empty()) {
            return {from, 0};
        }
        constexpr std::size_t kShort = 256;
        std::size_t runAt = 0;
        std::size_t runLength = 0;
        for (std::size_t at = 0;
             url.size() - std::min(from, url.size()) > kShort && at < part.size();) {
            const std::size_t end = std::min(part.find('^', at), part.size());
            if (end - at > runLength) {
                runAt = at;
                runLength = end - at;
            }
            at = end + 1;
        }
        if (runLength < 2) {
            const char first = part.front();
            for (std::size_t at = from; at <= url.size(); ++at) {
                if (first != '^') {
                    at = url.find(first, at);
                    if (at == npos) {
                        return {};
                    }
                }
                const std::size_t length = MatchPartAt(part, at);
                if (length != npos) {
                    return {at, length};
                }
            }
            return {};
        }
        const std::string_view run = part.substr(runAt, runLength);
        for (std::size_t search = from + runAt; search + runLength <= url.size();) {
            const void* found =
                memmem(url.data() + search, url.size() - search, run.data(), run.size());
            if (!found) {
                return {};
            }
            const auto runStart =
                static_cast<std::size_t>(static_cast<const char*>(found) - url.data());
            const std::size_t at = runStart - runAt;
            const std::size_t length = MatchPartAt(part, at);
            if (length != npos) {
                return {at, length};
            }
            search = runStart + 1;
        }
        return {};
    }

    // Whether the last part matches ending exactly at the address's end, starting at `from` or
    // later. Its trailing '^'s may match nothing there, so it may end up to that many bytes
    // short.
    bool MatchesAtEnd(std::string_view part, std::size_t from) const {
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
            if (MatchPartAt(part, at) == length) {
                return true;
            }
        }
        return false;
    }

    // Places each part of `parts` (with '*' between them) where it first matches, from `from` on,
    // and moves `from` past the last; false when one does not match.
    bool PlaceParts(std::string_view parts, std::size_t& from) const {
        for (;;) {
            const std::size_t star = parts.find('*');
            const Found found = FindPart(parts.substr(0, star), from);
            if (found.at == npos) {
                return false;
            }
            from = found.at + found.length;
            if (star == npos) {
                return true;
            }
            parts.remove_prefix(star + 1);
        }
    }

    // From `from` on, the parts of `rest` in turn: each '*' takes the least it can, which leaves
    // the most room for the parts after it. With `end`, the last part ends at the address's end.
    bool MatchesRest(std::string_view rest, std::size_t from, bool end) const {
        const std::size_t star = rest.rfind('*');
        if (star != npos && !PlaceParts(rest.substr(0, star), from)) {
            return false;
        }
        const std::string_view last = star == npos ? rest : rest.substr(star + 1);
        return end ? MatchesAtEnd(last, from) : FindPart(last, from).at != npos;
    }

    // Whether a pattern's first part may start at `at` as its anchors say.
    bool MayStartAt(const UrlPattern& pattern, std::size_t at) const {
        if (pattern.host) {
            return host.begin < host.end && host.end <= url.size() &&
                   (at == host.begin ||
                    (!host.literal && at > host.begin && at < host.end && url[at - 1] == '.'));
        }
        return !pattern.start || at == 0;
    }

    // Where the pattern's first part matches first as its anchors allow (and its length): a
    // later start leaves less room for the parts after it.
    Found FirstPartPlaced(const UrlPattern& pattern, std::string_view first) const {
        if (pattern.host) {
            if (host.begin >= host.end || host.end > url.size()) {
                return {};
            }
            for (std::size_t at = host.begin; at < host.end; ++at) {
                if (MayStartAt(pattern, at)) {
                    const std::size_t length = MatchPartAt(first, at, host.end);
                    if (length != npos) {
                        return {at, length};
                    }
                }
            }
            return {};
        }
        if (pattern.start) {
            const std::size_t length = MatchPartAt(first, 0);
            return length == npos ? Found{} : Found{0, length};
        }
        return FindPart(first, 0);
    }
};

}  // namespace

bool MatchesUrlPattern(const UrlPattern& pattern, const MatchedUrl& matched,
                       std::size_t& places) noexcept {
    const std::string_view url = matched.text;
    const UrlHost& host = matched.host;
    const Matcher matcher{url, host, matched.gap, places};
    const std::string_view text = pattern.text;
    const std::size_t star = text.find('*');
    const std::string_view first = text.substr(0, star);
    if (star != npos) {
        // The first part where it first matches as the anchors allow: a later start leaves less
        // room for the rest, so where the rest does not match after it, it matches nowhere.
        const Found placed = matcher.FirstPartPlaced(pattern, first);
        return placed.at != npos &&
               matcher.MatchesRest(text.substr(star + 1), placed.at + placed.length, pattern.end);
    }
    if (pattern.host) {
        // One part: each label start may hold it, to the end if the pattern is anchored there.
        if (host.begin >= host.end || host.end > url.size()) {
            return false;
        }
        for (std::size_t at = host.begin; at < host.end; ++at) {
            if (matcher.MayStartAt(pattern, at)) {
                const std::size_t length = matcher.MatchPartAt(first, at, host.end);
                if (length != npos && (!pattern.end || at + length == url.size())) {
                    return true;
                }
            }
        }
        return false;
    }
    if (pattern.start) {
        const std::size_t length = matcher.MatchPartAt(first, 0);
        return length != npos && (!pattern.end || length == url.size());
    }
    if (pattern.end) {
        return matcher.MatchesAtEnd(first, 0);
    }
    return matcher.FindPart(first, 0).at != npos;
}

bool MatchesUrlPatternAt(const UrlPattern& pattern, const MatchedUrl& matched, std::size_t tokenAt,
                         std::span<const std::uint16_t> tokenStarts, std::size_t& places) noexcept {
    const std::string_view url = matched.text;
    const UrlHost& host = matched.host;
    const Matcher matcher{url, host, matched.gap, places};
    const std::string_view text = pattern.text;
    if (tokenAt >= text.size()) {
        return false;
    }
    // The part the token is in, where it stands in it, and the parts before and after.
    const std::size_t starBefore = tokenAt == 0 ? npos : text.rfind('*', tokenAt - 1);
    const std::size_t partBegin = starBefore == npos ? 0 : starBefore + 1;
    const std::size_t star = text.find('*', tokenAt);
    const std::string_view part = text.substr(partBegin, star - partBegin);
    const std::size_t offset = tokenAt - partBegin;
    const std::string_view rest = star == npos ? std::string_view() : text.substr(star + 1);
    const bool first = partBegin == 0;
    // Where the parts before it end at the earliest, each where it first matches: that leaves the
    // most room, so the part may start anywhere from there.
    std::size_t earliest = 0;
    if (!first) {
        const std::string_view leading = text.substr(0, partBegin - 1);
        const std::size_t firstStar = leading.find('*');
        const Found placed = matcher.FirstPartPlaced(pattern, leading.substr(0, firstStar));
        if (placed.at == npos) {
            return false;
        }
        earliest = placed.at + placed.length;
        if (firstStar != npos && !matcher.PlaceParts(leading.substr(firstStar + 1), earliest)) {
            return false;
        }
    }
    // The bytes after the token are compared first, then those before it, and the token last:
    // where a place that holds the token does not hold the pattern, they most often tell first.
    std::size_t tokenEnd = offset;
    while (tokenEnd < part.size() && IsTokenChar(part[tokenEnd])) {
        ++tokenEnd;
    }
    for (const std::uint16_t tokenStart : tokenStarts) {
        if (tokenStart < offset || tokenStart - offset < earliest) {
            continue;
        }
        ++places;
        const std::size_t at = tokenStart - offset;
        if (first && !matcher.MayStartAt(pattern, at)) {
            continue;
        }
        const std::size_t length =
            matcher.ComparePartFrom(part, at, first && pattern.host ? host.end : 0, tokenEnd);
        if (length == npos) {
            continue;
        }
        if (star == npos) {
            if (!pattern.end || at + length == url.size()) {
                return true;
            }
            continue;
        }
        // The first place leaves the most room for the parts after it.
        return matcher.MatchesRest(rest, at + length, pattern.end);
    }
    return false;
}

}  // namespace lumaru
