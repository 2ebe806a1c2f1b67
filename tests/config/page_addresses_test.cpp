#include "config/page_addresses.h"

#include <gtest/gtest.h>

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
    } cases[] = {
        {"radio", &Endpoints::radio, -1},
        {"feedback", &Endpoints::feedback, -1},
        {"contact", &Endpoints::contact, -1},
        {"chatgroup", &Endpoints::chatGroup, -1},
        {"internetprobe", &Endpoints::internetProbe, -1},
        {"resourcesite", &Endpoints::resourceSiteBase, -1},
        {"bloglist", &Endpoints::blogListAddress, -1},
        {"videosearch", &Endpoints::videoSearchBase, -1},
        {"iqiyisearch", nullptr, 0},
        {"qqsearch", nullptr, 1},
        {"mgtvsearch", nullptr, 2},
        {"lesearch", nullptr, 3},
        {"sokusearch", nullptr, 4},
        {"livesite", &Endpoints::liveSite, -1},
        {"roomplayer", &Endpoints::roomPlayer, -1},
    };
    ASSERT_EQ(std::size(cases), kPageAddressCount);
    for (const auto& c : cases) {
        const std::string address = std::string("https://moved.example/") + c.key + "/{room}";
        const RemoteConfig config =
            ParseRemoteConfig(Page(std::string("[") + c.key + "]=" + address + "[/" + c.key + "]"));
        Endpoints expected = DefaultEndpoints();
        (c.field ? expected.*c.field : expected.siteSearchHosts[c.site]) = address;
        EXPECT_TRUE(WithPageAddresses(DefaultEndpoints(), config.addresses) == expected) << c.key;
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
