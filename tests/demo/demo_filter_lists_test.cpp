// The demo world's list homes, asked by the program's own list updates: newer copies of the
// shipped lists with a 304 for a copy already kept, a captive portal in place of one list, the
// Chinese regional list, and the configuration page's keys that put the lists there.
#include "demo/demo_filter_lists.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/remote_config.h"
#include "demo/demo_config_page.h"
#include "demo/demo_server.h"
#include "demo/demo_world.h"
#include "lists/list_update.h"

namespace lumaru::demo {
namespace {

PlannedList DemoList(const std::string& base, const std::string& key) {
    PlannedList list;
    list.id = key;
    list.addresses = {DemoFilterListAddress(base, key)};
    return list;
}

class DemoFilterListsTest : public testing::Test {
protected:
    void SetUp() override {
        server_ = StartDemoServer(0);
        ASSERT_NE(server_, nullptr);
        base_ = DemoBase(server_->Port());
    }

    std::unique_ptr<HttpServer> server_;
    std::string base_;
    const std::int64_t now_ = 1767225600;
};

TEST_F(DemoFilterListsTest, ANewerCopyThenNotModified) {
    std::ifstream shippedFile(std::string(LUMARU_BUILD_FILTERS_DIR) + "/easylist.txt");
    if (!shippedFile) {
        GTEST_SKIP() << "no shipped lists in " << LUMARU_BUILD_FILTERS_DIR;
    }
    std::ostringstream shipped;
    shipped << shippedFile.rdbuf();
    const PlannedList list = DemoList(base_, "easylist");
    const ListUpdate update =
        UpdateList(list, std::nullopt, {.rules = CountRules(shipped.str())}, now_, {});
    ASSERT_EQ(update.result, ListUpdate::Result::kNew);
    const std::optional<KeptListFile> kept = ParseKeptList(update.keptBytes);
    ASSERT_TRUE(kept);
    EXPECT_EQ(CountRules(kept->text), CountRules(shipped.str()) + 1);
    EXPECT_EQ(ReadListHeader(kept->text).title, "EasyList");
    EXPECT_FALSE(kept->info.etag.empty());
    EXPECT_EQ(UpdateList(list, kept, {}, now_ + 60, {}).result, ListUpdate::Result::kCurrent);
}

TEST_F(DemoFilterListsTest, APortalPageAndTheChineseList) {
    const ListUpdate portal =
        UpdateList(DemoList(base_, "ublock-quick-fixes"), std::nullopt, {}, now_, {});
    EXPECT_EQ(portal.result, ListUpdate::Result::kFailed);
    EXPECT_EQ(portal.problem.check.fault, ListFault::kHtml);

    const ListUpdate chinese = UpdateList(DemoList(base_, "CHN-0"), std::nullopt, {}, now_, {});
    ASSERT_EQ(chinese.result, ListUpdate::Result::kNew);
    const std::optional<KeptListFile> kept = ParseKeptList(chinese.keptBytes);
    EXPECT_EQ(ReadListHeader(kept->text).title, "AdGuard Chinese (中文)");
    EXPECT_GT(CountRules(kept->text), 5u);
}

// The demo's configuration page moves every list it serves to the demo world, as the demo's
// address table does.
TEST_F(DemoFilterListsTest, TheConfigurationPagesKeysNameTheDemosLists) {
    const RemoteConfig config = ParseRemoteConfig(kDemoConfigPage);
    const Endpoints moved = WithPageAddresses(DefaultEndpoints(), config.addresses);
    const Endpoints demo = DemoEndpoints();
    for (std::size_t index = 0; index < kMovableFilterLists.size(); ++index) {
        EXPECT_EQ(
            moved.filterListHomes[index],
            DemoFilterListAddress(DemoBase(kDemoPort), std::string(kMovableFilterLists[index])))
            << kMovableFilterLists[index];
        EXPECT_EQ(demo.filterListHomes[index], moved.filterListHomes[index]);
    }
}

}  // namespace
}  // namespace lumaru::demo
