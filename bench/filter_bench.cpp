// The network filter over the real filter lists in LUMARU_FILTER_LISTS_DIR, against the whole-host
// filter (HostFilter) on the same requests in the same run:
// - the time of each single Match over a corpus of 12,000 requests with their page and type,
//   made from the lists with a fixed seed (addresses built from block rules' patterns, from
//   exceptions and from listed hosts, and the first-party requests of video platforms' pages):
//   median, 90th, 99th and 99.9th percentiles and the slowest, of every match of 5 rounds and
//   of each request's fastest round, for both filters, and for the network filter by verdict;
// - hostile addresses a page may send, timed the same way apart from the corpus, each kind with
//   its slowest: 4 KiB paths made of the words the lists' path rules are filed under, hosts of
//   120 labels that "||" rules start at, and the two together; the slowest match of all beside the
//   corpus's median;
// - the same corpus matched in a loop (google benchmark), per request;
// - loading every list (parsing and building, the texts already read) for both filters;
// - in a build with windows, each request through the request interceptor's glue as well.
// First thing in the process it measures the time reading and building all lists takes and the
// resident memory each filter adds, with the list texts freed again; then the most heap that
// building one 16 MiB list of each of a few contents takes (blank lines, comments, the most rules
// a list may hold); then it prints what each list held by rule kind and the rules passed over by
// option.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef LUMARU_BENCH_GLUE
#include <QUrl>

#include "blocking/request_judgement.h"
#endif
#include "filter/filter_request.h"
#include "filter/host_filter.h"
#include "filter/host_filter_builder.h"
#include "filter/host_of_url.h"
#include "filter/index_keys.h"
#include "filter/network_filter.h"
#include "filter/network_filter_builder.h"
#include "filter/network_rule.h"
#include "heap_count.h"

