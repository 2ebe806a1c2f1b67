#include "lists/list_plan.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace lumaru {
namespace {

std::vector<std::string> Ids(const std::vector<PlannedList>& plan) {
    std::vector<std::string> ids;
    for (const PlannedList& list : plan) {
        ids.push_back(list.id);
    }
    return ids;
}

class ListPlanTest : public testing::Test {
protected:
    const std::vector<CatalogueList> catalogue_ =
        ParseCatalogue(test::ReadFixture("filterlists/shipped/assets.json"));
    const std::vector<std::string> shipped_ = {
        "ublock-badware.txt", "easylist.txt",           "test-ads.txt", "urlhaus-filter-online.txt",
        "LICENSE.md",         "public_suffix_list.dat", "assets.json"};
};

TEST_F(ListPlanTest, ShippedListsWithTheirHomes) {
    const std::vector<PlannedList> plan = PlanLists(catalogue_, shipped_, {}, {});
    EXPECT_EQ(Ids(plan), (std::vector<std::string>{"easylist", "test-ads", "ublock-badware",
                                                   "urlhaus-filter-online"}));
    EXPECT_EQ(plan[0].title, "EasyList");
    EXPECT_EQ(plan[0].shippedFile, "easylist.txt");
    // The home first, then the CDN.
    EXPECT_EQ(plan[0].addresses,
              (std::vector<std::string>{"https://lists.lumaru-test.example/easylist.txt",
                                        "https://cdn.lumaru-test.example/easylist.txt"}));
    // A list the catalogue does not know has no address and is never fetched.
    EXPECT_TRUE(plan[1].addresses.empty());
    EXPECT_FALSE(plan[1].harmful);
    // The harmful lists guard navigation, by the catalogue or by name.
    EXPECT_TRUE(plan[2].harmful);
    EXPECT_TRUE(plan[3].harmful);
    for (const PlannedList& list : plan) {
        EXPECT_TRUE(list.enabled);
        EXPECT_EQ(list.origin, ListOrigin::kShipped);
    }
}

TEST_F(ListPlanTest, TheUsersChoicesAndMovedHomes) {
    ListChoices choices;
    choices.off = {"easylist", "no-such-list"};
    choices.added = {"CHN-0", "CHN-0", "easylist", "unknown-key"};
    choices.own = {"https://mine.example/list.txt", "file:///home/me/my list.txt",
                   "ftp://mine.example/x.txt", "https://mine.example/list.txt", "relative.txt"};
    const std::map<std::string, std::string, std::less<>> moved = {
        {"easylist", "http://127.0.0.1:17878/filters/easylist.txt"},
        {"CHN-0", "http://127.0.0.1:17878/filters/CHN-0.txt"}};
    const std::vector<PlannedList> plan = PlanLists(catalogue_, shipped_, choices, moved);
    ASSERT_EQ(plan.size(), 7u);
    // A moved home is the only address: no CDN elsewhere.
    EXPECT_EQ(plan[0].addresses,
              (std::vector<std::string>{"http://127.0.0.1:17878/filters/easylist.txt"}));
    EXPECT_FALSE(plan[0].enabled);
    const PlannedList& chinese = plan[4];
    EXPECT_EQ(chinese.id, "CHN-0");
    EXPECT_EQ(chinese.origin, ListOrigin::kCatalogue);
    EXPECT_EQ(chinese.title, "AdGuard Chinese (中文)");
    EXPECT_EQ(chinese.addresses,
              (std::vector<std::string>{"http://127.0.0.1:17878/filters/CHN-0.txt"}));
    EXPECT_TRUE(chinese.enabled);
    EXPECT_EQ(plan[5].id, OwnListId("https://mine.example/list.txt"));
    EXPECT_EQ(plan[5].origin, ListOrigin::kOwn);
    EXPECT_EQ(plan[6].addresses, (std::vector<std::string>{"file:///home/me/my list.txt"}));
    EXPECT_TRUE(plan[6].title.empty());
}

// The configuration page may move a list's home: to https, or to plain http on this machine
// alone; a plain http home elsewhere leaves the catalogue's addresses.
TEST_F(ListPlanTest, AMovedHomeIsHttpsOrOnThisMachine) {
    const std::vector<std::string> catalogued = {"https://lists.lumaru-test.example/easylist.txt",
                                                 "https://cdn.lumaru-test.example/easylist.txt"};
    const struct {
        const char* home;
        bool taken;
    } cases[] = {
        {"https://mirror.example/easylist.txt", true},
        {"HTTPS://mirror.example/easylist.txt", true},
        {"http://127.0.0.1:17878/filters/easylist.txt", true},
        {"http://localhost:8080/easylist.txt", true},
        {"http://[::1]:8080/easylist.txt", true},
        {"http://mirror.example/easylist.txt", false},
        {"http://127.0.0.1.evil.example/easylist.txt", false},
        {"http://localhost.evil.example/easylist.txt", false},
        {"ftp://mirror.example/easylist.txt", false},
    };
    for (const auto& c : cases) {
        const std::vector<PlannedList> plan =
            PlanLists(catalogue_, shipped_, {}, {{"easylist", c.home}});
        EXPECT_EQ(plan[0].addresses, c.taken ? std::vector<std::string>{c.home} : catalogued)
            << c.home;
    }
}

TEST(ListAddress, WebAddressesAndAbsoluteFiles) {
    const struct {
        const char* address;
        bool accepted;
    } cases[] = {
        {"https://lists.example/a.txt", true},
        {"http://127.0.0.1:8080/a.txt", true},
        {"file:///home/me/列表.txt", true},
        {"file://relative.txt", false},
        {"file:///", false},
        {"file:///tmp/a\nb", false},
        {"ftp://lists.example/a.txt", false},
        {"javascript:alert(1)", false},
        {"/home/me/a.txt", false},
        {"https://lists.example/a b.txt", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsListAddress(c.address), c.accepted) << c.address;
    }
    EXPECT_EQ(OwnListId("https://a.example/x.txt"), OwnListId("https://a.example/x.txt"));
    EXPECT_NE(OwnListId("https://a.example/x.txt"), OwnListId("https://a.example/y.txt"));
    EXPECT_EQ(OwnListId("x").size(), 20u);
}

}  // namespace
}  // namespace lumaru
