#pragma once

#include <QByteArray>
#include <QString>

namespace lumaru {

// Where the program keeps its own files (the last good configuration, the user's settings, the
// recent addresses): the user's XDG data and configuration folders, under the application's name
// ("lumaru"; the demo build keeps its own under "lumaru-demo"), e.g. ~/.local/share/lumaru and
// ~/.config/lumaru. Tests and benchmarks put them under a root of their own: root/data/<name>
// and root/config/<name>. The browser profile has a root of its own (SetBrowserStorageRoot).
void SetUserFoldersRoot(const QString& root);
QString UserDataFolder();
QString UserConfigFolder();

// A file's bytes, whole, or nothing when it is missing, unreadable, not a plain file or
// larger than maxBytes.
QByteArray ReadWholeFile(const QString& path, qint64 maxBytes);

// Writes a file atomically: a temporary file beside it, then a rename, so that a crash or a
// full disk leaves the old file or the new one, never half a file. Makes its folder when needed.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace lumaru
