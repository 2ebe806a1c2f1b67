#include "lists/list_catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtures.h"

namespace lumaru {
namespace {

TEST(ListCatalogue, ReadsEachFilterListWithItsAddresses) {
    const std::vector<CatalogueList> catalogue =
        ParseCatalogue(test::ReadFixture("filterlists/shipped/assets.json"));
    // Not the internal entry, nor the list with no address the program can use.
    ASSERT_EQ(catalogue.size(), 4u);
    const CatalogueList& easylist = catalogue[0];
    EXPECT_EQ(easylist.key, "easylist");
    EXPECT_EQ(easylist.group, "ads");
    EXPECT_EQ(easylist.homes,
              (std::vector<std::string>{"https://lists.lumaru-test.example/easylist.txt"}));
    // The home is not a CDN of its own.
    EXPECT_EQ(easylist.cdns,
              (std::vector<std::string>{"https://cdn.lumaru-test.example/easylist.txt"}));
    EXPECT_EQ(easylist.packageFiles, (std::vector<std::string>{"easylist.txt"}));

    const CatalogueList* chinese = FindCatalogueList(catalogue, "CHN-0");
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(chinese->group, "regions");
    EXPECT_TRUE(chinese->offByDefault);
    EXPECT_EQ(chinese->languages, (std::vector<std::string>{"ug", "zh"}));
    EXPECT_EQ(DisplayTitle(chinese->title), "AdGuard Chinese (中文)");

    EXPECT_TRUE(ParseCatalogue("[]").empty());
    EXPECT_TRUE(ParseCatalogue("{\"easylist\": ").empty());
}

// Whatever the file holds: no JSON, nesting no catalogue has, members of other types, escapes.
TEST(ListCatalogue, AnyTextGivesTheListsItHoldsOrNone) {
    const std::string deep = "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const std::string& text :
         {std::string(), std::string("nul"), std::string("{} {}"), deep,
          std::string(R"({"a": {"content": "filters", "contentURL": "https://x.example/a"} )")}) {
        EXPECT_TRUE(ParseCatalogue(text).empty()) << text.substr(0, 40);
    }
    const std::vector<CatalogueList> catalogue = ParseCatalogue(
        R"({"odd": {"content": "filters", "contentURL": 7, "cdnURLs": ["https://cdn.example/o"],)"
        R"( "title": ["x"], "lang": 1, "off": "yes"},)"
        R"( "esc": {"content": "filters", "contentURL": "https:\/\/x.example\/e",)"
        R"( "title": "\u00c4 \ud83c\udde8"}})");
    ASSERT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(catalogue[0].key, "odd");
    EXPECT_TRUE(catalogue[0].homes.empty());
    EXPECT_EQ(catalogue[0].cdns, (std::vector<std::string>{"https://cdn.example/o"}));
    EXPECT_TRUE(catalogue[0].title.empty());
    EXPECT_FALSE(catalogue[0].offByDefault);
    EXPECT_EQ(catalogue[1].homes, (std::vector<std::string>{"https://x.example/e"}));
    EXPECT_EQ(catalogue[1].title, "\xC3\x84 \xF0\x9F\x87\xA8");
}

TEST(ListCatalogue, TitlesAndShippedFiles) {
    EXPECT_EQ(DisplayTitle("🇯🇵jp: AdGuard Japanese"), "AdGuard Japanese");
    EXPECT_EQ(DisplayTitle("uBlock filters – Ads"), "uBlock filters – Ads");
    EXPECT_EQ(DisplayTitle("EasyList: the list"), "EasyList: the list");

    const std::vector<CatalogueList> catalogue =
        ParseCatalogue(test::ReadFixture("filterlists/shipped/assets.json"));
    // By the key a file is named after, or by the name of the package's copy.
    EXPECT_EQ(ShippedListEntry(catalogue, "easylist.txt")->key, "easylist");
    EXPECT_EQ(ShippedListEntry(catalogue, "ublock-badware.txt")->key, "ublock-badware");
    EXPECT_EQ(ShippedListEntry(catalogue, "badware.min.txt")->key, "ublock-badware");
    EXPECT_EQ(ShippedListEntry(catalogue, "test-ads.txt"), nullptr);
}

// Debian's own catalogue names every list the program ships, and the Chinese regional list.
TEST(ListCatalogue, TheShippedCatalogueNamesEveryShippedList) {
    std::ifstream file(std::string(LUMARU_FILTER_LISTS_DIR) + "/assets.json", std::ios::binary);
    if (!file) {
        GTEST_SKIP() << "no assets.json in " << LUMARU_FILTER_LISTS_DIR;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const std::vector<CatalogueList> catalogue = ParseCatalogue(text.str());
    const struct {
        const char* file;
        const char* key;
    } shipped[] = {
        {"easylist.txt", "easylist"},
        {"easyprivacy.txt", "easyprivacy"},
        {"ublock-filters.txt", "ublock-filters"},
        {"ublock-badware.txt", "ublock-badware"},
        {"ublock-privacy.txt", "ublock-privacy"},
        {"ublock-unbreak.txt", "ublock-unbreak"},
        {"ublock-quick-fixes.txt", "ublock-quick-fixes"},
        {"urlhaus-filter-online.txt", "urlhaus-1"},
    };
    for (const auto& list : shipped) {
        const CatalogueList* entry = ShippedListEntry(catalogue, list.file);
        ASSERT_NE(entry, nullptr) << list.file;
        EXPECT_EQ(entry->key, list.key);
        EXPECT_FALSE(entry->homes.empty()) << list.key;
        for (const std::string& address : entry->homes) {
            EXPECT_TRUE(address.starts_with("https://")) << address;
        }
    }
    const CatalogueList* chinese = FindCatalogueList(catalogue, "CHN-0");
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(DisplayTitle(chinese->title), "AdGuard Chinese (中文)");
    EXPECT_EQ(chinese->homes.size(), 1u);
}

}  // namespace
}  // namespace lumaru
