// The host filter over the real filter lists in LUMARU_FILTER_LISTS_DIR:
// - matching 100,000 request addresses (HostOfUrl and Match), a mix of the lists' hosts, their
//   subdomains and ordinary hosts, against a std::unordered_map of lower-cased hosts looked up
//   with a lower-cased copy of the host and of each of its parents;
// - loading every list (reading the files, parsing, building) against only reading the files.
// Before the benchmarks it prints what each list held by rule kind, and the resident memory that
// loading them all added, measured first thing in the process.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "filter/filter_line.h"
#include "filter/host_filter.h"
#include "filter/host_filter_builder.h"
#include "filter/host_name.h"
#include "filter/host_of_url.h"
#include "filter/list_conditions.h"

namespace lumaru {
namespace {

constexpr int kRequests = 100'000;
constexpr double kMiB = 1024.0 * 1024.0;

struct ListFile {
    const char* name;
    const char* path;  // under LUMARU_FILTER_LISTS_DIR
};

constexpr ListFile kLists[] = {
    {"EasyList", "thirdparties/easylist/easylist.txt"},
    {"EasyPrivacy", "thirdparties/easylist/easyprivacy.txt"},
    {"uBlock filters", "ublock/filters.min.txt"},
    {"uBlock badware", "ublock/badware.min.txt"},
    {"uBlock privacy", "ublock/privacy.min.txt"},
    {"URLhaus", "thirdparties/urlhaus-filter/urlhaus-filter-online.txt"},
};

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text = std::move(bytes).str();
    return file.good() && !text.empty();
}

std::vector<std::string> ReadLists() {
    std::vector<std::string> texts;
    for (const ListFile& list : kLists) {
        const std::string path = std::string(LUMARU_FILTER_LISTS_DIR) + "/" + list.path;
        if (!ReadFile(path, texts.emplace_back())) {
            std::fprintf(stderr, "Cannot read %s\n", path.c_str());
            std::exit(1);
        }
    }
    return texts;
}

HostFilter LoadFilter(std::vector<FilterListStats>* stats) {
    HostFilterBuilder builder;
    const std::vector<std::string> texts = ReadLists();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        builder.AddFilterList(texts[i], stats ? &(*stats)[i] : nullptr);
    }
    return std::move(builder).Build();
}

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The filter and what loading it cost, from main, before any benchmark.
struct Loaded {
    HostFilter filter;
    std::vector<FilterListStats> stats = std::vector<FilterListStats>(std::size(kLists));
    double residentMiB = 0;
    double listsMiB = 0;
};

Loaded& TheLoaded() {
    static Loaded loaded;
    return loaded;
}

// The naive way: every kept host in a hash map, looked up by copies.
class NaiveFilter {
public:
    NaiveFilter() {
        for (const std::string& text : ReadLists()) {
            ListConditions conditions;
            for (std::size_t start = 0; start < text.size();) {
                const std::size_t end = std::min(text.find('\n', start), text.size());
                std::string_view line(text.data() + start, end - start);
                start = end + 1;
                while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
                    line.remove_suffix(1);
                }
                if (conditions.Read(line) || !conditions.Active()) {
                    continue;
                }
                const FilterLine read = ReadFilterLine(line);
                if (read.kind == FilterLine::Kind::kBlock ||
                    read.kind == FilterLine::Kind::kPlainHost) {
                    rules_[Lowered(read.host)] |= (read.options & FilterLine::kImportant) ? 2 : 1;
                } else if (read.kind == FilterLine::Kind::kException) {
                    rules_[Lowered(read.host)] |= 4;
                }
            }
        }
    }

    bool Blocks(std::string_view host) const {
        std::string lower = Lowered(host);
        if (!lower.empty() && lower.back() == '.') {
            lower.pop_back();
        }
        const bool withParents = !IsAddressLiteral(lower);
        int rules = 0;
        for (std::size_t at = 0; at < lower.size();) {
            const auto found = rules_.find(lower.substr(at));
            if (found != rules_.end()) {
                rules |= found->second;
            }
            const std::size_t dot = lower.find('.', at);
            if (!withParents || dot == std::string::npos) {
                break;
            }
            at = dot + 1;
        }
        return (rules & 2) || ((rules & 1) && !(rules & 4));
    }

private:
    static std::string Lowered(std::string_view host) {
        std::string lower(host);
        for (char& c : lower) {
            c = AsciiLower(c);
        }
        return lower;
    }

    std::unordered_map<std::string, int> rules_;
};

