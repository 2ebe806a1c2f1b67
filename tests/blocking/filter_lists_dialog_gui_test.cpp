// The dialog of the filter lists, opened from the route selector's menu as a user does, with a
// list server on loopback in place of the lists' homes; and the filter swapped under a page that
// keeps making requests, with the real browser engine.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <mutex>

#include "app/main_window.h"
#include "blocking/filter_list_service.h"
#include "blocking/filter_lists.h"
#include "blocking/filter_lists_dialog.h"
#include "blocking/request_blocker.h"
#include "fixtures.h"
#include "gui_test_support.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/user_settings.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

// The engine's proxy for the whole test program: the outside hosts of the pages arrive here. The
// engine reads its switches once, when the first browser profile of the process is made.
LoopbackHttpServer& Proxy() {
    static LoopbackHttpServer* proxy = [] {
        auto* server = new LoopbackHttpServer([](const Request&) {
            return Reply::Make("200 OK", {{"Content-Type", "image/gif"}}, "GIF89a");
        });
        const QByteArray flags =
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") +
            " --proxy-server=http://127.0.0.1:" + QByteArray::number(server->Port());
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        return server;
    }();
    return *proxy;
}

enum Column { kTitle, kRules, kSkipped, kSource, kStatus };

class FilterListsDialogTest : public ShellTest {
protected:
    void SetUp() override {
        Proxy();
        ShellTest::SetUp();
        SetFilterListsFolder(QStringLiteral(LUMARU_FIXTURES_DIR "/filterlists/shipped"));
        lists_ = std::make_unique<LoopbackHttpServer>([](const Request& request) {
            if (request.target == "/easylist.txt") {
                return Reply::Make("200 OK", {}, ReadFixture("filterlists/newer-easylist.txt"));
            }
            if (request.target == "/chinese.txt") {
                return Reply::Make("200 OK", {}, ReadFixture("filterlists/chinese.txt"));
            }
            if (request.target == "/mine.txt") {
                return Reply::Make("200 OK", {},
                                   "! Title: 我的列表\n||mine.lumaru-test.example^\n");
            }
            return Reply::Make("404 Not Found", {}, "");
        });
        Endpoints endpoints = CurrentEndpoints();
        endpoints.filterListHomes[0] = lists_->Url("/easylist.txt");
        endpoints.filterListHomes[3] = lists_->Url("/badware.txt");
        endpoints.filterListHomes[8] = lists_->Url("/chinese.txt");
        SetEndpoints(endpoints);
        // Only what a test asks for is fetched.
        FilterListService::SetFirstCheckDelay(1h);
    }

    void TearDown() override {
        ShellTest::TearDown();
        lists_.reset();
    }

    static FilterListService& Service() { return FilterListService::Instance(); }
    static bool Settled() { return !Service().Busy(); }

    // Opens the dialog from the route selector's context menu, once the lists are read.
    FilterListsDialog* OpenDialog() {
        EXPECT_TRUE(
            WaitUntil([] { return RequestBlocker::Instance().FilterReady() && Settled(); }));
        auto* menu = main_->findChild<QMenu*>(QStringLiteral("线路菜单"));
        EXPECT_NE(menu, nullptr);
        auto* action = menu ? menu->findChild<QAction*>(QStringLiteral("过滤规则…")) : nullptr;
        if (!action) {
            ADD_FAILURE() << "no 过滤规则…";
            return nullptr;
        }
        action->trigger();
        auto* dialog = main_->findChild<FilterListsDialog*>();
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }

    static QTreeWidgetItem* Item(FilterListsDialog* dialog, const QString& title) {
        auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("过滤规则列表"));
        const QList<QTreeWidgetItem*> found = tree->findItems(title, Qt::MatchExactly, kTitle);
        return found.isEmpty() ? nullptr : found.first();
    }

    static bool Blocks(const std::string& url) {
        const std::shared_ptr<const NetworkFilter> filter = Service().Filter();
        return filter &&
               filter->Match({url, "http://page.lumaru-test.example/", RequestType::kImage})
                       .action == FilterVerdict::Action::kBlock;
    }

    std::size_t ListRequests(const std::string& target) const {
        std::size_t count = 0;
        for (const Request& request : lists_->Requests()) {
            count += request.target == target;
        }
        return count;
    }

    std::unique_ptr<LoopbackHttpServer> lists_;
};

