// One program at a time, on a session bus of the test's own: this process is the running program,
// and the program itself starts again beside it, as a user or a launcher starts it. A later start
// hands over its address, or asks for the window, and ends with 0; a start after the running one
// was killed comes up as the program. Without a session bus the runtime folder does the same.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/outside_requests.h"
#include "app/program.h"
#include "gui_test_support.h"
#include "instance/single_instance.h"
#include "private_session_bus.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/layout.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

// The real program's name: the started program claims it too.
const QString kName = QStringLiteral("cn.lumaru.Lumaru");

class OneProgramTest : public ShellTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(PrivateSessionBus::Instance().Started());
        ASSERT_TRUE(home_.isValid());
        ShellTest::SetUp();
        // The started program's page also moves its internet check onto the test's server.
        pages_ = [this](const Request& request) -> std::optional<Reply> {
            if (request.target == "/program-config.html") {
                const std::string probe =
                    "[internetprobe]=" + server_->Url("/probe") + "[/internetprobe]";
                std::string page = configPage_;
                page.insert(page.find("[edition111]"), probe);
                return Reply::Ok(page);
            }
            return std::nullopt;
        };
    }

    // The started program keeps its files in a folder of the test's own, shows on the offscreen
    // platform, and reads the test's configuration page.
    QProcessEnvironment Environment(bool withBus = true) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            environment.insert(QString::fromLatin1(folder), home_.filePath(QLatin1String(folder)));
        }
        const QString runtime = home_.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!withBus) {
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + home_.filePath("no-bus"));
        }
        return environment;
    }

    std::unique_ptr<QProcess> Start(const QStringList& arguments, bool withBus = true) {
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(Environment(withBus));
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(
            QStringLiteral(LUMARU_PROGRAM),
            QStringList{QStringLiteral("--config"), Url("/program-config.html")} + arguments);
        return program;
    }

    // Starts the program and waits for its end while this process answers it; -1 when it did
    // not end normally in time.
    int RunToEnd(const QStringList& arguments) {
        const std::unique_ptr<QProcess> program = Start(arguments);
        if (!WaitUntil([&] { return program->state() == QProcess::NotRunning; }, 30s)) {
            program->kill();
            program->waitForFinished();
            return -1;
        }
        return program->exitStatus() == QProcess::NormalExit ? program->exitCode() : -1;
    }

    // The process that holds the program's name: on the bus, or by its lock in the runtime
    // folder.
    qint64 Holder(bool withBus) const {
        if (withBus) {
            const QDBusReply<uint> pid =
                QDBusConnection::sessionBus().interface()->servicePid(kName);
            return pid.isValid() ? pid.value() : 0;
        }
        QFile lock(home_.filePath(QStringLiteral("run/") + kName + QStringLiteral(".lock")));
        return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
    }

    QString AddressBox() const { return Control<QLineEdit>(main_, "编辑框1")->text(); }

    QTemporaryDir home_;
};

TEST_F(OneProgramTest, ALaterStartHandsItsAddressOverAndEnds) {
    std::unique_ptr<SingleInstance> instance;
    ASSERT_EQ(SingleInstance::Claim(kName, {}, &instance), SingleInstance::Outcome::kFirst);
    EXPECT_TRUE(instance->OnSessionBus());
    TakeRequestsOf(instance.get());

    // Handed over while the program is still starting: it waits for the routes.
    const QString early = Url("/v_early.html");
    EXPECT_EQ(RunToEnd({early}), 0);
    LoadMain();
    EXPECT_NE(AddressBox(), early);
    StartUpFinished();
    EXPECT_EQ(AddressBox(), early);
    const QString route = QString::fromStdString(RoutePrefix(0));
    EXPECT_TRUE(WaitUntil([&] { return main_->MainBrowser()->url() == QUrl(route + early); }));

    // Once started, an address plays as it comes; text that is no web address never gets here.
    const QString later = Url("/v_later.html");
    EXPECT_EQ(RunToEnd({later}), 0);
    EXPECT_TRUE(WaitUntil([&] { return main_->MainBrowser()->url() == QUrl(route + later); }));
    EXPECT_EQ(RunToEnd({QStringLiteral("file:///etc/passwd")}), 2);
    EXPECT_EQ(AddressBox(), later);
}

