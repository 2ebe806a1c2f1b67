// Duplicate removal in the search window on 2,000 rows, a third of them duplicates or contained
// addresses, from the click on "删重复" to the updated (repainted) list, against the baseline in
// the same run: the top-down scan done row by row through ListProxy, one round trip to the GUI
// thread for the row count, one for the cell and one deletion per row.
//
// Run on the offscreen platform: build/<dir>/bench/search/dedupe_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/worker.h"
#include "search/search_window.h"
#include "search/video_search.h"
#include "text/text_search.h"
#include "toolkit/layout.h"
#include "toolkit/list_proxy.h"
#include "toolkit/window_registry.h"

namespace {

constexpr int kRows = 2000;

// Every third row repeats an earlier address, either whole or without its query (which lies
// inside the earlier one); the others are new.
const std::vector<std::string>& Addresses() {
    static const std::vector<std::string> addresses = [] {
        std::vector<std::string> list;
        std::vector<std::string> originals;
        std::mt19937 random(20161);
        for (int row = 0; row < kRows; ++row) {
            if (row % 3 == 2) {
                const std::string& earlier = originals[random() % originals.size()];
                list.push_back(row % 2 == 0 ? earlier : earlier.substr(0, earlier.find('?')));
            } else {
                char id[16];
                std::snprintf(id, sizeof id, "%06d", row);
                originals.push_back(std::string("http://www.iqiyi.com/v_19rr") + id +
                                    ".html?src=search&eppos=" + std::to_string(row % 40));
                list.push_back(originals.back());
            }
        }
        return list;
    }();
    return addresses;
}

int RowsLeft() {
    static const int left = kRows - static_cast<int>(lumaru::DuplicateRows(Addresses()).size());
    return left;
}

QTreeWidget* FreshList(lumaru::SearchWindow* window) {
    auto* list = lumaru::Control<QTreeWidget>(window, "超级列表框1");
    list->clear();
    QList<QTreeWidgetItem*> items;
    for (int row = 0; row < kRows; ++row) {
        auto* item = new QTreeWidgetItem();
        item->setText(0, QString::number(row + 1));
        item->setText(2, QString::fromStdString(Addresses()[static_cast<std::size_t>(row)]));
        items.push_back(item);
    }
    list->addTopLevelItems(items);
    list->viewport()->repaint();
    QCoreApplication::processEvents();
    return list;
}

// Handles GUI events until the list holds the rows a scan leaves, then paints it.
void WaitForUpdatedList(QTreeWidget* list) {
    while (list->topLevelItemCount() != RowsLeft()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    list->viewport()->repaint();
}

lumaru::SearchWindow* Window() {
    static lumaru::SearchWindow* window = lumaru::LoadWindow<lumaru::SearchWindow>();
    return window;
}

void BM_DuplicateRemoval_ClickToUpdatedList(benchmark::State& state) {
    auto* button = lumaru::Control<QPushButton>(Window(), "按钮4");
    for (auto _ : state) {
        QTreeWidget* list = FreshList(Window());
        const auto start = std::chrono::steady_clock::now();
        button->click();
        WaitForUpdatedList(list);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["rows_left"] = RowsLeft();
}
BENCHMARK(BM_DuplicateRemoval_ClickToUpdatedList)->UseManualTime()->Unit(benchmark::kMillisecond);

// The scan as a worker would do it with a list it can only reach one row at a time.
void RowByRowScan(lumaru::ListSink& list, std::stop_token stop) {
    std::string kept;
    int row = 0;
    while (!stop.stop_requested() && row < list.RowCount(stop)) {
        const std::string address = list.Cell(row, lumaru::kSearchColumnPlayAddress, stop);
        if (lumaru::FindText(kept, address) != 0) {
            list.DeleteRow(row);
        } else {
            kept += address + "\r\n";
            ++row;
        }
    }
}

void BM_DuplicateRemoval_RowByRowBaseline(benchmark::State& state) {
    for (auto _ : state) {
        QTreeWidget* list = FreshList(Window());
        const auto start = std::chrono::steady_clock::now();
        lumaru::Worker worker([proxy = lumaru::ListProxy(list)](std::stop_token stop) mutable {
            RowByRowScan(proxy, stop);
        });
        WaitForUpdatedList(list);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_DuplicateRemoval_RowByRowBaseline)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The computation alone, without the list.
void BM_DuplicateRows_Computation(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumaru::DuplicateRows(Addresses()));
    }
}
BENCHMARK(BM_DuplicateRows_Computation)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
