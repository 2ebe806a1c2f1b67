/*
 * GUI tests that drive the video search window through its controls, against a local server that
 * answers search requests with a reply the test chooses. SetUp installs a page handler for targets
 * under the search prefix, loads the main window and the search window, and finds the results
 * list. Because the search runs on a worker, each test clicks a button and then polls with
 * WaitUntil until the request reaches the server and the rows or the status line appear. The tests
 * cover layout, escaping of the title, filling the list, progress and empty-result messages,
 * playback through routes on double click, duplicate removal, and stopping the worker when the
 * window closes.
 */
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <mutex>

#include "app/main_window.h"
#include "common/shared_state.h"
#include "fixtures.h"
#include "gui_test_support.h"
#include "search/search_window.h"
#include "shell_fixture.h"
#include "text/text_encodings.h"
#include "toolkit/browser.h"
#include "toolkit/layout.h"
#include "toolkit/list_status.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

// Marks requests bound for the search site. Both the page handler and SearchTargets filter by it,
// so the browser's own requests are ignored.
constexpr const char* kSearchPrefix = "/videosearch/";

class SearchWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The handler runs on the server's thread, so it copies searchReply_ under replyMutex_.
        // Answer can therefore change the reply while a search is running.
        pages_ = [this](const Request& request) -> std::optional<Reply> {
            // rfind(prefix, 0) can match only at position 0, so this is a starts-with test; any
            // other target gets nullopt and is declined.
            if (request.target.rfind(kSearchPrefix, 0) != 0) {
                return std::nullopt;
            }
            std::lock_guard lock(replyMutex_);
            return searchReply_;
        };
        LoadMain();
        window_ = LoadWindow<SearchWindow>();
        list_ = Control<QTreeWidget>(window_, "超级列表框1");
    }

    // Takes effect for the next search request the server handles; until the first call, every
    // search gets the default empty page.
    void Answer(Reply reply) {
        std::lock_guard lock(replyMutex_);
        searchReply_ = std::move(reply);
    }

    void Search(const char* button, const QString& title) {
        Control<QLineEdit>(window_, "编辑框1")->setText(title);
        QTest::mouseClick(Control<QPushButton>(window_, button), Qt::LeftButton);
    }

    std::vector<std::string> SearchTargets() const {
        std::vector<std::string> targets;
        for (const Request& request : server_->Requests()) {
            if (request.target.rfind(kSearchPrefix, 0) == 0) {
                targets.push_back(request.target);
            }
        }
        return targets;
    }

    // Searches and waits for the search site's request and for `rows` rows.
    void SearchAndWait(const char* button, const QString& title, int rows) {
        // Counts requests rather than comparing targets, because searching twice for the same
        // title produces identical target strings.
        const std::size_t before = SearchTargets().size();
        Search(button, title);
        ASSERT_TRUE(WaitUntil([&] { return SearchTargets().size() > before; }));
        // Every row carries a name once its last cell is written.
        ASSERT_TRUE(WaitUntil([&] {
            return list_->topLevelItemCount() == rows &&
                   (rows == 0 || !list_->topLevelItem(rows - 1)->text(3).isEmpty());
        }));
    }

    QString Status() const {
        const QLabel* line = ListStatusLine(list_);
        // A hidden status line reads as an empty string, so Status().isEmpty() means that no
        // message is shown.
        return line && line->isVisible() ? line->text() : QString();
    }

    QStringList Row(int row) const {
        QStringList cells;
        for (int column = 0; column < 4; ++column) {
            cells << list_->topLevelItem(row)->text(column);
        }
        return cells;
    }

    void DoubleClick(const QPoint& at) {
        QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, at);
    }

    std::mutex replyMutex_;
    // An empty OK page, so a search made before any Answer finishes with no rows.
    Reply searchReply_ = Reply::Ok("");
    SearchWindow* window_ = nullptr;
    QTreeWidget* list_ = nullptr;
};

