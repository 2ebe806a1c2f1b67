#include "config/kept_config.h"

#include <charconv>

namespace lumaru {
namespace {

constexpr std::string_view kHeader = "Lumaru kept configuration 1\n";
constexpr std::string_view kDayPrefix = "kept ";
constexpr std::string_view kEnd = "end\n";

// The values a start may take from a kept configuration.
bool IsKept(std::string_view key) {
    return key != "edition3" && key != "editionn3" && key != "downloadURL" && key != "explain";
}

bool IsDay(std::string_view day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') {
        return false;
    }
    for (const std::size_t at : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (day[at] < '0' || day[at] > '9') {
            return false;
        }
    }
    return true;
}

// Takes the line at the front of `rest` off it, without its line feed; nothing without one.
std::optional<std::string_view> TakeLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return line;
}

}  // namespace

std::string KeptConfigBytes(const RemoteConfig& values, std::string_view keptOn) {
    std::string bytes(kHeader);
    bytes.append(kDayPrefix).append(keptOn).append("\n");
    RemoteConfig copy = values;
    for (const auto& [key, field] : Entries(copy)) {
        if (IsKept(key) && !field->empty()) {
            bytes.append(key).append(" ").append(std::to_string(field->size())).append("\n");
            bytes.append(*field).append("\n");
        }
    }
    bytes.append(kEnd);
    return bytes;
}

std::optional<KeptConfig> ParseKeptConfig(std::string_view bytes) {
    if (bytes.size() > kMaxKeptConfigBytes || !bytes.starts_with(kHeader)) {
        return std::nullopt;
    }
    std::string_view rest = bytes.substr(kHeader.size());
    const auto day = TakeLine(rest);
    if (!day || !day->starts_with(kDayPrefix) || !IsDay(day->substr(kDayPrefix.size()))) {
        return std::nullopt;
    }
    KeptConfig kept;
    kept.keptOn = std::string(day->substr(kDayPrefix.size()));
    const RemoteConfigEntries entries = Entries(kept.values);
    while (rest != kEnd) {
        const auto line = TakeLine(rest);
        const std::size_t space = line ? line->find(' ') : std::string_view::npos;
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = line->substr(0, space);
        const std::string_view length = line->substr(space + 1);
        std::size_t size = 0;
        const auto [end, error] =
            std::from_chars(length.data(), length.data() + length.size(), size);
        if (error != std::errc() || end != length.data() + length.size() || size >= rest.size() ||
            rest[size] != '\n') {
            return std::nullopt;
        }
        for (const auto& [entryKey, field] : entries) {
            if (entryKey == key && IsKept(key) && field->empty()) {
                *field = std::string(rest.substr(0, size));
            }
        }
        rest.remove_prefix(size + 1);
    }
    if (!HasRoute(kept.values)) {
        return std::nullopt;
    }
    return kept;
}

void TakeKeptValues(const RemoteConfig& kept, RemoteConfig& config) {
    RemoteConfig copy = kept;
    const RemoteConfigEntries from = Entries(copy);
    const RemoteConfigEntries to = Entries(config);
    for (std::size_t entry = 0; entry < from.size(); ++entry) {
        if (IsKept(from[entry].first)) {
            *to[entry].second = std::move(*from[entry].second);
        }
    }
}

}  // namespace lumaru
