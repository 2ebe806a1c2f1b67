// The filter lists kept current, measured with the lists the program ships and a stand-in for
// AdGuard Chinese (this machine has no copy of it, and cannot fetch one: a list of 60,000 lines,
// about 2 MB, made up here in the shapes a regional list has):
// - the filter built on a worker's path (BuildFromCopies) with every list on, the stand-in
//   included, against the shipped lists alone (what the program built before lists could be
//   added) in the same run: the time of each build, median of the runs, and the heap and resident
//   memory the built filter holds once the list texts are freed;
// - the GUI thread while every list is updated from a loopback list server (each list a newer
//   copy, with a rule more each round) and the filter is built again and swapped in, with the
//   "过滤规则" dialog open: the longest gap between the ticks of a 1 ms timer, and its 99th
//   percentile, against the same event loop left idle for as long in the same run;
// - the count of every list's rules before and after the update.
//   filter_lists_bench [--runs N]
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "blocking/filter_list_service.h"
#include "blocking/filter_lists.h"
#include "blocking/filter_lists_dialog.h"
#include "common/endpoints.h"
#include "lists/kept_list.h"
#include "loopback_http_server.h"
#include "toolkit/user_folders.h"

namespace {

using namespace std::chrono_literals;
using lumaru::test::LoopbackHttpServer;
using lumaru::test::Reply;
using lumaru::test::Request;

constexpr double kMiB = 1024.0 * 1024.0;

std::string ReadFile(const QString& path) {
    std::ifstream file(path.toStdString(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return std::move(bytes).str();
}

// 60,000 lines in the shapes of a Chinese regional list: hosts blocked whole, some for third
// parties only or on some sites, paths and wildcards, exceptions, and element hiding rules.
std::string ChineseStandIn() {
    std::mt19937 random(20260101);
    const char* tlds[] = {".cn", ".com.cn", ".com", ".net", ".cc", ".top"};
    const char* words[] = {"ad",  "guanggao", "tongji", "union", "cpro", "pos",   "img",  "static",
                           "cdn", "click",    "media",  "sdk",   "log",  "track", "push", "pop"};
    const auto word = [&] { return std::string(words[random() % std::size(words)]); };
    const auto host = [&] {
        return word() + std::to_string(random() % 5000) + "." + word() +
               tlds[random() % std::size(tlds)];
    };
    std::string text = "[Adblock Plus 2.0]\n! Title: AdGuard Chinese (中文)\n! Expires: 4 days\n";
    for (int line = 0; line < 60000; ++line) {
        switch (random() % 10) {
            case 0:
            case 1:
            case 2:
                text += "||" + host() + "^\n";
                break;
            case 3:
                text += "||" + host() + "^$third-party\n";
                break;
            case 4:
                text += "||" + host() + "/" + word() + "/*.js$script,domain=" + host() + "|" +
                        host() + "\n";
                break;
            case 5:
                text += "/" + word() + "_" + word() + "/*" + std::to_string(random() % 900) + "\n";
                break;
            case 6:
                text += "@@||" + host() + "/" + word() + "^$image\n";
                break;
            default:
                text +=
                    host() + "##." + word() + "-" + word() + std::to_string(random() % 99) + "\n";
                break;
        }
    }
    return text;
}

struct Memory {
    std::size_t heap = 0;  // bytes the allocator has handed out
    long resident = 0;
};

Memory MemoryNow() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return {mallinfo2().uordblks, resident * sysconf(_SC_PAGESIZE)};
}

struct BuildFigures {
    double medianMs = 0;
    double heapMiB = 0;
    double residentMiB = 0;
    std::size_t rules = 0;
};

BuildFigures MeasureBuilds(const std::vector<lumaru::PlannedList>& plan,
                           const lumaru::ListFolders& folders, int runs) {
    BuildFigures figures;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const Memory before = MemoryNow();
        QElapsedTimer clock;
        clock.start();
        std::optional<lumaru::BuiltLists> built = lumaru::BuildFromCopies(plan, folders);
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        const Memory after = MemoryNow();
        figures.heapMiB = static_cast<double>(after.heap - before.heap) / kMiB;
        figures.residentMiB = static_cast<double>(after.resident - before.resident) / kMiB;
        figures.rules = 0;
        for (const lumaru::ListInUse& copy : built->inUse) {
            figures.rules += copy.stats.blockRules + copy.stats.exceptionRules +
                             copy.stats.redirectRules + copy.stats.plainHosts +
                             copy.stats.badfilters;
        }
    }
    figures.medianMs = lumaru::bench::Median(times);
    return figures;
}

// The ticks of a 1 ms timer on the GUI thread: the gaps between them, in milliseconds.
class Pulse {
public:
    Pulse() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            gaps_.push_back(static_cast<double>(now - last_) / 1e6);
            last_ = now;
        });
    }
    void Start() {
        gaps_.clear();
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    std::vector<double> Stop() {
        timer_.stop();
        return gaps_;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    std::vector<double> gaps_;
};

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[static_cast<std::size_t>(share * (values.size() - 1))];
}

