#pragma once

namespace lumaru {

class ToolkitWindow;

// Connects ahead of the press. When the user is about to play (the address box gets a web
// address, typed, pasted, dropped or offered from the clipboard; the pointer rests on "播放"; a
// route is picked), the main browser's page is made if need be, so that a renderer is up before
// the route page needs one, and the selected route's origin is asked for once through the shared
// profile, so that the engine's own socket pool holds a connection to it (its name looked up, its
// handshakes done). Nothing navigates and nothing shows, each origin is warmed at most once a
// minute, and the video's address leaves the program only with the press.
void WarmRoutesAhead(ToolkitWindow& main);

// Whether the program warms at all: on, unless a benchmark measures the press without it.
void SetRouteWarmingEnabled(bool enabled);

}  // namespace lumaru
