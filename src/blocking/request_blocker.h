#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <memory>

#include "blocking/request_judgement.h"
#include "filter/host_filter.h"
#include "filter/network_filter.h"

namespace lumaru {

class StandInHandler;

// The one request interceptor on the shared browser profile. Every request a page makes is
// matched against the network rules of the filter lists, as their authors mean them, for the
// document that made it: blocks, exceptions that unbreak pages, "important" blocks, and neutral
// stand-ins. A blocked request is
// answered with the stand-in a rule names (an empty script, say, that a page waits on), a blocked
// frame with an empty frame instead of the engine's error page, and anything else fails. The page
// the user asked for, a top-level navigation, is never blocked here; the browsers stop a page that
// sends them to a harmful host on their own (the badware and URLhaus lists). It runs on the GUI
// thread for every request a page makes: no lock, and the filter allocates nothing.
class RequestBlocker final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    static RequestBlocker& Instance();

    // Puts the blocker and the stand-ins' scheme handler on the shared profile (made now if need
    // be), reads whether blocking is on from the user's settings and, the first time, starts
    // reading the lists on a worker. Call it once the main window has painted; calling it again
    // does nothing.
    void Start();

    bool Enabled() const { return enabled_; }
    // Switches blocking on or off and keeps the choice in the user's settings.
    void SetEnabled(bool enabled);

    // The filters in use (none until the lists are read); tests hand in their own.
    void SetFilters(std::shared_ptr<const NetworkFilter> requests,
                    std::shared_ptr<const HostFilter> harmfulHosts);
    bool FilterReady() const { return requests_ != nullptr; }

    // Whether the program starts blocking at all: on, unless a benchmark measures the start
    // without it.
    static void SetStartsWithProgram(bool starts);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether the lists name a window a page at `opener` asks to open: a "$popup" rule on its
    // address for the opener's document, a "$popunder" rule on the opener's address, or the
    // strict blocking of the window's page. A named window counts as blocked. The browsers ask
    // it before a pop-up is played or opened.
    bool BlocksPopup(const QUrl& popup, const QUrl& opener);

signals:
    // A request was blocked, or answered with the stand-in of that name; firstParty is the
    // address of the page it was made for.
    void Blocked(const QUrl& firstParty, const QString& standIn);
    void EnabledChanged(bool enabled);
    void FilterChanged();

private:
    RequestBlocker() = default;

    std::shared_ptr<const NetworkFilter> requests_;
    std::shared_ptr<const HostFilter> harmfulHosts_;
    RequestJudge judge_;  // of requests_
    bool enabled_ = true;
    QPointer<QWebEngineProfile> installedOn_;
    StandInHandler* standIns_ = nullptr;
    bool loadStarted_ = false;
};

}  // namespace lumaru
