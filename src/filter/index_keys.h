#pragma once

// How the network filter's index files a rule: the keys a rule's pattern offers (the host it
// starts with, its tokens) and the counts the builder weighs them by.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "filter/url_pattern.h"

namespace lumaru {

// Whether a token is so common in addresses that a rule filed under it would be tried for most
// requests ("http", "www", "js"...).
bool IsCommonToken(std::string_view token);

// The hash the index knows a token by: of its first kTokenPrefix bytes, in the order they come
// (the filter's request side hashes the same way).
std::uint64_t TokenHash(std::string_view token);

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

// The host a "||" pattern starts with, when the pattern fixes where it ends ("||host^",
// "||host/path", "||host:8080"): then only a request to that host or below it can match.
std::string_view LeadingHost(std::string_view pattern, bool endFixed);

// About how many times each 64-bit key (a mixed hash) was counted, in a room fixed by the number
// of keys expected: two rows of 16-bit counters, each key counted in one counter of each row (by
// other bits of it), its count the smaller of the two. A count is never below the truth; keys that
// share both counters add to each other's, which only makes them look more common than they are.
// The builder weighs a few hundred thousand keys by it, in a few MiB however many a list holds.
class KeyCounts {
public:
    explicit KeyCounts(std::size_t expected);

    void Add(std::uint64_t key);
    std::uint32_t Count(std::uint64_t key) const;

private:
    std::vector<std::uint16_t> counters_;  // the two rows, side by side
    std::uint64_t mask_ = 0;               // of a row's counters
};

}  // namespace lumaru