namespace lumaru {
namespace {

constexpr std::size_t kRequests = 12'000;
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
    {"uBlock unbreak", "ublock/unbreak.min.txt"},
    {"uBlock quick", "ublock/quick-fixes.min.txt"},
    {"URLhaus", "thirdparties/urlhaus-filter/urlhaus-filter-online.txt"},
};
constexpr const char* kSuffixList = "thirdparties/publicsuffix.org/list/effective_tld_names.dat";

std::string ReadFile(const char* relative) {
    const std::string path = std::string(LUMARU_FILTER_LISTS_DIR) + "/" + relative;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::string text = std::move(bytes).str();
    if (!file.good() || text.empty()) {
        std::fprintf(stderr, "Cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return text;
}

struct Texts {
    std::vector<std::string> lists;
    std::string suffixes;
};

Texts ReadTexts() {
    Texts texts;
    for (const ListFile& list : kLists) {
        texts.lists.push_back(ReadFile(list.path));
    }
    texts.suffixes = ReadFile(kSuffixList);
    return texts;
}

NetworkFilter BuildNetwork(const Texts& texts, std::vector<FilterListStats>* stats) {
    NetworkFilterBuilder builder;
    builder.SetPublicSuffixList(texts.suffixes);
    for (std::size_t i = 0; i < texts.lists.size(); ++i) {
        builder.AddFilterList(texts.lists[i], stats ? &(*stats)[i] : nullptr);
    }
    return std::move(builder).Build();
}

HostFilter BuildHosts(const Texts& texts) {
    HostFilterBuilder builder;
    for (const std::string& text : texts.lists) {
        builder.AddFilterList(text);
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

// Calls read(line) for each line of the lists, read as a network rule.
template <typename Read>
void ForEachRuleLine(const Texts& texts, Read read) {
    for (const std::string& text : texts.lists) {
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string_view line(text.data() + start, end - start);
            start = end + 1;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
                line.remove_suffix(1);
            }
            read(ReadNetworkRule(line));
        }
    }
}

// One request of the corpus, its strings owned.
struct Sample {
    std::string url;
    std::string page;
    RequestType type;
    const char* method = "GET";
};

// The corpus: requests built from the lists' own rules and hosts, and the ordinary requests of
// video platforms' pages, shuffled with a fixed seed.
std::vector<Sample> MakeCorpus(const Texts& texts) {
    std::mt19937 random(20240601);
    const auto pick = [&](std::size_t count) { return count == 0 ? 0 : random() % count; };
    const char* words[] = {"video", "play", "main", "index", "app", "core", "v2", "item", "list"};
    const auto word = [&] { return std::string(words[pick(std::size(words))]); };
    const char* pages[] = {"https://www.bilibili.com/video/BV1xx411c7mD",
                           "https://v.youku.com/v_show/id_XNTk.html",
                           "https://www.iqiyi.com/v_19rr.html",
                           "https://www.youtube.com/watch?v=dQw4w9WgXcQ",
                           "https://news.example.co.uk/world/2024/story",
                           "https://www.mgtv.com/b/3348/1.html"};
    const RequestType types[] = {
        RequestType::kScript,     RequestType::kImage,       RequestType::kXmlHttpRequest,
        RequestType::kStylesheet, RequestType::kSubdocument, RequestType::kMedia,
        RequestType::kFont,       RequestType::kPing,        RequestType::kOther};

    // An address a rule's pattern matches: wildcards filled in, separators made slashes.
    const auto addressOf = [&](const NetworkRule& rule) {
        std::string path;
        for (const char c : rule.pattern) {
            if (c == '*') {
                path += word();
            } else if (c == '^') {
                path += '/';
            } else {
                path += c;
            }
        }
        std::string url;
        if (rule.hostAnchor) {
            url = pick(4) == 0 ? "https://www." : "https://";
            url += path;
            if (path.find('/') == std::string::npos) {
                url += "/" + word() + ".js";
            }
        } else if (rule.startAnchor) {
            url = path;
        } else {
            url = "https://cdn" + std::to_string(pick(50)) + ".example.net/" + word() + path;
            if (!rule.endAnchor) {
                url += "?v=" + std::to_string(pick(1000));
            }
        }
        return url;
    };
    const auto typeOf = [&](const NetworkRule& rule) {
        std::vector<RequestType> covered;
        for (std::size_t t = 0; t < kRequestTypeCount; ++t) {
            if ((rule.types >> t) & 1) {
                covered.push_back(static_cast<RequestType>(t));
            }
        }
        return covered.empty() ? RequestType::kOther : covered[pick(covered.size())];
    };
    const auto pageOf = [&](const NetworkRule& rule) {
        if (!rule.domains.empty() && pick(2) == 0) {
            std::vector<std::string> included;
            ForEachDomain(rule.domains, [&](std::string_view name, bool excluded, bool entity) {
                if (!excluded) {
                    included.push_back(std::string(name) + (entity ? ".com" : ""));
                }
            });
            if (!included.empty()) {
                return "https://" + included[pick(included.size())] + "/";
            }
        }
        return std::string(pages[pick(std::size(pages))]);
    };

    std::vector<Sample> blocks;
    std::vector<Sample> exceptions;
    std::vector<Sample> hosts;
    ForEachRuleLine(texts, [&](const NetworkRuleLine& read) {
        const NetworkRule& rule = read.rule;
        if (read.kind == NetworkRuleLine::Kind::kPlainHost ||
            (read.kind == NetworkRuleLine::Kind::kRule && rule.hostAnchor &&
             rule.pattern.find_first_of("/*") == std::string_view::npos && rule.domains.empty())) {
            hosts.push_back(
                {"https://" + std::string(pick(3) == 0 ? "static." : "") +
                     std::string(rule.pattern.substr(0, rule.pattern.find_first_of("^|"))) + "/" +
                     word() + "/" + word() + ".js?id=" + std::to_string(pick(99999)),
                 pages[pick(std::size(pages))], types[pick(std::size(types))]});
        } else if (read.kind == NetworkRuleLine::Kind::kRule && !rule.regex) {
            Sample sample{addressOf(rule), pageOf(rule), typeOf(rule)};
            (rule.exception ? exceptions : blocks).push_back(std::move(sample));
        }
    });

    // What the pages of video platforms load from their own hosts and CDNs.
    const char* own[][2] = {
        {"https://www.bilibili.com/video/BV1xx411c7mD",
         "https://s1.hdslb.com/bfs/static/jinkela/"
         "video/"},
        {"https://www.bilibili.com/video/BV1xx411c7mD", "https://api.bilibili.com/x/player/wbi/"},
        {"https://www.bilibili.com/video/BV1xx411c7mD", "https://i0.hdslb.com/bfs/archive/"},
        {"https://v.youku.com/v_show/id_XNTk.html", "https://g.alicdn.com/player/ykplayer/"},
        {"https://v.youku.com/v_show/id_XNTk.html", "https://acs.youku.com/h5/mtop.youku.play/"},
        {"https://www.iqiyi.com/v_19rr.html", "https://static.iqiyi.com/js/player_v1/"},
        {"https://www.iqiyi.com/v_19rr.html", "https://pic3.iqiyipic.com/image/20240101/"},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "https://i.ytimg.com/vi/dQw4w9WgXcQ/"},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ",
         "https://www.youtube.com/s/player/3f2b8c/player_ias.vflset/en_US/"},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ",
         "https://rr3---sn-4g5e6nsz.googlevideo.com/videoplayback/"},
        {"https://www.mgtv.com/b/3348/1.html", "https://player.mgtv.com/mgtv_v6_main/"},
        {"https://news.example.co.uk/world/2024/story", "https://news.example.co.uk/assets/"},
    };
    const char* files[] = {"base.js",
                           "main.css",
                           "poster.jpg",
                           "chunk-vendors.js",
                           "index.m3u8",
                           "seg-12.ts",
                           "view?bvid=BV1xx&cid=123",
                           "data.json",
                           "font.woff2"};
    std::vector<Sample> ordinary;
    for (std::size_t i = 0; i < kRequests; ++i) {
        const auto& [page, base] = own[pick(std::size(own))];
        ordinary.push_back(
            {std::string(base) + std::to_string(pick(100000)) + "/" + files[pick(std::size(files))],
             page, types[pick(std::size(types))], pick(8) == 0 ? "POST" : "GET"});
    }

