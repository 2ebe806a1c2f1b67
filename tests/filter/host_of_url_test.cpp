#include "filter/host_of_url.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace lumaru {
namespace {

TEST(HostOfUrl, ReadsTheHostOfWebAddresses) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"https://ads.example.com/x.js?y=1", "ads.example.com"},
        {"HTTP://Ads.Example.COM", "Ads.Example.COM"},
        {"wss://live.example/socket", "live.example"},
        {"ws://live.example:81", "live.example"},
        // User information and port.
        {"https://user:pass@host.example:8443/p", "host.example"},
        {"https://a@b@host.example/", "host.example"},
        {"https://host.example:8080", "host.example"},
        // The host ends at a query, a fragment or a backslash too.
        {"https://host.example?q=http://other.example/", "host.example"},
        {"https://host.example#top", "host.example"},
        {"https://host.example\\path", "host.example"},
        {"https://host.example/a@b.example", "host.example"},
        // IPv6 literals keep their brackets.
        {"http://[2001:db8::1]:8080/x", "[2001:db8::1]"},
        {"http://user@[::1]/", "[::1]"},
        {"http://[::1", ""},
        // Other schemes, no scheme, no host.
        {"ftp://host.example/", ""},
        {"blob:https://host.example/uuid", ""},
        {"data:text/html,<a href=https://host.example/>", ""},
        {"host.example/path", ""},
        {"//host.example/path", ""},
        {"https:host.example", ""},
        {"httpss://host.example", ""},
        {"https://", ""},
        {"https:///path", ""},
        {"https://:80/", ""},
        {"https://user@", ""},
        {"", ""},
        {":", ""},
        {"https:/", ""},
    };
    for (const auto& [url, host] : cases) {
        const std::string_view read = HostOfUrl(url);
        EXPECT_EQ(read, host) << url;
        if (!read.empty()) {
            EXPECT_TRUE(read.data() >= url.data() &&
                        read.data() + read.size() <= url.data() + url.size())
                << url;
        }
    }
}

}  // namespace
}  // namespace lumaru
