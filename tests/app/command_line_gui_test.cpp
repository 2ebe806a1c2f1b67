// The command line: --config names the configuration page, an http or https address or a page of
// the user's own in a local file; a malformed one ends the program before any window opens.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/command_line.h"
#include "app/main_window.h"
#include "common/shared_state.h"
#include "gui_test_support.h"
#include "shell_fixture.h"

namespace lumaru::test {
namespace {

const ProgramInfo kInfo{"lumaru", "test"};

std::optional<int> Parse(std::vector<std::string> arguments, StartOptions* options) {
    arguments.insert(arguments.begin(), "lumaru");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return HandleCommandLine(static_cast<int>(arguments.size()), argv.data(), kInfo, options);
}

using CommandLineTest = ShellTest;

TEST_F(CommandLineTest, AConfigAddressOnTheServerIsReadInsteadOfTheCompiledOne) {
    pages_ = [this](const Request& request) -> std::optional<Reply> {
        if (request.target == "/own/config.html") {
            return Reply::Ok(ConfigPage("[edition111]=" + RoutePrefix(7) + "[/edition111]"));
        }
        return std::nullopt;
    };
    StartOptions options;
    ASSERT_EQ(Parse({"--config", server_->Url("/own/config.html")}, &options), std::nullopt);
    EXPECT_EQ(options.configAddress, server_->Url("/own/config.html"));
    ApplyStartOptions(options);
    LoadMain();
    EXPECT_EQ(State().routeTable[0], RoutePrefix(7));
}

TEST_F(CommandLineTest, AConfigPageOfTheUsersOwnIsReadFromItsFile) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("我的配置 page.html"));
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(QByteArray::fromStdString(ConfigPage(
        "[edition88]=http://own.example/?u=[/edition88][edition12]=我的标题[/edition12]")));
    page.close();
    for (const QString& argument : {path, QUrl::fromLocalFile(path).toString()}) {
        StartOptions options;
        ASSERT_EQ(Parse({"--config", argument.toStdString()}, &options), std::nullopt);
        EXPECT_EQ(options.configAddress, "file://" + path.toStdString());
        ApplyStartOptions(options);
        LoadMain();
        EXPECT_EQ(State().routeTable[1], "http://own.example/?u=");
        EXPECT_EQ(main_->windowTitle(), QStringLiteral("我的标题"));
        CloseAllWindowsAndReset();
        SetEndpoints(LoopbackEndpoints(*server_));
    }
}

TEST(CommandLine, AMalformedConfigAddressEndsWithStatusTwo) {
    for (const char* address : {"ftp://example.com/config.html", "javascript:alert(1)", "http://",
                                "https:///config.html", "/no/such/page.html", ""}) {
        StartOptions options;
        EXPECT_EQ(Parse({"--config", address}, &options), 2) << address;
        EXPECT_TRUE(options.configAddress.empty()) << address;
    }
    StartOptions options;
    EXPECT_EQ(Parse({"--config"}, &options), 2);
}

// An address to play: http or https with a host, as given (characters outside ASCII
// percent-encoded); anything else, or more than one, ends the start with status 2.
TEST(CommandLine, AnAddressToPlayIsAWebAddressAndNothingElse) {
    const std::pair<const char*, const char*> good[] = {
        {"https://www.iqiyi.com/v_19rrm66em8.html", "https://www.iqiyi.com/v_19rrm66em8.html"},
        {"http://v.qq.com/x/cover/abc.html?vid=1#t", "http://v.qq.com/x/cover/abc.html?vid=1#t"},
        {"HTTPS://Example.COM/视频", "https://example.com/%E8%A7%86%E9%A2%91"},
    };
    for (const auto& [argument, address] : good) {
        StartOptions options;
        EXPECT_EQ(Parse({argument}, &options), std::nullopt) << argument;
        EXPECT_EQ(options.playAddress, address) << argument;
    }
    for (const char* argument : {"file:///etc/passwd", "/home/me/film.mp4", "film", "ftp://a.b/c",
                                 "http://", "javascript:alert(1)", "https:///no-host", ""}) {
        StartOptions options;
        EXPECT_EQ(Parse({argument}, &options), 2) << argument;
        EXPECT_TRUE(options.playAddress.empty()) << argument;
    }
    StartOptions options;
    EXPECT_EQ(Parse({"https://a.example/1", "https://a.example/2"}, &options), 2);
}

// The program itself, as a user starts it: help lists the option, and a malformed address ends it
// with status 2 and a message before any window (no display is needed for either).
TEST(CommandLine, TheProgramListsTheOptionAndRefusesAMalformedAddress) {
    QProcess help;
    help.start(QStringLiteral(LUMARU_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("--config <ADDRESS>"));

    QProcess malformed;
    malformed.setProcessEnvironment([] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return environment;
    }());
    malformed.start(QStringLiteral(LUMARU_PROGRAM),
                    {QStringLiteral("--config"), QStringLiteral("ftp://example.com/c.html")});
    ASSERT_TRUE(malformed.waitForFinished(30000));
    EXPECT_EQ(malformed.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(malformed.exitCode(), 2);
    EXPECT_TRUE(malformed.readAllStandardError().contains("ftp://example.com/c.html"));
}

}  // namespace
}  // namespace lumaru::test
