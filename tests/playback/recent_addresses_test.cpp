#include "playback/recent_addresses.h"

#include <gtest/gtest.h>

#include <cmath>

#include "playback/platform_address.h"

namespace lumaru {
namespace {

using List = std::vector<std::string>;

List AddressesOf(const std::vector<RecentAddress>& recent) {
    List addresses;
    for (const RecentAddress& entry : recent) {
        addresses.push_back(entry.address);
    }
    return addresses;
}

TEST(RecentAddresses, NewestFirstEachOnceAtMostTwentyWithTheirPlaces) {
    std::vector<RecentAddress> recent;
    for (const char* address : {"a", "b", "c"}) {
        recent = WithRecentAddress(recent, address);
    }
    recent = WithPosition(recent, "b", 754.5);
    recent = WithPosition(recent, "not kept", 10);
    recent = WithRecentAddress(recent, "b");
    EXPECT_EQ(AddressesOf(recent), (List{"b", "c", "a"}));
    // Played again, an address keeps where it was left.
    EXPECT_EQ(recent.front().position, 754.5);
    for (const double odd : {-3.0, std::nan(""), 1e12}) {
        EXPECT_EQ(WithPosition(recent, "b", odd).front().position, 0) << odd;
    }
    for (int i = 0; i < 30; ++i) {
        recent = WithRecentAddress(recent, "http://v.example/" + std::to_string(i));
    }
    ASSERT_EQ(recent.size(), kRecentAddressLimit);
    EXPECT_EQ(recent.front().address, "http://v.example/29");
    EXPECT_EQ(recent.back().address, "http://v.example/10");
    // What could not stand on one line of the file is not kept.
    for (const char* odd : {"", "two\nlines", "tab\there", "end"}) {
        EXPECT_EQ(AddressesOf(WithRecentAddress({{"a", 0}}, odd)), List{"a"}) << odd;
    }
}

TEST(RecentAddresses, TheKeptFileReadsBackAndADamagedOneIsNone) {
    const std::vector<RecentAddress> recent = {
        {"http://www.iqiyi.com/v_1.html", 61.5}, {"视频 地址", 0}, {"b", 3600}};
    const std::string bytes = RecentAddressesBytes(recent);
    EXPECT_EQ(ParseRecentAddresses(bytes), recent);
    EXPECT_EQ(ParseRecentAddresses(RecentAddressesBytes({})), std::vector<RecentAddress>{});
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(ParseRecentAddresses(bytes.substr(0, length))) << length;
    }
    // A file of the program before it kept places reads with none.
    EXPECT_EQ(ParseRecentAddresses("Lumaru recent addresses 1\na\nb\nend\n"),
              (std::vector<RecentAddress>{{"a", 0}, {"b", 0}}));
    std::vector<RecentAddress> tooMany;
    for (int i = 0; i <= static_cast<int>(kRecentAddressLimit); ++i) {
        tooMany.push_back({std::to_string(i), 0});
    }
    for (const std::string& damaged :
         {std::string("random \x01\x02 bytes"), std::string("Lumaru recent addresses 3\nend\n"),
          RecentAddressesBytes({{"a", 0}, {"a", 1}}), RecentAddressesBytes(tooMany),
          std::string("Lumaru recent addresses 2\na\nend\n"),
          std::string("Lumaru recent addresses 2\na\t-1\nend\n"),
          std::string("Lumaru recent addresses 2\na\t1e400\nend\n"),
          std::string("Lumaru recent addresses 2\na\tx\nend\n"),
          std::string("Lumaru recent addresses 1\n\nend\n"), bytes + "x"}) {
        EXPECT_FALSE(ParseRecentAddresses(damaged)) << damaged;
    }
}

// Whatever is played, the file stays whole and within what is read of it: an address longer than
// is kept is refused before it is written, however many of them come; one in a file of an earlier
// version is left out, and the rest read.
TEST(RecentAddresses, LongAndManyAddressesKeepTheFileReadable) {
    const struct {
        const char* name;
        std::size_t length;
        int count;
        std::size_t kept;
    } cases[] = {
        {"twenty of the longest kept", kMaxRecentAddressBytes, 20, 20},
        {"one byte longer, refused", kMaxRecentAddressBytes + 1, 1, 0},
        {"a megabyte, refused", 1 << 20, 3, 0},
        {"a hundred short ones, the newest twenty", 40, 100, 20},
    };
    for (const auto& c : cases) {
        std::vector<RecentAddress> recent;
        for (int i = 0; i < c.count; ++i) {
            std::string address = std::to_string(i) + "http://v.example/";
            address.resize(c.length, 'x');
            recent = WithPosition(WithRecentAddress(recent, address), address, 31622400);
        }
        EXPECT_EQ(recent.size(), c.kept) << c.name;
        const std::string bytes = RecentAddressesBytes(recent);
        EXPECT_LE(bytes.size(), kMaxRecentAddressesBytes) << c.name;
        EXPECT_EQ(ParseRecentAddresses(bytes), recent) << c.name;
    }
    const std::string older = "Lumaru recent addresses 2\n" + std::string(5000, 'z') +
                              "\t1.0\nhttp://v.example/a\t2.0\nend\n";
    EXPECT_EQ(ParseRecentAddresses(older), (std::vector<RecentAddress>{{"http://v.example/a", 2}}));
}

TEST(PlatformAddress, OnlyAWebAddressOnAPlatformsSiteIsOffered) {
    const std::array<std::string, 5> hosts = {"www.iqiyi.com", "v.qq.com", "www.mgtv.com",
                                              "www.le.com", "v.youku.com"};
    const struct {
        const char* address;
        bool offered;
    } cases[] = {
        {"http://www.iqiyi.com/v_19rrm66em8.html", true},
        {"https://m.iqiyi.com/v_19rrm66em8.html", true},
        {"HTTPS://V.QQ.COM/x/cover/abc.html", true},
        {"https://v.youku.com/v_show/id_X.html", true},
        {"https://www.mgtv.com/b/1/2.html", true},
        {"http://iqiyi.com.evil.example/v.html", false},
        {"http://notiqiyi.com/v.html", false},
        {"http://example.org/v.html", false},
        {"file:///home/u/v.html", false},
        {"www.iqiyi.com/v.html", false},
        {"javascript:alert('www.iqiyi.com')", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlatformVideoAddress(c.address, hosts), c.offered) << c.address;
    }
}

}  // namespace
}  // namespace lumaru