// Without an address a later start brings the window back: from minimised, where there is no
// tray, and out of the tray.
TEST_F(OneProgramTest, ALaterStartWithoutAnAddressBringsTheWindowBack) {
    std::unique_ptr<SingleInstance> instance;
    ASSERT_EQ(SingleInstance::Claim(kName, {}, &instance), SingleInstance::Outcome::kFirst);
    TakeRequestsOf(instance.get());
    LoadMain();
    StartUpFinished();
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        desktop_->trayAvailable = tray;
        main_->WritePositionState(kPositionMinimised);
        ASSERT_EQ(main_->isVisible(), !tray);
        EXPECT_EQ(RunToEnd({}), 0);
        EXPECT_TRUE(main_->isVisible());
        EXPECT_FALSE(main_->isMinimized());
    }
}

// The address on the program's own command line plays once the routes are read, as Enter does.
TEST_F(OneProgramTest, TheCommandLinesAddressPlaysOnceTheRoutesAreRead) {
    StartOptions options;
    options.playAddress = server_->Url("/v_19rrm66em8.html");
    std::unique_ptr<SingleInstance> instance;
    ASSERT_EQ(ClaimProgram({"lumaru", ""}, options, &instance), std::nullopt);
    QString played;
    const QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        auto* main = FindWindow<MainWindow>();
        ASSERT_NE(main, nullptr);
        const QUrl route(QString::fromStdString(RoutePrefix(0) + options.playAddress));
        WaitUntil([&] { return main->MainBrowser()->url() == route; });
        played = main->MainBrowser()->url().toString();
        main->close();
    });
    EXPECT_EQ(ProgramStart(), 0);
    EXPECT_EQ(played, QString::fromStdString(RoutePrefix(0) + options.playAddress));
}

// A later start whose request meets the program as it ends (here: stopped, then killed, while the
// request waits for its answer) is not lost with it: it comes up as the program itself.
TEST_F(OneProgramTest, ARequestMeetingTheProgramAsItEndsStartsTheProgramInstead) {
    const std::unique_ptr<QProcess> ending = Start({});
    ASSERT_TRUE(WaitUntil([&] { return Holder(true) == ending->processId(); }, 30s));
    const auto pid = static_cast<pid_t>(ending->processId());
    ::kill(pid, SIGSTOP);
    const std::unique_ptr<QProcess> later = Start({});
    QTest::qWait(1500);
    EXPECT_EQ(later->state(), QProcess::Running);
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(ending->waitForFinished(10000));
    EXPECT_TRUE(WaitUntil([&] { return Holder(true) == later->processId(); }, 30s));
    EXPECT_EQ(later->state(), QProcess::Running);
    later->kill();
    later->waitForFinished();
}

// A program killed outright leaves nothing in the way: the next start is the program, and hands
// nothing to the dead one. With a session bus and without.
TEST_F(OneProgramTest, AStartAfterTheProgramWasKilledComesUpAsTheProgram) {
    for (const bool withBus : {true, false}) {
        SCOPED_TRACE(withBus ? "session bus" : "runtime folder");
        const std::unique_ptr<QProcess> killed = Start({}, withBus);
        ASSERT_TRUE(WaitUntil([&] { return Holder(withBus) == killed->processId(); }, 30s));
        ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
        ASSERT_TRUE(killed->waitForFinished(10000));

        const std::unique_ptr<QProcess> next = Start({}, withBus);
        EXPECT_TRUE(WaitUntil([&] { return Holder(withBus) == next->processId(); }, 30s));
        EXPECT_EQ(next->state(), QProcess::Running);
        // And it answers the start after it.
        const std::unique_ptr<QProcess> later = Start({Url("/v_later.html")}, withBus);
        EXPECT_TRUE(later->waitForFinished(30000));
        EXPECT_EQ(later->exitCode(), 0);
        next->kill();
        next->waitForFinished();
    }
}

}  // namespace
}  // namespace lumaru::test
