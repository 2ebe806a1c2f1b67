#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <string_view>

namespace lumaru {

// The neutral stand-ins a blocked request is answered with instead of failing: an empty script,
// an empty frame, a silent second of video, a transparent pixel, and scripts that stand in for an
// ad or analytics library with one that does nothing, so that a page waiting on it goes on. They
// are uBlock Origin's web_accessible_resources, copied unchanged at build time from Debian's
// webext-ublock-origin-chromium package: share/lumaru/resources beside the installed program, else
// the build tree's copy. Tests hand in a folder of their own.
QString StandInsFolder();
void SetStandInsFolder(const QString& folder);

// Whether the stand-in of that file name is there to serve.
bool HasStandIn(std::string_view name);

// The address under the program's own scheme that serves the stand-in of that file name.
QUrl StandInUrl(std::string_view name);

// The empty frame a blocked frame shows instead of the engine's error page.
inline constexpr std::string_view kEmptyFrame = "noop.html";

// Serves the program's scheme: each stand-in by its file name, with its type; anything else is
// not found.
class StandInHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace lumaru
