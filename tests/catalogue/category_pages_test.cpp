#include "catalogue/category_pages.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "text/text_encodings.h"

namespace lumaru::test {
namespace {

TEST(CategoryPages, AListPageGivesItsFilmsInPageOrder) {
    const auto films = ParseCategoryList(ReadFixture("catalogue/list_page.html"));
    ASSERT_EQ(films.size(), 3u);
    EXPECT_EQ(films[0].detailLink, "/detail/1.html");
    EXPECT_EQ(films[0].title, "Alpha");
    EXPECT_EQ(films[0].region, "US");
    EXPECT_EQ(films[1].title, Utf8ToAnsi("春天"));
    EXPECT_EQ(films[1].region, Utf8ToAnsi("大陆"));
    EXPECT_EQ(films[2].detailLink, "/detail/3.html");
    EXPECT_EQ(films[2].region, "");
}

TEST(CategoryPages, AListPageWithBareLineFeedsGivesNoFilms) {
    std::string page = ReadFixture("catalogue/list_page.html");
    ASSERT_FALSE(ParseCategoryList(page).empty());
    std::erase(page, '\r');
    EXPECT_TRUE(ParseCategoryList(page).empty());
}

TEST(CategoryPages, TheLastPlayAddressOfADetailPageWins) {
    EXPECT_EQ(ParsePlayAddress(ReadFixture("catalogue/detail_two_addresses.html")),
              "http://second.example/v2.html");
    EXPECT_EQ(ParsePlayAddress("<html><body>no address here</body></html>"), "");
    EXPECT_EQ(ParsePlayAddress(""), "");
}

TEST(CategoryPages, ABlogEntryLosesItsFirstCharacterAndSplitsAtItsFirstC) {
    const std::string page = Utf8ToAnsi(
        "*夜色温柔C值880001<br />\n"
        "#Moon story c123<br />\n"
        "1ABcdeC999<br />\n"
        "no entry on this line\n");
    const auto films = ParseBlogList(page);
    ASSERT_EQ(films.size(), 3u);
    EXPECT_EQ(films[0].title, Utf8ToAnsi("夜色温柔"));
    EXPECT_EQ(films[0].playAddress, Utf8ToAnsi("C值880001"));
    // A small c ends the title too, and the play address still starts with a capital C.
    EXPECT_EQ(films[1].title, "Moon story ");
    EXPECT_EQ(films[1].playAddress, "C123");
    EXPECT_EQ(films[2].title, "AB");
    EXPECT_EQ(films[2].playAddress, "CdeC999");
}

}  // namespace
}  // namespace lumaru::test