    std::vector<Sample> corpus;
    const auto take = [&](std::vector<Sample>& from, std::size_t count) {
        for (std::size_t i = 0; i < count && !from.empty(); ++i) {
            corpus.push_back(from[pick(from.size())]);
        }
    };
    take(blocks, kRequests * 3 / 10);
    take(exceptions, kRequests / 10);
    take(hosts, kRequests * 2 / 10);
    take(ordinary, kRequests - corpus.size());
    std::shuffle(corpus.begin(), corpus.end(), random);
    return corpus;
}

// Addresses made to cost the most, of the kinds a page can send by the thousand: a path of 4 KiB
// (the most of an address that is matched) made of the words the lists' path rules are filed
// under, 32 to 300 of them, then "ad/" or "x/" to the end; hosts of 120 labels, each label the
// start of a "||" rule's pattern; and both at once.
struct Hostile {
    std::string kind;
    Sample sample;
};

std::vector<Hostile> MakeHostile(const Texts& texts) {
    // How many rules each token of a pattern could be filed under, of the path rules (no "||");
    // and the first label of each "||" pattern with a wildcard after it.
    std::map<std::string, std::size_t> tokenRules;
    std::set<std::string> hostStarts;
    ForEachRuleLine(texts, [&](const NetworkRuleLine& read) {
        const NetworkRule& rule = read.rule;
        if (read.kind != NetworkRuleLine::Kind::kRule || rule.regex) {
            return;
        }
        if (rule.hostAnchor) {
            const std::size_t label = rule.pattern.find_first_of(".*^/");
            if (label != std::string_view::npos && label > 0 &&
                rule.pattern.find('*') != std::string_view::npos) {
                hostStarts.emplace(rule.pattern.substr(0, label));
            }
            return;
        }
        ForEachUsableToken(rule.pattern, rule.startAnchor, rule.endAnchor,
                           [&](std::string_view token) {
                               if (token.size() > 1 && !IsCommonToken(token)) {
                                   ++tokenRules[std::string(token)];
                               }
                           });
    });
    std::vector<std::pair<std::size_t, std::string>> byRules;
    for (const auto& [token, rules] : tokenRules) {
        byRules.emplace_back(rules, token);
    }
    std::sort(byRules.rbegin(), byRules.rend());
    const std::vector<std::string> labels(hostStarts.begin(), hostStarts.end());
    const auto manyLabels = [&](std::size_t count) {
        std::string host;
        for (std::size_t i = 0; i < count; ++i) {
            host += labels.empty() ? "ad" : labels[i * 7919 % labels.size()];
            host += '.';
        }
        return host + "example.com";
    };
    // The words, each once and then over again, to 4 KiB, and the filler to the end.
    const auto wordyPath = [&](std::size_t words, std::string_view filler) {
        std::string path = "/";
        for (std::size_t i = 0; path.size() < 3000; ++i) {
            path += byRules[i % std::min(words, byRules.size())].second + "/";
        }
        while (path.size() < 4200) {
            path += filler;
        }
        return path;
    };
    std::vector<Hostile> hostile;
    const auto add = [&](std::string kind, std::string url, RequestType type) {
        hostile.push_back({std::move(kind), {std::move(url), "https://www.example.org/", type}});
    };
    for (const std::size_t words : {32, 64, 100, 300}) {
        for (const std::string_view filler : {"ad/", "x/"}) {
            for (const RequestType type : {RequestType::kScript, RequestType::kImage}) {
                add("path of " + std::to_string(words) + " rule words, then " + std::string(filler),
                    "https://x.example.net" + wordyPath(words, filler), type);
            }
        }
    }
    for (const RequestType type : {RequestType::kScript, RequestType::kSubdocument}) {
        add("host of 120 rule labels", "https://" + manyLabels(120) + "/ads/banner.js", type);
        add("host of 120 rule labels, wordy path",
            "https://" + manyLabels(120) + wordyPath(100, "ad/"), type);
    }
    return hostile;
}

