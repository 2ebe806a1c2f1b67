#include "live/live_window.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>

#include "app/main_window.h"
#include "gui_test_support.h"
#include "live/live_category.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/clickable_label.h"
#include "toolkit/layout.h"
#include "toolkit/window_registry.h"

// Readable failure messages for the list's texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

std::string Entry(const std::string& sid, const std::string& title) {
    return "<li class=\"video-item\" data-sid=\"" + sid + "\" data-ssid=\"" + sid +
           "\">\n<a href=\"/" + sid + "\" title=\"" + title + "\" target=\"_blank\">" + title +
           "</a></li>\n";
}

// A category page whose rooms are numbered from `first`, titled "<prefix> <number>".
std::string CategoryPage(int first, int count, const std::string& prefix) {
    std::string page = "<html><head><meta charset=\"utf-8\"></head><body><ul>\n";
    for (int room = first; room < first + count; ++room) {
        page += Entry(std::to_string(room), prefix + " " + std::to_string(room));
    }
    return page + "</ul></body></html>";
}

// The live site of these tests, below "/live": every category answers at once with rooms of its
// own, except the few the tests need slow, endless or changing.
class LiveWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        pages_ = [this](const Request& request) -> std::optional<Reply> {
            const std::string& target = request.target;
            if (target == "/live/game/lol") {
                // Each visit shows other rooms, so a refill can be told from the first fill.
                const int visit = lolVisits_++;
                return Reply::Ok(CategoryPage(100 + 10 * visit, 3, "LOL"));
            }
            if (target == "/live/game/dnf") {
                return Reply::Ok(CategoryPage(200, 5, "慢")).Delay(1500ms);
            }
            if (target == "/live/game/hearthstone") {
                return Reply::Hang();
            }
            if (target == "/live/others") {
                return Reply::Ok(CategoryPage(10000, 3000, "多"));
            }
            if (target == "/live/") {
                return Reply::Ok(CategoryPage(777, 2, "首页"));
            }
            if (target.starts_with("/live/")) {
                return Reply::Ok(CategoryPage(300, 2, target));
            }
            return std::nullopt;
        };
        LoadMain();
        QTest::mouseClick(Control<ClickableLabel>(main_, "超级链接框1"), Qt::LeftButton);
        live_ = FindWindow<LiveWindow>();
        ASSERT_TRUE(live_);
        rooms_ = Control<QTreeWidget>(live_, "超级列表框1");
    }

    void Click(const char* button) {
        QTest::mouseClick(Control<QPushButton>(live_, button), Qt::LeftButton);
    }

    std::vector<QStringList> Rows() const {
        std::vector<QStringList> rows;
        for (int row = 0; row < rooms_->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = rooms_->topLevelItem(row);
            rows.push_back({item->text(0), item->text(1), item->text(2)});
        }
        return rows;
    }

    // Waits until the list shows exactly these rows, cells and all.
    bool RowsBecome(const std::vector<QStringList>& rows) {
        if (WaitUntil([&] { return Rows() == rows; })) {
            return true;
        }
        EXPECT_EQ(Rows(), rows);
        return false;
    }

    bool RowsReach(int count) {
        return WaitUntil([&] { return rooms_->topLevelItemCount() >= count; });
    }

    bool Requested(const std::string& target) const {
        const auto requests = server_->Requests();
        return std::any_of(requests.begin(), requests.end(),
                           [&](const Request& request) { return request.target == target; });
    }

    bool BrowserReaches(const std::string& path) {
        const QUrl address(Url(path));
        return WaitUntil([&] { return main_->MainBrowser()->url() == address; });
    }

    std::atomic<int> lolVisits_ = 0;
    LiveWindow* live_ = nullptr;
    QTreeWidget* rooms_ = nullptr;
};

