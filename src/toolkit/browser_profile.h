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

// The shared profile, made on first use.
QWebEngineProfile* BrowserProfile();

// Deletes the profile, writing what it holds to disk. Only once every browser is gone; the next
// BrowserProfile() makes a fresh one on the same folders.
void ReleaseBrowserProfile();

}  // namespace lumaru
