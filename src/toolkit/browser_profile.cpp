#include "toolkit/browser_profile.h"

#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace lumaru {
namespace {

QString& StorageRoot() {
    static QString root;
    return root;
}

QWebEngineProfile*& Profile() {
    static QWebEngineProfile* profile = nullptr;
    return profile;
}

}  // namespace

void SetBrowserStorageRoot(const QString& root) {
    StorageRoot() = root;
}

QString BrowserStoragePath() {
    const QString& root = StorageRoot();
    return (root.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           : root) +
           QStringLiteral("/browser");
}

QString BrowserCachePath() {
    const QString& root = StorageRoot();
    return root.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                QStringLiteral("/browser")
                          : root + QStringLiteral("/browser-cache");
}

QWebEngineProfile* BrowserProfile() {
    QWebEngineProfile*& profile = Profile();
    if (profile) {
        return profile;
    }
    // No parent: the profile must outlive every page, so it is deleted by ReleaseBrowserProfile
    // once the windows are gone, never by the application object's teardown.
    profile = new QWebEngineProfile(QStringLiteral("lumaru"));
    profile->setPersistentStoragePath(BrowserStoragePath());
    profile->setCachePath(BrowserCachePath());
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setHttpCacheMaximumSize(static_cast<int>(kBrowserCacheBytes));
    // Session cookies too: a login that only sets a session cookie survives a restart, as it
    // does in the system browser the program's pages were written for.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    return profile;
}

void ReleaseBrowserProfile() {
    delete std::exchange(Profile(), nullptr);
}

}  // namespace lumaru
