#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <memory>

#include "filter/host_filter.h"

namespace lumaru {

// The one request interceptor on the shared browser profile: it blocks the sub-resource and frame
// requests of every page whose host, or a parent domain of it, a filter list names, unless an
// exception does. The page the user asked for, a top-level navigation, is never blocked. It runs
// on the GUI thread for every request a page makes: one hash look-up per host and parent, no lock,
// no allocation for an ASCII host.
class RequestBlocker final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    static RequestBlocker& Instance();

    // Puts the blocker on the shared profile (made now if need be), reads whether blocking is on
    // from the user's settings and, the first time, starts reading the lists on a worker. Call it
    // once the main window has painted; calling it again does nothing.
    void Start();

    bool Enabled() const { return enabled_; }
    // Switches blocking on or off and keeps the choice in the user's settings.
    void SetEnabled(bool enabled);

    // The filter in use (empty until the lists are read); tests hand in their own.
    void SetFilter(std::shared_ptr<const HostFilter> filter);
    bool FilterReady() const { return filter_ != nullptr; }

    // Whether the program starts blocking at all: on, unless a benchmark measures the start
    // without it.
    static void SetStartsWithProgram(bool starts);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

signals:
    // A request was blocked; firstParty is the address of the page it was made for.
    void Blocked(const QUrl& firstParty);
    void EnabledChanged(bool enabled);
    void FilterChanged();

private:
    RequestBlocker() = default;

    std::shared_ptr<const HostFilter> filter_;
    bool enabled_ = true;
    QPointer<QWebEngineProfile> installedOn_;
    bool loadStarted_ = false;
};

}  // namespace lumaru
