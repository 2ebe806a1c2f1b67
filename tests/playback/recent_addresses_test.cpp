#include "playback/recent_addresses.h"

#include <gtest/gtest.h>

#include "playback/platform_address.h"

namespace lumaru {
namespace {

using List = std::vector<std::string>;

TEST(RecentAddresses, NewestFirstEachOnceAtMostTwenty) {
    List recent;
    for (const char* address : {"a", "b", "c", "b"}) {
        recent = WithRecentAddress(recent, address);
    }
    EXPECT_EQ(recent, (List{"b", "c", "a"}));
    for (int i = 0; i < 30; ++i) {
        recent = WithRecentAddress(recent, "http://v.example/" + std::to_string(i));
    }
    ASSERT_EQ(recent.size(), kRecentAddressLimit);
    EXPECT_EQ(recent.front(), "http://v.example/29");
    EXPECT_EQ(recent.back(), "http://v.example/10");
    // What could not stand on one line of the file is not kept.
    for (const char* odd : {"", "two\nlines", "tab\there", "end"}) {
        EXPECT_EQ(WithRecentAddress(List{"a"}, odd), List{"a"}) << odd;
    }
}

TEST(RecentAddresses, TheKeptFileReadsBackAndADamagedOneIsNone) {
    const List recent = {"http://www.iqiyi.com/v_1.html", "视频 地址", "b"};
    const std::string bytes = RecentAddressesBytes(recent);
    EXPECT_EQ(ParseRecentAddresses(bytes), recent);
    EXPECT_EQ(ParseRecentAddresses(RecentAddressesBytes({})), List{});
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(ParseRecentAddresses(bytes.substr(0, length))) << length;
    }
    List tooMany;
    for (int i = 0; i <= static_cast<int>(kRecentAddressLimit); ++i) {
        tooMany.push_back(std::to_string(i));
    }
    for (const std::string& damaged :
         {std::string("random \x01\x02 bytes"), std::string("Lumaru recent addresses 2\nend\n"),
          RecentAddressesBytes({"a", "a"}), RecentAddressesBytes(tooMany),
          std::string("Lumaru recent addresses 1\n\nend\n"), bytes + "x"}) {
        EXPECT_FALSE(ParseRecentAddresses(damaged)) << damaged;
    }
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
