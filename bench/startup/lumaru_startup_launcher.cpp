// Lumaru's own start-up for the start-up benchmark: the program as it ships, but with its outside
// addresses on the demo server whose port is the first argument, and with a desktop that answers
// the up-to-date message at once. It reports when the main window is first shown. The second
// argument, when given, is the folder the browser profile and the kept files live in (the
// benchmark's own, so that no run touches the user's). Options after them:
//   --play            rests the pointer on "播放" a second after the main window shows and presses
//                     it 300 ms later, as a user does (route 0, the demo video page's address, as
//                     the window starts), and reports the time from the press to the route page's
//                     first video frame, with the steps in between;
//   --no-route-check  starts without the route check, to measure what the check costs;
//   --no-blocking     starts without the request blocker and its lists, likewise;
//   --no-warming      plays without warming the route while the pointer rests on "播放".
#include <QApplication>
#include <QEnterEvent>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/program.h"
#include "blocking/request_blocker.h"
#include "common/endpoints.h"
#include "demo/demo_world.h"
#include "first_frame.h"
#include "playback/route_health.h"
#include "playback/route_warmer.h"
#include "shown_reporter.h"
#include "toolkit/browser.h"
#include "toolkit/browser_profile.h"
#include "toolkit/desktop.h"
#include "toolkit/layout.h"
#include "toolkit/user_folders.h"

namespace {

// The system's desktop, except that message boxes are answered OK without being shown.
class AnsweringDesktop final : public lumaru::Desktop {
public:
    int MessageBox(const QString&, int, const QString&) override { return lumaru::kAnswerOk; }
    void OpenAddress(const QString& address) override { system_->OpenAddress(address); }
    bool InternetConnected() override { return system_->InternetConnected(); }
    bool SystemTrayAvailable() override { return system_->SystemTrayAvailable(); }

private:
    std::unique_ptr<lumaru::Desktop> system_ = lumaru::MakeSystemDesktop();
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const long port = argc > 1 ? std::strtol(argv[1], nullptr, 10) : lumaru::demo::kDemoPort;
    if (port <= 0 || port > 65535) {
        return 2;
    }
    lumaru::SetEndpoints(lumaru::demo::DemoEndpoints(static_cast<std::uint16_t>(port)));
    if (argc > 2) {
        lumaru::SetBrowserStorageRoot(QString::fromLocal8Bit(argv[2]));
        lumaru::SetUserFoldersRoot(QString::fromLocal8Bit(argv[2]));
    }
    lumaru::SetDesktop(std::make_unique<AnsweringDesktop>());
    lumaru::bench::ShownReporter reporter(
        [](QObject* object) { return qobject_cast<lumaru::MainWindow*>(object) != nullptr; });
    application.installEventFilter(&reporter);
    bool play = false;
    for (int i = 3; i < argc; ++i) {
        play = play || std::strcmp(argv[i], "--play") == 0;
        if (std::strcmp(argv[i], "--no-route-check") == 0) {
            lumaru::RouteHealthBoard::SetChecksEnabled(false);
        }
        if (std::strcmp(argv[i], "--no-blocking") == 0) {
            lumaru::RequestBlocker::SetStartsWithProgram(false);
        }
        if (std::strcmp(argv[i], "--no-warming") == 0) {
            lumaru::SetRouteWarmingEnabled(false);
        }
    }
    if (play) {
        // Waits for the shown main window, then presses "播放" a second later.
        auto* poll = new QTimer(&application);
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* main = qobject_cast<lumaru::MainWindow*>(widget);
                if (!main || !main->isVisible()) {
                    continue;
                }
                poll->stop();
                QTimer::singleShot(1000, main, [main] {
                    lumaru::BrowserProfile()->scripts()->insert(lumaru::bench::FirstFrameScript());
                    auto* play = lumaru::Control<QPushButton>(main, "按钮2");
                    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
                    QApplication::sendEvent(play, &enter);
                    QTimer::singleShot(lumaru::bench::kPointerRestMs, main, [main, play] {
                        const double clicked = lumaru::bench::MonotonicMsPrecise();
                        lumaru::bench::ReportClick(clicked, lumaru::bench::kReportDescriptor);
                        play->click();
                        lumaru::bench::ReportStep("press-handled", clicked,
                                                  lumaru::bench::kReportDescriptor);
                        // Made at the press, or ahead of it; its load starts later either way.
                        lumaru::bench::ReportFirstFrame(main->MainBrowser()->BrowserPage(), clicked,
                                                        lumaru::bench::kReportDescriptor);
                    });
                });
                return;
            }
        });
        poll->start(20);
    }
    return lumaru::ProgramStart();
}