TEST_F(SearchWindowTest, LayoutAndTheHelpMessage) {
    EXPECT_EQ(window_->windowTitle(), QString());
    QStringList titles;
    QList<int> widths;
    for (int column = 0; column < list_->columnCount(); ++column) {
        titles << list_->headerItem()->text(column);
        widths << list_->columnWidth(column);
    }
    EXPECT_EQ(titles, QStringList({"序号", "集数", "播放地址", "电影名称"}));
    // Column widths in pixels for the four columns, in header order.
    EXPECT_EQ(widths, QList<int>({50, 80, 270, 100}));
    auto* routes = Control<QComboBox>(window_, "组合框1");
    EXPECT_EQ(routes->count(), 9);
    EXPECT_EQ(routes->currentIndex(), 0);
    EXPECT_EQ(routes->itemText(4), QStringLiteral("优酷线路"));

    // Counts messages before the click, so exactly one new message must follow the help button.
    const std::size_t before = desktop_->messages.size();
    QTest::mouseClick(Control<QPushButton>(window_, "按钮3"), Qt::LeftButton);
    ASSERT_EQ(desktop_->messages.size(), before + 1);
    EXPECT_EQ(desktop_->messages.back().text,
              QStringLiteral("输入视频名字点搜索，自己区分电影，电视剧，然后看播放地址属于那个平台"
                             "线路选择那个线路然后双击地址"));
    EXPECT_EQ(desktop_->messages.back().style, 0);
    EXPECT_EQ(desktop_->messages.back().title, QStringLiteral("信息："));
}

// Every byte of the title is percent-escaped, ASCII included: "ab" becomes %61%62. An empty title
// gives an empty kw parameter.
TEST_F(SearchWindowTest, TheRequestCarriesEveryUtf8ByteOfTheTitle) {
    const struct {
        QString title;
        std::string query;
    } cases[] = {
        {QStringLiteral("ab"), "%61%62"},
        {QStringLiteral("中"), "%E4%B8%AD"},
        {QString(), ""},
    };
    for (const auto& c : cases) {
        // Uses the default empty reply, so each search is expected to end with no rows.
        SearchAndWait("按钮1", c.title, 0);
        EXPECT_EQ(SearchTargets().back(), "/videosearch/index.php?kw=" + c.query + "&from=");
    }
}

TEST_F(SearchWindowTest, SeriesAndFilmSearchesFillTheList) {
    Answer(Reply::Ok(ReadFixture("search/series.html")));
    // The trailing space in the title appears in the name column, so the title is copied as typed,
    // not trimmed.
    SearchAndWait("按钮1", QStringLiteral("琅琊榜 "), 3);
    EXPECT_EQ(Row(2), QStringList({"3", "第12集", "http://v.youku.com/v_show/id_XMlangya12.html",
                                   "琅琊榜 "}));
    EXPECT_EQ(Status(), QString());

    Answer(Reply::Ok(ReadFixture("search/films.html")));
    // In a film search, the typed title fills the episode column and the page's film name fills
    // the name column, the reverse of a series search.
    SearchAndWait("按钮2", QStringLiteral("绝地"), 2);
    EXPECT_EQ(Row(0),
              QStringList({"1", "绝地", "http://www.iqiyi.com/v_19rrjuedi.html", "绝地逃亡"}));
    EXPECT_EQ(Row(1).at(3), QStringLiteral("绝地逃亡（国语版）"));
}

TEST_F(SearchWindowTest, TheListShowsProgressAndWhyItStayedEmpty) {
    // The 1.5 s delay keeps the progress text on screen long enough for the poll to see it before
    // rows arrive.
    Answer(Reply::Ok(ReadFixture("search/series.html")).Delay(1500ms));
    Search("按钮1", QStringLiteral("ab"));
    EXPECT_TRUE(WaitUntil([&] { return Status() == QStringLiteral("正在搜索…"); }));
    EXPECT_TRUE(WaitUntil([&] { return list_->topLevelItemCount() == 3; }));
    EXPECT_TRUE(WaitUntil([&] { return Status().isEmpty(); }));

    // A 404 leaves the list empty, and the status line then explains that the result page could
    // not be opened.
    Answer(Reply::Make("404 Not Found", {}, ""));
    SearchAndWait("按钮1", QStringLiteral("ab"), 0);
    EXPECT_TRUE(WaitUntil([&] { return Status() == QStringLiteral("没能打开搜索结果页"); }));

    // A page that opens but contains no matching entries gives a different message from a failed
    // fetch.
    Answer(Reply::Ok(ReadFixture("search/no_entries.html")));
    SearchAndWait("按钮1", QStringLiteral("ab"), 0);
    EXPECT_TRUE(
        WaitUntil([&] { return Status() == QStringLiteral("搜索结果页上没有电视剧的播放地址"); }));
}

