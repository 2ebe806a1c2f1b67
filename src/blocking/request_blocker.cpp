#include "blocking/request_blocker.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWebEngineProfile>
#include <string_view>

#include "blocking/byte_view.h"
#include "blocking/filter_list_service.h"
#include "blocking/filter_lists.h"
#include "blocking/request_judgement.h"
#include "blocking/stand_ins.h"
#include "toolkit/browser.h"
#include "toolkit/browser_profile.h"
#include "toolkit/user_settings.h"

namespace lumaru {
namespace {

const QString kEnabledKey = QStringLiteral("blocking/enabled");

bool& StartsWithProgram() {
    static bool starts = true;
    return starts;
}

using Info = QWebEngineUrlRequestInfo;

// The filter lists' name for what the engine says a request fetches. Workers run scripts; a
// favicon is an image; a prefetch, a report and the rest are "other".
RequestType TypeOf(Info::ResourceType type) {
    switch (type) {
        case Info::ResourceTypeMainFrame:
        case Info::ResourceTypeNavigationPreloadMainFrame:
            return RequestType::kDocument;
        case Info::ResourceTypeSubFrame:
        case Info::ResourceTypeNavigationPreloadSubFrame:
            return RequestType::kSubdocument;
        case Info::ResourceTypeStylesheet:
            return RequestType::kStylesheet;
        case Info::ResourceTypeScript:
        case Info::ResourceTypeWorker:
        case Info::ResourceTypeSharedWorker:
        case Info::ResourceTypeServiceWorker:
            return RequestType::kScript;
        case Info::ResourceTypeImage:
        case Info::ResourceTypeFavicon:
            return RequestType::kImage;
        case Info::ResourceTypeFontResource:
            return RequestType::kFont;
        case Info::ResourceTypeMedia:
            return RequestType::kMedia;
        case Info::ResourceTypeObject:
        case Info::ResourceTypePluginResource:
            return RequestType::kObject;
        case Info::ResourceTypeXhr:
            return RequestType::kXmlHttpRequest;
        case Info::ResourceTypePing:
            return RequestType::kPing;
        case Info::ResourceTypeWebSocket:
            return RequestType::kWebsocket;
        default:
            return RequestType::kOther;
    }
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
        if (!standIns_) {
            standIns_ = new StandInHandler(this);
        }
        profile->installUrlSchemeHandler(kProgramScheme, standIns_);
        installedOn_ = profile;
    }
    enabled_ = ReadSetting(kEnabledKey, true).toBool();
    // The browsers ask the blocker before a page takes them to another site on its own, and
    // before they hand a window a page asks for to their windows.
    Browser::SetHarmfulHostCheck([this](const QString& host) {
        const QByteArray ascii = host.toLatin1();
        return enabled_ && harmfulHosts_ && harmfulHosts_->Blocks(View(ascii));
    });
    Browser::SetPopupCheck(
        [this](const QUrl& popup, const QUrl& opener) { return BlocksPopup(popup, opener); });
    if (loadStarted_) {
        return;
    }
    loadStarted_ = true;
    // The lists are read, and kept current, off the GUI thread; each filter comes back whole.
    FilterListService::Instance().Start();
}

void RequestBlocker::SetEnabled(bool enabled) {
    enabled_ = enabled;
    WriteSettings({{kEnabledKey, enabled}});
    emit EnabledChanged(enabled);
}

void RequestBlocker::SetFilters(std::shared_ptr<const NetworkFilter> requests,
                                std::shared_ptr<const HostFilter> harmfulHosts) {
    requests_ = std::move(requests);
    harmfulHosts_ = std::move(harmfulHosts);
    judge_.Clear();
    emit FilterChanged();
}

void RequestBlocker::SetStartsWithProgram(bool starts) {
    StartsWithProgram() = starts;
}

void RequestBlocker::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const RequestType type = TypeOf(info.resourceType());
    // The page asked for is the user's; the browsers guard where pages send them.
    if (!enabled_ || !requests_ || type == RequestType::kDocument) {
        return;
    }
    const QUrl url = info.requestUrl();
    if (url.scheme() == QLatin1String(kProgramScheme)) {
        return;
    }
    const FilterVerdict verdict = judge_.Judge(*requests_, url, info.initiator(),
                                               info.firstPartyUrl(), type, info.requestMethod());
    std::string_view standIn;
    switch (verdict.action) {
        case FilterVerdict::Action::kNone:
        case FilterVerdict::Action::kAllow:
            return;
        case FilterVerdict::Action::kRedirect:
            standIn = verdict.resource;
            break;
        case FilterVerdict::Action::kBlock:
            // A frame left empty rather than showing the engine's error page where the ad was.
            if (type == RequestType::kSubdocument) {
                standIn = kEmptyFrame;
            }
            break;
    }
    if (!standIn.empty() && HasStandIn(standIn)) {
        info.redirect(StandInUrl(standIn));
    } else {
        standIn = {};
        info.block(true);
    }
    emit Blocked(info.firstPartyUrl(),
                 QString::fromLatin1(standIn.data(), static_cast<qsizetype>(standIn.size())));
}

bool RequestBlocker::BlocksPopup(const QUrl& popup, const QUrl& opener) {
    if (!enabled_ || !requests_) {
        return false;
    }
    const QByteArray address = popup.toEncoded();
    const QByteArray openerAddress = opener.toEncoded();
    const auto blocks = [&](const QByteArray& url, const QByteArray& document, RequestType type) {
        return requests_->Match({View(url), View(document), type}).action ==
               FilterVerdict::Action::kBlock;
    };
    // As the lists mean a pop-up: its address for the document that opened it; a pop-under the
    // other way round; and a window at a page the lists block whole would show nothing else.
    const bool named = blocks(address, openerAddress, RequestType::kPopup) ||
                       blocks(openerAddress, address, RequestType::kPopunder) ||
                       blocks(address, openerAddress, RequestType::kDocument);
    if (named) {
        emit Blocked(opener, {});
    }
    return named;
}

}  // namespace lumaru
