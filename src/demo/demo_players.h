#pragma once

#include <string>

namespace lumaru::demo {

// Players of route pages that keep the user waiting, as real ones do. Each is the HTML and script
// of the player's part of a route page.

// The film, ready and paused behind a big play button, without autoplay: it plays once started,
// by its button or by a script.
std::string ClickToPlayPlayer();
// The same, but a player that takes no start but its own button's: a start from anywhere else is
// paused at once, so only the user's click plays the film.
std::string OwnButtonOnlyPlayer();
// Ads one after another in the player's one video (its source swapped), `adSeconds` of them
// (a whole number of 30 s ads) at `adSpeed` times their speed, then the film from `filmPath`.
std::string LongAdsPlayer(int adSeconds, double adSpeed, const std::string& filmPath);

// An episode list as route pages show one: the route's own address before other episodes of the
// video (the video's address with "-2", "-3"... before its ".html"), to pick inside the page.
std::string EpisodeList(const std::string& routePath, const std::string& video);

}  // namespace lumaru::demo