// The most heap building one list's text takes, beyond the text, reserved room counted whole
// whether it is ever touched or not.
double BuildPeakMiB(const std::string& text) {
    const std::size_t before = test::HeapNow();
    test::ResetHeapPeak();
    {
        NetworkFilterBuilder builder;
        builder.AddFilterList(text);
        const NetworkFilter built = std::move(builder).Build();
        benchmark::DoNotOptimize(built.RuleCount());
    }
    return static_cast<double>(test::HeapPeak() - before) / kMiB;
}

void PrintBuildPeaks() {
    constexpr std::size_t kSize = std::size_t{16} << 20;
    const auto filled = [&](const auto& line) {
        std::string text = "! Title: x\n";
        for (std::size_t i = 0; text.size() < kSize; ++i) {
            text += line(i);
        }
        text.resize(kSize);
        return text;
    };
    // The most rules a list may hold (ListLimits), as long as they come in 16 MiB.
    const std::size_t rules = 300'000;
    const auto rule = [&](std::size_t i) {
        std::string made = "||h" + std::to_string(i) + ".example.com/p" + std::to_string(i) + "/";
        made.resize(kSize / rules - 2, 'a');
        return made + "^\n";
    };
    const std::pair<const char*, std::string> texts[] = {
        {"blank lines", std::string(kSize, '\n')},
        {"comments", filled([](std::size_t) { return std::string("! c\n"); })},
        {"cosmetic rules", filled([](std::size_t) { return std::string("##.ad\n"); })},
        {"300,000 path rules", filled(rule)},
        {"300,000 path rules, then blank lines",
         [&] {
             std::string text = filled(rule).substr(0, kSize / 2);
             text.resize(kSize, '\n');
             return text;
         }()},
    };
    std::printf("Building one 16 MiB list, the most heap it takes beyond its text:\n");
    for (const auto& [name, text] : texts) {
        std::printf("  %-40s %6.1f MiB\n", name, BuildPeakMiB(text));
    }
    std::printf("\n");
}

