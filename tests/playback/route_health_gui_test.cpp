// Route health beside every route, and routes of the user's own: the marks the route check puts on
// the selectors' items, and the route settings dialog whose prefixes play instead of the page's.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <random>

#include "app/main_window.h"
#include "common/shared_state.h"
#include "gui_test_support.h"
#include "playback/route_health.h"
#include "playback/route_settings_dialog.h"
#include "playback/route_table.h"
#include "playback/route_test_window.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/layout.h"
#include "toolkit/user_folders.h"
#include "toolkit/user_settings.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRouteKeys[] = {"edition111", "edition88", "edition333",
                                      "edition4",   "edition5",  "edition6",
                                      "edition7",   "edition8",  "edition9"};

RouteHealth MarkOf(const QComboBox* selector, int route) {
    return static_cast<RouteHealth>(selector->itemData(route, kRouteHealthRole).toInt());
}

bool CheckDone() {
    return WaitUntil([] { return !RouteHealthBoard::Instance().Checking(); }, 15s);
}

class RouteHealthTest : public ShellTest {
protected:
    // Route 1 answers after 2 s, route 2 with 404, route 5 never; route 3 has no prefix and
    // route 7's port refuses.
    void SetUp() override {
        ShellTest::SetUp();
        pages_ = [](const Request& request) -> std::optional<Reply> {
            if (request.target.starts_with("/route/1?")) {
                return Reply::Ok("slow").Delay(2s);
            }
            if (request.target.starts_with("/route/2?")) {
                return Reply::Make("404 Not Found", {}, "gone");
            }
            if (request.target.starts_with("/route/5?")) {
                return Reply::Hang();
            }
            return std::nullopt;
        };
        std::string entries;
        for (int route = 0; route < kRouteCount; ++route) {
            const std::string prefix = route == 3   ? std::string()
                                       : route == 7 ? "http://127.0.0.1:1/route/7?u="
                                                    : RoutePrefix(route);
            entries += std::string("[") + kRouteKeys[route] + "]=" + prefix + "[/" +
                       kRouteKeys[route] + "]";
        }
        configPage_ =
            ConfigPage(entries + "[edition3]=3.00[/edition3][editionn3]=3.00[/editionn3]");
    }

    // The settings dialog with `text` typed as route `route`'s own prefix.
    RouteSettingsDialog* TypeOverride(int route, const QString& text) {
        RouteSettingsDialog* dialog = RouteSettingsDialog::Open(main_);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("自己的前缀%1").arg(route));
        field->setText(text);
        return dialog;
    }
};

TEST_F(RouteHealthTest, EverySelectorMarksEachRouteWithItsHealth) {
    LoadMain();
    auto* selector = Control<QComboBox>(main_, "组合框1");
    selector->setCurrentIndex(4);
    // The check starts only once the window has painted, and then marks every route.
    ASSERT_TRUE(WaitUntil([] { return RouteHealthBoard::Instance().Checking(); }, 10s));
    ASSERT_TRUE(CheckDone());

    const RouteHealth expected[] = {
        RouteHealth::kAnswering,     RouteHealth::kSlow,         RouteHealth::kNotAnswering,
        RouteHealth::kNotConfigured, RouteHealth::kAnswering,    RouteHealth::kNotAnswering,
        RouteHealth::kAnswering,     RouteHealth::kNotAnswering, RouteHealth::kAnswering,
    };
    // The route test window's selector shows the same marks, as the search window's does.
    auto* test = LoadWindow<RouteTestWindow>();
    for (QComboBox* shown : {selector, Control<QComboBox>(test, "组合框1")}) {
        ASSERT_EQ(shown->count(), kRouteCount);
        for (int route = 0; route < kRouteCount; ++route) {
            EXPECT_EQ(MarkOf(shown, route), expected[route]) << "route " << route;
            EXPECT_EQ(shown->itemText(route), QString::fromUtf8(kRouteNames[route]));
            EXPECT_FALSE(shown->itemIcon(route).isNull());
        }
    }
    EXPECT_EQ(selector->currentIndex(), 4);
    EXPECT_TRUE(selector->itemData(1, Qt::ToolTipRole).toString().startsWith("较慢："));
    EXPECT_TRUE(selector->itemData(2, Qt::ToolTipRole).toString().contains("HTTP 404"));
    EXPECT_EQ(selector->toolTip(), selector->itemData(4, Qt::ToolTipRole).toString());
    // Picking a route that does not answer opens nothing: the mark says it all.
    selector->setCurrentIndex(7);
    EXPECT_TRUE(desktop_->messages.size() == 1);  // only the start's up-to-date message
}

