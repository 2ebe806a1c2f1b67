#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaru {

// The address box's memory: the last addresses played, newest first, each once, with where the
// video of each was left.
inline constexpr std::size_t kRecentAddressLimit = 20;
// An address longer than this is not kept: no video page needs more, and the file stays small.
inline constexpr std::size_t kMaxRecentAddressBytes = 2048;
// The most of a kept file that is read; whatever is kept fits, every address as long as it may
// be with the longest position.
inline constexpr std::size_t kMaxRecentAddressesBytes = 64 * 1024;
static_assert(64 + kRecentAddressLimit * (kMaxRecentAddressBytes + 16) <= kMaxRecentAddressesBytes);

struct RecentAddress {
    std::string address;
    // Seconds into the video where it was left; 0 to start from the beginning (never played
    // that far, or played to its end).
    double position = 0;

    bool operator==(const RecentAddress&) const = default;
};

// The list with `address` in front (with the position it had), an earlier copy of it gone and
// the oldest past the limit dropped. An empty address, one longer than kMaxRecentAddressBytes, or
// one with a line break or another control character, is not kept.
std::vector<RecentAddress> WithRecentAddress(std::vector<RecentAddress> recent,
                                             std::string_view address);

// The list with the position of `address`, where it is kept; a negative or unreadable position
// counts as 0.
std::vector<RecentAddress> WithPosition(std::vector<RecentAddress> recent, std::string_view address,
                                        double position);

// The kept file's bytes: a header line, one address a line with its position after a tab, an end
// line, so that a file cut anywhere is told apart.
std::string RecentAddressesBytes(const std::vector<RecentAddress>& recent);

// The list in a kept file's bytes (this format, or the older one without positions); nothing when
// they are not a whole file of this program (cut, foreign, more addresses than the limit, an
// address that could not have been kept, a position that is no number). An address longer than
// is kept now, from an earlier version, is left out.
std::optional<std::vector<RecentAddress>> ParseRecentAddresses(std::string_view bytes);

}  // namespace lumaru
