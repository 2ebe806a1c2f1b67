#include "demo/demo_live_pages.h"

#include <gtest/gtest.h>

#include <set>

#include "live/live_category.h"
#include "text/text_encodings.h"

namespace lumaru::demo {
namespace {

const std::string kBase = "http://127.0.0.1:9";

HttpReply Get(const PageTable& pages, const std::string& path) {
    return pages.Serve({.method = "GET", .target = path, .path = path, .query = {}});
}

// The demo's category pages are read by the product's own parser, as the live window reads them.
TEST(DemoLivePages, EveryCategoryListsRoomsTheParserFinds) {
    PageTable pages;
    AddLivePages(pages, kBase);
    std::set<std::string> rooms;
    for (const LiveCategory& category : LiveCategoryTable) {
        const HttpReply reply = Get(pages, "/live" + std::string(category.path));
        ASSERT_EQ(reply.status, 200) << category.path;
        const auto rows = ParseLiveRooms(Utf8ToAnsi(reply.body));
        EXPECT_GE(rows.size(), 3u) << category.path;
        for (const LiveRoomRow& row : rows) {
            EXPECT_FALSE(row.roomId.empty());
            EXPECT_FALSE(row.title.empty());
            EXPECT_TRUE(rooms.insert(row.roomId).second) << "room listed twice: " << row.roomId;
        }
    }
    EXPECT_EQ(Get(pages, "/live/game").status, 404);
}

TEST(DemoLivePages, TheHomePageHasOneRoomWithoutItsOwnTitle) {
    PageTable pages;
    AddLivePages(pages, kBase);
    const auto rows = ParseLiveRooms(Utf8ToAnsi(Get(pages, "/live/").body));
    // Four rooms; the second takes the third's title, and the third has no row of its own.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (LiveRoomRow{"2", Utf8ToAnsi("YY首页 · 连麦PK"), "52000048"}));
    EXPECT_EQ(rows[2], (LiveRoomRow{"3", Utf8ToAnsi("YY首页 · 周末狂欢夜"), "52000122"}));
}

TEST(DemoLivePages, TheRoomPlayerPageNamesTheRoom) {
    PageTable pages;
    AddLivePages(pages, kBase);
    const HttpReply room = Get(pages, "/live/777/777");
    EXPECT_EQ(room.status, 200);
    EXPECT_NE(room.body.find("<div class=\"big\">777</div>"), std::string::npos);
    const HttpReply empty = Get(pages, "/live//");
    EXPECT_NE(empty.body.find("（空）"), std::string::npos);
    // A category path of two parts is no room.
    EXPECT_EQ(Get(pages, "/live/game/dnf").status, 200);
    EXPECT_EQ(Get(pages, "/live/777/778").status, 404);
}

}  // namespace
}  // namespace lumaru::demo
