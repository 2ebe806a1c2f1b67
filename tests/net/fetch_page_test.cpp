#include "net/fetch_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "loopback_http_server.h"

namespace lumaru {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test::LoopbackHttpServer;
using test::Reply;
using test::Request;

// The agent and Accept lines that follow the Host line when the caller passes no headers. The
// first test compares the whole block as one string, so their order matters.
constexpr std::string_view kDefaultLines =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
    "Accept: */*\r\n";

std::string HostLine(const LoopbackHttpServer& server) {
    return "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
}

TEST(FetchPage, AddressAloneSendsTheDefaultHeaderBlockAndReturnsRawBytes) {
    // The length 12 covers the eleven written characters plus the literal's closing NUL. The NULs
    // and high bytes then stay in the string, so the comparison shows FetchPage returns raw bytes
    // and not a C string.
    const std::string page("raw\0bytes\xD6\xD0", 12);
    LoopbackHttpServer server([&](const Request&) { return Reply::Ok(page); });
    // The query with a percent escape checks that the request target goes out exactly as given.
    const std::string address = server.Url("/list_2.html?page=3&k=%D6");

    EXPECT_EQ(FetchPage(address), page);

    ASSERT_EQ(server.RequestCount(), 1u);
    const Request request = server.Requests()[0];
    // The request line is everything before the first CRLF of the raw request.
    EXPECT_EQ(request.raw.substr(0, request.raw.find("\r\n")),
              "GET /list_2.html?page=3&k=%D6 HTTP/1.1");
    // The Referer equals the address itself. Accept-Language and Content-Type come last even on a
    // GET.
    EXPECT_EQ(request.headerBlock, HostLine(server) + std::string(kDefaultLines) +
                                       "Referer: " + address +
                                       "\r\n"
                                       "Accept-Language: zh-cn\r\n"
                                       "Content-Type: application/x-www-form-urlencoded\r\n");
    EXPECT_TRUE(request.body.empty());
}

// After each call the caller's headers variable holds the block FetchPage built. The caller's
// lines come first, and the missing lines are joined by CRLF with no final line end. The Host line
// is not part of it.
TEST(FetchPage, HeaderBlockRules) {
    struct Case {
        std::string headers;
        std::string block;      // what the caller's variable holds afterwards
        std::string wireAgent;  // the one User-Agent value on the wire
    };
    const std::string ref = "\r\nReferer: ADDRESS";
    const std::string rest =
        "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
    // The agent expected on the wire whenever the caller's lines carry no User-Agent.
    const std::string agent(kFetchPageAgent);
    // The missing lines are appended in a fixed order: Accept, Referer, Accept-Language,
    // Content-Type. In the last case only Accept is missing, so only Accept is added.
    const Case cases[] = {
        // A single User-Agent line without a line end names the agent.
        {"User-Agent: Lumaru/3", "User-Agent: Lumaru/3\r\nAccept: */*" + ref + rest, "Lumaru/3"},
        {"user-agent: low\r\nX-A: 1", "user-agent: low\r\nX-A: 1\r\nAccept: */*" + ref + rest,
         "low"},
        // An Accept line spelled "Accept:" is kept alone; a lower-case one gets the default too.
        {"Accept: text/html", "Accept: text/html" + ref + rest, agent},
        {"accept: text/html", "accept: text/html\r\nAccept: */*" + ref + rest, agent},
        {"Referer: http://r/\r\nAccept-Language: en\r\nContent-Type: text/plain",
         "Referer: http://r/\r\nAccept-Language: en\r\nContent-Type: text/plain\r\nAccept: */*",
         agent},
    };
    LoopbackHttpServer server;
    const std::string address = server.Url("/h");
    // All cases hit one server, so each check reads the newest recorded request.
    for (const Case& c : cases) {
        std::string headers = c.headers;
        FetchPage(address, {.headers = &headers});
        std::string expected = c.block;
        if (auto at = expected.find("ADDRESS"); at != std::string::npos) {
            // 7 is the length of "ADDRESS".
            expected.replace(at, 7, address);
        }
        EXPECT_EQ(headers, expected) << c.headers;

        const Request request = server.Requests().back();
        EXPECT_EQ(request.Header("User-Agent"), c.wireAgent) << c.headers;
        // Dropping the leading letter makes the search match both "User-Agent" and "user-agent".
        // Equal first and last positions mean the block holds at most one such line.
        EXPECT_EQ(request.headerBlock.find("ser-Agent:"), request.headerBlock.rfind("ser-Agent:"))
            << "one agent line only: " << request.headerBlock;
    }
}

// In these cases method 1 gives POST, 2 gives HEAD, and 7, -1 and 0 all give GET. For POST and
// HEAD, a non-empty postBytes wins over postData and is sent unchanged. An empty postBytes is
// filled from postData. A GET leaves postBytes empty and sends no body.
TEST(FetchPage, MethodAndBodyRules) {
    struct Case {
        std::optional<int> method;
        std::optional<std::string> postData;
        std::string postBytesBefore;
        std::string verb;
        std::string body;
        std::string postBytesAfter;
    };
    const Case cases[] = {
        {7, "k=v", "", "GET", "", ""},
        {-1, std::nullopt, "", "GET", "", ""},
        {0, "k=v", "", "GET", "", ""},
        {1, "k=v", "", "POST", "k=v", "k=v"},
        {1, "k=v", "bytes", "POST", "bytes", "bytes"},
        {1, std::nullopt, "", "POST", "", ""},
        // HEAD fills postBytes like POST, but libcurl sends no body with it.
        {2, "k=v", "", "HEAD", "", "k=v"},
    };
    LoopbackHttpServer server;
    for (const Case& c : cases) {
        std::string postBytes = c.postBytesBefore;
        FetchPage(server.Url("/m"),
                  {.method = c.method, .postData = c.postData, .postBytes = &postBytes});
        const Request request = server.Requests().back();
        // value_or(-99) labels each failure with the case's method.
        EXPECT_EQ(request.method, c.verb) << c.method.value_or(-99);
        EXPECT_EQ(request.body, c.body) << c.method.value_or(-99);
        EXPECT_EQ(postBytes, c.postBytesAfter) << c.method.value_or(-99);
        if (c.verb == "POST") {
            // Content-Length must match the body sent: 3 for "k=v", 0 for a POST with nothing to
            // send.
            EXPECT_EQ(request.Header("Content-Length"), std::to_string(c.body.size()));
        }
        EXPECT_EQ(request.Header("Expect"), std::nullopt);
    }
}

// The scheme is matched in any letter case and the host is lowered. The port defaults to 80 or 443
// by scheme, and the object to "/". A port that is not a number, as ":x", falls back to 80.
TEST(FetchPage, WhereAnAddressIsSent) {
    struct Case {
        std::string address;
        bool secure;
        std::string host;
        int port;
        std::string object;
    };
    const Case cases[] = {
        {"https://Video.Example.com", true, "video.example.com", 443, "/"},
        {"example.com/a/b?x=1", false, "example.com", 80, "/a/b?x=1"},
        {"http://example.com:8080/p?q=A", false, "example.com", 8080, "/p?q=A"},
        {"HTTPS://example.com:81/", true, "example.com", 81, "/"},
        // The host runs to the first slash, so a query without path stays in the host.
        {"http://example.com?q=1", false, "example.com?q=1", 80, "/"},
        {"http://example.com:x/", false, "example.com", 80, "/"},
    };
    for (const Case& c : cases) {
        const FetchPageTarget target = TargetOfAddress(c.address);
        EXPECT_EQ(target.secure, c.secure) << c.address;
        EXPECT_EQ(target.host, c.host) << c.address;
        EXPECT_EQ(target.port, c.port) << c.address;
        EXPECT_EQ(target.object, c.object) << c.address;
    }
}

// An address without a scheme is sent as plain http, and the request target is the path with its
// query.
TEST(FetchPage, AddressWithoutSchemeIsPlainHttp) {
    LoopbackHttpServer server([](const Request&) { return Reply::Ok("plain"); });
    EXPECT_EQ(FetchPage("127.0.0.1:" + std::to_string(server.Port()) + "/x?y=1"), "plain");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/x?y=1");
}

TEST(FetchPage, QueryWithoutPathReachesNoServerButStillWritesTheBlock) {
    std::string headers;
    std::string returnedHeaders = "untouched";
    EXPECT_EQ(FetchPage("http://127.0.0.1?q=1",
                        {.headers = &headers, .returnedHeaders = &returnedHeaders}),
              "");
    // With no caller headers, the written block opens with the Accept line; the agent is not part
    // of it. rfind(..., 0) == 0 tests for a prefix.
    EXPECT_EQ(headers.rfind("Accept: */*\r\nReferer: http://127.0.0.1?q=1", 0), 0u);
    EXPECT_EQ(returnedHeaders, "");
}

TEST(FetchPage, SecureAddressSpeaksTlsToItsPort) {
    LoopbackHttpServer server;
    EXPECT_EQ(FetchPage("https://127.0.0.1:" + std::to_string(server.Port()) + "/"), "");
    // The server speaks no TLS, so the handshake fails and FetchPage returns empty. Waiting makes
    // sure the client's first bytes were recorded before they are inspected.
    ASSERT_TRUE(server.WaitForRequests(1, milliseconds(2000)));
    const Request hello = server.Requests()[0];
    EXPECT_EQ(hello.method, "");
    ASSERT_FALSE(hello.raw.empty());
    EXPECT_EQ(hello.raw[0], '\x16') << "a TLS handshake record";
}

// The caller's cookies go out as one Cookie line. Afterwards the cookies variable holds the
// cookies still live. returnedCookies lists every Set-Cookie name=value in arrival order, whatever
// the letter case of the header name.
TEST(FetchPage, CookiesAreSentCollectedAndMerged) {
    LoopbackHttpServer server([](const Request&) {
        return Reply::Make("200 OK", {{"Set-Cookie", "b=3; path=/"}, {"set-cookie", "a=deleted"}},
                           "ok");
    });
    std::string cookies = "a=1; b=2";
    std::string returnedCookies;
    std::string returnedHeaders;
    FetchPage(server.Url("/c"), {.cookies = &cookies,
                                 .returnedCookies = &returnedCookies,
                                 .returnedHeaders = &returnedHeaders});

    EXPECT_EQ(server.Requests()[0].Header("Cookie"), "a=1; b=2");
    // "b=3; path=/" replaces b=2 without its attributes, and the value "deleted" removes a.
    EXPECT_EQ(cookies, "b=3");
    // Entries are joined by ";" with no space, and the deleted cookie is still listed here.
    EXPECT_EQ(returnedCookies, "b=3;a=deleted");
    EXPECT_NE(returnedHeaders.find("\r\nSet-Cookie: a=deleted\r\n"), std::string::npos);
}

// An empty cookie string sends no Cookie line, yet the variable still receives the cookie set by
// the reply, without its HttpOnly attribute.
TEST(FetchPage, EmptyCookiesGivenSendNoCookieLineButReceiveTheJar) {
    LoopbackHttpServer server([](const Request&) {
        return Reply::Make("200 OK", {{"Set-Cookie", "s=1; HttpOnly"}}, "");
    });
    std::string cookies;
    FetchPage(server.Url("/"), {.cookies = &cookies});
    EXPECT_EQ(server.Requests()[0].Header("Cookie"), std::nullopt);
    EXPECT_EQ(cookies, "s=1");
}

// A 9000-byte header value comes before the Set-Cookie line. The late cookie must still be
// collected, so the head is read to its end.
TEST(FetchPage, LongResponseHeadersAreReadWhole) {
    const std::string filler(9000, 'f');
    LoopbackHttpServer server([&](const Request&) {
        return Reply::Make("200 OK", {{"X-Filler", filler}, {"Set-Cookie", "late=1"}}, "body");
    });
    std::string returnedHeaders;
    std::string returnedCookies;
    EXPECT_EQ(FetchPage(server.Url("/"),
                        {.returnedCookies = &returnedCookies, .returnedHeaders = &returnedHeaders}),
              "body");
    EXPECT_NE(returnedHeaders.find(filler), std::string::npos);
    EXPECT_EQ(returnedCookies, "late=1");
}

// Three requests reach the server: /old and /new for the followed redirect, then /old alone with
// noRedirect, which returns the 302's own body.
TEST(FetchPage, RedirectsAreFollowedUnlessNoRedirect) {
    LoopbackHttpServer server([](const Request& request) {
        if (request.target == "/old") {
            return Reply::Make("302 Found", {{"Location", "/new"}, {"Set-Cookie", "r=1"}}, "moved");
        }
        return Reply::Make("200 OK", {{"X-Final", request.Header("Cookie").value_or("none")}},
                           "final");
    });
    std::string returnedHeaders;
    EXPECT_EQ(FetchPage(server.Url("/old"), {.returnedHeaders = &returnedHeaders}), "final");
    // When the redirect is followed, returnedHeaders starts at the final status line, so the 302's
    // head is not kept.
    EXPECT_EQ(returnedHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << "final response only";
    EXPECT_NE(returnedHeaders.find("X-Final: r=1"), std::string::npos)
        << "a cookie set by the redirect goes along when the caller keeps no cookies";

    EXPECT_EQ(
        FetchPage(server.Url("/old"), {.returnedHeaders = &returnedHeaders, .noRedirect = true}),
        "moved");
    EXPECT_EQ(returnedHeaders.rfind("HTTP/1.1 302 Found\r\n", 0), 0u);
    EXPECT_EQ(server.RequestCount(), 3u);
}

// The status code does not matter; the body of a 404 is returned as the page.
TEST(FetchPage, ErrorStatusStillReturnsThePage) {
    LoopbackHttpServer server(
        [](const Request&) { return Reply::Make("404 Not Found", {}, "no such page"); });
    EXPECT_EQ(FetchPage(server.Url("/missing")), "no such page");
}

// The server drops the connection after 4 of 10 body bytes; the 4 that arrived are returned.
TEST(FetchPage, BodyCutOffComesBackAsFarAsItArrived) {
    LoopbackHttpServer server(
        [](const Request&) { return Reply::Ok("0123456789").DropAfterBodyBytes(4); });
    EXPECT_EQ(FetchPage(server.Url("/")), "0123");
}

// The server lives only inside the braces, so nothing listens on its port once it is gone. The
// header block is still written, and returnedHeaders is cleared.
TEST(FetchPage, ClosedPortGivesEmptyBytesAndNoResponseHeaders) {
    int closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.Port();
    }
    std::string headers;
    std::string returnedHeaders = "untouched";
    EXPECT_EQ(FetchPage("http://127.0.0.1:" + std::to_string(closedPort) + "/",
                        {.headers = &headers, .returnedHeaders = &returnedHeaders}),
              "");
    EXPECT_EQ(returnedHeaders, "");
    EXPECT_FALSE(headers.empty());
}

// The 900 to 4000 ms bounds around the 1000 ms timeout leave room for scheduling.
TEST(FetchPage, SilentServerFailsNearTheTimeout) {
    LoopbackHttpServer server([](const Request&) { return Reply::Hang(); });
    const auto start = steady_clock::now();
    EXPECT_EQ(FetchPage(server.Url("/"), {.timeout = milliseconds(1000)}), "");
    const auto took = steady_clock::now() - start;
    EXPECT_GE(took, milliseconds(900));
    EXPECT_LT(took, milliseconds(4000));
}

// Waiting for the request makes sure the transfer is under way before the stop. The call must then
// end within 500 ms of request_stop.
TEST(FetchPage, StopRequestEndsAHangingTransferPromptly) {
    LoopbackHttpServer server([](const Request&) { return Reply::Hang(); });
    std::stop_source stop;
    auto fetch = std::async(std::launch::async,
                            [&] { return FetchPage(server.Url("/"), {.stop = stop.get_token()}); });
    ASSERT_TRUE(server.WaitForRequests(1, milliseconds(5000)));
    const auto start = steady_clock::now();
    stop.request_stop();
    ASSERT_EQ(fetch.wait_for(milliseconds(2000)), std::future_status::ready);
    EXPECT_EQ(fetch.get(), "");
    EXPECT_LT(steady_clock::now() - start, milliseconds(500));
}

// headTime is the time from the start of the call to the final response head. It stays empty when
// no head comes, and the deadline caps the whole call. The /big case, with a 100-byte cap, still
// reports its head time.
TEST(FetchPage, HeadTimeRunsFromTheCallToTheFinalHead) {
    constexpr milliseconds kDelay(300);
    constexpr milliseconds kDeadline(1500);
    int closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.Port();
    }
    LoopbackHttpServer server([&](const Request& request) {
        if (request.target == "/late") {
            return Reply::Ok("late").Delay(kDelay);
        }
        if (request.target == "/missing") {
            return Reply::Make("404 Not Found", {}, "gone").Delay(kDelay);
        }
        if (request.target == "/redirect") {
            return Reply::Make("302 Found", {{"Location", "/late"}}, "moved");
        }
        if (request.target == "/big") {
            return Reply::Ok(std::string(4096, 'b')).Delay(kDelay);
        }
        if (request.target == "/trickle") {
            // The head comes after the delay, the body never completes before the deadline.
            return Reply::Ok(std::string(100, 't')).Delay(kDelay).Trickle(milliseconds(100));
        }
        return Reply::Hang();
    });
    struct Case {
        std::string address;
        std::size_t cap;
        bool headArrives;
        bool bodyHoldsTheCall;  // the call lasts to its deadline, long after the head
    };
    const Case cases[] = {
        {server.Url("/late"), kDefaultBodyCap, true, false},
        {server.Url("/missing"), kDefaultBodyCap, true, false},
        // The redirect's own head came at once; the time is the final one's.
        {server.Url("/redirect"), kDefaultBodyCap, true, false},
        {server.Url("/big"), 100, true, false},
        {server.Url("/trickle"), kDefaultBodyCap, true, true},
        {server.Url("/hang"), kDefaultBodyCap, false, false},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", kDefaultBodyCap, false, false},
    };
    for (const Case& c : cases) {
        // -7 ms is a sentinel: a head time or nullopt written over it shows the call set the
        // field.
        std::optional<milliseconds> headTime = milliseconds(-7);
        const auto start = steady_clock::now();
        FetchPage(c.address, {.headTime = &headTime, .deadline = kDeadline, .maxBodyBytes = c.cap});
        const auto took = steady_clock::now() - start;
        if (!c.headArrives) {
            EXPECT_EQ(headTime, std::nullopt) << c.address;
            continue;
        }
        ASSERT_TRUE(headTime.has_value()) << c.address;
        EXPECT_GE(*headTime, kDelay) << c.address;
        // The head cannot come later than the call returned.
        EXPECT_LE(*headTime, took) << c.address;
        if (c.bodyHoldsTheCall) {
            EXPECT_GE(took, kDeadline) << c.address;
            // With a 1500 ms deadline the head must come before 1000 ms, well ahead of the end of
            // the call, as it arrives after about 300 ms.
            EXPECT_LT(*headTime, kDeadline - milliseconds(500)) << c.address;
        }
    }
}

