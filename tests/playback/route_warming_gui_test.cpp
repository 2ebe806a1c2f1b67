// Connecting ahead of the press, with the real browser engine on loopback: what the server is
// asked while the user is about to play, and what only with the press.
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/main_window.h"
#include "gui_test_support.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/layout.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

class RouteWarmingTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Route 1's pages are on a host of their own, served by the same server.
        const std::string loopback = RoutePrefix(1);
        std::string moved = loopback;
        moved.replace(moved.find("127.0.0.1"), 9, "localhost");
        configPage_.replace(configPage_.find(loopback), loopback.size(), moved);
        LoadMain();
    }

    // The warming requests the server had, by the host they were for.
    std::vector<std::string> Warmed() const {
        std::vector<std::string> hosts;
        for (const Request& request : server_->Requests()) {
            if (request.method == "HEAD" && request.target == "/") {
                hosts.push_back(request.Header("Host").value_or(""));
            }
        }
        return hosts;
    }

    std::string Host(const char* name) const {
        return name + (":" + std::to_string(server_->Port()));
    }

    void RestOnPlay() {
        auto* play = Control<QPushButton>(main_, "按钮2");
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(play, &enter);
    }

    bool AnyRequestNames(const std::string& text) const {
        for (const Request& request : server_->Requests()) {
            if (request.raw.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// A pasted address and the pointer on "播放" warm the selected route's host, once; another route
// on another host is warmed when it is picked.
TEST_F(RouteWarmingTest, AboutToPlayWarmsTheRouteHostOnceAMinute) {
    Control<QLineEdit>(main_, "编辑框1")->setText(Url("/v_pasted.html"));
    ASSERT_TRUE(WaitUntil([&] { return Warmed().size() == 1; })) << Warmed().size();
    EXPECT_EQ(Warmed()[0], Host("127.0.0.1"));
    RestOnPlay();
    Control<QLineEdit>(main_, "编辑框1")->setText(Url("/v_other.html"));
    QTest::qWait(1000);
    EXPECT_EQ(Warmed().size(), 1u);

    auto* routes = Control<QComboBox>(main_, "组合框1");
    routes->setCurrentIndex(1);
    emit routes->activated(1);
    ASSERT_TRUE(WaitUntil([&] { return Warmed().size() == 2; }));
    EXPECT_EQ(Warmed()[1], Host("localhost"));
    RestOnPlay();
    QTest::qWait(1000);
    EXPECT_EQ(Warmed().size(), 2u);
}

TEST_F(RouteWarmingTest, NothingIsWarmedForTextThatIsNoWebAddress) {
    for (const char* text : {"绝地逃亡", "file:///etc/passwd", "ftp://example.com/v.html",
                             "www.iqiyi.com/v_19rrm66em8.html", "http://"}) {
        Control<QLineEdit>(main_, "编辑框1")->setText(QString::fromUtf8(text));
    }
    QTest::qWait(1500);
    EXPECT_TRUE(Warmed().empty());
}

// Warming asks for the route's host alone: the video's address reaches the route with the press.
TEST_F(RouteWarmingTest, TheVideoAddressLeavesTheProgramOnlyWithThePress) {
    const std::string video = "/v_only_with_the_press.html";
    Control<QLineEdit>(main_, "编辑框1")->setText(Url(video));
    RestOnPlay();
    ASSERT_TRUE(WaitUntil([&] { return !Warmed().empty(); }));
    QTest::qWait(1500);
    EXPECT_FALSE(AnyRequestNames("v_only_with_the_press"));
    QTest::mouseClick(Control<QPushButton>(main_, "按钮2"), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return AnyRequestNames("v_only_with_the_press"); }));
}

}  // namespace
}  // namespace lumaru::test
