#include "lists/list_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtures.h"

namespace lumaru {
namespace {

using namespace std::chrono_literals;

TEST(ListText, ExpiresAndTitle) {
    const struct {
        const char* value;
        std::optional<std::chrono::seconds> expires;
    } cases[] = {
        {"6 days (update frequency)", std::chrono::hours(24 * 6)},
        {"12 hours", 12h},
        {"1 day", 24h},
        {"2d", 48h},
        {" 4 Hours ", 4h},
        {"0 days", std::nullopt},
        {"-3 days", std::nullopt},
        {"5 weeks", std::nullopt},
        {"days", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999 days", std::nullopt},
        // Clamped: an hour at least, two weeks at most.
        {"400 days", std::chrono::hours(24 * 14)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseExpires(c.value), c.expires) << c.value;
    }
    const ListHeader header = ReadListHeader(
        "\xEF\xBB\xBF[Adblock Plus 2.0]\n! Title: EasyList\r\n! Expires: 12 hours\n||a.example^\n");
    EXPECT_EQ(header.title, "EasyList");
    EXPECT_EQ(header.expires, 12h);
    EXPECT_FALSE(ReadListHeader("||a.example^\n").expires);
    // Only among the first lines.
    EXPECT_EQ(ReadListHeader(std::string(200, '\n') + "! Title: late\n").title, "");
}

// Which version of a list a text is, as its header says, and whether it is older than another.
TEST(ListText, VersionsAndTimesOfChange) {
    EXPECT_EQ(ParseListTime("31 Dec 2025 12:00 UTC"), 1767182400);
    EXPECT_EQ(ParseListTime("Wed, 31 Dec 2025 12:00:00 GMT"), 1767182400);
    EXPECT_EQ(ParseListTime("2025-12-31T12:00:00Z"), 1767182400);
    EXPECT_EQ(ParseListTime("2025-12-31 13:00 +0100"), 1767182400);
    EXPECT_EQ(ParseListTime("1 Jan 2026"), 1767225600);
    for (const char* unreadable : {"%timestamp%", "", "31 Foo 2025", "2025-13-01", "32 Dec 2025",
                                   "31 Dec 2025 25:00", "31 Dec 2025 12:00 PST"}) {
        EXPECT_FALSE(ParseListTime(unreadable)) << unreadable;
    }
    const auto header = [](std::string_view lines) {
        return ReadListHeader("! Title: x\n" + std::string(lines) + "||a.example^\n");
    };
    const struct {
        std::string_view text;
        std::string_view than;
        bool older;
    } cases[] = {
        {"! Version: 202512311200\n", "! Version: 202601011200\n", true},
        {"! Version: 202601011200\n", "! Version: 202512311200\n", false},
        {"! Version: 99\n", "! Version: 0100\n", true},
        {"! Last modified: 31 Dec 2025 12:00 UTC\n", "! Last modified: 01 Jan 2026 00:00 UTC\n",
         true},
        {"! Diff-Path: ../patches/2025.12.31.720.patch#x\n",
         "! Diff-Path: ../patches/2026.1.1.60.patch#x\n", true},
        {"! Diff-Path: ../patches/2026.1.1.60.patch#x\n",
         "! Diff-Path: ../patches/2025.12.31.720.patch#x\n", false},
        // Nothing comparable: not older.
        {"! Last modified: %timestamp%\n", "! Last modified: 01 Jan 2026 00:00 UTC\n", false},
        {"", "! Version: 202601011200\n", false},
        {"! Version: 202601011200\n", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOlderVersion(header(c.text), header(c.than)), c.older) << c.text << c.than;
    }
}

std::string AList(std::size_t rules) {
    std::string text = "[Adblock Plus 2.0]\n! Title: Test list\n";
    for (std::size_t i = 0; i < rules; ++i) {
        text += "||ads" + std::to_string(i) + ".lumaru-test.example^\n";
    }
    return text;
}

// Each of the answers a list source may give instead of a list.
TEST(ListText, OnlyAFilterListPasses) {
    const std::string list = AList(20);
    const std::string gbk = "! Title: \xD6\xD0\xCE\xC4\xC1\xD0\xB1\xED\n||a.example^\n";
    ListLimits limits;
    limits.maxBytes = 4096;
    limits.maxRules = 100;
    const struct {
        std::string name;
        std::string text;
        std::string charset;
        std::size_t previous;
        ListFault fault;
    } cases[] = {
        {"a list", list, "", 0, ListFault::kNone},
        {"a list in UTF-8 with its charset", list + "! 中文注释\nsite.cn##.广告\n", "utf-8", 0,
         ListFault::kNone},
        {"a hosts file",
         "# Title: Hosts\n0.0.0.0 ads.example\n127.0.0.1 t.example\n::1 x.example\n", "", 0,
         ListFault::kNone},
        {"a hosts file without a title",
         "# blocked hosts\n127.0.0.1 localhost\n::1 localhost\n\n0.0.0.0 ads.example\n", "", 0,
         ListFault::kNone},
        {"regular expressions and cosmetic rules with blanks",
         "! Title: R\n/ad[ ]banner/\nexample.com##+js(set, a, b)\n||x.example^\n"
         "||y.example^$csp=script-src 'none'\n",
         "", 0, ListFault::kNone},
        {"nothing", " \r\n\n", "", 0, ListFault::kEmpty},
        {"too large", list + std::string(5000, '!'), "", 0, ListFault::kTooLarge},
        {"a captive portal's page",
         "<!DOCTYPE html><html><head><title>登录</title></head><body>请先登录</body></html>", "", 0,
         ListFault::kHtml},
        {"a page after a list header", "! Title: x\n<html>\n<body>wifi</body>\n", "", 0,
         ListFault::kHtml},
        {"a list said to be GBK", list, "gbk", 0, ListFault::kCharset},
        {"a list in GBK", gbk, "", 0, ListFault::kNotUtf8},
        {"no header", "||a.example^\n||b.example^\n", "", 0, ListFault::kNoHeader},
        {"prose", "! Title: Notes\nThis is a letter to a friend\nwith lines of words in it\n", "",
         0, ListFault::kNotRules},
        {"only comments", "! Title: Empty\n! nothing here\n", "", 0, ListFault::kNotRules},
        {"too many rules", AList(101), "", 0, ListFault::kTooManyRules},
        {"cut short at its source", list, "", 41, ListFault::kShrunk},
        {"a little shorter", list, "", 40, ListFault::kNone},
    };
    for (const auto& c : cases) {
        const ListCheck check = CheckListText(c.text, c.charset, limits, {.rules = c.previous});
        EXPECT_EQ(check.fault, c.fault) << c.name;
    }
    EXPECT_EQ(CheckListText(list, "", limits).count, 20u);
    const ListCheck charset = CheckListText(list, "gbk", limits);
    EXPECT_EQ(charset.detail, "gbk");
}

TEST(ListText, AMillionRulesAreRefusedWithinTheDefaultLimits) {
    std::string text = "! Title: Huge\n";
    for (int i = 0; i < 1'000'000; ++i) {
        text += "||a" + std::to_string(i) + ".cn^\n";
    }
    ASSERT_LT(text.size(), ListLimits{}.maxBytes);
    const ListCheck check = CheckListText(text, "", ListLimits{});
    EXPECT_EQ(check.fault, ListFault::kTooManyRules);
    EXPECT_EQ(check.count, 1'000'000u);
}

TEST(ListText, CharsetOfContentType) {
    EXPECT_EQ(CharsetOfContentType("text/plain; charset=GBK"), "gbk");
    EXPECT_EQ(CharsetOfContentType("text/plain;Charset=\"UTF-8\"; x=y"), "utf-8");
    EXPECT_EQ(CharsetOfContentType("text/plain"), "");
}

// The lists Debian ships, and the fixtures, are filter lists by these checks.
TEST(ListText, TheShippedListsPass) {
    const char* shipped[] = {
        "thirdparties/easylist/easylist.txt",
        "thirdparties/easylist/easyprivacy.txt",
        "ublock/filters.min.txt",
        "ublock/badware.min.txt",
        "ublock/privacy.min.txt",
        "ublock/unbreak.min.txt",
        "ublock/quick-fixes.min.txt",
        "thirdparties/urlhaus-filter/urlhaus-filter-online.txt",
    };
    for (const char* path : shipped) {
        std::ifstream file(std::string(LUMARU_FILTER_LISTS_DIR) + "/" + path, std::ios::binary);
        if (!file) {
            GTEST_SKIP() << "no " << path;
        }
        std::ostringstream text;
        text << file.rdbuf();
        const ListCheck check = CheckListText(text.str(), "", ListLimits{});
        EXPECT_TRUE(check.Accepted()) << path << " " << static_cast<int>(check.fault);
        EXPECT_TRUE(ReadListHeader(text.str()).expires) << path;
        EXPECT_FALSE(ReadListHeader(text.str()).title.empty()) << path;
    }
    for (const char* fixture : {"filterlists/shipped/easylist.txt", "filterlists/chinese.txt",
                                "filterlists/newer-easylist.txt", "filters/test-ads.txt",
                                "filters/urlhaus-filter-online.txt"}) {
        EXPECT_TRUE(CheckListText(test::ReadFixture(fixture), "", ListLimits{}).Accepted())
            << fixture;
    }
}

}  // namespace
}  // namespace lumaru