TEST_F(FilterListsDialogTest, AddAListByAddressSwitchOneOffAndUpdateNow) {
    LoadMain();
    FilterListsDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    QTreeWidgetItem* easylist = Item(dialog, QStringLiteral("EasyList"));
    ASSERT_NE(easylist, nullptr);
    EXPECT_EQ(easylist->checkState(kTitle), Qt::Checked);
    EXPECT_EQ(easylist->text(kRules), QStringLiteral("4"));
    EXPECT_EQ(easylist->text(kSkipped), QStringLiteral("1"));  // the "$removeparam" rule
    EXPECT_EQ(easylist->text(kSource), QStringLiteral("随软件安装"));
    ASSERT_NE(Item(dialog, QStringLiteral("uBlock filters – Badware risks")), nullptr);

    // "添加列表…" asks for an address; one that is no list address is refused with its reason.
    auto* addMenu = dialog->findChild<QMenu*>(QStringLiteral("添加列表菜单"));
    ASSERT_NE(addMenu, nullptr);
    emit addMenu->aboutToShow();
    addMenu->findChild<QAction*>(QStringLiteral("输入地址"))->trigger();
    auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("列表地址"));
    auto* problem = dialog->findChild<QLabel*>(QStringLiteral("添加提示"));
    ASSERT_TRUE(address->isVisible());
    address->setText(QStringLiteral("ftp://lists.lumaru-test.example/mine.txt"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("添加")), Qt::LeftButton);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), QStringLiteral("只能添加 http、https 地址或本机上的列表文件"));

    // A list at an address of the user's own: fetched at once, named by its title, and used.
    const QString mine = QString::fromStdString(lists_->Url("/mine.txt"));
    address->setText(mine);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("添加")), Qt::LeftButton);
    EXPECT_FALSE(problem->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return Item(dialog, QStringLiteral("我的列表")) && Settled(); }));
    QTreeWidgetItem* own = Item(dialog, QStringLiteral("我的列表"));
    EXPECT_EQ(own->text(kRules), QStringLiteral("1"));
    EXPECT_TRUE(own->text(kSource).startsWith(QStringLiteral("更新于 ")));
    EXPECT_TRUE(Blocks("http://mine.lumaru-test.example/x.png"));
    EXPECT_EQ(ReadSetting(QStringLiteral("filterlists/own")).toStringList(), QStringList{mine});
    // The same address twice is one list.
    address->setText(mine);
    EXPECT_FALSE(dialog->AddTypedList());
    EXPECT_EQ(problem->text(), QStringLiteral("这个列表已经在了"));

    // Switched off, a list's rules go out of the filter, and the choice is kept.
    easylist = Item(dialog, QStringLiteral("EasyList"));
    easylist->setCheckState(kTitle, Qt::Unchecked);
    ASSERT_TRUE(
        WaitUntil([&] { return !Blocks("http://ads.lumaru-test.example/a.png") && Settled(); }));
    EXPECT_TRUE(Blocks("http://mine.lumaru-test.example/x.png"));
    EXPECT_EQ(ReadSetting(QStringLiteral("filterlists/off")).toStringList(),
              QStringList{QStringLiteral("easylist")});
    EXPECT_EQ(Item(dialog, QStringLiteral("EasyList"))->text(kStatus), QStringLiteral("已停用"));

    // "立即更新" checks every list that is on: the badware list's home has none, and says so;
    // the one switched off is not asked for.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("立即更新")), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return ListRequests("/badware.txt") == 1 && Settled(); }));
    EXPECT_EQ(ListRequests("/mine.txt"), 2u);
    EXPECT_EQ(ListRequests("/easylist.txt"), 0u);
    QTreeWidgetItem* badware = Item(dialog, QStringLiteral("uBlock filters – Badware risks"));
    EXPECT_TRUE(badware->text(kStatus).contains(QStringLiteral("404")))
        << badware->text(kStatus).toStdString();
    EXPECT_TRUE(Item(dialog, QStringLiteral("我的列表"))
                    ->text(kStatus)
                    .startsWith(QStringLiteral("已是最新")));

    // The user's own list goes again with "移除列表"; the shipped ones cannot.
    auto* remove = dialog->findChild<QPushButton*>(QStringLiteral("移除列表"));
    dialog->findChild<QTreeWidget*>(QStringLiteral("过滤规则列表"))->setCurrentItem(badware);
    EXPECT_FALSE(remove->isEnabled());
    dialog->findChild<QTreeWidget*>(QStringLiteral("过滤规则列表"))
        ->setCurrentItem(Item(dialog, QStringLiteral("我的列表")));
    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(
        WaitUntil([&] { return !Blocks("http://mine.lumaru-test.example/x.png") && Settled(); }));
    EXPECT_EQ(Item(dialog, QStringLiteral("我的列表")), nullptr);
    EXPECT_TRUE(ReadSetting(QStringLiteral("filterlists/own")).toStringList().isEmpty());
}

