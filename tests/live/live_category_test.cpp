#include "live/live_category.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "fixtures.h"
#include "loopback_http_server.h"
#include "text/text_encodings.h"

namespace lumaru {
namespace {

using test::LoopbackHttpServer;
using test::Reply;
using test::Request;

std::string Gbk(const char* utf8) {
    return Utf8ToAnsi(utf8);
}

std::string Entry(const std::string& sid, const std::string& title) {
    return "<li class=\"video-item\" data-sid=\"" + sid + "\" data-ssid=\"" + sid +
           "\">\n<a href=\"/" + sid + "\" title=\"" + title + "\" target=\"_blank\">" + title +
           "</a></li>\n";
}

// A list that records every write in order, as "append 0", "cell 0,2=777" and "status …".
class RecordingList final : public ListSink {
public:
    std::vector<std::string> log;
    bool gone = false;  // the list's window has been destroyed

    void DeleteAllRows() override { log.push_back("clear"); }
    int AppendRow(std::stop_token) override {
        if (gone) {
            return -1;
        }
        log.push_back("append " + std::to_string(rows_));
        return rows_++;
    }
    void SetCell(int row, int column, std::string text) override {
        log.push_back("cell " + std::to_string(row) + "," + std::to_string(column) + "=" + text);
    }
    std::string Cell(int, int, std::stop_token) override { return {}; }
    int RowCount(std::stop_token) override { return rows_; }
    void DeleteRow(int) override {}
    std::vector<std::string> ColumnTexts(int, std::stop_token) override { return {}; }
    void DeleteRows(std::vector<int>) override {}
    void ShowStatus(std::string text) override { log.push_back("status " + text); }

private:
    int rows_ = 0;
};

// Points the live site at a loopback server for one test.
class LiveSiteTest : public testing::Test {
protected:
    void Serve(std::string page) {
        server_ = std::make_unique<LoopbackHttpServer>(
            [page = std::move(page)](const Request&) { return Reply::Ok(page); });
        Endpoints endpoints = DefaultEndpoints();
        endpoints.liveSite = server_->Url("/live");
        SetEndpoints(endpoints);
    }
    void TearDown() override { SetEndpoints(DefaultEndpoints()); }

