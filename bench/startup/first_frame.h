#pragma once

#include <time.h>
#include <unistd.h>
#include <QObject>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <functional>
#include <string>

namespace lumaru::bench {

// The click-to-first-frame measurement, the same in Lumaru and the bare window: a script in every
// page asks the page's first <video> for its first presented frame (requestVideoFrameCallback)
// and then sets the page's title to kFirstFrameTitle; the program writes
// "played <milliseconds>\n" on the report descriptor, the time from the click to that title.
inline constexpr const char* kFirstFrameTitle = "lumaru-bench-first-frame";

inline QWebEngineScript FirstFrameScript() {
    QWebEngineScript script;
    script.setName(QStringLiteral("first-frame"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode(QStringLiteral("(function () { var v = document.querySelector('video');"
                                        "  if (v) v.requestVideoFrameCallback(function () {"
                                        "    document.title = '%1'; }); })();")
                             .arg(QLatin1String(kFirstFrameTitle)));
    return script;
}

inline double MonotonicMsPrecise() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Watches `page` for the first-frame title and reports the time since `clickedMs`.
inline void ReportFirstFrame(QWebEnginePage* page, double clickedMs, int descriptor) {
    QObject::connect(page, &QWebEnginePage::titleChanged, page,
                     [clickedMs, descriptor, reported = false](const QString& title) mutable {
                         if (reported || title != QLatin1String(kFirstFrameTitle)) {
                             return;
                         }
                         reported = true;
                         const std::string line =
                             "played " + std::to_string(MonotonicMsPrecise() - clickedMs) + "\n";
                         [[maybe_unused]] const ssize_t written =
                             write(descriptor, line.data(), line.size());
                     });
}

}  // namespace lumaru::bench
