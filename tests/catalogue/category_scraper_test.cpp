#include "catalogue/category_scraper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "common/worker.h"
#include "loopback_http_server.h"
#include "recording_list.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

// A list page of `count` films whose detail pages are "/detail/<i>.html".
std::string ListPage(int count) {
    std::string page = "<table>\r\n";
    for (int i = 0; i < count; ++i) {
        page += "<tr><td><a href=\"/detail/" + std::to_string(i) +
                ".html\" target=\"_blank\">Film " + std::to_string(i) +
                "</a></td>\r\n<td align=\"center\"><font color=\"#666\">R" + std::to_string(i) +
                "</font></td></tr>\r\n";
    }
    return page + "</table>\r\n";
}

std::string DetailPage(int film) {
    return "<input id='copy_yah' value='old" + std::to_string(film) +
           "'/>\r\n<input id='copy_yah' value='play" + std::to_string(film) + "'/>";
}

int FilmOf(const std::string& target) {
    return std::stoi(target.substr(std::string("/detail/").size()));
}

// The resource site: detail pages answer after a delay that varies from film to film, so they
// arrive out of order; every fifth one fails. It counts the requests it serves at once.
class ResourceSite {
public:
    explicit ResourceSite(int films, std::chrono::milliseconds delay = 5ms)
        : server_([this, films, delay](const Request& request) {
              const int now = ++inFlight_;
              int seen = mostInFlight_.load();
              while (now > seen && !mostInFlight_.compare_exchange_weak(seen, now)) {
              }
              Reply reply = Answer(request, films, delay);
              --inFlight_;
              return reply;
          }) {}

    std::string Base() const { return server_.Url(""); }
    int MostInFlight() const { return mostInFlight_; }

private:
    static Reply Answer(const Request& request, int films, std::chrono::milliseconds delay) {
        if (request.target == "/list/?7.html") {
            return Reply::Ok(ListPage(films));
        }
        const int film = FilmOf(request.target);
        // The reply's own delay is spent after the handler returns; sleep here so the count of
        // requests in flight sees it.
        std::this_thread::sleep_for(delay * (1 + (films - film) % 4));
        if (film % 5 == 3) {
            return Reply::Make("404 Not Found", {}, "");
        }
        return Reply::Ok(DetailPage(film));
    }

    std::atomic<int> inFlight_ = 0;
    std::atomic<int> mostInFlight_ = 0;
    LoopbackHttpServer server_;
};

TEST(CategoryScraper, FillsEveryRowAsTheSequentialRunWouldWithAtMostFourPagesInFlight) {
    constexpr int kFilms = 23;
    ResourceSite site(kFilms);
    RecordingList list(6);
    ScrapeCategory(site.Base(), "Label", "/list/?7.html", list, {});

    const auto rows = list.Rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFilms));
    for (int i = 0; i < kFilms; ++i) {
        const auto& row = rows[static_cast<std::size_t>(i)];
        const std::string n = std::to_string(i);
        EXPECT_EQ(row, (std::vector<std::string>{
                           std::to_string(i + 1), "Label", site.Base() + "/detail/" + n + ".html",
                           "Film " + n, i % 5 == 3 ? "" : "play" + n, "R" + n}))
            << "row " << i;
    }
    EXPECT_LE(site.MostInFlight(), kDetailPagesInFlight);
    EXPECT_GE(site.MostInFlight(), 2);
    EXPECT_EQ(list.Clears(), 1);
    EXPECT_EQ(list.Statuses().back(), "");

    // Columns 0 to 3 and 5 of a row are written together, before its play address.
    const auto writes = list.Writes();
    for (int i = 0; i < kFilms; ++i) {
        std::vector<int> columns;
        for (const auto& write : writes) {
            if (write.row == i) {
                columns.push_back(write.column);
            }
        }
        const std::vector<int> expected =
            i % 5 == 3 ? std::vector<int>{0, 1, 2, 3, 5} : std::vector<int>{0, 1, 2, 3, 5, 4};
        EXPECT_EQ(columns, expected) << "row " << i;
    }
}

TEST(CategoryScraper, AListPageThatCannotBeHadLeavesTheListEmptyAndSaysSo) {
    LoopbackHttpServer server([](const Request&) { return Reply::Make("500 Oops", {}, ""); });
    RecordingList list(6);
    ScrapeCategory(server.Url(""), "Label", "/", list, {});
    EXPECT_TRUE(list.Rows().empty());
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/");
    ASSERT_FALSE(list.Statuses().empty());
    EXPECT_FALSE(list.Statuses().back().empty());
}

TEST(CategoryScraper, AStopAbortsEveryPageInFlightAndNothingIsAskedAfterwards) {
    // Detail pages never answer: only the stop ends their reads.
    LoopbackHttpServer server([](const Request& request) {
        return request.target == "/list/?7.html" ? Reply::Ok(ListPage(40)) : Reply::Hang();
    });
    RecordingList list(6);
    std::atomic<bool> done = false;
    auto worker = std::make_unique<Worker>([&](std::stop_token stop) {
        ScrapeCategory(server.Url(""), "Label", "/list/?7.html", list, stop);
        done = true;
    });
    ASSERT_TRUE(server.WaitForRequests(1 + kDetailPagesInFlight, 10s));
    const auto stopped = std::chrono::steady_clock::now();
    worker.reset();  // requests the stop and waits for the run and its readers
    EXPECT_TRUE(done);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1500ms);
    const std::size_t asked = server.RequestCount();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.RequestCount(), asked);
    EXPECT_EQ(asked, 1u + kDetailPagesInFlight);
    for (const auto& row : list.Rows()) {
        EXPECT_EQ(row[4], "");
    }
}

TEST(CategoryScraper, TheBlogListIsReadBeforeTheListIsEmptied) {
    LoopbackHttpServer server(
        [](const Request&) { return Reply::Ok("<p>\n*First c1<br />\n-TenthCxyz<br />\n</p>"); });
    RecordingList list(6);
    ScrapeBlogList(server.Url("/blog.html"), list, {});
    const auto rows = list.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "\xC9\xD9\xB6\xF9\xB2\xBB\xD2\xCB", "",
                                                 "First ", "C1", ""}));
    EXPECT_EQ(rows[1][3], "Tenth");
    EXPECT_EQ(rows[1][4], "Cxyz");
    const auto writes = list.Writes();
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(writes[0].column, 0);
    EXPECT_EQ(writes[1].column, 3);
    EXPECT_EQ(writes[2].column, 4);
    EXPECT_EQ(writes[3].column, 1);
}

}  // namespace
}  // namespace lumaru::test
