#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "filter/host_filter.h"
#include "filter/host_filter_builder.h"

namespace lumaru {
namespace {

using Verdict = HostFilter::Verdict;
using Count = std::size_t FilterListStats::*;

struct Read {
    HostFilter filter;
    FilterListStats stats;
};

Read ReadLists(std::initializer_list<std::string_view> lists) {
    HostFilterBuilder builder;
    FilterListStats stats;
    for (std::string_view list : lists) {
        builder.AddFilterList(list, &stats);
    }
    return {std::move(builder).Build(), stats};
}

// Every counter but the named one is zero, and that one is `expected`.
void ExpectOnlyCount(const FilterListStats& stats, Count count, std::size_t expected,
                     std::string_view line) {
    FilterListStats wanted;
    wanted.*count = expected;
    const Count all[] = {
        &FilterListStats::blockRules,         &FilterListStats::exceptionRules,
        &FilterListStats::plainHosts,         &FilterListStats::badfilters,
        &FilterListStats::skippedWithOptions, &FilterListStats::skippedPathOrPattern,
        &FilterListStats::skippedCosmetic,    &FilterListStats::skippedInactive,
        &FilterListStats::skippedOther,       &FilterListStats::comments,
        &FilterListStats::blankLines,
    };
    for (const Count each : all) {
        EXPECT_EQ(stats.*each, wanted.*each) << line.substr(0, 80);
    }
}

TEST(FilterListReading, KeepsWholeHostRulesAndCountsEveryKind) {
    const std::string overlong = "||" + std::string(250, 'a') + ".com^";
    struct Case {
        std::string_view line;
        Count count;
        Verdict ads = Verdict::kNone;  // for ads.example.com
    };
    const Case cases[] = {
        // Kept: host-anchored rules, bare or with options that leave them about the whole host.
        {"||ads.example.com^", &FilterListStats::blockRules, Verdict::kBlocked},
        {"||ads.example.com^|", &FilterListStats::blockRules, Verdict::kBlocked},
        {"||ads.example.com", &FilterListStats::blockRules, Verdict::kBlocked},
        {"||example.com^$third-party", &FilterListStats::blockRules, Verdict::kBlocked},
        {"||ads.example.com^$3p,important", &FilterListStats::blockRules, Verdict::kBlocked},
        {"||ads.example.com^$all", &FilterListStats::blockRules, Verdict::kBlocked},
        {"||ads.example.com^$doc", &FilterListStats::blockRules, Verdict::kBlocked},
        {"||ADS.Example.com^$Third-Party", &FilterListStats::blockRules, Verdict::kBlocked},
        {"@@||ads.example.com^", &FilterListStats::exceptionRules, Verdict::kAllowed},
        {"@@||example.com^$3p", &FilterListStats::exceptionRules, Verdict::kAllowed},
        {"ads.example.com", &FilterListStats::plainHosts, Verdict::kBlocked},
        {"  example.com\t", &FilterListStats::plainHosts, Verdict::kBlocked},
        // A hosts file's lines: the host each sends nowhere, but this machine's own names.
        {"0.0.0.0 ads.example.com", &FilterListStats::plainHosts, Verdict::kBlocked},
        {"127.0.0.1\texample.com", &FilterListStats::plainHosts, Verdict::kBlocked},
        {"127.0.0.1 localhost", &FilterListStats::skippedOther},
        {"::1 localhost.localdomain", &FilterListStats::skippedOther},
        {"||ads.example.com^$badfilter", &FilterListStats::badfilters, Verdict::kNone},
        // Options that narrow a rule to some pages or requests, or change what it does.
        {"||ads.example.com^$domain=site.example", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$denyallow=x.example", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$script", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$3p,script", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$popup", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$1p", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$first-party", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$~third-party", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$redirect=noopjs", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$removeparam=utm", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$csp=script-src 'none'", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$3p,", &FilterListStats::skippedWithOptions},
        {"||ads.example.com^$script,badfilter", &FilterListStats::skippedWithOptions},
        // Exceptions about a page's own behaviour are no exceptions for its host.
        {"@@||ads.example.com^$document", &FilterListStats::skippedWithOptions},
        {"@@||ads.example.com^$elemhide", &FilterListStats::skippedWithOptions},
        {"@@||ads.example.com^$generichide", &FilterListStats::skippedWithOptions},
        {"@@||ads.example.com^$ghide", &FilterListStats::skippedWithOptions},
        {"@@||ads.example.com^$all", &FilterListStats::skippedWithOptions},
        {"@@||ads.example.com^$important", &FilterListStats::skippedWithOptions},
        // Paths, wildcards, ports, regular expressions, substrings, address anchors.
        {"||ads.example.com/banner.js", &FilterListStats::skippedPathOrPattern},
        {"||ads.example.com^*/ad.js", &FilterListStats::skippedPathOrPattern},
        {"||ads.*.com^", &FilterListStats::skippedPathOrPattern},
        {"||*.example.com^", &FilterListStats::skippedPathOrPattern},
        {"||ads.example.^", &FilterListStats::skippedPathOrPattern},
        {"||ads.example.com:8080^", &FilterListStats::skippedPathOrPattern},
        {"||ads.example.com|", &FilterListStats::skippedPathOrPattern},
        {"||", &FilterListStats::skippedPathOrPattern},
        {"/banner[0-9]+\\.gif/", &FilterListStats::skippedPathOrPattern},
        {"/ads/banner.", &FilterListStats::skippedPathOrPattern},
        {"-ad-banner.", &FilterListStats::skippedPathOrPattern},
        {"_chartbeat.js", &FilterListStats::skippedPathOrPattern},
        {"adserver", &FilterListStats::skippedPathOrPattern},
        {"1.2.3", &FilterListStats::skippedPathOrPattern},
        {"|https://ads.example.com/", &FilterListStats::skippedPathOrPattern},
        {"@@ads.example.com", &FilterListStats::skippedPathOrPattern},
        {"$script,domain=example.com", &FilterListStats::skippedPathOrPattern},
        {"*$popup,3p", &FilterListStats::skippedPathOrPattern},
        // Element hiding, scriptlets and HTML filters.
        {"##.ad-banner", &FilterListStats::skippedCosmetic},
        {"example.com##.ad", &FilterListStats::skippedCosmetic},
        {"example.com#@#.ad", &FilterListStats::skippedCosmetic},
        {"example.com#?#div:has(> .ad)", &FilterListStats::skippedCosmetic},
        {"example.com#$#body { overflow: auto; }", &FilterListStats::skippedCosmetic},
        {"example.com#@$?#.ad", &FilterListStats::skippedCosmetic},
        {"example.com#%#//scriptlet('abort-on-property-read', 'ads')",
         &FilterListStats::skippedCosmetic},
        {"example.com##+js(nobab)", &FilterListStats::skippedCosmetic},
        {"example.com##^script:has-text(ads)", &FilterListStats::skippedCosmetic},
        {"example.com$$script[tag-content=ads]", &FilterListStats::skippedCosmetic},
        // Non-ASCII and overlong hosts.
        {"bücher.example", &FilterListStats::skippedOther},
        {"||bücher.example^", &FilterListStats::skippedOther},
        {overlong, &FilterListStats::skippedOther},
        // Comments and blanks.
        {"! Title: EasyList", &FilterListStats::comments},
        {"[Adblock Plus 2.0]", &FilterListStats::comments},
        {"# a hosts-file comment", &FilterListStats::comments},
        {"!#include easylist_adservers.txt", &FilterListStats::comments},
        {" \t\r", &FilterListStats::blankLines},
    };
    for (const Case& c : cases) {
        const Read read = ReadLists({c.line});
        ExpectOnlyCount(read.stats, c.count, 1, c.line);
        EXPECT_EQ(read.filter.Match("ads.example.com"), c.ads) << c.line;
    }
}

TEST(FilterListReading, BadfilterCancelsOnlyTheRuleItNames) {
    // The cancelling list comes first: a "$badfilter" holds for every list of the builder.
    const Read read = ReadLists({
        "||a.example^$badfilter\n"
        "||b.example^$badfilter\n"
        "||c.example^$3p,badfilter\n"
        "@@||ok.d.example^$badfilter\n"
        "||e.example^$badfilter\n",
        "||a.example^\n"
        "||a.example^\n"
        "||b.example^$3p\n"
        "||c.example^$third-party\n"
        "||d.example^\n"
        "@@||ok.d.example^\n"
        "e.example\n",
    });
    EXPECT_EQ(read.stats.badfilters, 5u);
    const std::pair<std::string_view, Verdict> cases[] = {
        {"a.example", Verdict::kNone},        // every copy of the named rule
        {"b.example", Verdict::kBlocked},     // other options: another rule
        {"c.example", Verdict::kNone},        // "3p" and "third-party" are one option
        {"ok.d.example", Verdict::kBlocked},  // an exception cancelled
        {"e.example", Verdict::kNone},        // a bare host line says the same as "||host^"
    };
    for (const auto& [host, verdict] : cases) {
        EXPECT_EQ(read.filter.Match(host), verdict) << host;
    }
}

TEST(FilterListReading, KeepsOnlyTheLinesForThisPlatform) {
    const Read read = ReadLists({
        "!#if env_firefox\n"
        "||firefox.example^\n"
        "!#else\n"
        "||not-firefox.example^\n"
        "!#endif\n"
        "!#if env_chromium\n"
        "||chromium.example^\n"
        "!#if env_mobile\n"
        "||mobile.example^\n"
        "!#endif\n"
        "!#endif\n"
        "!#if !ext_ubol\n"
        "||not-lite.example^\n"
        "!#endif\n"
        "!#if env_chromium && !env_mobile\n"
        "||compound.example^\n"
        "!#endif\n"
        "!#endif\n"
        "||after.example^\n"
        "!#if cap_html_filtering\n",
        // A block left open at the end of a list ends with it.
        "||next-list.example^\n",
    });
    EXPECT_EQ(read.stats.skippedInactive, 3u);
    EXPECT_EQ(read.stats.comments, 13u);
    const std::pair<std::string_view, Verdict> cases[] = {
        {"firefox.example", Verdict::kNone},     {"not-firefox.example", Verdict::kBlocked},
        {"chromium.example", Verdict::kBlocked}, {"mobile.example", Verdict::kNone},
        {"not-lite.example", Verdict::kBlocked}, {"compound.example", Verdict::kNone},
        {"after.example", Verdict::kBlocked},    {"next-list.example", Verdict::kBlocked},
    };
    for (const auto& [host, verdict] : cases) {
        EXPECT_EQ(read.filter.Match(host), verdict) << host;
    }
}

TEST(FilterListReading, ReadsAnyLineEnding) {
    const Read read = ReadLists({"||a.example^\r\n\r\n  ||b.example^  \n\n||c.example^"});
    EXPECT_EQ(read.stats.blockRules, 3u);
    EXPECT_EQ(read.stats.blankLines, 2u);
    for (std::string_view host : {"a.example", "b.example", "c.example"}) {
        EXPECT_TRUE(read.filter.Blocks(host)) << host;
    }
}

TEST(FilterListReading, GetsPastMegabyteLines) {
    const std::string mb(1 << 20, 'a');
    const std::string manyOptions = [] {
        std::string options;
        while (options.size() < (1 << 20)) {
            options += "3p,";
        }
        return options;
    }();
    const std::pair<std::string, Count> cases[] = {
        {"||" + mb + ".com^", &FilterListStats::skippedOther},
        {"||a.example^$" + manyOptions, &FilterListStats::skippedWithOptions},
        {"||a.example/" + mb, &FilterListStats::skippedPathOrPattern},
        {std::string(1 << 20, '#'), &FilterListStats::skippedCosmetic},
        {std::string(1 << 20, '@'), &FilterListStats::skippedPathOrPattern},
        {std::string(1 << 20, '.'), &FilterListStats::skippedPathOrPattern},
        {mb + ".example", &FilterListStats::skippedPathOrPattern},
        {"! " + mb, &FilterListStats::comments},
    };
    for (const auto& [line, count] : cases) {
        const Read read = ReadLists({line + "\n||after.example^"});
        EXPECT_EQ(read.stats.*count, 1u) << line.substr(0, 80);
        EXPECT_EQ(read.stats.lines(), 2u) << line.substr(0, 80);
        EXPECT_TRUE(read.filter.Blocks("after.example"));
        EXPECT_EQ(read.filter.size(), 1u);
    }
}

TEST(UserHostLines, TakesOneHostALine) {
    HostFilterBuilder builder;
    builder.AddHostLines(
        "# my own hosts\n"
        "ads.example\n"
        "  Tracker.Example.  \r\n"
        "||pixel.example^\n"
        "@@||ok.ads.example^\n"
        "! a note\n"
        "localhost\n"
        "192.0.2.1\n"
        "bücher.example\n"
        "not a host\n"
        "https://x.example/\n"
        "||path.example/ad.js\n"
        "example.com##.ad\n");
    const HostFilter filter = std::move(builder).Build();
    EXPECT_EQ(filter.size(), 6u);
    const std::pair<std::string_view, Verdict> cases[] = {
        {"ads.example", Verdict::kBlocked},     {"www.ads.example", Verdict::kBlocked},
        {"tracker.example", Verdict::kBlocked}, {"pixel.example", Verdict::kBlocked},
        {"ok.ads.example", Verdict::kAllowed},  {"localhost", Verdict::kBlocked},
        {"192.0.2.1", Verdict::kBlocked},       {"x.example", Verdict::kNone},
        {"path.example", Verdict::kNone},
    };
    for (const auto& [host, verdict] : cases) {
        EXPECT_EQ(filter.Match(host), verdict) << host;
    }
}

}  // namespace
}  // namespace lumaru