// A stopped call leaves headTime at -7. A call that ends with no head sets it to nullopt instead.
TEST(FetchPage, StoppedCallLeavesTheHeadTimeAlone) {
    LoopbackHttpServer server([](const Request&) { return Reply::Hang(); });
    std::stop_source stop;
    std::optional<milliseconds> headTime = milliseconds(-7);
    auto fetch = std::async(std::launch::async, [&] {
        return FetchPage(server.Url("/"), {.headTime = &headTime, .stop = stop.get_token()});
    });
    ASSERT_TRUE(server.WaitForRequests(1, milliseconds(5000)));
    stop.request_stop();
    fetch.get();
    EXPECT_EQ(headTime, milliseconds(-7));
}

// For http the proxy gets the absolute address as the target, with a Host line without a port. For
// https it gets CONNECT host:443. Its 403 ends the tunnel, so that call returns empty and the
// page's own lines never reach the proxy.
TEST(FetchPage, ProxyGetsTheWholeAddressOrATunnel) {
    LoopbackHttpServer proxy([](const Request& request) {
        if (request.method == "CONNECT") {
            return Reply::Make("403 Forbidden", {}, "");
        }
        return Reply::Ok("via proxy");
    });
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    EXPECT_EQ(FetchPage("http://video.example/list?p=1", {.proxy = proxyAddress}), "via proxy");
    EXPECT_EQ(FetchPage("https://video.example/", {.proxy = proxyAddress}), "");

    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "http://video.example/list?p=1");
    EXPECT_EQ(requests[0].Header("Host"), "video.example");
    EXPECT_EQ(requests[1].method, "CONNECT");
    EXPECT_EQ(requests[1].target, "video.example:443");
    EXPECT_EQ(requests[1].Header("Referer"), std::nullopt) << "the page's lines stay in the tunnel";
}

// A line without a colon, or one split by a bare LF, stops the call before any connection: the
// server records no request.
TEST(FetchPage, MalformedHeaderLineSendsNothing) {
    LoopbackHttpServer server;
    std::string headers = "X-Good: 1\r\nno colon here";
    EXPECT_EQ(FetchPage(server.Url("/"), {.headers = &headers}), "");
    headers = "X-Split: a\nInjected: b";
    EXPECT_EQ(FetchPage(server.Url("/"), {.headers = &headers}), "");
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
}  // namespace lumaru