struct Loaded {
    NetworkFilter network;
    HostFilter hosts;
    std::vector<Sample> corpus;
    std::vector<FilterListStats> stats = std::vector<FilterListStats>(std::size(kLists));
};

Loaded& TheLoaded() {
    static Loaded loaded;
    return loaded;
}

// The time of each single match over the corpus, in nanoseconds, sorted: every match of
// kRounds rounds, and each request's fastest round, which leaves out the times another process
// took the processor in the middle of a match.
struct Times {
    std::vector<double> all;
    std::vector<double> fastest;
};

constexpr int kRounds = 5;

template <typename Request, typename Match>
Times TimeEach(const std::vector<Request>& corpus, Match match) {
    using Clock = std::chrono::steady_clock;
    Times times;
    times.all.reserve(corpus.size() * kRounds);
    times.fastest.assign(corpus.size(), 1e300);
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < corpus.size(); ++i) {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(match(corpus[i]));
            const Clock::time_point end = Clock::now();
            const double time = std::chrono::duration<double, std::nano>(end - start).count();
            times.all.push_back(time);
            times.fastest[i] = std::min(times.fastest[i], time);
        }
    }
    std::sort(times.all.begin(), times.all.end());
    std::sort(times.fastest.begin(), times.fastest.end());
    return times;
}

void PrintTimes(const std::string& name, const std::vector<double>& times) {
    const auto at = [&](double share) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(share * times.size()))];
    };
    std::printf("%-30s median %6.0f ns  p90 %6.0f ns  p99 %6.0f ns  p99.9 %6.0f ns  max %8.0f ns\n",
                name.c_str(), at(0.5), at(0.9), at(0.99), at(0.999), times.back());
}

void PrintTimes(const std::string& name, const Times& times) {
    PrintTimes(name + ", all", times.all);
    PrintTimes(name + ", fastest", times.fastest);
}

void PrintStats() {
    const Loaded& loaded = TheLoaded();
    std::printf("%-15s %7s %6s %6s %6s %6s %5s | %7s %6s %8s %6s %5s | %7s %5s\n", "list", "lines",
                "block", "except", "redir", "hosts", "badf", "options", "badpat", "cosmetic",
                "!#if", "other", "comment", "blank");
    FilterListStats all;
    const auto print = [](const char* name, const FilterListStats& s) {
        std::printf("%-15s %7zu %6zu %6zu %6zu %6zu %5zu | %7zu %6zu %8zu %6zu %5zu | %7zu %5zu\n",
                    name, s.lines(), s.blockRules, s.exceptionRules, s.redirectRules, s.plainHosts,
                    s.badfilters, s.skippedWithOptions, s.skippedBadPattern, s.skippedCosmetic,
                    s.skippedInactive, s.skippedOther, s.comments, s.blankLines);
    };
    for (std::size_t i = 0; i < std::size(kLists); ++i) {
        print(kLists[i].name, loaded.stats[i]);
    }
    // One record adds up every list given with it.
    NetworkFilterBuilder again;
    const Texts texts = ReadTexts();
    for (const std::string& text : texts.lists) {
        again.AddFilterList(text, &all);
    }
    print("all", all);
    std::printf("\nNetwork rules passed over, by option:\n");
    std::vector<std::pair<std::size_t, std::string>> byCount;
    for (const auto& [option, count] : all.skippedOptions) {
        byCount.emplace_back(count, option);
    }
    std::sort(byCount.rbegin(), byCount.rend());
    for (const auto& [count, option] : byCount) {
        std::printf("  %6zu  %s\n", count, option.c_str());
    }
}