// The regional lists of the catalogue are offered, the Chinese one first; picked, it is fetched
// from its home (here the configuration's address for it) and used.
TEST_F(FilterListsDialogTest, TheChineseRegionalListFromTheMenu) {
    LoadMain();
    FilterListsDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    auto* addMenu = dialog->findChild<QMenu*>(QStringLiteral("添加列表菜单"));
    emit addMenu->aboutToShow();
    const QList<QAction*> actions = addMenu->actions();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.first()->text(), QStringLiteral("AdGuard Chinese (中文)"));
    ASSERT_NE(addMenu->findChild<QMenu*>(), nullptr);  // the other regions a level down
    actions.first()->trigger();
    ASSERT_TRUE(WaitUntil([&] {
        return Item(dialog, QStringLiteral("AdGuard Chinese (中文)")) &&
               Blocks("http://guanggao.lumaru-test.example/a.js") && Settled();
    }));
    EXPECT_EQ(ListRequests("/chinese.txt"), 1u);
    EXPECT_EQ(ReadSetting(QStringLiteral("filterlists/added")).toStringList(),
              QStringList{QStringLiteral("CHN-0")});
    // Offered no more.
    emit addMenu->aboutToShow();
    EXPECT_FALSE(addMenu->actions().first()->isEnabled());
}

// A page keeps asking for pictures from a listed host, a host the newer list adds and its own
// server while the newer list arrives and the filter is built again and swapped: no request to
// the listed host ever goes out, and the added host's stop once the new filter is in.
TEST_F(FilterListsDialogTest, RequestsAreJudgedThroughoutAFilterSwap) {
    pages_ = [](const Request& request) -> std::optional<Reply> {
        if (request.target == "/busy.html") {
            return Reply::Ok(
                "<html><body><script>var i = 0; setInterval(function () { i++;"
                " for (const host of ['http://ads.lumaru-test.example/',"
                " 'http://new-ads.lumaru-test.example/', '/']) {"
                " const img = new Image(); img.src = host + 'p.gif?' + i; } }, 40);"
                "</script></body></html>");
        }
        return std::nullopt;
    };
    LoadMain();
    ASSERT_TRUE(WaitUntil([] { return RequestBlocker::Instance().FilterReady() && Settled(); }));
    const auto proxied = [](const std::string& host) {
        std::size_t count = 0;
        for (const Request& request : Proxy().Requests()) {
            count += request.target.find(host) != std::string::npos;
        }
        return count;
    };
    const auto own = [&] {
        std::size_t count = 0;
        for (const Request& request : server_->Requests()) {
            count += request.target.starts_with("/p.gif");
        }
        return count;
    };
    main_->MainBrowser()->SetAddress(Url("/busy.html"));
    ASSERT_TRUE(WaitUntil([&] { return own() > 10 && proxied("//new-ads.") > 5; }));

    QSignalSpy built(&Service(), &FilterListService::FilterBuilt);
    Service().UpdateNow();
    ASSERT_TRUE(WaitUntil([&] { return built.count() == 1; }));
    // Requests judged by the previous filter may still be on their way to the proxy.
    QTest::qWait(500);
    const std::size_t afterSwap = proxied("//new-ads.");
    const std::size_t ownAtSwap = own();
    ASSERT_TRUE(WaitUntil([&] { return own() > ownAtSwap + 20; }));
    EXPECT_EQ(proxied("//new-ads."), afterSwap);
    EXPECT_EQ(proxied("//ads.lumaru-test.example"), 0u);
}

}  // namespace
}  // namespace lumaru::test
