#pragma once

#include <QByteArray>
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

// The shared profile, made on first use.
QWebEngineProfile* BrowserProfile();

// Deletes the profile, writing what it holds to disk. Only once every browser is gone; the next
// BrowserProfile() makes a fresh one on the same folders.
void ReleaseBrowserProfile();

// The browser engine's switches: the user's (from QTWEBENGINE_CHROMIUM_FLAGS) with the program's
// process model added. Every site gets processes of its own, and all pages of one site share one
// renderer process, whatever browser of the program shows them: a route page on the host of a
// page already open (the small browser's, the music window's, a route the test window tried)
// starts at once in that page's warm process instead of waiting for a new one, while no page ever
// shares a process with a page of another site. The engine's spare renderer, an idle process kept
// ready for the next new site, is left out: it would hold as much memory as a page for as long as
// the program runs. A process model the user chose is kept as it is.
QByteArray BrowserEngineSwitches(QByteArray switches);

}  // namespace lumaru
