#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/main_window.h"
#include "app/program.h"
#include "common/shared_state.h"
#include "config/notice_window.h"
#include "gui_test_support.h"
#include "shell_fixture.h"
#include "toolkit/layout.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {
namespace {

using NoticeTest = ShellTest;

TEST_F(NoticeTest, EqualVersionsSayUpToDateThenShowTheMainWindow) {
    LoadMain();
    ASSERT_EQ(desktop_->messages.size(), 1u);
    EXPECT_EQ(desktop_->messages[0].text, QStringLiteral("已经是最新版本"));
    EXPECT_EQ(desktop_->messages[0].title, QStringLiteral("信息："));
    EXPECT_EQ(desktop_->messages[0].style, kButtonsOk);
    EXPECT_EQ(FindWindow<NoticeWindow>(), nullptr);
    EXPECT_EQ(main_->windowTitle(), QStringLiteral("Lumaru远程标题"));
    EXPECT_EQ(State().routeTable[4], RoutePrefix(4));
}

// Answers to the update questions and what they open; "GROUP" stands for the chat group's page.
struct UpdateCase {
    const char* what;
    std::vector<int> answers;
    std::string download;
    QStringList opened;
};

class UpdateFlowTest : public ShellTest, public testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateFlowTest, DifferentVersionsOfferTheUpdateAndEndTheProgram) {
    const UpdateCase& c = GetParam();
    configPage_ = ConfigPage(
        "[edition3]=v3.1[/edition3][editionn3]=V3.1[/editionn3]"
        "[explain]=修复若干问题[/explain][downloadURL]=" +
        c.download + "[/downloadURL]");
    desktop_->answers.assign(c.answers.begin(), c.answers.end());
    bool loopRan = false;
    // The loop never runs, so the timer outlives the test: it goes with this scope, or a later
    // test's events would fire it into this finished frame.
    const QObject scope;
    QTimer::singleShot(0, &scope, [&] { loopRan = true; });
    EXPECT_EQ(ProgramStart(), 0);
    EXPECT_FALSE(loopRan);
    ASSERT_GE(desktop_->messages.size(), 1u);
    EXPECT_EQ(desktop_->messages[0].text,
              QStringLiteral("发现新版本：\r\n修复若干问题\r\n是否下载更新？"));
    EXPECT_EQ(desktop_->messages[0].title, QStringLiteral("当前版本：3.00"));
    EXPECT_EQ(desktop_->messages[0].style, kButtonsYesNo | kIconQuestion);
    if (desktop_->messages.size() > 1) {
        EXPECT_EQ(desktop_->messages[1].title, QStringLiteral("温馨提示"));
        EXPECT_EQ(desktop_->messages[1].text,
                  QStringLiteral(
                      "最新版本QQ群123456中也有\r\n你可以快速加群，和手动加群\r\n是否快速加群？"));
    }
    EXPECT_EQ(desktop_->messages.size(), c.answers.size());
    QStringList expected = c.opened;
    expected.replaceInStrings(QStringLiteral("GROUP"), Url("/group.html"));
    EXPECT_EQ(desktop_->opened, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateFlowTest,
    testing::Values(
        UpdateCase{"yes opens the download",
                   {kAnswerYes},
                   "https://example.com/lumaru.exe",
                   {"https://example.com/lumaru.exe"}},
        UpdateCase{"no, no opens nothing", {kAnswerNo, kAnswerNo}, "https://example.com/a.exe", {}},
        UpdateCase{"no, yes opens the group",
                   {kAnswerNo, kAnswerYes},
                   "https://example.com/a.exe",
                   {"GROUP"}},
        UpdateCase{"a local file is never opened", {kAnswerYes}, "file:///etc/passwd", {}},
        UpdateCase{"an empty address is never opened", {kAnswerYes}, "", {}}),
    [](const testing::TestParamInfo<UpdateCase>& info) { return std::to_string(info.index); });

TEST_F(NoticeTest, OfflineKeepsTheNoticeOpenWithTheMainWindowHidden) {
    configPage_ = ConfigPage("[explain]=公告[/explain][edition111]=http://r/[/edition111]");
    desktop_->connected = false;
    // The page is unreachable too: every prefix must come out empty.
    server_->SetHandler([](const Request&) { return Reply::Raw(""); });
    main_ = LoadWindow<MainWindow>();
    auto* notice = FindWindow<NoticeWindow>();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(main_->isVisible());
    EXPECT_TRUE(desktop_->messages.empty());
    notice->close();
    EXPECT_TRUE(main_->isVisible());
    for (const std::string& prefix : State().routeTable) {
        EXPECT_TRUE(prefix.empty());
    }
}

TEST_F(NoticeTest, OfflineShowsTheNoticeTextReadFromThePage) {
    configPage_ = ConfigPage("[explain]=公告[/explain]");
    desktop_->connected = false;
    main_ = LoadWindow<MainWindow>();
    auto* notice = FindWindow<NoticeWindow>();
    ASSERT_TRUE(notice);
    EXPECT_EQ(Control<QPlainTextEdit>(notice, "编辑框1")->toPlainText(), QStringLiteral("公告"));
}

// A first start with no page and nothing kept says why it has no routes and where to set them,
// instead of showing an empty box.
TEST_F(NoticeTest, AFirstStartWithoutThePageSaysWhyItHasNoRoutes) {
    desktop_->connected = false;
    server_->SetHandler([](const Request&) { return Reply::Raw(""); });
    main_ = LoadWindow<MainWindow>();
    auto* notice = FindWindow<NoticeWindow>();
    ASSERT_TRUE(notice);
    const QString text = Control<QPlainTextEdit>(notice, "编辑框1")->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("读不到配置页"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("“线路设置…”"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("--config"))) << text.toStdString();
}

// A first start whose page cannot be read while the connection works (the page gone, moved or
// unreachable) and with nothing kept is not "up to date": the notice stays, says why there are no
// routes, and leads to the route settings.
class NoPageTest : public ShellTest, public testing::WithParamInterface<int> {};

TEST_P(NoPageTest, AFirstStartWithoutAReadablePageNeverSaysUpToDate) {
    switch (GetParam()) {
        case 0:  // nothing listens
            SetEndpoints([&] {
                Endpoints endpoints = CurrentEndpoints();
                endpoints.remoteConfig = "http://127.0.0.1:1/config.html";
                return endpoints;
            }());
            break;
        case 1:  // the page is gone
            server_->SetHandler(
                [](const Request&) { return Reply::Make("404 Not Found", {}, "gone"); });
            break;
        case 2:  // a page without the markers, as a parked domain shows
            server_->SetHandler([](const Request&) { return Reply::Ok("<p>parked</p>"); });
            break;
    }
    main_ = LoadWindow<MainWindow>();
    EXPECT_TRUE(desktop_->messages.empty()) << desktop_->messages[0].text.toStdString();
    auto* notice = FindWindow<NoticeWindow>();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(Control<QPlainTextEdit>(notice, "编辑框1")
                    ->toPlainText()
                    .startsWith(QStringLiteral("读不到配置页")));
    // "线路设置…" leads there: the notice goes, and the route settings open over the main window.
    QTest::mouseClick(Control<QPushButton>(notice, "线路设置"), Qt::LeftButton);
    EXPECT_TRUE(main_->isVisible());
    EXPECT_FALSE(FindWindow<NoticeWindow>());
    EXPECT_TRUE(WaitUntil([&] {
        const auto* dialog = main_->findChild<QDialog*>();
        return dialog && dialog->isVisible();
    }));
}

std::string PageName(const testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"Unreachable", "NotFound", "NoMarkers"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Pages, NoPageTest, testing::Values(0, 1, 2), PageName);

}  // namespace
}  // namespace lumaru::test
