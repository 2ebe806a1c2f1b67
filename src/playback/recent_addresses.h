#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaru {

// The address box's memory: the last addresses played, newest first, each once.
inline constexpr std::size_t kRecentAddressLimit = 20;

// The list with `address` in front, an earlier copy of it gone and the oldest past the limit
// dropped. An empty address, or one with a line break or another control character, is not kept.
std::vector<std::string> WithRecentAddress(std::vector<std::string> recent,
                                           std::string_view address);

// The kept file's bytes: a header line, one address a line, an end line, so that a file cut
// anywhere is told apart.
std::string RecentAddressesBytes(const std::vector<std::string>& recent);

// The list in a kept file's bytes; nothing when they are not a whole file of this program (cut,
// foreign, more addresses than the limit, an address that could not have been kept).
std::optional<std::vector<std::string>> ParseRecentAddresses(std::string_view bytes);

}  // namespace lumaru