    std::unique_ptr<LoopbackHttpServer> server_;
};

TEST(ParseLiveRooms, PagesWithoutEntriesGiveNoRows) {
    for (const char* page : {"", "<html><body>维护中</body></html>",
                             // the old markup, before the list items carried their room numbers
                             "<li class=\"video-item\" data-id=\"5\" title=\"x\" target=\"_\">"}) {
        EXPECT_TRUE(ParseLiveRooms(Gbk(page)).empty()) << page;
    }
}

TEST(ParseLiveRooms, TwelveEntriesAreNumberedOneToTwelveInPageOrder) {
    std::string page = "<ul>\n";
    std::vector<LiveRoomRow> expected;
    for (int i = 1; i <= 12; ++i) {
        // Room numbers fall as the page goes on, so page order is not number order.
        const std::string sid = std::to_string(1000 - i);
        page += Entry(sid, "room " + sid);
        expected.push_back({std::to_string(i), "room " + sid, sid});
    }
    EXPECT_EQ(ParseLiveRooms(page + "</ul>"), expected);
}

TEST(ParseLiveRooms, TextsStayAsThePageHasThemEvenEmptyOnesAndAMissingTitleBorrowsTheNext) {
    const std::vector<LiveRoomRow> expected = {
        {"1", Gbk("  峡谷之巅 &amp; 上分局 "), "52011"},
        {"2", Gbk("还没开播的房间"), ""},
        // 77001 has no title of its own: the lazy gap runs on to 77002's, which then has no row.
        {"3", Gbk("下一间的标题"), "77001"},
        {"4", Gbk("最后一间"), "90210"},
    };
    EXPECT_EQ(ParseLiveRooms(test::ReadFixture("live/category-gbk.html")), expected);
}

TEST(ParseLiveRooms, LetterCaseOfTheMarkupDoesNotMatter) {
    EXPECT_EQ(
        ParseLiveRooms(R"re(CLASS="Video-Item" DATA-SID="8" Data-SSID x TITLE="t" Target=")re"),
        (std::vector<LiveRoomRow>{{"1", "t", "8"}}));
}

TEST_F(LiveSiteTest, ScrapeFetchesTheCategoryPathAndWritesNumberRoomTitleInThatOrder) {
    Serve(Entry("777", "a") + Entry("", "b"));
    RecordingList list;
    ScrapeLiveCategory("/game/lol", list, {});

    ASSERT_EQ(server_->RequestCount(), 1u);
    EXPECT_EQ(server_->Requests()[0].method, "GET");
    EXPECT_EQ(server_->Requests()[0].target, "/live/game/lol");
    EXPECT_EQ(list.log, (std::vector<std::string>{"append 0", "cell 0,0=1", "cell 0,2=777",
                                                  "cell 0,1=a", "append 1", "cell 1,0=2",
                                                  "cell 1,2=", "cell 1,1=b", "status "}));
}

TEST_F(LiveSiteTest, AFailedFetchOrAPageWithoutRoomsAddsNoRowAndSaysSoQuietly) {
    RecordingList unreachable;
    {
        LoopbackHttpServer closed;
        Endpoints endpoints = DefaultEndpoints();
        endpoints.liveSite = closed.Url("/live");
        SetEndpoints(endpoints);
    }
    ScrapeLiveCategory("/", unreachable, {});
    EXPECT_EQ(unreachable.log, std::vector<std::string>{"status " + Gbk("没有读到房间")});

    Serve("<html>nothing live</html>");
    RecordingList empty;
    ScrapeLiveCategory("/others", empty, {});
    EXPECT_EQ(empty.log, std::vector<std::string>{"status " + Gbk("没有读到房间")});
}

TEST_F(LiveSiteTest, NothingIsWrittenAfterTheStopOrOnceTheListIsGone) {
    Serve(Entry("1", "a") + Entry("2", "b"));
    std::stop_source stopped;
    stopped.request_stop();
    RecordingList list;
    ScrapeLiveCategory("/", list, stopped.get_token());
    EXPECT_TRUE(list.log.empty());

    RecordingList gone;
    gone.gone = true;
    ScrapeLiveCategory("/", gone, {});
    EXPECT_TRUE(gone.log.empty());
}

TEST(RoomPlayerAddress, EveryPlaceholderTakesTheRoomNumberUnchanged) {
    Endpoints endpoints;
    endpoints.liveSite = "http://live.example";
    endpoints.roomPlayer = "http://static.example/s/{room}/{room}/yycomscene.swf";
    const struct {
        std::string room;
        std::string address;
    } cases[] = {
        {"777", "http://static.example/s/777/777/yycomscene.swf"},
        {"", "http://static.example/s///yycomscene.swf"},
        {" 52 0", "http://static.example/s/ 52 0/ 52 0/yycomscene.swf"},
        {Gbk("房间"),
         "http://static.example/s/" + Gbk("房间") + "/" + Gbk("房间") + "/yycomscene.swf"},
        {"{room}", "http://static.example/s/{room}/{room}/yycomscene.swf"},
        {"{liveSite}", "http://static.example/s/{liveSite}/{liveSite}/yycomscene.swf"},
    };
    for (const auto& [room, address] : cases) {
        EXPECT_EQ(RoomPlayerAddress(room, endpoints), address) << room;
    }
}

// By default a room plays on the live site's own page of the room, which today's engines play.
TEST(RoomPlayerAddress, TheDefaultIsTheLiveSitesRoomPage) {
    EXPECT_EQ(RoomPlayerAddress("520", DefaultEndpoints()), "http://www.yy.com/520/520");
    Endpoints moved = DefaultEndpoints();
    moved.liveSite = "https://live.example";
    EXPECT_EQ(RoomPlayerAddress("777", moved), "https://live.example/777/777");
    EXPECT_EQ(RoomPlayerAddress("", moved), "https://live.example//");
}

}  // namespace
}  // namespace lumaru