void SetPerRequest(benchmark::State& state, std::size_t requests, std::size_t blocked) {
    state.counters["per_request"] = benchmark::Counter(
        static_cast<double>(requests),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["blocked"] = static_cast<double>(blocked);
}

void BM_NetworkMatch(benchmark::State& state) {
    const Loaded& loaded = TheLoaded();
    std::size_t blocked = 0;
    for (auto _ : state) {
        blocked = 0;
        for (const Sample& sample : loaded.corpus) {
            const FilterVerdict verdict =
                loaded.network.Match({sample.url, sample.page, sample.type, sample.method});
            blocked += verdict.action == FilterVerdict::Action::kBlock ||
                       verdict.action == FilterVerdict::Action::kRedirect;
        }
        benchmark::DoNotOptimize(blocked);
    }
    SetPerRequest(state, loaded.corpus.size(), blocked);
}
BENCHMARK(BM_NetworkMatch)->Unit(benchmark::kMillisecond);

void BM_HostMatch(benchmark::State& state) {
    const Loaded& loaded = TheLoaded();
    std::size_t blocked = 0;
    for (auto _ : state) {
        blocked = 0;
        for (const Sample& sample : loaded.corpus) {
            blocked += loaded.hosts.Blocks(HostOfUrl(sample.url));
        }
        benchmark::DoNotOptimize(blocked);
    }
    SetPerRequest(state, loaded.corpus.size(), blocked);
}
BENCHMARK(BM_HostMatch)->Unit(benchmark::kMillisecond);

void BM_LoadNetwork(benchmark::State& state) {
    static const Texts texts = ReadTexts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildNetwork(texts, nullptr));
    }
}
BENCHMARK(BM_LoadNetwork)->Unit(benchmark::kMillisecond);