TEST_F(LiveWindowTest, OpensBesideTheMainWindowWithItsLayout) {
    EXPECT_TRUE(live_->isVisible());
    EXPECT_EQ(live_->windowTitle(), QStringLiteral("LumaruVIP歪歪直播"));
    EXPECT_EQ(live_->Left(), main_->Left() + main_->OuterWidth());
    EXPECT_EQ(live_->Top(), main_->Top());
    EXPECT_EQ(live_->TrayIcon(), nullptr) << "no tray icon before the first minimise";

    for (const LiveCategory& category : LiveCategoryTable) {
        auto* button = Control<QPushButton>(live_, category.button);
        ASSERT_TRUE(button) << category.button;
        EXPECT_EQ(button->text(), QString::fromUtf8(category.caption));
    }
    EXPECT_EQ(rooms_->geometry(), QRect(72, 24, 264, 296));
    const QHeaderView* header = rooms_->header();
    EXPECT_EQ(rooms_->headerItem()->text(0), QStringLiteral("序号"));
    EXPECT_EQ(rooms_->headerItem()->text(1), QStringLiteral("房间名"));
    EXPECT_EQ(rooms_->headerItem()->text(2), QStringLiteral("房间ID"));
    EXPECT_EQ(header->sectionSize(0), 40);
    EXPECT_EQ(header->sectionSize(1), 120);
    EXPECT_EQ(header->sectionSize(2), 100);

    // The background label spans the window beneath every other control.
    auto* background = Control<QLabel>(live_, "标签1");
    EXPECT_EQ(background->geometry(), QRect(0, -80, 448, 480));
    EXPECT_TRUE(background->text().isEmpty());
    const QPoint onButton = Control<QPushButton>(live_, "按钮13")->geometry().center();
    EXPECT_EQ(live_->childAt(onButton), Control<QPushButton>(live_, "按钮13"));
}

TEST_F(LiveWindowTest, EachButtonFetchesItsCategoryAndListsItsRoomsInPageOrder) {
    Click("按钮1");
    ASSERT_TRUE(RowsBecome({{"1", "首页 777", "777"}, {"2", "首页 778", "778"}}));
    EXPECT_TRUE(Requested("/live/"));

    Click("按钮13");
    ASSERT_TRUE(
        RowsBecome({{"1", "/live/game/dota 300", "300"}, {"2", "/live/game/dota 301", "301"}}));
    EXPECT_TRUE(Requested("/live/game/dota"));
}

TEST_F(LiveWindowTest, ASecondClickClearsTheListAndRefillsIt) {
    Click("按钮10");
    ASSERT_TRUE(
        RowsBecome({{"1", "LOL 100", "100"}, {"2", "LOL 101", "101"}, {"3", "LOL 102", "102"}}));

    Click("按钮10");
    EXPECT_EQ(rooms_->topLevelItemCount(), 0) << "cleared by the click itself";
    EXPECT_TRUE(
        RowsBecome({{"1", "LOL 110", "110"}, {"2", "LOL 111", "111"}, {"3", "LOL 112", "112"}}));
}

TEST_F(LiveWindowTest, ANewClickStopsTheOlderRunSoItsRowsNeverJoinTheNewList) {
    Click("按钮11");  // its page comes late
    ASSERT_TRUE(WaitUntil([&] { return Requested("/live/game/dnf"); }));
    Click("按钮12");
    const std::vector<QStringList> cf = {{"1", "/live/game/cf 300", "300"},
                                         {"2", "/live/game/cf 301", "301"}};
    ASSERT_TRUE(RowsBecome(cf));
    QTest::qWait(2500);  // well past the moment the older page would have come
    EXPECT_EQ(Rows(), cf);
}

