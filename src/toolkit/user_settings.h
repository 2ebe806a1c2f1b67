#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace lumaru {

// The user's settings, one INI file in the user's configuration folder
// (~/.config/lumaru/lumaru.conf): the routes of the user's own, whether ad blocking is on. A
// file that cannot be read as settings (damaged, or a folder in its place) counts as empty: every
// read gives its fallback. Writes replace the file atomically.
QString UserSettingsPath();
QVariant ReadSetting(const QString& key, const QVariant& fallback = {});
// The values of these keys that the file holds, read in one go.
QVariantMap ReadSettings(const QStringList& keys);
// Writes the values, by key, in one go.
void WriteSettings(const QVariantMap& values);

}  // namespace lumaru
