/*
 * Unit tests for the search code, run without a window: building search addresses, parsing result
 * pages into rows, the scrapers writing through a RecordingList to a local server, and finding
 * duplicate rows. Titles are converted by Gbk through Utf8ToAnsi, because the code under test
 * takes ANSI text. The scraper tests call SearchSeries or SearchMovies on the test thread, so all
 * rows and statuses are in place when the call returns. The final test checks that a stop token
 * ends a hanging fetch promptly.
 */
#include "search/video_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fixtures.h"
#include "loopback_http_server.h"
#include "recording_list.h"
#include "search/search_address.h"
#include "text/text_encodings.h"

namespace lumaru::test {
namespace {

// The search list's columns: number, episode, play address, name.
constexpr int kSearchColumns = 4;

using namespace std::chrono_literals;

std::string Gbk(const char* utf8) {
    return Utf8ToAnsi(utf8);
}

TEST(VideoSearchAddress, EscapesEveryUtf8ByteOfTheTitle) {
    const struct {
        const char* utf8Title;
        const char* query;
    } cases[] = {
        {"ab", "%61%62"},
        {"中", "%E4%B8%AD"},
        {"", ""},
        {"a b/1", "%61%20%62%2F%31"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VideoSearchAddress("http://so.example", Gbk(c.utf8Title)),
                  std::string("http://so.example/index.php?kw=") + c.query + "&from=")
            << c.utf8Title;
    }
}

// Each platform route r from 0 to 4 uses hosts[r]. Routes 0 and 4 append the ANSI title unescaped,
// route 1 escapes its UTF-8 bytes, route 3 escapes even ASCII, and route 2 keeps "ab" as typed.
// Routes -1 and 5 to 8 give nullopt.
TEST(SiteSearchAddress, EachPlatformRouteHasItsPathAndEncoding) {
    const std::array<std::string, 5> hosts = {"http://i", "http://q", "http://m", "http://l",
                                              "http://s"};
    const std::string title = Gbk("绝地逃亡");
    const struct {
        int route;
        std::string title;
        std::string address;
    } cases[] = {
        {0, title, "http://i/so/q_" + title},
        {1, title, "http://q/x/search/?q=%E7%BB%9D%E5%9C%B0%E9%80%83%E4%BA%A1"},
        {2, "ab", "http://m/so/k-ab"},
        {3, "ab", "http://l/s?wd=%61%62"},
        {3, "", "http://l/s?wd="},
        {4, title, "http://s/search_video/q_" + title},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SiteSearchAddress(hosts, c.route, c.title), c.address) << c.route;
    }
    for (int route : {-1, 5, 6, 7, 8}) {
        EXPECT_EQ(SiteSearchAddress(hosts, route, title), std::nullopt) << route;
    }
}

TEST(ParseSearchPage, SeriesRowsNameTheEpisodeAndCarryTheTitle) {
    const std::string title = Gbk("琅琊榜");
    const auto rows = ParseSearchPage(SearchKind::Series, ReadFixture("search/series.html"), title);
    const std::vector<SearchRow> expected = {
        {Gbk("第1集"), "http://www.iqiyi.com/v_19rrlangya01.html", title},
        {Gbk("第2集"), "http://www.iqiyi.com/v_19rrlangya02.html", title},
        {Gbk("第12集"), "http://v.youku.com/v_show/id_XMlangya12.html", title},
    };
    // In a series row, the episode name comes from the page and the name column carries the
    // searched title.
    EXPECT_EQ(rows, expected);
    // The film pattern finds no films on a page of episodes.
    EXPECT_TRUE(
        ParseSearchPage(SearchKind::Movies, ReadFixture("search/series.html"), title).empty());
}

TEST(ParseSearchPage, FilmRowsCarryTheTitleAndTheTargetAttribute) {
    const std::string typed = Gbk("绝地");
    // In a film row, the typed text goes first and the film's name, taken from the page, goes
    // last.
    const auto rows = ParseSearchPage(SearchKind::Movies, ReadFixture("search/films.html"), typed);
    const std::vector<SearchRow> expected = {
        {typed, "http://www.iqiyi.com/v_19rrjuedi.html", Gbk("绝地逃亡")},
        {typed, "https://v.qq.com/x/cover/juedi.html", Gbk("绝地逃亡（国语版）")},
    };
    EXPECT_EQ(rows, expected);
}

class SearchScraperTest : public testing::Test {
protected:
    std::string Base() const { return server_.Url("/vs"); }

    std::string page_;
    int status_ = 200;
    // The reply depends on status_ and page_, so a test sets them before starting a search.
    LoopbackHttpServer server_{[this](const Request&) {
        return status_ == 200 ? Reply::Ok(page_) : Reply::Make("404 Not Found", {}, "");
    }};
    RecordingList list_{kSearchColumns};
};

TEST_F(SearchScraperTest, SeriesSearchAsksForTheTitleAndWritesEachRowInOrder) {
    page_ = ReadFixture("search/series.html");
    // An empty stop token means nothing can cancel the search, so it runs to the end of the page.
    SearchSeries(list_, Base(), "ab", {});

    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].target, "/vs/index.php?kw=%61%62&from=");
    ASSERT_EQ(list_.Rows().size(), 3u);
    EXPECT_EQ(list_.Rows()[2],
              (std::vector<std::string>{"3", Gbk("第12集"),
                                        "http://v.youku.com/v_show/id_XMlangya12.html", "ab"}));
    // The list is cleared, then each row is appended and its cells are written in the order 0, 2,
    // 1, 3. The name column is written last, which is why the GUI tests wait for column 3.
    const std::vector<std::string> firstRow = {"clear",   "append 0", "set 0 0",
                                               "set 0 2", "set 0 1",  "set 0 3"};
    const std::vector<std::string> log = list_.Log();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 6), firstRow);
    // Progress, then a clear status line once rows come.
    EXPECT_EQ(list_.Statuses(), (std::vector<std::string>{Gbk("正在搜索…"), ""}));
}

