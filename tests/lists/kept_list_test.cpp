#include "lists/kept_list.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaru {
namespace {

KeptListInfo Info() {
    KeptListInfo info;
    info.address = "https://lists.example/easylist.txt";
    info.fetched = 1767225600;
    info.checked = 1767312000;
    info.etag = "W/\"5f3-abc\"";
    info.lastModified = "Thu, 01 Jan 2026 00:00:00 GMT";
    return info;
}

TEST(KeptList, ReadsBackWhatWasKept) {
    // A text that holds the end line itself, and a line break at its very end.
    const std::string text = "! Title: x\n||a.example^\nend\n";
    const std::string bytes = KeptListBytes(Info(), text);
    const std::optional<KeptListFile> kept = ParseKeptList(bytes);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text, text);
    EXPECT_EQ(kept->info.address, Info().address);
    EXPECT_EQ(kept->info.fetched, Info().fetched);
    EXPECT_EQ(kept->info.checked, Info().checked);
    EXPECT_EQ(kept->info.etag, Info().etag);
    EXPECT_EQ(kept->info.lastModified, Info().lastModified);
    // An empty text and empty fields are kept too.
    EXPECT_TRUE(ParseKeptList(KeptListBytes({}, "")));
}

// A file cut at any byte, grown, or damaged is no kept copy.
TEST(KeptList, ACutOrDamagedFileIsNone) {
    const std::string bytes = KeptListBytes(Info(), "! Title: x\n||a.example^\n");
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(ParseKeptList(std::string_view(bytes).substr(0, length))) << length;
    }
    EXPECT_FALSE(ParseKeptList(bytes + "x"));
    std::string damaged = bytes;
    damaged.replace(damaged.find("text 24"), 7, "text 99");
    EXPECT_FALSE(ParseKeptList(damaged));
    damaged = bytes;
    damaged.replace(damaged.find("fetched 1"), 9, "fetched -");
    EXPECT_FALSE(ParseKeptList(damaged));
    EXPECT_FALSE(ParseKeptList("lumaru-kept-config 1\n"));
    EXPECT_FALSE(ParseKeptList("text 999999999999999999999\n"));
}

// A field that would break the file's lines (an ETag with a line break from a hostile server) is
// not kept, and the copy still reads back.
TEST(KeptList, AFieldThatWouldBreakTheFileIsLeftEmpty) {
    KeptListInfo info = Info();
    info.etag = "\"a\"\ntext 0";
    info.lastModified = std::string(10000, 'x');
    const std::string bytes = KeptListBytes(info, "! Title: x\n");  // the view reads into it
    const std::optional<KeptListFile> kept = ParseKeptList(bytes);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->info.etag, "");
    EXPECT_EQ(kept->info.lastModified, "");
    EXPECT_EQ(kept->text, "! Title: x\n");
}

}  // namespace
}  // namespace lumaru
