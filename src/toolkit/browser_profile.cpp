#include "toolkit/browser_profile.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <optional>
#include <utility>

namespace lumaru {
namespace {

constexpr const char* kProfileName = "lumaru";

QWebEngineProfile*& Profile() {
    static QWebEngineProfile* profile = nullptr;
    return profile;
}

QString& StorageRoot() {
    static QString root;
    return root;
}

// Sets an environment variable for as long as it lives, then puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Profile folders as the engine names them under the data and cache directories.
QString DefaultStoragePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/QtWebEngine/") + QLatin1String(kProfileName);
}

QString DefaultCachePath() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/QtWebEngine/") + QLatin1String(kProfileName);
}

void RegisterProgramScheme() {
    static const bool registered = [] {
        QWebEngineUrlScheme scheme(kProgramScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        // Secure, so that an https page may use what it serves; CORS-enabled, so that a script
        // asked for with "crossorigin" still loads; above a page's content security policy, which
        // never names the program's scheme.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                        QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    (void)registered;
}

}  // namespace

void SetBrowserStorageRoot(const QString& root) {
    StorageRoot() = root;
}

QWebEngineProfile* BrowserProfile() {
    QWebEngineProfile*& profile = Profile();
    if (profile) {
        return profile;
    }
    // The engine reads a named profile's preferences from the data directory the moment the
    // profile is made, before any folder of its own can be set; under a storage root the data
    // and cache directories are that root's while the profile is made.
    std::optional<ScopedVariable> data;
    std::optional<ScopedVariable> cache;
    if (const QString& root = StorageRoot(); !root.isEmpty()) {
        data.emplace("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        cache.emplace("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    }
    RegisterProgramScheme();
    // No parent: the profile must outlive every page, so it is deleted by ReleaseBrowserProfile
    // once the windows are gone, never by the application object's teardown.
    profile = new QWebEngineProfile(QLatin1String(kProfileName));
    profile->setPersistentStoragePath(DefaultStoragePath());
    profile->setCachePath(DefaultCachePath());
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setHttpCacheMaximumSize(static_cast<int>(kBrowserCacheBytes));
    // Session cookies too: a login that only sets a session cookie survives a restart, as it
    // does in the system browser the program's pages were written for.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    // A page opens a window only from the user's click: the engine's own gesture rule drops
    // window.open on load or from a timer (an ad's pop-up) before any browser hears of it.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    return profile;
}

void ReleaseBrowserProfile() {
    delete std::exchange(Profile(), nullptr);
}

}  // namespace lumaru
