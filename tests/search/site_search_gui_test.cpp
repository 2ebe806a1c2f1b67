/*
 * GUI tests for site search from the main window. SearchSite picks a route in the combo box, types
 * a title, and clicks the search button. The test then checks which path the browser requested
 * from the local server. Routes 1 and 3 percent-escape the title's UTF-8 bytes, routes 0, 2 and 4
 * put the title in the path as typed, and routes 5 to 8 send nothing.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "app/main_window.h"
#include "gui_test_support.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/layout.h"

namespace lumaru::test {
namespace {

class SiteSearchTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        LoadMain();
    }

    void SearchSite(int route, const QString& title) {
        Control<QComboBox>(main_, "组合框1")->setCurrentIndex(route);
        Control<QLineEdit>(main_, "编辑框2")->setText(title);
        QTest::mouseClick(Control<QPushButton>(main_, "按钮7"), Qt::LeftButton);
    }

    // Polls until the exact target appears among the server's recorded requests, returning false
    // if WaitUntil gives up.
    bool Requested(const std::string& target) const {
        return WaitUntil([&] {
            const auto requests = server_->Requests();
            return std::any_of(requests.begin(), requests.end(),
                               [&](const Request& request) { return request.target == target; });
        });
    }

    // Looks once without waiting, so it is meant to follow a fixed wait; an absence cannot be
    // polled for.
    bool AnySiteSearchRequested() const {
        const auto requests = server_->Requests();
        return std::any_of(requests.begin(), requests.end(), [](const Request& request) {
            return request.target.rfind("/sitesearch/", 0) == 0;
        });
    }
};

TEST_F(SiteSearchTest, TencentAndLeTvGetTheTitleAsEscapedUtf8) {
    // The title field starts with this text, and the first search uses it unchanged.
    EXPECT_EQ(Control<QLineEdit>(main_, "编辑框2")->text(), QStringLiteral("绝地逃亡"));
    SearchSite(1, Control<QLineEdit>(main_, "编辑框2")->text());
    EXPECT_TRUE(Requested("/sitesearch/1/x/search/?q=%E7%BB%9D%E5%9C%B0%E9%80%83%E4%BA%A1"));
    EXPECT_EQ(Control<QComboBox>(main_, "组合框1")->currentIndex(), 1);

    // An empty title on route 3 still sends a request, with an empty wd parameter.
    SearchSite(3, QString());
    EXPECT_TRUE(Requested("/sitesearch/3/s?wd="));
}

TEST_F(SiteSearchTest, IqiyiMangoAndSokuGetTheTitleAsTyped) {
    SearchSite(0, QStringLiteral("ab"));
    EXPECT_TRUE(Requested("/sitesearch/0/so/q_ab"));
    SearchSite(2, QStringLiteral("ab"));
    EXPECT_TRUE(Requested("/sitesearch/2/so/k-ab"));

    // The browser is handed the Chinese title itself, and sends it on as it sends any address.
    SearchSite(4, QStringLiteral("绝地逃亡"));
    // For route 4 the browser's URL path holds the raw Chinese title, while the request line below
    // carries it percent-escaped. The escaping happens when the browser sends the address.
    EXPECT_TRUE(WaitUntil([&] {
        return main_->MainBrowser()->url().path() ==
               QStringLiteral("/sitesearch/4/search_video/q_绝地逃亡");
    }));
    EXPECT_TRUE(Requested("/sitesearch/4/search_video/q_%E7%BB%9D%E5%9C%B0%E9%80%83%E4%BA%A1"));
}

TEST_F(SiteSearchTest, GeneralRoutesDoNothing) {
    for (int route : {5, 6, 7, 8}) {
        SearchSite(route, QStringLiteral("绝地逃亡"));
    }
    // Waits a fixed 800 ms for requests that must never come, then checks that none arrived and
    // that the browser was never given an address.
    QTest::qWait(800);
    EXPECT_FALSE(AnySiteSearchRequested());
    EXPECT_TRUE(main_->MainBrowser()->url().isEmpty());
}

}  // namespace
}  // namespace lumaru::test
