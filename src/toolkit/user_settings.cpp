#include "toolkit/user_settings.h"

#include <QFileInfo>
#include <QSettings>

#include "toolkit/user_folders.h"

namespace lumaru {

QString UserSettingsPath() {
    return UserConfigFolder() + QStringLiteral("/lumaru.conf");
}

QVariant ReadSetting(const QString& key, const QVariant& fallback) {
    const QString path = UserSettingsPath();
    if (!QFileInfo(path).isFile()) {
        return fallback;
    }
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return fallback;
    }
    return settings.value(key, fallback);
}

void WriteSettings(const QVariantMap& values) {
    QSettings settings(UserSettingsPath(), QSettings::IniFormat);
    for (auto value = values.begin(); value != values.end(); ++value) {
        settings.setValue(value.key(), value.value());
    }
    settings.sync();
}

}  // namespace lumaru
