#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "common/shared_state.h"
#include "config/page_addresses.h"

namespace lumaru {

// The values the maker publishes in the article of the remote configuration page.
struct RemoteConfig {
    RouteTable routes;
    std::string edition10;
    std::string edition11;
    std::string edition12;
    std::string edition13;
    std::string edition3;
    std::string editionn3;
    std::string downloadUrl;  // for this run's update question only
    std::string explain;      // the notice text
    // The texts a route page shows when it cannot play a video, '|' between them; empty for the
    // program's own ("解析失败").
    std::string failureTexts;
    PageAddresses addresses;  // the optional keys that move outside addresses
};

// Every value of the page with its key, in the order the page is read: the nine routes, the
// links, caption, small browser, versions, download address and notice, the routes' failure
// texts, then the address keys.
inline constexpr std::size_t kRemoteConfigEntryCount = 18 + kPageAddressCount;
using RemoteConfigEntries =
    std::array<std::pair<std::string_view, std::string*>, kRemoteConfigEntryCount>;
RemoteConfigEntries Entries(RemoteConfig& config);

// True when the page gave at least one route: a page worth keeping.
bool HasRoute(const RemoteConfig& config);

// Reads the values out of the page body (UTF-8, up to its first zero byte). Each entry is
// "[key]=value[/key]" inside the article markers; a key that is missing gives empty text.
RemoteConfig ParseRemoteConfig(std::string_view body);

// Replaces the remote values of the shared state with those of the page.
void StoreRemoteConfig(const RemoteConfig& config, SharedState& state);

// The configuration page at `address`, parsed: an http or https page, fetched within 8 s in all
// however slowly its server sends, or a page of the user's own at a "file://" address followed by
// its absolute path as it stands, read with the same size cap. An unreachable or unreadable page
// reads as empty.
RemoteConfig FetchRemoteConfig(std::string_view address);

}  // namespace lumaru
