#include "catalogue/catalogue_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>

#include "app/main_window.h"
#include "catalogue/category_table.h"
#include "common/shared_state.h"
#include "gui_test_support.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/layout.h"
#include "toolkit/list_status.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

// A list page of three films of the category named in its query, CRLF between the cells.
std::string ListPage(const std::string& category) {
    std::string page;
    for (int film = 1; film <= 3; ++film) {
        const std::string id = category + "-" + std::to_string(film);
        page += "<a href=\"/detail/" + id + ".html\" target=\"_blank\">Film " + id +
                "</a></td>\r\n<td align=\"center\"><font color=\"#333\">Region " + id +
                "</font></td>\r\n";
    }
    return page;
}

class CatalogueTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        pages_ = [this](const Request& request) -> std::optional<Reply> {
            const std::string list = "/resource/list/?";
            if (request.target == "/resource/") {
                return Reply::Ok(ListPage("new"));
            }
            if (request.target.starts_with(list)) {
                return Reply::Ok(ListPage(request.target.substr(list.size())));
            }
            if (request.target.starts_with("/resource/detail/")) {
                if (request.target.find("-2.html") != std::string::npos) {
                    return Reply::Make("404 Not Found", {}, "");  // the second film fails
                }
                return Reply::Ok("<input id='copy_yah' value='http://v.example/" +
                                 request.target.substr(17) + "'/>")
                    .Delay(detailDelay_);
            }
            return std::nullopt;
        };
        LoadMain();
        window_ = LoadWindow<CatalogueWindow>();
    }

    QTreeWidget* List() const { return Control<QTreeWidget>(window_, "超级列表框1"); }

    void Click(const char* button) {
        QTest::mouseClick(Control<QPushButton>(window_, button), Qt::LeftButton);
    }

    bool Requested(const std::string& target) const {
        for (const Request& request : server_->Requests()) {
            if (request.target == target) {
                return true;
            }
        }
        return false;
    }

    // Requests that reached the resource site, not the main window's browsers.
    std::size_t SiteRequests() const {
        std::size_t count = 0;
        for (const Request& request : server_->Requests()) {
            count += request.target.starts_with("/resource/") ? 1 : 0;
        }
        return count;
    }

    QString Cell(int row, int column) const { return List()->topLevelItem(row)->text(column); }

    std::chrono::milliseconds detailDelay_{0};
    CatalogueWindow* window_ = nullptr;
};

TEST_F(CatalogueTest, EachButtonReadsItsListPage) {
    for (const CategoryRow& category : kCategoryTable) {
        if (!category.path) {
            continue;
        }
        Click(category.button);
        EXPECT_TRUE(WaitUntil([&] { return Requested("/resource" + std::string(category.path)); }))
            << category.caption;
    }
    Click("按钮3");
    EXPECT_TRUE(WaitUntil([&] { return Requested("/blog/films.html"); }));
}

TEST_F(CatalogueTest, RowsComeWithTheirCellsAndThePlayAddressFollows) {
    // Long enough that the rows are looked at before any detail page answers, on a busy machine.
    detailDelay_ = 2000ms;
    Click("按钮1");
    ASSERT_TRUE(WaitUntil([&] { return List()->topLevelItemCount() == 3; }));
    // The rows stand before their detail pages have answered.
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(0, 1), QStringLiteral("动作片"));
    EXPECT_EQ(Cell(0, 2), QString::fromStdString(server_->Url("/resource/detail/7.html-1.html")));
    EXPECT_EQ(Cell(0, 3), "Film 7.html-1");
    EXPECT_EQ(Cell(0, 4), "");
    EXPECT_EQ(Cell(0, 5), "Region 7.html-1");
    ASSERT_NE(ListStatusLine(List()), nullptr);
    EXPECT_TRUE(ListStatusLine(List())->isVisible());

    ASSERT_TRUE(WaitUntil([&] { return !Cell(2, 4).isEmpty() && !Cell(0, 4).isEmpty(); }));
    EXPECT_EQ(Cell(0, 4), "http://v.example/7.html-1.html");
    EXPECT_EQ(Cell(2, 4), "http://v.example/7.html-3.html");
    ASSERT_TRUE(WaitUntil([&] { return ListStatusLine(List())->isHidden(); }));
    EXPECT_EQ(Cell(1, 4), "");  // its detail page failed; the run went on
    EXPECT_EQ(List()->columnWidth(2), 0);
    EXPECT_EQ(List()->columnWidth(4), 0);
}

TEST_F(CatalogueTest, ADoubleClickPlaysTheRowsAddressThroughRouteEight) {
    Click("按钮2");
    ASSERT_TRUE(
        WaitUntil([&] { return List()->topLevelItemCount() == 3 && !Cell(2, 4).isEmpty(); }));
    Browser* browser = main_->MainBrowser();
    for (const auto& [row, address] :
         {std::pair{1, std::string()}, std::pair{2, std::string("http://v.example/new-3.html")}}) {
        QTreeWidgetItem* item = List()->topLevelItem(row);
        List()->setCurrentItem(item);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                           List()->visualItemRect(item).center());
        const QUrl expected(QString::fromStdString(RoutePrefix(8) + address));
        EXPECT_TRUE(WaitUntil([&] { return browser->url() == expected; })) << row;
        EXPECT_TRUE(WaitUntil([&] {
            return Requested(expected.toString().toStdString().substr(server_->Url("").size()));
        })) << row;
    }
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(CatalogueTest, TwoQuickClicksLeaveOnlyTheSecondCategorysRows) {
    detailDelay_ = 300ms;
    Click("按钮1");
    Click("按钮4");
    ASSERT_TRUE(
        WaitUntil([&] { return List()->topLevelItemCount() == 3 && !Cell(2, 4).isEmpty(); }));
    QTest::qWait(400);
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Cell(row, 1), QStringLiteral("喜剧片"));
        EXPECT_EQ(Cell(row, 0), QString::number(row + 1));
    }
}

TEST_F(CatalogueTest, ClosingTheWindowWhileItLoadsStopsEveryRequest) {
    detailDelay_ = 5s;
    Click("按钮1");
    ASSERT_TRUE(WaitUntil([&] { return List()->topLevelItemCount() == 3; }));
    ASSERT_TRUE(WaitUntil([&] { return SiteRequests() >= 3; }));
    DestroyWindow(window_);
    // A request the worker had sent before it stopped may reach the server's count a moment
    // after the window is gone; none may follow it.
    QTest::qWait(200);
    const std::size_t asked = SiteRequests();
    QTest::qWait(300);
    EXPECT_EQ(SiteRequests(), asked);
    EXPECT_EQ(State().catalogueWorker, nullptr);

    window_ = LoadWindow<CatalogueWindow>();
    EXPECT_EQ(List()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace lumaru::test
