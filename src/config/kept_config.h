#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/remote_config.h"

namespace lumaru {

// The last good configuration: the values of a page that gave routes, kept so that a start whose
// page cannot be read (no network, the page moved or is down, an empty article) still has its
// routes, captions, links, small browser and addresses. The versions, the download address and
// the notice are never kept: an update question comes only from a page read in this run.
struct KeptConfig {
    RemoteConfig values;
    std::string keptOn;  // the day the values were kept, "YYYY-MM-DD"
};

// A kept file is never larger than this; a larger one is no kept configuration.
inline constexpr std::size_t kMaxKeptConfigBytes = std::size_t{4} << 20;

// The kept file's bytes for a page's values: a header line, the day, then each kept value as
// "<key> <length>\n<bytes>\n", and an end line, so that a file cut anywhere is told apart.
std::string KeptConfigBytes(const RemoteConfig& values, std::string_view keptOn);

// The kept configuration in a file's bytes; nothing when the bytes are not a whole kept file of
// this program (cut, foreign, too large) or hold no route. Keys it does not know are skipped.
std::optional<KeptConfig> ParseKeptConfig(std::string_view bytes);

// A start that read no route takes these values from the kept configuration; the versions,
// download address and notice stay those of the page read in this run.
void TakeKeptValues(const RemoteConfig& kept, RemoteConfig& config);

}  // namespace lumaru
