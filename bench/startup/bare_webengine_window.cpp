// The start-up benchmark's baseline: a window holding nothing but a browser view, as large as
// Lumaru's main window.
//   bare_webengine_window          the view gets its page and opens about:blank before it is
//                                  shown, so the browser engine is up when the window appears,
//                                  as it is in Lumaru's main window
//   bare_webengine_window --lazy   the view is shown before it has a page; the engine starts
//                                  after the show
//   bare_webengine_window --play URL
//                                  as the first form; 1.3 s after the show (Lumaru's second and
//                                  the pointer's rest on "播放") the view is sent to URL (a demo
//                                  route page), and the time from then to the page's first video
//                                  frame is reported
#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstring>

#include "first_frame.h"
#include "shown_reporter.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const bool lazy = argc > 1 && std::strcmp(argv[1], "--lazy") == 0;
    QWebEngineView view;
    lumaru::bench::ShownReporter reporter([&view](QObject* object) { return object == &view; });
    application.installEventFilter(&reporter);
    if (!lazy) {
        view.setUrl(QUrl(QStringLiteral("about:blank")));
    }
    view.resize(965, 532);
    view.move(50, 50);
    view.show();
    if (argc > 2 && std::strcmp(argv[1], "--play") == 0) {
        const QUrl target(QString::fromLocal8Bit(argv[2]));
        QTimer::singleShot(1000 + lumaru::bench::kPointerRestMs, &view, [&view, target] {
            view.page()->scripts().insert(lumaru::bench::FirstFrameScript());
            const double clicked = lumaru::bench::MonotonicMsPrecise();
            lumaru::bench::ReportClick(clicked, lumaru::bench::kReportDescriptor);
            lumaru::bench::ReportFirstFrame(view.page(), clicked, lumaru::bench::kReportDescriptor);
            view.setUrl(target);
            lumaru::bench::ReportStep("press-handled", clicked, lumaru::bench::kReportDescriptor);
        });
    }
    return application.exec();
}
