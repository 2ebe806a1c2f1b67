#include "filter/packed_host_table.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "filter/host_hash.h"

namespace lumaru {
namespace {

std::uint8_t Find(const PackedHostTable& table, std::string_view host) {
    return table.Find(host, HostHash(host));
}

TEST(PackedHostTable, FindsEachHostByItsWholeName) {
    const std::string longest = std::string(251, 'a') + ".b";  // 253 bytes
    const std::string of255 = std::string(253, 'c') + ".d";
    const std::vector<PackedHostTable::Entry> entries = {
        {"ads.example", 1},
        {"a", 2},
        {"x-y_z.0-9.example", 3},
        {"Mixed.Case.Example", 4},
        {longest, 5},
        {of255, 6},
        {"ab", 7},
        {"abc.de", 8},
        {"example", 9},
    };
    const PackedHostTable table(entries);
    EXPECT_EQ(table.size(), entries.size());
    for (const PackedHostTable::Entry& entry : entries) {
        EXPECT_EQ(Find(table, entry.host), entry.flags) << entry.host;
    }
    const std::pair<std::string_view, std::uint8_t> cases[] = {
        // Letter case is not kept.
        {"ADS.Example", 1},
        {"mixed.case.example", 4},
        // Names that differ only at the end, at the start or in length.
        {"ads.exampla", 0},
        {"bds.example", 0},
        {"ads.exampl", 0},
        {"x.ads.example", 0},
        {"ac", 0},
        {"abc.df", 0},
        {"b", 0},
        // Other bytes in place of one that would match; and nothing.
        {"ads!example", 0},
        {std::string_view("ads.example\0", 12), 0},
        {"", 0},
    };
    for (const auto& [host, flags] : cases) {
        EXPECT_EQ(Find(table, host), flags) << host;
    }
    std::string shorter = longest;
    shorter.back() = 'c';
    EXPECT_EQ(Find(table, shorter), 0);
}

TEST(PackedHostTable, TakesAnyBytesButLeavesOutEmptyAndOverlongHosts) {
    const std::string tooLong = std::string(254, 'a') + ".b";
    const PackedHostTable table(std::vector<PackedHostTable::Entry>{{"", 1},
                                                                    {tooLong, 2},
                                                                    {"b\xc3\xbc"
                                                                     "cher.example",
                                                                     3},
                                                                    {"[::1]", 4},
                                                                    {"ok.example", 5}});
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(Find(table, "ok.example"), 5);
    EXPECT_EQ(Find(table,
                   "B\xc3\xbc"
                   "CHER.example"),
              3);  // ASCII letters in either case
    EXPECT_EQ(Find(table, "[::1]"), 4);
    EXPECT_EQ(Find(table, tooLong), 0);
    EXPECT_EQ(Find(table, ""), 0);

    const PackedHostTable empty;
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(Find(empty, "ok.example"), 0);
    EXPECT_EQ(PackedHostTable(std::vector<PackedHostTable::Entry>{}).size(), 0u);
}

TEST(PackedHostTable, ManyHostsOfEveryLength) {
    // Hosts of 1 to 255 bytes of every character a name may have, and a near miss for each.
    constexpr std::string_view kChars = "-._0123456789abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> hosts;
    std::vector<std::string> misses;
    for (std::size_t i = 0; i < 20'000; ++i) {
        std::string host;
        const std::size_t length = 1 + (i * 7919) % 255;
        for (std::size_t c = 0; c < length; ++c) {
            host += kChars[(i * 31 + c * c * 17 + c) % kChars.size()];
        }
        host += std::to_string(i);
        host = host.substr(host.size() > 255 ? host.size() - 255 : 0);
        std::string miss = host;
        miss[miss.size() / 2] = miss[miss.size() / 2] == 'q' ? 'r' : 'q';
        hosts.push_back(std::move(host));
        misses.push_back(std::move(miss));
    }
    std::vector<PackedHostTable::Entry> entries;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        entries.push_back({hosts[i], static_cast<std::uint8_t>(1 + i % 255)});
    }
    const PackedHostTable table(entries);
    ASSERT_EQ(table.size(), hosts.size());
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        ASSERT_EQ(Find(table, hosts[i]), 1 + i % 255) << hosts[i];
        std::string upper = hosts[i];
        for (char& c : upper) {
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        ASSERT_EQ(Find(table, upper), 1 + i % 255) << upper;
    }
    std::unordered_map<std::string, std::uint8_t> flagsOf;
    for (const PackedHostTable::Entry& entry : entries) {
        flagsOf.emplace(entry.host, entry.flags);
    }
    for (const std::string& miss : misses) {
        const auto found = flagsOf.find(miss);  // another host of the set only by chance
        ASSERT_EQ(Find(table, miss), found == flagsOf.end() ? 0 : found->second) << miss;
    }
    // About 9.5 bytes a host, whatever its length.
    EXPECT_LT(table.MemoryBytes(), hosts.size() * 10 + 16);
}

}  // namespace
}  // namespace lumaru
