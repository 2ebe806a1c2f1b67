#include <gtest/gtest.h>

#include "demo/demo_server.h"
#include "demo/demo_world.h"
#include "net/fetch_page.h"
#include "recording_list.h"
#include "search/video_search.h"
#include "text/text_encodings.h"

namespace lumaru::test {
namespace {

// The search list's columns: number, episode, play address, name.
constexpr int kSearchColumns = 4;

class DemoSearchSiteTest : public testing::Test {
protected:
    void SetUp() override {
        server_ = demo::StartDemoServer(0);
        ASSERT_TRUE(server_);
        base_ = demo::DemoBase(server_->Port());
    }

    std::vector<std::string> Addresses(const RecordingList& list) const {
        std::vector<std::string> addresses;
        for (const auto& row : list.Rows()) {
            addresses.push_back(row[kSearchColumnPlayAddress]);
        }
        return addresses;
    }

    std::unique_ptr<demo::HttpServer> server_;
    std::string base_;
};

TEST_F(DemoSearchSiteTest, EveryTitleFindsSeriesAndFilmsWithDuplicates) {
    for (const char* title : {"", "a", "westworld", "琅琊榜", "绝地逃亡", "随便什么"}) {
        const std::string gbkTitle = Utf8ToAnsi(title);
        RecordingList series{kSearchColumns};
        SearchSeries(series, base_ + "/videosearch", gbkTitle, {});
        RecordingList films{kSearchColumns};
        SearchMovies(films, base_ + "/videosearch", gbkTitle, {});
        ASSERT_FALSE(series.Rows().empty()) << title;
        ASSERT_FALSE(films.Rows().empty()) << title;
        EXPECT_EQ(films.Rows()[0][kSearchColumnEpisode], gbkTitle) << title;
        for (const std::string& address : Addresses(series)) {
            EXPECT_EQ(address.rfind(base_ + "/", 0), 0u) << address;
        }
        // Each list holds duplicates, though the first title's differ from the next one's.
        EXPECT_FALSE(DuplicateRows(Addresses(series)).empty() &&
                     DuplicateRows(Addresses(films)).empty())
            << title;
    }
}

TEST_F(DemoSearchSiteTest, KnownTitlesHaveEntriesOfTheirOwn) {
    RecordingList westworld{kSearchColumns};
    SearchSeries(westworld, base_ + "/videosearch", "westworld", {});
    ASSERT_GE(westworld.Rows().size(), 10u);
    EXPECT_EQ(westworld.Rows()[9][kSearchColumnEpisode], Utf8ToAnsi("第10集"));
    EXPECT_EQ(westworld.Rows()[0][kSearchColumnPlayAddress], base_ + "/x/cover/westworld/e1.html");

    RecordingList films{kSearchColumns};
    SearchMovies(films, base_ + "/videosearch", Utf8ToAnsi("绝地逃亡"), {});
    ASSERT_GE(films.Rows().size(), 2u);
    EXPECT_EQ(films.Rows()[1][kSearchColumnName], Utf8ToAnsi("绝地逃亡（国语）"));
}

TEST_F(DemoSearchSiteTest, PlatformSearchPagesShowTheQueryTheyReceived) {
    const std::string escaped = "%E7%BB%9D%E5%9C%B0%E9%80%83%E4%BA%A1";
    for (const char* path :
         {"/sitesearch/iqiyi/so/q_", "/sitesearch/qq/x/search/?q=", "/sitesearch/mgtv/so/k-",
          "/sitesearch/le/s?wd=", "/sitesearch/soku/search_video/q_"}) {
        const std::string page = FetchPage(base_ + path + escaped);
        EXPECT_NE(page.find("绝地逃亡"), std::string::npos) << path;
        EXPECT_NE(FetchPage(base_ + path).find("（空）"), std::string::npos) << path;
    }
}

}  // namespace
}  // namespace lumaru::test