TEST_F(SearchWindowTest, DoubleClickPlaysThroughTheFirstFiveRoutesOnly) {
    Answer(Reply::Ok(ReadFixture("search/series.html")));
    SearchAndWait("按钮1", QStringLiteral("ab"), 3);
    Browser* browser = main_->MainBrowser();
    auto* routes = Control<QComboBox>(window_, "组合框1");
    const QTreeWidgetItem* row = list_->topLevelItem(2);
    // The centre of row 2's rectangle in viewport coordinates, so that the double click lands on
    // that row.
    const QPoint onRow = list_->visualItemRect(row).center();

    routes->setCurrentIndex(4);
    DoubleClick(onRow);
    const QUrl played(
        QString::fromStdString(RoutePrefix(4) + "http://v.youku.com/v_show/id_XMlangya12.html"));
    // The browser must receive route 4's prefix followed directly by the row's play address.
    ASSERT_TRUE(WaitUntil([&] { return browser->url() == played; }));

    for (int route : {5, 8}) {
        routes->setCurrentIndex(route);
        DoubleClick(onRow);
    }
    // Nothing is expected to happen for routes 5 and 8, so the test waits a fixed time instead of
    // polling for an event.
    QTest::qWait(500);
    EXPECT_EQ(browser->url(), played);
    // Also checks that no request the browser made carried route 5 or 8 in its path.
    for (const Request& request : BrowserRequests()) {
        EXPECT_EQ(request.target.find("/route/5"), std::string::npos);
        EXPECT_EQ(request.target.find("/route/8"), std::string::npos);
    }

    // With no row selected the route's prefix alone is played.
    list_->clearSelection();
    routes->setCurrentIndex(1);
    // A point 40 px above the bottom of the viewport, below the three rows, so the double click
    // hits no item.
    DoubleClick(QPoint(20, list_->viewport()->height() - 40));
    EXPECT_TRUE(
        WaitUntil([&] { return browser->url() == QUrl(QString::fromStdString(RoutePrefix(1))); }));
}

TEST_F(SearchWindowTest, DuplicateRemovalThinsTheListInPlace) {
    for (const char* address :
         {"http://v/12", "http://v/1", "http://v/a", "", "http://v/a", "http://v/123"}) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(2, QString::fromUtf8(address));
    }
    QTest::mouseClick(Control<QPushButton>(window_, "按钮4"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return list_->topLevelItemCount() == 3; }));
    QStringList left;
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        left << list_->topLevelItem(row)->text(2);
    }
    EXPECT_EQ(left, QStringList({"http://v/12", "http://v/a", "http://v/123"}));
}

TEST_F(SearchWindowTest, DuplicateRemovalStopsARunningSearch) {
    // A hanging reply keeps the search worker waiting on its fetch, so the progress text stays on
    // screen until something stops it.
    Answer(Reply::Hang());
    Search("按钮1", QStringLiteral("ab"));
    ASSERT_TRUE(WaitUntil([&] { return SearchTargets().size() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return Status() == QStringLiteral("正在搜索…"); }));
    QTest::mouseClick(Control<QPushButton>(window_, "按钮4"), Qt::LeftButton);
    // The status line clears only once the running search is stopped by the duplicate-removal
    // click.
    EXPECT_TRUE(WaitUntil([&] { return Status().isEmpty(); }));
}

TEST_F(SearchWindowTest, ClosingMidSearchStopsTheSearch) {
    Answer(Reply::Hang());
    Search("按钮2", QStringLiteral("ab"));
    ASSERT_TRUE(WaitUntil([&] { return SearchTargets().size() == 1; }));
    // Destroying the window must clear the shared search worker at once, before the test's next
    // line.
    DestroyWindow(window_);
    EXPECT_EQ(State().searchWorker, nullptr);
    QTest::qWait(500);
    // After half a second, still only one search request has been made, so the search did not run
    // again after the close.
    EXPECT_EQ(SearchTargets().size(), 1u);
}

// Closes the window while the worker is still adding rows, and checks that the list is destroyed
// and that no further search request follows.
TEST_F(SearchWindowTest, ClosingWhileRowsArriveLeavesNoWriterBehind) {
    std::string page;
    // Builds 3000 episode links, so that rows are still arriving when the window is closed after
    // the eleventh row.
    for (int episode = 1; episode <= 3000; ++episode) {
        page += "<a href=\"http://v/" + std::to_string(episode) +
                "\" data-logger=\"ctype=play&eppos=" + std::to_string(episode) + "\">\n";
    }
    Answer(Reply::Ok(page));
    Search("按钮1", QStringLiteral("ab"));
    ASSERT_TRUE(WaitUntil([&] { return list_->topLevelItemCount() > 10; }));
    // The QPointer becomes null when the list is destroyed, so the test can wait for the
    // destruction itself.
    QPointer<QTreeWidget> list = list_;
    DestroyWindow(window_);
    EXPECT_EQ(State().searchWorker, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return list.isNull(); }));
    QTest::qWait(300);
    EXPECT_EQ(SearchTargets().size(), 1u);
}

}  // namespace
}  // namespace lumaru::test
