#include "config/remote_config.h"

#include <chrono>
#include <fstream>
#include <utility>

#include "net/whole_page_fetch.h"
#include "text/text_encodings.h"
#include "text/text_search.h"

namespace lumaru {
namespace {

// The configuration page is read within this in all, however slowly its server sends: a
// start-up never waits longer for it.
constexpr auto kFetchTimeout = std::chrono::seconds(8);
constexpr std::string_view kFileScheme = "file://";

std::string EntryValue(std::string_view article, std::string_view key) {
    const std::string opening = "[" + std::string(key) + "]=";
    const std::string closing = "[/" + std::string(key) + "]";
    return TextBetween(article, opening, closing, 0, true);
}

// A local page, whole, or nothing when it cannot be read or is larger than a fetched page may be.
std::string ReadLocalPage(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::string page;
    char chunk[64 * 1024];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        page.append(chunk, static_cast<std::size_t>(file.gcount()));
        if (page.size() > kDefaultBodyCap) {
            return {};
        }
    }
    return file.bad() ? std::string() : page;
}

}  // namespace

RemoteConfigEntries Entries(RemoteConfig& config) {
    RemoteConfigEntries entries = {{
        {"edition111", &config.routes[0]},
        {"edition88", &config.routes[1]},
        {"edition333", &config.routes[2]},
        {"edition4", &config.routes[3]},
        {"edition5", &config.routes[4]},
        {"edition6", &config.routes[5]},
        {"edition7", &config.routes[6]},
        {"edition8", &config.routes[7]},
        {"edition9", &config.routes[8]},
        {"edition10", &config.edition10},
        {"edition11", &config.edition11},
        {"edition12", &config.edition12},
        {"edition13", &config.edition13},
        {"edition3", &config.edition3},
        {"editionn3", &config.editionn3},
        {"downloadURL", &config.downloadUrl},
        {"explain", &config.explain},
        {"failtext", &config.failureTexts},
    }};
    for (std::size_t index = 0; index < kPageAddressCount; ++index) {
        entries[18 + index] = {kPageAddressKeys[index].key, &config.addresses[index]};
    }
    return entries;
}

bool HasRoute(const RemoteConfig& config) {
    for (const std::string& route : config.routes) {
        if (!route.empty()) {
            return true;
        }
    }
    return false;
}

RemoteConfig ParseRemoteConfig(std::string_view body) {
    body = body.substr(0, body.find('\0'));
    const std::string page = Utf8ToAnsi(body);
    static const std::string articleStart = Utf8ToAnsi("<!-- 正文开始 -->");
    static const std::string articleEnd = Utf8ToAnsi("<!-- 正文结束 -->");
    const std::string article = TextBetween(page, articleStart, articleEnd, 0, true);

    RemoteConfig config;
    for (const auto& [key, field] : Entries(config)) {
        *field = EntryValue(article, key);
    }
    return config;
}

void StoreRemoteConfig(const RemoteConfig& config, SharedState& state) {
    state.routeTable = config.routes;
    state.edition10 = config.edition10;
    state.edition11 = config.edition11;
    state.edition12 = config.edition12;
    state.edition13 = config.edition13;
    state.edition3 = config.edition3;
    state.editionn3 = config.editionn3;
    state.routeFailureTexts = config.failureTexts;
}

RemoteConfig FetchRemoteConfig(std::string_view address) {
    if (address.starts_with(kFileScheme)) {
        return ParseRemoteConfig(ReadLocalPage(std::string(address.substr(kFileScheme.size()))));
    }
    return ParseRemoteConfig(FetchWholePage(address, kFetchTimeout, {}, kFetchTimeout));
}

}  // namespace lumaru
