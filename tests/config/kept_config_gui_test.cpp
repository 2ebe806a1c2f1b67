// Starts on the last good configuration: a page that gave routes is kept, and a later start whose
// page gives none plays the kept routes under a quiet notice, with no update question.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <random>

#include "app/main_window.h"
#include "common/shared_state.h"
#include "config/kept_config.h"
#include "config/notice_window.h"
#include "config/start_config.h"
#include "gui_test_support.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/gbk_text.h"
#include "toolkit/layout.h"
#include "toolkit/user_folders.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

class KeptConfigTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        WatchNotice();
    }

    // Ends this run and starts the program's state afresh on the same kept files.
    void Restart() {
        CloseAllWindowsAndReset(/*keepUserFiles=*/true);
        SetEndpoints(LoopbackEndpoints(*server_));
        desktop_ = &InstallRecordingDesktop();
        WatchNotice();
    }

    // The notice window's text as the first message box shows.
    void WatchNotice() {
        notice_.clear();
        desktop_->onMessage = [this](const RecordingDesktop::Message&) {
            if (auto* window = FindWindow<NoticeWindow>(); window && notice_.isEmpty()) {
                notice_ = Control<QPlainTextEdit>(window, "编辑框1")->toPlainText();
            }
        };
    }

    std::optional<KeptConfig> Kept() const {
        QFile file(KeptConfigPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return ParseKeptConfig(file.readAll().toStdString());
    }

    QString notice_;
};

TEST_F(KeptConfigTest, AStartThatReadsRoutesKeepsThem) {
    LoadMain();
    const std::optional<KeptConfig> kept = Kept();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->keptOn, QDate::currentDate().toString(Qt::ISODate).toStdString());
    for (int route = 0; route < 9; ++route) {
        EXPECT_EQ(kept->values.routes[static_cast<std::size_t>(route)], RoutePrefix(route));
    }
    EXPECT_EQ(FromGbk(kept->values.edition12), QStringLiteral("Lumaru远程标题"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(UserDataFolder()).entryList(QDir::Files), QStringList{"kept-config"});
}

// How a later start's page gives no route.
enum class PageFailure { kRefused, kHangsPastTheDeadline, kEmptyArticle };

class KeptStartTest : public KeptConfigTest, public testing::WithParamInterface<PageFailure> {};

TEST_P(KeptStartTest, PlaysTheKeptRoutesUnderAQuietNoticeWithoutAnUpdateQuestion) {
    // The first page announces a newer version: its routes are kept all the same.
    configPage_ =
        ConfigPage("[edition111]=" + RoutePrefix(0) + "[/edition111][edition5]=" + RoutePrefix(4) +
                   "[/edition5][edition12]=保存的标题[/edition12][edition3]=3.01[/edition3]"
                   "[editionn3]=3.00[/editionn3]");
    desktop_->answers = {kAnswerNo, kAnswerNo};
    LoadWindow<MainWindow>();
    ASSERT_EQ(desktop_->messages.size(), 2u);  // the update questions
    ASSERT_TRUE(Kept());

    Restart();
    switch (GetParam()) {
        case PageFailure::kRefused: {
            Endpoints endpoints = CurrentEndpoints();
            endpoints.remoteConfig = "http://127.0.0.1:1/config.html";
            SetEndpoints(endpoints);
            break;
        }
        case PageFailure::kHangsPastTheDeadline:
            pages_ = [](const Request& request) -> std::optional<Reply> {
                if (request.target == "/config.html") {
                    return Reply::Hang();
                }
                return std::nullopt;
            };
            break;
        case PageFailure::kEmptyArticle:
            configPage_ = ConfigPage("");
            break;
    }
    LoadMain();
    ASSERT_EQ(desktop_->messages.size(), 1u);
    EXPECT_EQ(desktop_->messages[0].text, QStringLiteral("已经是最新版本"));
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy年M月d日"));
    EXPECT_EQ(notice_, QStringLiteral("线路沿用%1保存的设置\n（暂时读不到配置页）").arg(day));
    EXPECT_EQ(main_->windowTitle(), QStringLiteral("保存的标题"));
    EXPECT_EQ(State().routeTable[4], RoutePrefix(4));

    const std::size_t before = server_->RequestCount();
    Control<QLineEdit>(main_, "编辑框1")->setText(QStringLiteral("http://video.example/v.html"));
    Control<QPushButton>(main_, "按钮2")->click();
    const std::string expected = "/route/0?u=http://video.example/v.html";
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<Request> requests = server_->Requests();
        return std::any_of(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                           [&](const Request& request) { return request.target == expected; });
    }));
}

std::string FailureName(const testing::TestParamInfo<PageFailure>& info) {
    switch (info.param) {
        case PageFailure::kRefused:
            return "Refused";
        case PageFailure::kHangsPastTheDeadline:
            return "Hangs";
        case PageFailure::kEmptyArticle:
            return "EmptyArticle";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(PageFailures, KeptStartTest,
                         testing::Values(PageFailure::kRefused, PageFailure::kHangsPastTheDeadline,
                                         PageFailure::kEmptyArticle),
                         FailureName);

// A kept file that is damaged or foreign counts as none: no routes from it, and no crash.
TEST_F(KeptConfigTest, ADamagedKeptFileGivesNoRoutes) {
    LoadMain();
    QFile good(KeptConfigPath());
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    good.close();
    std::mt19937 random(11);
    QByteArray noise(2048, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    const std::pair<const char*, std::function<void()>> damages[] = {
        {"cut in the middle",
         [&] { WriteFileAtomically(KeptConfigPath(), bytes.left(bytes.size() / 2)); }},
        {"random bytes", [&] { WriteFileAtomically(KeptConfigPath(), noise); }},
        {"empty", [&] { WriteFileAtomically(KeptConfigPath(), {}); }},
        {"a folder in its place",
         [&] {
             QFile::remove(KeptConfigPath());
             QDir().mkpath(KeptConfigPath());
         }},
    };
    for (const auto& [what, damage] : damages) {
        Restart();
        QFile::remove(KeptConfigPath());
        damage();
        Endpoints endpoints = CurrentEndpoints();
        endpoints.remoteConfig = "http://127.0.0.1:1/config.html";
        SetEndpoints(endpoints);
        main_ = LoadWindow<MainWindow>();
        for (const std::string& route : State().routeTable) {
            EXPECT_TRUE(route.empty()) << what;
        }
        // No page and nothing kept: the notice stays and says why, as on a first start.
        auto* notice = FindWindow<NoticeWindow>();
        ASSERT_TRUE(notice) << what;
        const QString text = Control<QPlainTextEdit>(notice, "编辑框1")->toPlainText();
        EXPECT_FALSE(text.contains(QStringLiteral("线路沿用"))) << what;
        EXPECT_TRUE(text.startsWith(QStringLiteral("读不到配置页"))) << what;
        QDir(KeptConfigPath()).removeRecursively();
    }
}

}  // namespace
}  // namespace lumaru::test