// Request addresses: a third the lists' own hosts, a quarter subdomains of them, the rest
// ordinary hosts; some in capitals, with a port or over wss.
const std::vector<std::string>& Requests() {
    static const std::vector<std::string> requests = [] {
        std::vector<std::string> listed;
        for (const std::string& text : ReadLists()) {
            for (std::size_t start = 0; start < text.size();) {
                const std::size_t end = std::min(text.find('\n', start), text.size());
                const FilterLine read = ReadFilterLine({text.data() + start, end - start});
                if (read.kind == FilterLine::Kind::kBlock ||
                    read.kind == FilterLine::Kind::kPlainHost) {
                    listed.emplace_back(read.host);
                }
                start = end + 1;
            }
        }
        const char* words[] = {"video", "news",  "shop", "music", "portal", "play",
                               "cloud", "photo", "game", "book",  "travel", "weather"};
        const char* tlds[] = {".com", ".cn", ".net", ".org", ".tv", ".com.cn", ".co.uk"};
        const char* prefixes[] = {"www.", "img.", "cdn.", "api.", "static.", "v3.", ""};
        std::mt19937 random(42);
        const auto pick = [&](std::size_t count) { return random() % count; };
        std::vector<std::string> urls;
        urls.reserve(kRequests);
        for (int i = 0; i < kRequests; ++i) {
            std::string host;
            const std::size_t kind = pick(12);
            if (kind < 4) {
                host = listed[pick(listed.size())];
            } else if (kind < 7) {
                host = prefixes[pick(std::size(prefixes))] + listed[pick(listed.size())];
            } else {
                host = std::string(prefixes[pick(std::size(prefixes))]) +
                       words[pick(std::size(words))] + std::to_string(pick(500)) +
                       tlds[pick(std::size(tlds))];
            }
            if (pick(20) == 0) {
                for (char& c : host) {
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
            }
            const char* scheme = pick(10) == 0 ? "wss://" : "https://";
            const char* port = pick(10) == 0 ? ":8443" : "";
            urls.push_back(scheme + host + port + "/assets/app." + std::to_string(i) +
                           ".js?v=20240101&ref=home");
        }
        return urls;
    }();
    return requests;
}

void SetPerRequest(benchmark::State& state, int blocked) {
    state.counters["per_request"] = benchmark::Counter(
        kRequests, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["blocked"] = blocked;
}

void BM_MatchRequests(benchmark::State& state) {
    const HostFilter& filter = TheLoaded().filter;
    const std::vector<std::string>& urls = Requests();
    int blocked = 0;
    for (auto _ : state) {
        blocked = 0;
        for (const std::string& url : urls) {
            blocked += filter.Blocks(HostOfUrl(url));
        }
        benchmark::DoNotOptimize(blocked);
    }
    SetPerRequest(state, blocked);
}
BENCHMARK(BM_MatchRequests)->Unit(benchmark::kMillisecond);

void BM_MatchRequestsNaiveMap(benchmark::State& state) {
    static const NaiveFilter naive;
    const std::vector<std::string>& urls = Requests();
    int blocked = 0;
    for (auto _ : state) {
        blocked = 0;
        for (const std::string& url : urls) {
            blocked += naive.Blocks(HostOfUrl(url));
        }
        benchmark::DoNotOptimize(blocked);
    }
    SetPerRequest(state, blocked);
}
BENCHMARK(BM_MatchRequestsNaiveMap)->Unit(benchmark::kMillisecond);

void BM_LoadLists(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadFilter(nullptr));
    }
    state.counters["resident_MiB"] = TheLoaded().residentMiB;
    state.counters["lists_MiB"] = TheLoaded().listsMiB;
}
BENCHMARK(BM_LoadLists)->Unit(benchmark::kMillisecond);

void BM_ReadListsOnly(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadLists());
    }
    state.counters["lists_MiB"] = TheLoaded().listsMiB;
}
BENCHMARK(BM_ReadListsOnly)->Unit(benchmark::kMillisecond);

void PrintListKinds() {
    const Loaded& loaded = TheLoaded();
    std::printf("%-15s %7s %6s %6s %6s %5s | %7s %7s %8s %6s %5s | %7s %5s\n", "list", "lines",
                "block", "except", "hosts", "badf", "options", "pattern", "cosmetic", "!#if",
                "other", "comment", "blank");
    const auto print = [](const char* name, const FilterListStats& s) {
        std::printf("%-15s %7zu %6zu %6zu %6zu %5zu | %7zu %7zu %8zu %6zu %5zu | %7zu %5zu\n", name,
                    s.lines(), s.blockRules, s.exceptionRules, s.plainHosts, s.badfilters,
                    s.skippedWithOptions, s.skippedPathOrPattern, s.skippedCosmetic,
                    s.skippedInactive, s.skippedOther, s.comments, s.blankLines);
    };
    for (std::size_t i = 0; i < std::size(kLists); ++i) {
        print(kLists[i].name, loaded.stats[i]);
    }
    // One record adds up every list given with it.
    FilterListStats all;
    HostFilterBuilder again;
    for (const std::string& text : ReadLists()) {
        again.AddFilterList(text, &all);
    }
    print("all", all);
    std::printf("%zu hosts in the filter; loading added %.1f MiB resident (lists: %.1f MiB)\n\n",
                loaded.filter.size(), loaded.residentMiB, loaded.listsMiB);
}

}  // namespace
}  // namespace lumaru

int main(int argc, char** argv) {
    using namespace lumaru;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Measured first, in a process that has not yet allocated anything large.
    Loaded& loaded = TheLoaded();
    const long before = ResidentBytes();
    loaded.filter = LoadFilter(&loaded.stats);
    loaded.residentMiB = static_cast<double>(ResidentBytes() - before) / kMiB;
    std::size_t listBytes = 0;
    for (const std::string& text : ReadLists()) {
        listBytes += text.size();
    }
    loaded.listsMiB = static_cast<double>(listBytes) / kMiB;
    PrintListKinds();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
