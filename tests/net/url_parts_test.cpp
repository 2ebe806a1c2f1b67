/*
 * Tests the address helpers: UrlHost, UrlPort and UrlPath split an address, and IsWebAddress and
 * IsPlainWebAddress judge whether one may be opened. All are plain functions of the string,
 * checked case by case.
 */
#include "net/url_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaru {
namespace {

// The host is lowered while the path keeps its case. UrlHost with true keeps ":port" as written,
// even when it is not a number. A missing port defaults to 80 or 443 by scheme, and an empty or
// non-numeric port gives 0. A missing path gives "/", and an empty address gives "", 80, "/".
TEST(UrlParts, SplitAddressesIntoHostPortAndPath) {
    struct Case {
        std::string address;
        std::string host;
        std::string hostWithPort;
        int port;
        std::string path;
    };
    const Case cases[] = {
        {"https://Example.COM:81/a/B?x=Y", "example.com", "example.com:81", 81, "/a/B?x=Y"},
        {"http://example.com", "example.com", "example.com", 80, "/"},
        {"https://example.com", "example.com", "example.com", 443, "/"},
        {"HTTPS://EXAMPLE.COM/", "example.com", "example.com", 443, "/"},
        {"example.com/path?q", "example.com", "example.com", 80, "/path?q"},
        {"http://a.com:8080", "a.com", "a.com:8080", 8080, "/"},
        {"http://127.0.0.1:5000/list_2.html", "127.0.0.1", "127.0.0.1:5000", 5000, "/list_2.html"},
        // The host ends at the first slash, so a query straight after it belongs to the host.
        {"http://host?q=/x", "host?q=", "host?q=", 80, "/x"},
        {"http://host:abc/", "host", "host:abc", 0, "/"},
        {"http://host:/", "host", "host:", 0, "/"},
        {"", "", "", 80, "/"},
        // An IPv6 literal keeps its brackets; its own colons are no port separators.
        {"http://[::1]:8080/x", "[::1]", "[::1]:8080", 8080, "/x"},
        {"https://[::1]/x", "[::1]", "[::1]", 443, "/x"},
        // An address of another scheme that carries an http address reads that one, path included.
        {"ftp://a/?u=http://b.com/c", "b.com", "b.com", 80, "/c"},
    };
    // The four calls share each case, so one case checks the host, the host with port, the port
    // and the path of the same address.
    for (const Case& c : cases) {
        EXPECT_EQ(UrlHost(c.address), c.host) << c.address;
        EXPECT_EQ(UrlHost(c.address, true), c.hostWithPort) << c.address;
        EXPECT_EQ(UrlPort(c.address), c.port) << c.address;
        EXPECT_EQ(UrlPath(c.address), c.path) << c.address;
    }
}

// Only http or https, in any letter case, with something after "//" counts.
TEST(IsWebAddress, OpensOnlyWebAddresses) {
    EXPECT_TRUE(IsWebAddress("https://example.com/setup.exe"));
    EXPECT_TRUE(IsWebAddress("HTTP://example.com/"));
    for (const char* address : {"", "file:///etc/passwd", "/etc/passwd", "javascript:alert(1)",
                                "ftp://example.com/", "http://", "mailto:a@b.c"}) {
        EXPECT_FALSE(IsWebAddress(address)) << address;
    }
}

// A plain web address also needs a scheme and a non-empty host. It may hold no space, tab or byte
// outside printable ASCII, and no leading space. Braces and an empty "u=" query are allowed; a
// schemeless "a.example/x" is not.
TEST(IsPlainWebAddress, TakesOnlyAWebAddressWithAHostInPrintableAscii) {
    for (const char* address : {"http://a.example/?u=", "HTTPS://a.example:8443/p?x=1&y={room}",
                                "http://127.0.0.1:17878/route/0?url="}) {
        EXPECT_TRUE(IsPlainWebAddress(address)) << address;
    }
    for (const char* address :
         {"", "javascript:alert(1)", "file:///etc/passwd", "a.example/x", "http://", "http:///path",
          "http://:80/", "http://a.example/a b", "http://a.example/\t", " http://a.example/",
          "http://\xe7\xbd\x91.example/"}) {
        EXPECT_FALSE(IsPlainWebAddress(address)) << address;
    }
}

}  // namespace
}  // namespace lumaru
