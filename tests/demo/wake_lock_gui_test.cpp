// The screen stays awake while a film plays, by the browser engine's own wake lock: it asks the
// desktop's screen saver service on the session bus to hold off for every playing video, and lets
// go when the video stops. The program adds no inhibit of its own, and nothing of it may switch
// the engine's off; this holds it, with a recording screen saver on a session bus of the test's
// own and the demo clip playing through a route.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>

#include "app/main_window.h"
#include "common/endpoints.h"
#include "demo/demo_server.h"
#include "demo/demo_world.h"
#include "gui_test_support.h"
#include "private_session_bus.h"
#include "recording_desktop.h"
#include "toolkit/browser.h"
#include "toolkit/layout.h"
#include "toolkit/window_registry.h"

namespace lumaru::demo {

// The desktop's screen saver, as far as the engine talks to it: each Inhibit gets a cookie of its
// own, and UnInhibit hands one back.
class RecordingScreenSaver final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    struct Inhibition {
        QString application;
        QString reason;
        uint cookie;
    };

    std::vector<Inhibition> inhibitions;
    std::vector<uint> released;

public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        inhibitions.push_back({application, reason, nextCookie_});
        return nextCookie_++;
    }
    void UnInhibit(uint cookie) { released.push_back(cookie); }

private:
    uint nextCookie_ = 7;
};

namespace {

using namespace std::chrono_literals;

class WakeLockTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::PrivateSessionBus::Instance().Started());
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected());
        for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
            ASSERT_TRUE(bus.registerObject(QString::fromLatin1(path), &saver_,
                                           QDBusConnection::ExportAllSlots));
        }
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        std::string error;
        server_ = StartDemoServer(0, &error);
        ASSERT_TRUE(server_) << error;
        base_ = DemoBase(server_->Port());
        SetEndpoints(DemoEndpoints(server_->Port()));
        test::InstallRecordingDesktop();
    }

    void TearDown() override {
        test::CloseAllWindowsAndReset();
        server_.reset();
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
            bus.unregisterObject(QString::fromLatin1(path));
        }
    }

    RecordingScreenSaver saver_;
    std::unique_ptr<HttpServer> server_;
    std::string base_;
};

TEST_F(WakeLockTest, APlayingFilmHoldsTheScreenSaverOffUntilItStops) {
    auto* main = LoadWindow<MainWindow>();
    ASSERT_TRUE(main->isVisible());
    Control<QComboBox>(main, "组合框1")->setCurrentIndex(0);
    Control<QLineEdit>(main, "编辑框1")
        ->setText(QString::fromStdString(base_ + "/v_19rrm66em8.html"));
    QTest::mouseClick(Control<QPushButton>(main, "按钮2"), Qt::LeftButton);

    // The route page's first play waits for a renderer and a media pipeline to start.
    ASSERT_TRUE(test::WaitUntil([&] { return !saver_.inhibitions.empty(); }, 60s));
    const RecordingScreenSaver::Inhibition held = saver_.inhibitions.front();
    EXPECT_EQ(held.reason, QStringLiteral("Video Wake Lock"));
    EXPECT_TRUE(saver_.released.empty());

    // The film stops: the screen saver may come back.
    test::EvaluateScript(main->MainBrowser()->BrowserPage(),
                         "document.querySelectorAll('video').forEach(function (v) { v.pause(); });"
                         "true");
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return std::find(saver_.released.begin(), saver_.released.end(), held.cookie) !=
                   saver_.released.end();
        },
        30s));
}

}  // namespace
}  // namespace lumaru::demo

#include "wake_lock_gui_test.moc"
