#pragma once

#include <QString>

class QWebEngineProfile;

namespace lumaru {

// The one browser profile every browser of the program shares: named "lumaru", on disk, with
// persistent cookies, local storage and an HTTP disk cache of at most kBrowserCacheBytes. It lives
// in the user's data directory (QStandardPaths::AppDataLocation, e.g.
// ~/.local/share/lumaru/QtWebEngine/lumaru) with its cache in the user's cache directory
// (~/.cache/lumaru/QtWebEngine/lumaru).
inline constexpr qint64 kBrowserCacheBytes = 256LL * 1024 * 1024;

// Puts the next profile made under `root` instead: the same folders under its "data" and "cache"
// folders in place of the user's data and cache directories. Call it before the first browser is
// made (or after ReleaseBrowserProfile). Tests, the demo build and the start-up benchmark point it
// at a folder of their own, so that no run touches the user's profile.
void SetBrowserStorageRoot(const QString& root);

// The program's own URL scheme: its neutral stand-ins for blocked requests are served under it
// ("lumaru-resource:noop.js"), to pages of any site, secure or not, whatever their content security
// policy says. Registered with the engine as the first profile is made, which is as late as the
// engine takes schemes; a handler for it goes on the profile.
inline constexpr char kProgramScheme[] = "lumaru-resource";

// The shared profile, made on first use. The engine keeps its own process model: each browser's
// pages run in a renderer of their own, so one crashed page takes no other window's with it, and a
// page's frames of other sites stay in the page's process. A process for each such frame (strict
// site isolation) started a renderer for a route page's ad frame just as the page began, which
// held its video back by 40-60 ms on two cores.
QWebEngineProfile* BrowserProfile();

// Deletes the profile, writing what it holds to disk. Only once every browser is gone; the next
// BrowserProfile() makes a fresh one on the same folders.
void ReleaseBrowserProfile();

}  // namespace lumaru
