#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lumaru {

// The filter lists whose home the configuration page may move, by their key in the lists'
// catalogue (assets.json): every list the program ships, and the Chinese regional list.
inline constexpr std::array<std::string_view, 9> kMovableFilterLists = {
    "easylist",       "easyprivacy",        "ublock-filters", "ublock-badware", "ublock-privacy",
    "ublock-unbreak", "ublock-quick-fixes", "urlhaus-1",      "CHN-0"};

// Every outside address the program talks to, in one place. The product uses the compiled
// defaults; tests and the demo build hand in a table pointing at loopback servers. The
// configuration page read at start may move most of them (its address keys), and --config names
// another configuration page.
struct Endpoints {
    std::string remoteConfig;  // the maker's blog post with routes, captions and the notice
    std::string radio;         // the online radio's home page
    std::string feedback;      // the maker's feedback page
    std::string contact;       // the maker's chat contact page
    std::string chatGroup;     // the chat group's join page
    std::string chatGroupNumber;
    std::string internetProbe;  // a public page the internet check asks for
    std::string defaultVideo;   // the video page address the address box starts with

    // Hosts of the five platforms' video pages, as host or host:port, in route order:
    // iQiyi, Tencent Video, Mango TV, LeTV, Youku. The route samples and the Tencent cover
    // prefix are made from them.
    std::array<std::string, 5> platformHosts;

    // The film catalogue: the resource-listing site's scheme and host (no trailing slash; list
    // and detail paths follow it), and the blog post that lists the films of "少儿不宜2".
    std::string resourceSiteBase;
    std::string blogListAddress;

    // The video search site's scheme and host, no trailing slash.
    std::string videoSearchBase;
    // The five platforms' search sites, scheme and host without a trailing slash, in route
    // order: iQiyi, Tencent Video, Mango TV, LeTV, Soku. Each search path follows its host.
    std::array<std::string, 5> siteSearchHosts;

    // The live platform's web site, scheme and host without a trailing slash; category paths
    // follow it.
    std::string liveSite;
    // The room player: every "{room}" in it stands for the room number, as typed, and a
    // "{liveSite}" for the live site. By default the live site's own page of the room.
    std::string roomPlayer;

    // Where each list of kMovableFilterLists is fetched from, in its order, in place of its home
    // and CDN addresses; empty: those of the catalogue.
    std::array<std::string, kMovableFilterLists.size()> filterListHomes;

    bool operator==(const Endpoints&) const = default;
};

const Endpoints& DefaultEndpoints();

// The table in use. It is written on the GUI thread only while the program starts: the compiled
// or handed-in table, then --config, then the configuration page's addresses, all before the main
// window shows and before any worker thread starts; read-only afterwards. A worker therefore
// reads it without a lock: starting its thread orders every write before the worker's reads.
const Endpoints& CurrentEndpoints();
void SetEndpoints(const Endpoints& endpoints);

}  // namespace lumaru
