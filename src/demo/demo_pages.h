#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "demo/http_message.h"

namespace lumaru::demo {

using Page = std::function<HttpReply(const HttpRequest&)>;

// Which page answers which path: the entry with the longest prefix of the request's path wins,
// and a path no entry claims gets the fallback. New parts of the demo world add their pages
// with Add.
class PageTable {
public:
    void Add(std::string pathPrefix, Page page);
    void SetFallback(Page page) { fallback_ = std::move(page); }

    HttpReply Serve(const HttpRequest& request) const;

private:
    std::vector<std::pair<std::string, Page>> pages_;
    Page fallback_;
};

// How a demo route's page answers, as real routes do on a good or a bad day. Those that play,
// play the film with its sound, as real route pages do: their player starts it as soon as it can
// play, and the browser lets it only when the program does.
enum class DemoRoute : std::uint8_t {
    kPlays,    // starts the film at once; "解析失败" waits in its script and a hidden element
    kFramed,   // plays it in a frame of another site (FramedPlayer below)
    kAdFirst,  // plays a 2 s ad first, then the clip
    kSlow,     // answers after kSlowDemoRouteDelay, then plays
    kClickToPlay,      // the film waits, ready, behind a play button, for whoever starts it
    kOwnButtonOnly,    // the same, but only a click on its own button starts it
    kLongAdsThenFail,  // 90 s of ads one after another, then a film that cannot be played
    kSaysFailed,       // shows its own "解析失败" and plays nothing
    kHttpError,        // answers 500 with an error page
    kMediaError,       // its video cannot be played
    kNoVideo,          // its video's stream never comes
    kSilent,           // accepts the connection and never answers
};

// The routes of the demo world, so that a press shows a route failing and the next one playing,
// and every state of the route check shows: route 1 frames its player, route 2 says it failed,
// route 4's video is broken, route 5 answers after 2 s, route 6 never answers, route 8 plays an ad
// first. The demo configuration page leaves route 3 empty and puts route 7 on a port where
// nothing listens.
inline constexpr std::array<DemoRoute, 9> kDemoRoutes = {
    DemoRoute::kPlays,  DemoRoute::kFramed,     DemoRoute::kSaysFailed,
    DemoRoute::kPlays,  DemoRoute::kMediaError, DemoRoute::kSlow,
    DemoRoute::kSilent, DemoRoute::kPlays,      DemoRoute::kAdFirst};
inline constexpr int kSlowDemoRoute = 5;
inline constexpr std::chrono::milliseconds kSlowDemoRouteDelay{2000};
inline constexpr int kSilentDemoRoute = 6;
inline constexpr int kEmptyDemoRoute = 3;
inline constexpr int kRefusedDemoRoute = 7;

// Route 1's page, as most real route pages, plays nothing itself: it frames a player page of
// another site, "player.localhost" (a name the engine takes for this machine), which loads an ad
// SDK and a script of its own from a host the test lists block, and tells the route page what ran.
inline constexpr int kFramedDemoRoute = 1;
inline constexpr const char* kDemoPlayerHost = "player.localhost";
// What the framed player asks for: the IMA loader (real pages wait on it; the lists answer it
// with a stand-in in the player's frame), and its own script on an ad host.
inline constexpr const char* kDemoImaLoader = "http://imasdk.googleapis.com/js/sdkloader/ima3.js";
inline constexpr const char* kDemoPlayerScriptHost = "ads.localhost";

// The ads every demo route page carries, on hosts the ad-block filter lists name.
inline constexpr const char* kDemoAdFrame =
    "http://pagead2.googlesyndication.com/pagead/lumaru-demo-banner.html";
inline constexpr const char* kDemoAdPixel = "http://ib.adnxs.com/lumaru-demo-pixel.gif";
inline constexpr const char* kDemoAdScript = "http://syndication.exoclick.com/lumaru-demo-ads.js";

// Marks the address a route page opens as its pop-up, so that a route page asked to play that
// address again does not open another one.
inline constexpr const char* kPopupMarker = "lumaru-popup";

// How the demo world answers for its configuration page: the sample page, no page at all (the
// maker's page down or moved), or a page whose article is empty.
enum class DemoConfigPage { kServed, kMissing, kEmptyArticle };

// What a run of the demo world may set: how long the resource-listing site takes over each page,
// so that a catalogue filling row by row can be watched, and whether the configuration page is
// there, so that a start on the kept configuration can be seen.
struct DemoOptions {
    std::chrono::milliseconds cataloguePageDelay{150};
    DemoConfigPage configPage = DemoConfigPage::kServed;
    // Told of each request as it arrives, on the connection's thread: what the demo world was
    // asked, for a test or benchmark that watches the program from outside.
    std::function<void(const HttpRequest&)> onRequest;
    // The host the configuration page's route prefixes name, when not the server's own address:
    // "localhost" puts the route pages on a site of their own, as real route pages are on another
    // site than the maker's pages (the same server answers both).
    std::string routeHost;
    // How much later each new connection is answered, as a network's round trip would make it;
    // requests on a kept connection pay nothing.
    std::chrono::milliseconds connectionDelay{0};
    // How each route's page answers.
    std::array<DemoRoute, 9> routes = kDemoRoutes;
    // How fast the ads before a film play (their playbackRate): a test sees 90 s of ads in 15.
    double adSpeed = 1;
};

// The pages of the demo world, naming their own addresses with `base` ("http://127.0.0.1:port"):
// the configuration page, route pages, the platforms' video pages, the radio, the maker's pages,
// the internet probe, the small browser's page, the two link pages and a catch-all.
PageTable DemoPages(const std::string& base, const DemoOptions& options = {});

}  // namespace lumaru::demo