TEST_F(LiveWindowTest, DoubleClickPlaysTheSelectedRoomInTheMainBrowser) {
    Click("按钮1");
    ASSERT_TRUE(RowsReach(2));
    QTreeWidgetItem* room = rooms_->topLevelItem(0);
    ASSERT_EQ(room->text(2), QStringLiteral("777"));
    const QPoint onRow = rooms_->visualItemRect(room).center();
    QTest::mouseClick(rooms_->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(rooms_->viewport(), Qt::LeftButton, {}, onRow);
    EXPECT_TRUE(BrowserReaches("/live/777/777"));
    EXPECT_TRUE(main_->isVisible());
}

TEST_F(LiveWindowTest, AnEmptyRoomNumberPlaysTheEmptyPath) {
    // No row selected: the empty list area is double-clicked.
    QTest::mouseDClick(rooms_->viewport(), Qt::LeftButton, {}, QPoint(20, 200));
    EXPECT_TRUE(BrowserReaches("/live//"));

    main_->MainBrowser()->SetAddress(Url("/elsewhere.html"));
    ASSERT_TRUE(BrowserReaches("/elsewhere.html"));
    Click("按钮17");  // with the edit box empty
    EXPECT_TRUE(BrowserReaches("/live//"));
}

TEST_F(LiveWindowTest, ATypedRoomNumberPlaysWhateverTheListShows) {
    Click("按钮1");
    ASSERT_TRUE(RowsReach(2));
    rooms_->setCurrentItem(rooms_->topLevelItem(1));
    Control<QLineEdit>(live_, "编辑框1")->setText(QStringLiteral("888"));
    Click("按钮17");
    EXPECT_TRUE(BrowserReaches("/live/888/888"));
}

TEST_F(LiveWindowTest, MinimisingGoesToItsOwnTrayIconAndALeftClickBringsItBackCentred) {
    live_->WritePositionState(kPositionMinimised);
    EXPECT_FALSE(live_->isVisible());
    QSystemTrayIcon* tray = live_->TrayIcon();
    ASSERT_TRUE(tray);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->toolTip(), QStringLiteral("LumaruVIP"));
    EXPECT_FALSE(tray->icon().isNull());
    EXPECT_NE(tray->icon().cacheKey(), main_->TrayIcon()->icon().cacheKey());

    emit tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(live_->isVisible());

    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(live_->isVisible());
    EXPECT_EQ(live_->ReadPositionState(), kPositionNormal);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((live_->frameGeometry().center() - centre).manhattanLength(), 2);
    EXPECT_EQ(live_->TrayIcon(), tray);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Lumaruyy直播"));
}

TEST_F(LiveWindowTest, TheTrayMenuOpensAndClosesTheWindow) {
    live_->WritePositionState(kPositionMinimised);
    QSystemTrayIcon* tray = live_->TrayIcon();
    ASSERT_TRUE(tray);
    auto* menu = live_->findChild<QMenu*>(QStringLiteral("菜单1"));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("打开"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("关闭"));

    emit tray->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    menu->hide();

    menu->actions()[0]->trigger();  // "打开"
    EXPECT_TRUE(live_->isVisible());
    EXPECT_EQ(tray->toolTip(), QStringLiteral("LumaruVIP"));

    main_->hide();
    const QPointer<LiveWindow> live(live_);
    menu->actions()[1]->trigger();  // "关闭"
    EXPECT_TRUE(live_->IsDestroyed());
    EXPECT_FALSE(tray->isVisible());
    EXPECT_TRUE(main_->isVisible());
    EXPECT_EQ(FindWindow<LiveWindow>(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return live.isNull(); }));
}

TEST_F(LiveWindowTest, ClosingWhileRunsAreUnderWayStopsThemPromptly) {
    Click("按钮16");  // three thousand rooms
    ASSERT_TRUE(RowsReach(1));
    Click("按钮14");  // a page that never comes
    ASSERT_TRUE(WaitUntil([&] { return Requested("/live/game/hearthstone"); }));
    Click("按钮16");
    ASSERT_TRUE(RowsReach(1));

    const QPointer<LiveWindow> live(live_);
    const auto before = std::chrono::steady_clock::now();
    live_->close();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_TRUE(WaitUntil([&] { return live.isNull(); }));
    // Whatever the run had issued is carried out against a list that is gone.
    QTest::qWait(300);
    EXPECT_TRUE(main_->isVisible());
}

}  // namespace
}  // namespace lumaru::test
