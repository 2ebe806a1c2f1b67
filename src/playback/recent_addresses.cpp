#include "playback/recent_addresses.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lumaru {
namespace {

constexpr std::string_view kHeader = "Lumaru recent addresses 2\n";
// Files of the program before it kept positions: one address a line.
constexpr std::string_view kOldHeader = "Lumaru recent addresses 1\n";
constexpr std::string_view kEnd = "end\n";
// No video runs longer than this many seconds (a year); a longer position is no position.
constexpr double kMaxPosition = 366.0 * 24 * 3600;

bool Keepable(std::string_view address) {
    return !address.empty() && address.size() <= kMaxRecentAddressBytes && address != "end" &&
           std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

double Sane(double position) {
    return std::isfinite(position) && position > 0 && position <= kMaxPosition ? position : 0;
}

auto Find(std::vector<RecentAddress>& recent, std::string_view address) {
    return std::find_if(recent.begin(), recent.end(),
                        [&](const RecentAddress& kept) { return kept.address == address; });
}

}  // namespace

std::vector<RecentAddress> WithRecentAddress(std::vector<RecentAddress> recent,
                                             std::string_view address) {
    if (!Keepable(address)) {
        return recent;
    }
    RecentAddress entry{std::string(address), 0};
    if (const auto found = Find(recent, address); found != recent.end()) {
        entry.position = found->position;
        recent.erase(found);
    }
    recent.insert(recent.begin(), std::move(entry));
    if (recent.size() > kRecentAddressLimit) {
        recent.resize(kRecentAddressLimit);
    }
    return recent;
}

std::vector<RecentAddress> WithPosition(std::vector<RecentAddress> recent, std::string_view address,
                                        double position) {
    if (const auto found = Find(recent, address); found != recent.end()) {
        found->position = Sane(position);
    }
    return recent;
}

std::string RecentAddressesBytes(const std::vector<RecentAddress>& recent) {
    std::string bytes(kHeader);
    for (const RecentAddress& entry : recent) {
        // Whole tenths of a second are enough to find the place again.
        const long tenths = std::lround(Sane(entry.position) * 10);
        bytes.append(entry.address)
            .append("\t")
            .append(std::to_string(tenths / 10))
            .append(".")
            .append(std::to_string(tenths % 10))
            .append("\n");
    }
    return bytes.append(kEnd);
}

std::optional<std::vector<RecentAddress>> ParseRecentAddresses(std::string_view bytes) {
    const bool old = bytes.starts_with(kOldHeader);
    if ((!old && !bytes.starts_with(kHeader)) || !bytes.ends_with(kEnd)) {
        return std::nullopt;
    }
    const std::size_t header = old ? kOldHeader.size() : kHeader.size();
    if (bytes.size() < header + kEnd.size()) {
        return std::nullopt;
    }
    std::string_view rest = bytes.substr(header, bytes.size() - header - kEnd.size());
    std::vector<RecentAddress> recent;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        double position = 0;
        if (!old) {
            const std::size_t tab = line.rfind('\t');
            if (tab == std::string_view::npos) {
                return std::nullopt;
            }
            const std::string_view number = line.substr(tab + 1);
            const auto [at, error] =
                std::from_chars(number.data(), number.data() + number.size(), position);
            if (number.empty() || error != std::errc() || at != number.data() + number.size() ||
                Sane(position) != position) {
                return std::nullopt;
            }
            line = line.substr(0, tab);
        }
        if (line.size() > kMaxRecentAddressBytes) {
            continue;
        }
        if (!Keepable(line) || recent.size() == kRecentAddressLimit ||
            Find(recent, line) != recent.end()) {
            return std::nullopt;
        }
        recent.push_back({std::string(line), position});
    }
    return recent;
}

}  // namespace lumaru
