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
// and then sets the page's title to kFirstFrameTitle. On the report descriptor the program writes
//   "clicked <milliseconds on the monotonic clock>" as it clicks,
//   "trace <step> <milliseconds since the click>" as the page's load starts and finishes, and
//   "played <milliseconds since the click>" at the first frame,
// so that the benchmark can lay the steps beside what its demo server saw and when.
inline constexpr const char* kFirstFrameTitle = "lumaru-bench-first-frame";

// How long the pointer rests on "播放" before the press, as a user's does; the bare window waits
// as long before it is sent.
inline constexpr int kPointerRestMs = 300;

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

inline void WriteLine(int descriptor, const std::string& line) {
    [[maybe_unused]] const ssize_t written = write(descriptor, line.data(), line.size());
}

inline void ReportClick(double clickedMs, int descriptor) {
    WriteLine(descriptor, "clicked " + std::to_string(clickedMs) + "\n");
}

inline void ReportStep(const char* step, double clickedMs, int descriptor) {
    WriteLine(descriptor, std::string("trace ") + step + " " +
                              std::to_string(MonotonicMsPrecise() - clickedMs) + "\n");
}

// Watches `page` for its load and the first-frame title, and reports the times since
// `clickedMs`.
inline void ReportFirstFrame(QWebEnginePage* page, double clickedMs, int descriptor) {
    QObject::connect(page, &QWebEnginePage::loadStarted, page, [clickedMs, descriptor] {
        ReportStep("load-started", clickedMs, descriptor);
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [clickedMs, descriptor] {
        ReportStep("load-finished", clickedMs, descriptor);
    });
    QObject::connect(page, &QWebEnginePage::titleChanged, page,
                     [clickedMs, descriptor, reported = false](const QString& title) mutable {
                         if (reported || title != QLatin1String(kFirstFrameTitle)) {
                             return;
                         }
                         reported = true;
                         WriteLine(
                             descriptor,
                             "played " + std::to_string(MonotonicMsPrecise() - clickedMs) + "\n");
                     });
}

}  // namespace lumaru::bench
