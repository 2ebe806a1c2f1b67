#include "playback/recent_addresses.h"

#include <algorithm>

namespace lumaru {
namespace {

constexpr std::string_view kHeader = "Lumaru recent addresses 1\n";
constexpr std::string_view kEnd = "end\n";

bool Keepable(std::string_view address) {
    return !address.empty() && address != "end" &&
           std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace

std::vector<std::string> WithRecentAddress(std::vector<std::string> recent,
                                           std::string_view address) {
    if (!Keepable(address)) {
        return recent;
    }
    std::erase(recent, address);
    recent.insert(recent.begin(), std::string(address));
    if (recent.size() > kRecentAddressLimit) {
        recent.resize(kRecentAddressLimit);
    }
    return recent;
}

std::string RecentAddressesBytes(const std::vector<std::string>& recent) {
    std::string bytes(kHeader);
    for (const std::string& address : recent) {
        bytes.append(address).append("\n");
    }
    return bytes.append(kEnd);
}

std::optional<std::vector<std::string>> ParseRecentAddresses(std::string_view bytes) {
    if (!bytes.starts_with(kHeader) || !bytes.ends_with(kEnd)) {
        return std::nullopt;
    }
    std::string_view rest =
        bytes.substr(kHeader.size(), bytes.size() - kHeader.size() - kEnd.size());
    std::vector<std::string> recent;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view address = rest.substr(0, end);
        if (!Keepable(address) || recent.size() == kRecentAddressLimit ||
            std::find(recent.begin(), recent.end(), address) != recent.end()) {
            return std::nullopt;
        }
        recent.emplace_back(address);
        rest.remove_prefix(end + 1);
    }
    return recent;
}

}  // namespace lumaru
