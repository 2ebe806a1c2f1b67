// What is warmed before the press: a route's origin from its prefix alone, and each origin at most
// once a minute.
#include "playback/route_warming.h"

#include <gtest/gtest.h>

namespace lumaru {
namespace {

TEST(RouteOrigin, IsTheSchemeHostAndPortOfThePrefixAlone) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://jx.example.com/?url=", "https://jx.example.com"},
        {"HTTP://JX.Example.com:8080/api/?v=", "http://jx.example.com:8080"},
        {"https://jx.example.com?url=", "https://jx.example.com"},
        {"https://jx.example.com#x", "https://jx.example.com"},
        {"https://user:secret@jx.example.com/?url=", "https://jx.example.com"},
        {"http://[::1]:8080/p?u=", "http://[::1]:8080"},
        // Not a route page's address, or one no script may carry.
        {"", ""},
        {"ftp://jx.example.com/", ""},
        {"file:///etc/passwd", ""},
        {"https://", ""},
        {"https:///path", ""},
        {"https://jx.exa mple.com/", ""},
        {"https://jx.example.com'+alert(1)+'/", ""},
        {"https://jx\".example.com/", ""},
    };
    for (const auto& [prefix, origin] : cases) {
        EXPECT_EQ(RouteOrigin(prefix), origin) << prefix;
    }
}

TEST(WarmingSchedule, WarmsEachOriginOnceAMinute) {
    WarmingSchedule schedule;
    const auto start = WarmingSchedule::Clock::now();
    EXPECT_TRUE(schedule.Due("https://a.example", start));
    EXPECT_FALSE(schedule.Due("https://a.example", start));
    EXPECT_TRUE(schedule.Due("https://b.example", start + std::chrono::seconds(1)));
    EXPECT_FALSE(schedule.Due("https://a.example", start + std::chrono::seconds(59)));
    EXPECT_TRUE(schedule.Due("https://a.example", start + std::chrono::seconds(60)));
    EXPECT_FALSE(schedule.Due("https://b.example", start + std::chrono::seconds(60)));
    EXPECT_TRUE(schedule.Due("https://b.example", start + std::chrono::seconds(61)));
}

}  // namespace
}  // namespace lumaru
