// Fills a category of 200 films from a loopback site that answers every page after 20 ms, three
// ways in one run: reading the pages one after another into the list (the baseline), and the
// catalogue window's own run. Prints each time, their ratio and the longest gap between two
// ticks of a 5 ms timer on the GUI thread while the window filled.
//   catalogue_fill_bench [--runs N]
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "catalogue/catalogue_window.h"
#include "catalogue/category_pages.h"
#include "common/endpoints.h"
#include "common/worker.h"
#include "loopback_http_server.h"
#include "net/fetch_page.h"
#include "toolkit/layout.h"
#include "toolkit/list_proxy.h"
#include "toolkit/window_registry.h"

namespace {

using namespace std::chrono_literals;
using lumaru::test::LoopbackHttpServer;
using lumaru::test::Reply;
using lumaru::test::Request;

constexpr int kFilms = 200;
constexpr auto kPageLatency = 20ms;

std::string ListPage() {
    std::string page;
    for (int i = 0; i < kFilms; ++i) {
        page += "<a href=\"/detail/" + std::to_string(i) + ".html\" target=\"_blank\">Film " +
                std::to_string(i) + "</a></td>\r\n<td align=\"c\"><font color=\"#666\">R" +
                "</font></td>\r\n";
    }
    return page;
}

bool Filled(const QTreeWidget* list) {
    if (list->topLevelItemCount() != kFilms) {
        return false;
    }
    for (int row = 0; row < kFilms; ++row) {
        if (list->topLevelItem(row)->text(4).isEmpty()) {
            return false;
        }
    }
    return true;
}

// Spins the event loop until the list is complete; answers the seconds taken and the longest
// gap between two ticks of a 5 ms timer on the GUI thread.
std::pair<double, double> WaitFilled(const QTreeWidget* list, const QElapsedTimer& clock) {
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    ticker.start(5);
    while (!Filled(list)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return {clock.nsecsElapsed() / 1e9, static_cast<double>(longestGap)};
}

// The baseline: every page read one after another on a worker, rows written through the proxy.
double Sequential(const std::string& base) {
    QTreeWidget list;
    list.setColumnCount(6);
    QElapsedTimer clock;
    clock.start();
    lumaru::Worker worker([proxy = lumaru::ListProxy(&list), base](std::stop_token stop) mutable {
        proxy.DeleteAllRows();
        const auto films = lumaru::ParseCategoryList(lumaru::FetchPage(base + "/list/?7.html"));
        for (const auto& film : films) {
            const int row = proxy.AppendRow(stop);
            proxy.SetCell(row, 0, std::to_string(proxy.RowCount(stop)));
            proxy.SetCell(row, 2, base + film.detailLink);
            proxy.SetCell(row, 3, film.title);
            proxy.SetCell(row, 5, film.region);
            proxy.SetCell(row, 4,
                          lumaru::ParsePlayAddress(lumaru::FetchPage(base + film.detailLink)));
        }
    });
    return WaitFilled(&list, clock).first;
}

std::pair<double, double> CatalogueWindowRun() {
    auto* window = lumaru::LoadWindow<lumaru::CatalogueWindow>();
    auto* list = lumaru::Control<QTreeWidget>(window, "超级列表框1");
    QElapsedTimer clock;
    clock.start();
    lumaru::Control<QPushButton>(window, "按钮1")->click();
    const auto result = WaitFilled(list, clock);
    lumaru::DestroyWindow(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = lumaru::bench::RunsFromArguments(argc, argv, 3);
    QApplication app(argc, argv);
    const std::string listPage = ListPage();
    LoopbackHttpServer server([&listPage](const Request& request) {
        if (request.target == "/list/?7.html") {
            return Reply::Ok(listPage).Delay(kPageLatency);
        }
        return Reply::Ok("<input id='copy_yah' value='http://v.example" + request.target + "'/>")
            .Delay(kPageLatency);
    });
    lumaru::Endpoints endpoints = lumaru::DefaultEndpoints();
    endpoints.resourceSiteBase = server.Url("");
    lumaru::SetEndpoints(endpoints);

    std::vector<double> sequential, window, stalls;
    for (int run = 0; run < runs; ++run) {
        sequential.push_back(Sequential(server.Url("")));
        const auto [seconds, stall] = CatalogueWindowRun();
        window.push_back(seconds);
        stalls.push_back(stall);
    }
    const double base = lumaru::bench::Median(sequential);
    const double ours = lumaru::bench::Median(window);
    std::printf("%d films, %lld ms per page, %d runs, medians\n", kFilms,
                static_cast<long long>(kPageLatency.count()), runs);
    std::printf("  pages one after another: %.2f s\n", base);
    std::printf("  catalogue window:        %.2f s (%.2fx of one after another)\n", ours,
                ours / base);
    std::printf("  longest GUI thread stall while it filled: %.0f ms (worst run %.0f ms)\n",
                lumaru::bench::Median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    return 0;
}