void BM_LoadHosts(benchmark::State& state) {
    static const Texts texts = ReadTexts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildHosts(texts));
    }
}
BENCHMARK(BM_LoadHosts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaru

int main(int argc, char** argv) {
    using namespace lumaru;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Loaded& loaded = TheLoaded();
    // Measured first, in a process that has not yet allocated anything large: the resident
    // memory each filter adds once the texts it was read from are freed.
    using Clock = std::chrono::steady_clock;
    const auto milliseconds = [](Clock::duration time) {
        return std::chrono::duration<double, std::milli>(time).count();
    };
    malloc_trim(0);
    long before = ResidentBytes();
    const Clock::time_point start = Clock::now();
    Texts texts = ReadTexts();
    const Clock::time_point read = Clock::now();
    loaded.network = BuildNetwork(texts, &loaded.stats);
    const Clock::time_point built = Clock::now();
    std::size_t listBytes = texts.suffixes.size();
    for (const std::string& text : texts.lists) {
        listBytes += text.size();
    }
    texts = {};
    malloc_trim(0);
    const double networkMiB = static_cast<double>(ResidentBytes() - before) / kMiB;

    before = ResidentBytes();
    texts = ReadTexts();
    loaded.hosts = BuildHosts(texts);
    texts = {};
    malloc_trim(0);
    const double hostsMiB = static_cast<double>(ResidentBytes() - before) / kMiB;

    PrintBuildPeaks();
    PrintStats();
    std::printf(
        "\nnetwork filter: %zu rules; reading the files %.0f ms, parsing and building %.0f ms; "
        "resident +%.1f MiB once the texts (%.1f MiB) are freed; MemoryBytes %.1f MiB\n",
        loaded.network.RuleCount(), milliseconds(read - start), milliseconds(built - read),
        networkMiB, static_cast<double>(listBytes) / kMiB,
        static_cast<double>(loaded.network.MemoryBytes()) / kMiB);
    std::printf("host filter (baseline): %zu hosts; resident +%.1f MiB\n\n", loaded.hosts.size(),
                hostsMiB);

    loaded.corpus = MakeCorpus(ReadTexts());
    const auto match = [&](const Sample& sample) {
        return loaded.network.Match({sample.url, sample.page, sample.type, sample.method}).action;
    };
    std::map<FilterVerdict::Action, std::vector<Sample>> byVerdict;
    for (const Sample& sample : loaded.corpus) {
        byVerdict[match(sample)].push_back(sample);
    }
    std::printf(
        "%zu requests, each timed alone, %d rounds (all: every match; fastest: each request's "
        "fastest round):\n",
        loaded.corpus.size(), kRounds);
    PrintTimes("NetworkFilter::Match", TimeEach(loaded.corpus, match));
    PrintTimes("HostFilter (baseline)", TimeEach(loaded.corpus, [&](const Sample& sample) {
                   return loaded.hosts.Match(HostOfUrl(sample.url));
               }));
    // The network filter by verdict: a blocked request tries exceptions and redirects too.
    const std::pair<FilterVerdict::Action, const char*> verdicts[] = {
        {FilterVerdict::Action::kNone, "none"},
        {FilterVerdict::Action::kBlock, "blocked"},
        {FilterVerdict::Action::kAllow, "allowed"},
        {FilterVerdict::Action::kRedirect, "redirected"},
    };
    for (const auto& [action, name] : verdicts) {
        const std::vector<Sample>& part = byVerdict[action];
        if (!part.empty()) {
            PrintTimes("  " + std::to_string(part.size()) + " " + name, TimeEach(part, match));
        }
    }
    // The hostile addresses, each kind's slowest request (its fastest round), and the slowest
    // match of all beside the corpus's median.
    const std::vector<Hostile> hostile = MakeHostile(ReadTexts());
    const Times corpusTimes = TimeEach(loaded.corpus, match);
    struct Slowest {
        double time = 0;
        NetworkFilter::Work work;
    };
    std::map<std::string, Slowest> slowestByKind;
    double slowest = 0;
    std::string slowestKind;
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        const std::vector<Sample> one = {hostile[i].sample};
        const double time = TimeEach(one, match).fastest[0];
        Slowest& kind = slowestByKind[hostile[i].kind];
        if (time > kind.time) {
            kind.time = time;
            const Sample& sample = hostile[i].sample;
            loaded.network.Match({sample.url, sample.page, sample.type, sample.method}, kind.work);
        }
        if (time > slowest) {
            slowest = time;
            slowestKind = hostile[i].kind;
        }
    }
    std::printf(
        "Hostile addresses (%zu), the slowest of each kind (its fastest round) with the rules it "
        "tried and the places of the address it compared them at:\n",
        hostile.size());
    for (const auto& [kind, time] : slowestByKind) {
        std::printf("  %-45s %9.0f ns %5zu rules %7zu places\n", kind.c_str(), time.time,
                    time.work.rules, time.work.places);
    }
    std::printf("Worst case: %.0f ns (%s); the corpus's median %.0f ns, its slowest %.0f ns\n",
                std::max(slowest, corpusTimes.fastest.back()),
                slowest >= corpusTimes.fastest.back() ? slowestKind.c_str() : "the corpus",
                corpusTimes.fastest[corpusTimes.fastest.size() / 2], corpusTimes.fastest.back());
#ifdef LUMARU_BENCH_GLUE
    // Through the interceptor's glue, as the browser engine hands a request over: the address
    // encoded, the document read (a frame of the sample's page inside a route page, read once per
    // document), then the match. The addresses arrive parsed, as QUrl, from the engine.
    struct Parsed {
        QUrl url;
        QUrl initiator;
        QByteArray method;
        RequestType type;
    };
    const QUrl route(QStringLiteral("https://jx.route.example/?url=https://v.youku.com/x.html"));
    std::vector<Parsed> parsed;
    for (const Sample& sample : loaded.corpus) {
        const QUrl page(QString::fromStdString(sample.page));
        parsed.push_back(
            {QUrl(QString::fromStdString(sample.url)),
             page.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment),
             QByteArray(sample.method), sample.type});
    }
    // A page's requests come in runs from a few documents (the page and its frames): the corpus
    // is ordered by document for this part.
    std::stable_sort(parsed.begin(), parsed.end(), [](const Parsed& a, const Parsed& b) {
        return a.initiator.host() < b.initiator.host();
    });
    RequestJudge judge;
    const auto judged = [&](const Parsed& request) {
        return judge
            .Judge(loaded.network, request.url, request.initiator, route, request.type,
                   request.method)
            .action;
    };
    PrintTimes("interceptor glue + Match", TimeEach(parsed, judged));
#endif
    std::printf("\n");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
