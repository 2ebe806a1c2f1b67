#pragma once

#include <QString>

class QWebEngineProfile;

namespace lumaru {

// The one browser profile every browser of the program shares: named, on disk, with persistent
// cookies, local storage and an HTTP disk cache of at most kBrowserCacheBytes. It lives under the
// user's data directory (QStandardPaths::AppDataLocation, e.g. ~/.local/share/lumaru/browser) with
// its cache under the user's cache directory (~/.cache/lumaru/browser), unless a storage root was
// set first, in which case both live under that root.
inline constexpr qint64 kBrowserCacheBytes = 256LL * 1024 * 1024;

// Puts the profile's storage under `root` (its "browser" and "browser-cache" folders). Takes
// effect for the next profile made: call it before the first browser, or after
// ReleaseBrowserProfile. Tests and the demo build point it at a temporary directory.
void SetBrowserStorageRoot(const QString& root);

// The shared profile, made on first use.
QWebEngineProfile* BrowserProfile();

// The folders the profile uses or will use: its persistent storage and its cache.
QString BrowserStoragePath();
QString BrowserCachePath();

// Deletes the profile, writing what it holds to disk. Only once every browser is gone; the next
// BrowserProfile() makes a fresh one on the same folders.
void ReleaseBrowserProfile();

}  // namespace lumaru
