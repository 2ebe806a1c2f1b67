// Soak: the catalogue, search and live windows opened and closed while they load, category
// buttons clicked in quick succession, and the program started again and again, all against a
// server that answers slowly, trickles or drops. Nothing may crash, no request may reach the
// server after its window closed, memory must not creep, and every start must show its main
// window in time.
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>

#include "app/main_window.h"
#include "catalogue/catalogue_window.h"
#include "catalogue/category_table.h"
#include "common/endpoints.h"
#include "config/notice_window.h"
#include "gui_test_support.h"
#include "live/live_window.h"
#include "search/search_window.h"
#include "shell_fixture.h"
#include "toolkit/layout.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kCycles = 50;
constexpr auto kGrace = 250ms;  // a request sent before its window closed may arrive this late

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// A list page of the catalogue, a result page of the search, a category page of the live site.
std::string ListPage() {
    std::string page;
    for (int film = 0; film < 30; ++film) {
        const std::string n = std::to_string(film);
        page += "<a href=\"/detail/" + n + ".html\" target=\"_blank\">Film " + n +
                "</a></td>\r\n<td align=\"c\"><font color=\"#666\">R</font></td>\r\n"
                "<li class=\"video-item\" data-sid=\"" +
                n + "\" data-ssid=\"1\">\n<a title=\"Room " + n + "\" target=\"_blank\"></a>\n" +
                "</span><a href=\"http://v.example/" + n +
                ".html\" target=\"t&r=t&type=1\">t</a>\n<a href=\"http://v.example/e" + n +
                ".html\" data-logger=\"ctype=play&eppos=" + n + "\"\n";
    }
    return page;
}

class SoakTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        pages_ = [this](const Request& request) -> std::optional<Reply> {
            if (request.target == "/config.html" && trickleConfig_) {
                return Reply::Ok(configPage_).Trickle(300ms);
            }
            int cycle = -1;
            if (std::sscanf(request.target.c_str(), "/c%d/", &cycle) != 1) {
                return std::nullopt;
            }
            {
                std::lock_guard lock(mutex_);
                arrivals_.emplace_back(cycle, Clock::now());
            }
            Reply reply = Reply::Ok(page_);
            switch (cycle % 3) {
                case 0:
                    return std::move(reply).Delay(150ms);
                case 1:
                    return std::move(reply).Trickle(2ms);
                default:
                    return std::move(reply).DropAfterBodyBytes(200);
            }
        };
        LoadMain();
    }

    // Points every site of the lists at addresses that name the cycle.
    void BeginCycle(int cycle) {
        Endpoints endpoints = CurrentEndpoints();
        const std::string base = server_->Url("/c" + std::to_string(cycle));
        endpoints.resourceSiteBase = base + "/resource";
        endpoints.blogListAddress = base + "/blog.html";
        endpoints.videoSearchBase = base + "/videosearch";
        endpoints.liveSite = base + "/live";
        SetEndpoints(endpoints);
    }

    void EndCycle(int cycle, ToolkitWindow* window) {
        DestroyWindow(window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::lock_guard lock(mutex_);
        closed_[cycle] = Clock::now();
    }

    // Opens the window, starts it loading with a click or two, closes it soon after.
    template <typename W>
    void OpenLoadAndClose(int cycle, const std::vector<const char*>& buttons) {
        BeginCycle(cycle);
        W* window = LoadWindow<W>();
        if (auto* title = Control<QLineEdit>(window, "编辑框1")) {
            title->setText(QStringLiteral("soak"));
        }
        for (const char* button : buttons) {
            Control<QPushButton>(window, button)->click();
        }
        QTest::qWait(std::uniform_int_distribution<int>(0, 80)(random_));
        EndCycle(cycle, window);
    }

    // Every request naming a cycle arrived before that cycle's window closed, give or take kGrace.
    void ExpectNoRequestAfterItsWindowClosed() {
        QTest::qWait(static_cast<int>(kGrace.count()) * 2);
        std::lock_guard lock(mutex_);
        int late = 0;
        for (const auto& [cycle, arrived] : arrivals_) {
            const auto closed = closed_.find(cycle);
            late += closed != closed_.end() && arrived > closed->second + kGrace ? 1 : 0;
        }
        EXPECT_EQ(late, 0) << "of " << arrivals_.size() << " requests";
    }

    std::mutex mutex_;
    std::vector<std::pair<int, Clock::time_point>> arrivals_;
    std::map<int, Clock::time_point> closed_;
    const std::string page_ = ListPage();
    bool trickleConfig_ = false;
    std::mt19937 random_{20261212};
};