TEST_F(SearchScraperTest, FilmSearchFillsTheRowsFromTheFilmEntries) {
    page_ = ReadFixture("search/films.html");
    SearchMovies(list_, Base(), Gbk("绝地逃亡"), {});
    EXPECT_EQ(server_.Requests().at(0).target,
              "/vs/index.php?kw=%E7%BB%9D%E5%9C%B0%E9%80%83%E4%BA%A1&from=");
    ASSERT_EQ(list_.Rows().size(), 2u);
    EXPECT_EQ(list_.Rows()[1],
              (std::vector<std::string>{"2", Gbk("绝地逃亡"), "https://v.qq.com/x/cover/juedi.html",
                                        Gbk("绝地逃亡（国语版）")}));
}

TEST_F(SearchScraperTest, AnEmptyListSaysWhyQuietly) {
    // A leftover row proves the list is cleared even when the fetch fails.
    list_.FillColumn(kSearchColumnPlayAddress, {"left over"});
    status_ = 404;
    SearchSeries(list_, Base(), "", {});
    EXPECT_EQ(server_.Requests().at(0).target, "/vs/index.php?kw=&from=");
    EXPECT_TRUE(list_.Rows().empty());
    EXPECT_EQ(list_.Statuses().back(), Gbk("没能打开搜索结果页"));

    status_ = 200;
    page_ = ReadFixture("search/no_entries.html");
    SearchMovies(list_, Base(), "a", {});
    EXPECT_TRUE(list_.Rows().empty());
    EXPECT_EQ(list_.Statuses().back(), Gbk("搜索结果页上没有电影的播放地址"));
}

TEST(SearchScraper, AStopEndsAFetchInFlightWithoutWritingRows) {
    // The server never answers, so only the stop request can end the worker's fetch.
    LoopbackHttpServer server([](const Request&) { return Reply::Hang(); });
    RecordingList list{kSearchColumns};
    std::stop_source stop;
    std::jthread search([&] { SearchSeries(list, server.Url("/vs"), "ab", stop.get_token()); });
    ASSERT_TRUE(server.WaitForRequests(1, 5s));
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop.request_stop();
    search.join();
    // The stopped fetch must end within 2 s of request_stop. The log then holds only the opening
    // clear, and the last status is empty.
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 2s);
    EXPECT_EQ(list.Log(), std::vector<std::string>{"clear"});
    EXPECT_EQ(list.Statuses().back(), "");
}

TEST(DuplicateRows, RemovesAddressesContainedInTheOnesKeptBefore) {
    // Matching "abc" inside "x" + gbkChar + "bc" would begin on the second byte of a two-byte
    // character, so such a match does not count.
    const std::string gbkChar = "\x81\x61";  // a GBK character whose second byte is "a"
    const struct {
        const char* name;
        std::vector<std::string> addresses;
        std::vector<int> deleted;
    } cases[] = {
        {"longer later stays", {"http://v/1", "http://v/12"}, {}},
        {"shorter later goes", {"http://v/12", "http://v/1"}, {1}},
        {"three identical keep one", {"http://v/a", "http://v/a", "http://v/a"}, {1, 2}},
        {"empty after the first goes", {"http://v/a", "", "http://v/b", ""}, {1, 3}},
        {"an empty first row stays", {"", "", "http://v/a"}, {1}},
        {"inside any kept address", {"http://x/abc", "http://y/def", "y/d", "abc"}, {2, 3}},
        {"not across a character's second byte", {"x" + gbkChar + "bc", "abc"}, {}},
        {"at a character start", {"x" + gbkChar + "bc", gbkChar + "b"}, {1}},
        {"no rows", {}, {}},
    };
    // A row is deleted when its address occurs inside an address kept earlier, and indexes come
    // back in ascending order. An empty address is found inside any string, so a later empty row
    // goes, while an empty first row stays because nothing precedes it.
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateRows(c.addresses), c.deleted) << c.name;
    }
}

TEST(RemoveDuplicateRows, ReadsTheColumnOnceAndDeletesInOneStep) {
    RecordingList list{kSearchColumns};
    list.FillColumn(kSearchColumnPlayAddress,
                    {"http://v/12", "http://v/1", "http://v/3", "http://v/12", "http://v/34"});
    // The whole column is read once and every duplicate is deleted by a single DeleteRows call.
    // The second call finds nothing to delete and logs only the read.
    RemoveDuplicateRows(list, {});
    EXPECT_EQ(list.Log(), (std::vector<std::string>{"column 2", "delete rows"}));
    std::vector<std::string> left;
    for (const auto& row : list.Rows()) {
        left.push_back(row[2]);
    }
    EXPECT_EQ(left, (std::vector<std::string>{"http://v/12", "http://v/3", "http://v/34"}));

    // Nothing to delete: no deletion step at all.
    RemoveDuplicateRows(list, {});
    EXPECT_EQ(list.Log().back(), "column 2");
}

}  // namespace
}  // namespace lumaru::test
