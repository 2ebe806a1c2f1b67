#include "blocking/request_blocker.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWebEngineProfile>
#include <string_view>

#include "blocking/filter_lists.h"
#include "common/shared_state.h"
#include "toolkit/browser_profile.h"
#include "toolkit/user_settings.h"

namespace lumaru {
namespace {

const QString kEnabledKey = QStringLiteral("blocking/enabled");

bool& StartsWithProgram() {
    static bool starts = true;
    return starts;
}

// The request's host as ASCII bytes in `buffer`, without a copy of the address: a host name
// arrives lower-cased and ASCII, its international form as punycode ("xn--"), which only the rare
// non-ASCII host needs converting into. Empty for a host no list could name.
std::string_view AsciiHost(const QUrl& url, char (&buffer)[256]) {
    QString host = url.host();
    for (const QChar c : host) {
        if (c.unicode() > 0x7f) {
            host = QString::fromLatin1(QUrl::toAce(host));
            break;
        }
    }
    if (host.size() >= static_cast<qsizetype>(sizeof buffer)) {
        return {};
    }
    std::size_t length = 0;
    for (const QChar c : host) {
        buffer[length++] = static_cast<char>(c.unicode());
    }
    return {buffer, length};
}

}  // namespace

RequestBlocker& RequestBlocker::Instance() {
    // A child of the application object: it outlives the profile, which never owns it.
    static RequestBlocker* blocker = [] {
        auto* made = new RequestBlocker;
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return *blocker;
}

void RequestBlocker::Start() {
    if (!StartsWithProgram()) {
        return;
    }
    QWebEngineProfile* profile = BrowserProfile();
    if (installedOn_ != profile) {
        profile->setUrlRequestInterceptor(this);
        installedOn_ = profile;
    }
    enabled_ = ReadSetting(kEnabledKey, true).toBool();
    if (loadStarted_) {
        return;
    }
    loadStarted_ = true;
    // The lists are read once, off the GUI thread; the filter comes back to this thread whole.
    State().filterLoadWorker = std::make_unique<Worker>(
        [this, folder = FilterListsFolder(), own = OwnBlockedHostsPath()](std::stop_token stop) {
            LoadedFilter loaded = LoadHostFilter(folder, own, stop);
            if (!stop.stop_requested() && loaded.filter) {
                QMetaObject::invokeMethod(
                    this, [this, filter = loaded.filter] { SetFilter(filter); },
                    Qt::QueuedConnection);
            }
        });
}

void RequestBlocker::SetEnabled(bool enabled) {
    enabled_ = enabled;
    WriteSettings({{kEnabledKey, enabled}});
    emit EnabledChanged(enabled);
}

void RequestBlocker::SetFilter(std::shared_ptr<const HostFilter> filter) {
    filter_ = std::move(filter);
    emit FilterChanged();
}

void RequestBlocker::SetStartsWithProgram(bool starts) {
    StartsWithProgram() = starts;
}

void RequestBlocker::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const auto type = info.resourceType();
    if (!enabled_ || !filter_ || type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
        type == QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame) {
        return;
    }
    char buffer[256];
    if (filter_->Blocks(AsciiHost(info.requestUrl(), buffer))) {
        info.block(true);
        emit Blocked(info.firstPartyUrl());
    }
}

}  // namespace lumaru