TEST_F(RouteHealthTest, ARouteOfTheUsersOwnPlaysAndIsCheckedInsteadOfThePages) {
    LoadMain();
    ASSERT_TRUE(CheckDone());
    const std::string own = server_->Url("/own/3?u=");
    ASSERT_TRUE(TypeOverride(3, QString::fromStdString(own))->Save());
    EXPECT_EQ(State().routeOverrides[3], own);
    // Saving checks again: the route that had no prefix now answers with the user's.
    ASSERT_TRUE(CheckDone());
    EXPECT_EQ(MarkOf(Control<QComboBox>(main_, "组合框1"), 3), RouteHealth::kAnswering);

    Control<QComboBox>(main_, "组合框1")->setCurrentIndex(3);
    Control<QLineEdit>(main_, "编辑框1")->setText(QStringLiteral("http://v.example/a.html"));
    QTest::mouseClick(Control<QPushButton>(main_, "按钮2"), Qt::LeftButton);
    const QUrl expected(QString::fromStdString(own + "http://v.example/a.html"));
    EXPECT_TRUE(WaitUntil([&] { return main_->MainBrowser()->url() == expected; }));

    // The route test plays it too.
    auto* test = LoadWindow<RouteTestWindow>();
    Control<QComboBox>(test, "组合框1")->setCurrentIndex(3);
    QTest::mouseClick(Control<QPushButton>(test, "按钮1"), Qt::LeftButton);
    auto* testBrowser = Control<Browser>(test, "超文本浏览框1");
    EXPECT_TRUE(WaitUntil([&] { return testBrowser->url().toString().startsWith(own.c_str()); }));
}

TEST_F(RouteHealthTest, AnOverrideSurvivesBuildingTheWindowsAgain) {
    LoadMain();
    const std::string own = server_->Url("/own/0?u=");
    ASSERT_TRUE(TypeOverride(0, QString::fromStdString(own))->Save());

    CloseAllWindowsAndReset(/*keepUserFiles=*/true);
    SetEndpoints(LoopbackEndpoints(*server_));
    ASSERT_TRUE(State().routeOverrides[0].empty());
    LoadMain();
    EXPECT_EQ(State().routeOverrides[0], own);
    auto* dialog = RouteSettingsDialog::Open(main_);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("自己的前缀0"))->text(),
              QString::fromStdString(own));

    // An empty field gives the route back to the page's prefix.
    TypeOverride(0, QString());
    ASSERT_TRUE(dialog->Save());
    EXPECT_TRUE(State().routeOverrides[0].empty());
    CloseAllWindowsAndReset(/*keepUserFiles=*/true);
    SetEndpoints(LoopbackEndpoints(*server_));
    LoadMain();
    EXPECT_TRUE(State().routeOverrides[0].empty());
}

TEST_F(RouteHealthTest, AnythingButAWebAddressIsRefusedBesideItsFieldAndNothingIsSaved) {
    LoadMain();
    TypeOverride(0, QString::fromStdString(server_->Url("/own/0?u=")));
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "ftp://x/", "x y"}) {
        RouteSettingsDialog* dialog = TypeOverride(6, QString::fromUtf8(refused));
        EXPECT_FALSE(dialog->Save()) << refused;
        auto* problem = dialog->findChild<QLabel*>(QStringLiteral("提示6"));
        EXPECT_TRUE(problem->isVisibleTo(dialog)) << refused;
        EXPECT_FALSE(problem->text().isEmpty());
        EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("提示0"))->isVisibleTo(dialog));
        EXPECT_TRUE(dialog->isVisible());
    }
    // Nothing of it was saved, the good field neither.
    EXPECT_EQ(State().routeOverrides, RouteTable{});
    EXPECT_FALSE(QFile::exists(UserSettingsPath()));
}

// A settings file that is damaged, or a folder in its place, gives no routes of the user's own.
TEST_F(RouteHealthTest, ADamagedSettingsFileGivesNoOverrides) {
    std::mt19937 random(5);
    QByteArray noise(4096, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    // Random bytes, values that are no web address, a file cut in the middle of a value.
    const QByteArray damaged[] = {
        noise,
        "[routes]\noverride0=javascript:alert(1)\noverride4=file:///etc/passwd\n",
        "[routes]\noverride1=\"http:/",
        QByteArray("[routes]\noverride2=\x00\x01http://a.example/", 36),
    };
    for (const QByteArray& bytes : damaged) {
        ASSERT_TRUE(WriteFileAtomically(UserSettingsPath(), bytes));
        LoadMain();
        EXPECT_EQ(State().routeOverrides, RouteTable{}) << bytes.left(40).toStdString();
        CloseAllWindowsAndReset();
        SetEndpoints(LoopbackEndpoints(*server_));
    }
    ASSERT_TRUE(QDir().mkpath(UserSettingsPath()));
    LoadMain();
    EXPECT_EQ(State().routeOverrides, RouteTable{});
}

}  // namespace
}  // namespace lumaru::test
