// The heap a network filter's build takes, counted by the heap counter's operator new: a list's
// lines that keep no rule (blank lines, comments, cosmetic rules) take no room however many there
// are, so that a list of any content within the lists' size limit builds within its means.
#include <gtest/gtest.h>

#include <string>

#include "filter/network_filter_builder.h"
#include "heap_count.h"

namespace lumaru {
namespace {

TEST(NetworkFilterMemory, LinesThatKeepNoRuleTakeNoRoom) {
    constexpr std::size_t kListBytes = std::size_t{16} << 20;  // the lists' size limit
    const auto filled = [&](std::string_view line) {
        std::string text = "! Title: x\n";
        while (text.size() + line.size() <= kListBytes) {
            text += line;
        }
        return text;
    };
    const std::pair<const char*, std::string> lists[] = {
        {"blank lines", std::string(kListBytes, '\n')},
        {"comments", filled("! c\n")},
        {"cosmetic rules", filled("##.ad\n")},
        {"blank lines and a rule", std::string(kListBytes, '\n') + "||ads.example^\n"},
    };
    for (const auto& [name, text] : lists) {
        const std::size_t before = test::HeapNow();
        test::ResetHeapPeak();
        {
            NetworkFilterBuilder builder;
            builder.AddFilterList(text);
            const NetworkFilter filter = std::move(builder).Build();
            EXPECT_LE(filter.RuleCount(), 1u);
        }
        EXPECT_LT(test::HeapPeak() - before, std::size_t{1} << 20) << name;
    }
}

}  // namespace
}  // namespace lumaru