void Wait(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

void PrintRows(const char* heading) {
    std::printf("%s\n", heading);
    std::printf("  %-34s %8s %8s %8s  %s\n", "list", "rules", "skipped", "cosmetic", "source");
    for (const lumaru::FilterListRow& row : lumaru::FilterListService::Instance().Rows()) {
        std::printf("  %-34s %8zu %8zu %8zu  %s\n", row.title.toStdString().c_str(), row.rules,
                    row.skipped, row.cosmetic, row.source.toStdString().c_str());
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = lumaru::bench::RunsFromArguments(argc, argv, 5);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QTemporaryDir storage;
    lumaru::SetUserFoldersRoot(storage.filePath(QStringLiteral("user")));
    const QString shipped = QStringLiteral(LUMARU_BUILD_FILTERS_DIR);
    lumaru::SetFilterListsFolder(shipped);
    const std::vector<lumaru::CatalogueList> catalogue = lumaru::ReadCatalogue(shipped);
    if (!lumaru::FindCatalogueList(catalogue, "CHN-0")) {
        std::fprintf(stderr, "No catalogue (assets.json) in %s\n", qPrintable(shipped));
        return 1;
    }

    // The stand-in for AdGuard Chinese, kept as a fetched copy is.
    const std::string chinese = ChineseStandIn();
    lumaru::KeptListInfo info;
    info.address = "https://filters.adtidy.org/extension/ublock/filters/224.txt";
    info.fetched = info.checked = QDateTime::currentSecsSinceEpoch();
    lumaru::WriteFileAtomically(lumaru::KeptListPath(lumaru::KeptListsFolder(), "CHN-0"),
                                QByteArray::fromStdString(lumaru::KeptListBytes(info, chinese)));
    const lumaru::ListFolders folders{shipped, lumaru::KeptListsFolder(), QString()};
    const std::vector<std::string> files = lumaru::ShippedFiles(shipped);
    lumaru::ListChoices every;
    every.added = {"CHN-0"};
    const BuildFigures before =
        MeasureBuilds(lumaru::PlanLists(catalogue, files, {}, {}), folders, runs);
    const BuildFigures all =
        MeasureBuilds(lumaru::PlanLists(catalogue, files, every, {}), folders, runs);
    std::printf(
        "Building the filter on a worker's path, %d runs (stand-in for AdGuard Chinese: "
        "%zu bytes, %zu rules)\n",
        runs, chinese.size(), lumaru::CountRules(chinese));
    std::printf(
        "  shipped lists only:             %7.1f ms median, %5.1f MiB heap, %5.1f MiB "
        "resident, %zu rules kept\n",
        before.medianMs, before.heapMiB, before.residentMiB, before.rules);
    std::printf(
        "  every list, AdGuard Chinese on: %7.1f ms median, %5.1f MiB heap, %5.1f MiB "
        "resident, %zu rules kept\n",
        all.medianMs, all.heapMiB, all.residentMiB, all.rules);

    // The list server: every list a newer copy, a rule more each round.
    std::atomic<int> round = 0;
    LoopbackHttpServer server([&](const Request& request) {
        const std::string name = request.target.substr(1);
        const lumaru::CatalogueList* entry = lumaru::ShippedListEntry(catalogue, name);
        if (!entry) {
            return Reply::Make("404 Not Found", {}, "");
        }
        std::string text = ReadFile(shipped + QLatin1Char('/') + QString::fromStdString(name));
        for (int i = 0; i <= round; ++i) {
            text += "||lumaru-bench-" + std::to_string(i) + ".example^\n";
        }
        return Reply::Make("200 OK", {{"ETag", "\"" + std::to_string(round) + "\""}}, text);
    });
    lumaru::Endpoints endpoints = lumaru::DefaultEndpoints();
    for (std::size_t index = 0; index < lumaru::kMovableFilterLists.size(); ++index) {
        const lumaru::CatalogueList* entry =
            lumaru::FindCatalogueList(catalogue, lumaru::kMovableFilterLists[index]);
        for (const std::string& file : files) {
            if (entry && lumaru::ShippedListEntry(catalogue, file) == entry) {
                endpoints.filterListHomes[index] = server.Url("/" + file);
            }
        }
    }
    lumaru::SetEndpoints(endpoints);
    lumaru::FilterListService::SetFirstCheckDelay(24h);
    lumaru::FilterListService& service = lumaru::FilterListService::Instance();
    service.Start();
    Wait([&] { return service.Filter() && !service.Busy(); });
    PrintRows("Before the update (the shipped copies; AdGuard Chinese not yet added):");
    service.AddCatalogueList("CHN-0");
    Wait([&] { return !service.Busy(); });
    lumaru::FilterListsDialog::Open(nullptr);

    Pulse pulse;
    std::vector<double> updateGaps;
    std::vector<double> idleGaps;
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        ++round;
        int builds = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&service, &lumaru::FilterListService::FilterBuilt, [&] { ++builds; });
        QElapsedTimer clock;
        clock.start();
        pulse.Start();
        service.UpdateNow();
        Wait([&] { return builds > 0 && !service.Busy(); });
        const std::vector<double> gaps = pulse.Stop();
        QObject::disconnect(counting);
        const qint64 took = clock.elapsed();
        seconds.push_back(static_cast<double>(took) / 1000);
        updateGaps.insert(updateGaps.end(), gaps.begin(), gaps.end());
        // The same event loop left idle for as long.
        pulse.Start();
        QElapsedTimer idle;
        idle.start();
        Wait([&] { return idle.elapsed() >= took; });
        const std::vector<double> quiet = pulse.Stop();
        idleGaps.insert(idleGaps.end(), quiet.begin(), quiet.end());
    }
    PrintRows("After the update (newer copies from the loopback list server):");
    std::printf(
        "GUI thread, %d updates of every list and rebuilds (%.2f s median each), ticks of "
        "a 1 ms timer:\n",
        runs, lumaru::bench::Median(seconds));
    std::printf("  while updating:  longest gap %6.2f ms, 99th percentile %5.2f ms (%zu ticks)\n",
                Percentile(updateGaps, 1.0), Percentile(updateGaps, 0.99), updateGaps.size());
    std::printf("  idle, as long:   longest gap %6.2f ms, 99th percentile %5.2f ms (%zu ticks)\n",
                Percentile(idleGaps, 1.0), Percentile(idleGaps, 0.99), idleGaps.size());
    return 0;
}
