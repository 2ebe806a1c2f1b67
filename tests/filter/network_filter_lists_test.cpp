// The network filter over the real filter lists in LUMARU_FILTER_LISTS_DIR (Debian's
// webext-ublock-origin-chromium); skipped where they are not installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "filter/network_filter.h"
#include "filter/network_filter_builder.h"

namespace lumaru {
namespace {

using Action = FilterVerdict::Action;
using Type = RequestType;

const std::filesystem::path kFolder = LUMARU_FILTER_LISTS_DIR;

constexpr const char* kLists[] = {
    "thirdparties/easylist/easylist.txt",
    "thirdparties/easylist/easyprivacy.txt",
    "ublock/filters.min.txt",
    "ublock/badware.min.txt",
    "ublock/privacy.min.txt",
    "ublock/unbreak.min.txt",
    "ublock/quick-fixes.min.txt",
    "thirdparties/urlhaus-filter/urlhaus-filter-online.txt",
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return std::move(bytes).str();
}

struct Loaded {
    NetworkFilter filter;
    FilterListStats stats;
    std::size_t lines = 0;
    std::string urlhausHost;  // the first host of the URLhaus list
};

const Loaded& TheLists() {
    static const Loaded loaded = [] {
        Loaded read;
        NetworkFilterBuilder builder;
        builder.SetPublicSuffixList(
            ReadFile(kFolder / "thirdparties/publicsuffix.org/list/effective_tld_names.dat"));
        for (const char* list : kLists) {
            const std::string text = ReadFile(kFolder / list);
            builder.AddFilterList(text, &read.stats);
            read.lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                          (!text.empty() && text.back() != '\n');
            if (std::string_view(list).find("urlhaus") != std::string_view::npos) {
                std::istringstream lines(text);
                for (std::string line; std::getline(lines, line) && read.urlhausHost.empty();) {
                    if (!line.empty() && line[0] != '!' &&
                        line.find_first_of("/$*^|") == std::string::npos) {
                        read.urlhausHost = line;
                    }
                }
            }
        }
        read.filter = std::move(builder).Build();
        return read;
    }();
    return loaded;
}

class NetworkFilterLists : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kFolder / kLists[0])) {
            GTEST_SKIP() << "no filter lists in " << kFolder;
        }
    }
};

TEST_F(NetworkFilterLists, ReadsEveryLineOnce) {
    const Loaded& lists = TheLists();
    EXPECT_EQ(lists.stats.lines(), lists.lines);
    EXPECT_GT(lists.filter.RuleCount(), 100'000u);
    EXPECT_GT(lists.stats.exceptionRules, 1'000u);
    EXPECT_GT(lists.stats.redirectRules, 100u);
    std::size_t byOption = 0;
    for (const auto& [option, count] : lists.stats.skippedOptions) {
        byOption += count;
    }
    EXPECT_EQ(byOption, lists.stats.skippedWithOptions);
    // Pop-up rules are read, both halves of "$document,popup" too.
    EXPECT_EQ(lists.stats.skippedOptions.count("popup"), 0u);
    EXPECT_EQ(lists.stats.skippedOptions.count("popunder"), 0u);
}

TEST_F(NetworkFilterLists, RealRequests) {
    const Loaded& lists = TheLists();
    ASSERT_FALSE(lists.urlhausHost.empty());
    const std::string urlhaus = "http://" + lists.urlhausHost + "/bins/x.sh";
    struct Case {
        std::string_view url;
        std::string_view page;
        Type type;
        Action action;
    };
    const Case cases[] = {
        // EasyList's "/ads/banners/*$image".
        {"https://news.example.com/ads/banners/top.png", "https://news.example.com/", Type::kImage,
         Action::kBlock},
        {"https://news.example.com/ads/banners/top.png", "https://news.example.com/", Type::kScript,
         Action::kNone},
        // EasyPrivacy blocks Google Analytics; uBlock answers with its stand-in; uBlock's unbreak
        // list lets it through on developers.google.com.
        {"https://www.google-analytics.com/analytics.js", "https://news.example.com/",
         Type::kScript, Action::kRedirect},
        {"https://www.google-analytics.com/analytics.js", "https://developers.google.com/",
         Type::kScript, Action::kAllow},
        // EasyList's exception for AdSense's script on a few sites.
        {"https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js",
         "https://www.lacoste.com/", Type::kScript, Action::kAllow},
        // uBlock's badware list blocks pages of a host, not its images elsewhere.
        {"https://www.vlc.de/", "", Type::kDocument, Action::kBlock},
        {"https://www.vlc.de/x.png", "https://news.example.com/", Type::kImage, Action::kNone},
        // URLhaus.
        {urlhaus, "", Type::kOther, Action::kBlock},
        // Judged for the document that made the request: uBlock's exception for the IMA
        // loader on oqee.tv holds in an oqee.tv frame of any page, and its redirect of Youku's
        // media in a youku.com frame.
        {"https://imasdk.googleapis.com/js/sdkloader/ima3.js", "https://tv.oqee.tv", Type::kScript,
         Action::kAllow},
        {"https://imasdk.googleapis.com/js/sdkloader/ima3.js", "https://route.example",
         Type::kScript, Action::kBlock},
        {"https://vali.cp31.ott.cibntv.net/youku/6572/a.mp4", "https://v.youku.com", Type::kMedia,
         Action::kRedirect},
        {"https://vali.cp31.ott.cibntv.net/youku/6572/a.mp4", "https://route.example", Type::kMedia,
         Action::kNone},
        // EasyList names these hosts only for pop-ups.
        {"https://1redirb.com/x?z=1", "https://route.example/", Type::kPopup, Action::kBlock},
        {"https://1jutu5nnx.com/", "https://route.example/", Type::kPopup, Action::kBlock},
        {"https://1redirb.com/x.js", "https://route.example/", Type::kScript, Action::kNone},
        {"https://www.bilibili.com/video/BV1xx411c7mD", "https://route.example/", Type::kPopup,
         Action::kNone},
        // Ordinary pages and their own requests.
        {"https://www.bilibili.com/video/BV1xx411c7mD", "", Type::kDocument, Action::kNone},
        {"https://s1.hdslb.com/bfs/static/player/main.js",
         "https://www.bilibili.com/video/BV1xx411c7mD", Type::kScript, Action::kNone},
    };
    for (const Case& c : cases) {
        const FilterVerdict verdict = lists.filter.Match({c.url, c.page, c.type});
        EXPECT_EQ(static_cast<int>(verdict.action), static_cast<int>(c.action))
            << c.url << " from " << c.page;
    }
    EXPECT_EQ(lists.filter
                  .Match({"https://www.google-analytics.com/analytics.js",
                          "https://news.example.com/", Type::kScript})
                  .resource,
              "google-analytics_analytics.js");
}

}  // namespace
}  // namespace lumaru