TEST_F(SoakTest, ListWindowsOpenedAndClosedWhileTheyLoad) {
    const auto catalogue = [&](int cycle) {
        OpenLoadAndClose<CatalogueWindow>(cycle, {kCategoryTable[cycle % 11].button});
    };
    const auto search = [&](int cycle) {
        OpenLoadAndClose<SearchWindow>(cycle, {cycle % 2 ? "按钮1" : "按钮2"});
    };
    const auto live = [&](int cycle) { OpenLoadAndClose<LiveWindow>(cycle, {"按钮1", "按钮10"}); };
    int cycle = 0;
    catalogue(cycle++);
    search(cycle++);
    live(cycle++);
    const double first = ResidentMiB();
    for (int round = 1; round < kCycles; ++round) {
        catalogue(cycle++);
        search(cycle++);
        live(cycle++);
    }
    const double last = ResidentMiB();
    std::printf(
        "soak: %d cycles of each window, resident %.1f MiB after the first, %.1f MiB "
        "after the last\n",
        kCycles, first, last);
    EXPECT_LE(last, first + 10.0);
    ExpectNoRequestAfterItsWindowClosed();
}

TEST_F(SoakTest, CategoryButtonsClickedTwoHundredTimesInQuickSuccession) {
    BeginCycle(3);  // answers after a delay, whole
    auto* window = LoadWindow<CatalogueWindow>();
    const CategoryRow* last = nullptr;
    for (int click = 0; click < 200; ++click) {
        last = &kCategoryTable[static_cast<std::size_t>(click) % 10];  // the ten list categories
        Control<QPushButton>(window, last->button)->click();
        QTest::qWait(std::uniform_int_distribution<int>(0, 5)(random_));
    }
    auto* list = Control<QTreeWidget>(window, "超级列表框1");
    ASSERT_TRUE(WaitUntil([&] { return list->topLevelItemCount() == 30; }));
    QTest::qWait(500);
    ASSERT_EQ(list->topLevelItemCount(), 30);
    for (int row = 0; row < 30; ++row) {
        EXPECT_EQ(list->topLevelItem(row)->text(1), QString::fromUtf8(last->label));
        EXPECT_EQ(list->topLevelItem(row)->text(0), QString::number(row + 1));
    }
    EndCycle(3, window);
    ExpectNoRequestAfterItsWindowClosed();
}

TEST_F(SoakTest, TwentyStartsWithATricklingConfigurationServer) {
    trickleConfig_ = true;
    qint64 longest = 0;
    for (int start = 0; start < 20; ++start) {
        CloseAllWindowsAndReset();
        SetEndpoints(LoopbackEndpoints(*server_));
        QElapsedTimer clock;
        clock.start();
        auto* main = LoadWindow<MainWindow>();
        // The page never arrives whole: with nothing kept, the notice stays to say why there are
        // no routes; with a page read, the main window shows.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto* notice = FindWindow<NoticeWindow>();
                return main->isVisible() || (notice && notice->isVisible());
            },
            12s))
            << start;
        longest = std::max(longest, clock.elapsed());
    }
    std::printf("soak: 20 starts, the longest showed its first window after %lld ms\n",
                static_cast<long long>(longest));
    EXPECT_LE(longest, 10000);
    main_ = nullptr;
}

}  // namespace
}  // namespace lumaru::test
