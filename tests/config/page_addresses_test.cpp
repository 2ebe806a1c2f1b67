#include "config/page_addresses.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "config/remote_config.h"

namespace lumaru {
namespace {

std::string Page(const std::string& article) {
    return "<html><body><!-- 正文开始 -->" + article + "<!-- 正文结束 --></body></html>";
}

// Each key moves its own address, and only that one.
TEST(PageAddresses, EachKeyMovesItsAddress) {
    const struct {
        const char* key;
        std::string Endpoints::*field;
        int site;  // an index into siteSearchHosts instead, when field is null
        int list;  // or into filterListHomes, when site is -1 too
    } cases[] = {
        {"radio", &Endpoints::radio, -1, -1},
        {"feedback", &Endpoints::feedback, -1, -1},
        {"contact", &Endpoints::contact, -1, -1},
        {"chatgroup", &Endpoints::chatGroup, -1, -1},
        {"internetprobe", &Endpoints::internetProbe, -1, -1},
        {"resourcesite", &Endpoints::resourceSiteBase, -1, -1},
        {"bloglist", &Endpoints::blogListAddress, -1, -1},
        {"videosearch", &Endpoints::videoSearchBase, -1, -1},
        {"iqiyisearch", nullptr, 0, -1},
        {"qqsearch", nullptr, 1, -1},
        {"mgtvsearch", nullptr, 2, -1},
        {"lesearch", nullptr, 3, -1},
        {"sokusearch", nullptr, 4, -1},
        {"livesite", &Endpoints::liveSite, -1, -1},
        {"roomplayer", &Endpoints::roomPlayer, -1, -1},
        {"list-easylist", nullptr, -1, 0},
        {"list-easyprivacy", nullptr, -1, 1},
        {"list-ublock-filters", nullptr, -1, 2},
        {"list-ublock-badware", nullptr, -1, 3},
        {"list-ublock-privacy", nullptr, -1, 4},
        {"list-ublock-unbreak", nullptr, -1, 5},
        {"list-ublock-quick-fixes", nullptr, -1, 6},
        {"list-urlhaus-1", nullptr, -1, 7},
        {"LIST-CHN-0", nullptr, -1, 8},
    };
    ASSERT_EQ(std::size(cases), kPageAddressCount);
    for (const auto& c : cases) {
        const std::string address = std::string("https://moved.example/") + c.key + "/{room}";
        const RemoteConfig config =
            ParseRemoteConfig(Page(std::string("[") + c.key + "]=" + address + "[/" + c.key + "]"));
        Endpoints expected = DefaultEndpoints();
        (c.field ? expected.*c.field
                 : (c.site >= 0 ? expected.siteSearchHosts[c.site]
                                : expected.filterListHomes[c.list])) = address;
        EXPECT_TRUE(WithPageAddresses(DefaultEndpoints(), config.addresses) == expected) << c.key;
        if (c.list >= 0) {
            // A list's key is "list-" and the list's key in the catalogue, in any letter case.
            std::string named = "list-" + std::string(kMovableFilterLists[c.list]);
            EXPECT_TRUE(
                std::equal(named.begin(), named.end(), c.key, c.key + std::strlen(c.key),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                << c.key;
        }
    }
}

TEST(PageAddresses, OnlyAWebAddressMovesAnything) {
    const struct {
        std::string value;
        std::string radio;  // what the radio's address becomes
    } cases[] = {
        {"http://fm.example/", "http://fm.example/"},
        {"HTTPS://fm.example:8443/x?y=1", "HTTPS://fm.example:8443/x?y=1"},
        {"  http://fm.example/ \r\n", "http://fm.example/"},
        {"", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"fm.example", ""},
        {"http://", ""},
        {"http:///path", ""},
        {"http://fm.example/a b", ""},
        {"http://fm.example/\x01", ""},
        {"http://电台.example/", ""},
    };
    for (const auto& c : cases) {
        PageAddresses addresses;
        addresses[0] = c.value;  // "radio"
        const Endpoints endpoints = WithPageAddresses(DefaultEndpoints(), addresses);
        EXPECT_EQ(endpoints.radio, c.radio.empty() ? DefaultEndpoints().radio : c.radio) << c.value;
    }
}

TEST(PageAddresses, ABaseLosesItsTrailingSlashAndARoomPlayerNeedsItsRoom) {
    const RemoteConfig config =
        ParseRemoteConfig(Page("[livesite]=https://live.example//[/livesite]"
                               "[resourcesite]=http://res.example/[/resourcesite]"
                               "[roomplayer]=https://live.example/room.html[/roomplayer]"));
    const Endpoints endpoints = WithPageAddresses(DefaultEndpoints(), config.addresses);
    EXPECT_EQ(endpoints.liveSite, "https://live.example");
    EXPECT_EQ(endpoints.resourceSiteBase, "http://res.example");
    EXPECT_EQ(endpoints.roomPlayer, DefaultEndpoints().roomPlayer);
}

// A page written before the address keys existed reads as it always did.
TEST(PageAddresses, APageWithoutTheKeysLeavesEveryAddress) {
    const RemoteConfig config =
        ParseRemoteConfig(Page("[edition111]=http://r0.example/?u=[/edition111]"
                               "[edition3]=3.00[/edition3][editionn3]=3.00[/editionn3]"));
    EXPECT_EQ(config.routes[0], "http://r0.example/?u=");
    Endpoints endpoints = DefaultEndpoints();
    endpoints.radio = "http://handed.in/";
    const Endpoints laid = WithPageAddresses(endpoints, config.addresses);
    EXPECT_EQ(laid.radio, "http://handed.in/");
    EXPECT_EQ(laid.videoSearchBase, DefaultEndpoints().videoSearchBase);
}

}  // namespace
}  // namespace lumaru
