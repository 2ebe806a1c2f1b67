#include "toolkit/user_settings.h"

#include <QFileInfo>
#include <QSettings>

#include "toolkit/user_folders.h"

namespace lumaru {

QString UserSettingsPath() {
    return UserConfigFolder() + QStringLiteral("/lumaru.conf");
}

QVariantMap ReadSettings(const QStringList& keys) {
    const QString path = UserSettingsPath();
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return {};
    }
    QVariantMap values;
    for (const QString& key : keys) {
        if (settings.contains(key)) {
            values.insert(key, settings.value(key));
        }
    }
    return values;
}

QVariant ReadSetting(const QString& key, const QVariant& fallback) {
    return ReadSettings({key}).value(key, fallback);
}

void WriteSettings(const QVariantMap& values) {
    QSettings settings(UserSettingsPath(), QSettings::IniFormat);
    for (auto value = values.begin(); value != values.end(); ++value) {
        settings.setValue(value.key(), value.value());
    }
    settings.sync();
}

}  // namespace lumaru
