#include "demo/demo_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "config/remote_config.h"
#include "demo/demo_clip.h"
#include "demo/demo_pages.h"
#include "demo/demo_world.h"
#include "demo/http_message.h"
#include "playback/route_table.h"
#include "text/text_encodings.h"

namespace lumaru::demo {
namespace {

struct Response {
    int status = 0;
    std::string head;
    std::string body;
};

int Connect(std::uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Sends the bytes as they are on the connection and reads one reply: its head, then as many bytes
// of body as it says (none for HEAD), or until the server closes the connection.
Response Send(int socket, const std::string& request) {
    Response response;
    ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    std::string bytes;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    while (bytes.size() < wanted) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        const std::size_t headEnd = bytes.find("\r\n\r\n");
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            const std::size_t length = bytes.find("Content-Length: ");
            wanted = headEnd + 4;
            if (length < headEnd && request.rfind("HEAD ", 0) != 0) {
                wanted += std::stoul(bytes.substr(length + 16));
            }
        }
    }
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    if (bytes.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) {
        return response;
    }
    response.status = std::stoi(bytes.substr(9, 3));
    response.head = bytes.substr(0, headEnd);
    response.body = bytes.substr(headEnd + 4);
    return response;
}

// One request on a connection of its own.
Response Exchange(std::uint16_t port, const std::string& request) {
    const int socket = Connect(port);
    if (socket < 0) {
        return {};
    }
    Response response = Send(socket, request);
    ::close(socket);
    return response;
}

class DemoServerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server_ = StartDemoServer(0, &error);
        ASSERT_TRUE(server_) << error;
        endpoints_ = DemoEndpoints(server_->Port());
        base_ = DemoBase(server_->Port());
    }

    // GET of an address of the demo world.
    Response Get(const std::string& address) const {
        EXPECT_EQ(address.rfind(base_, 0), 0u) << address << " is not on the demo server";
        const std::string target = address.substr(base_.size());
        return Exchange(server_->Port(), "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

    std::unique_ptr<HttpServer> server_;
    Endpoints endpoints_;
    std::string base_;
};

TEST_F(DemoServerTest, ConfigurationPageGivesNineRoutesCaptionAndEqualVersions) {
    const Response page = Get(endpoints_.remoteConfig);
    ASSERT_EQ(page.status, 200);
    const RemoteConfig config = ParseRemoteConfig(page.body);
    for (int route = 0; route < kRouteCount; ++route) {
        // Route 3 is left empty and route 7 refuses, so that the route check shows them.
        const std::string expected = route == 3 ? std::string()
                                     : route == 7
                                         ? "http://127.0.0.1:2/route/7?url="
                                         : base_ + "/route/" + std::to_string(route) + "?url=";
        EXPECT_EQ(config.routes[static_cast<std::size_t>(route)], expected) << "route " << route;
    }
    EXPECT_EQ(config.edition12, Utf8ToAnsi("Lumaru演示版"));
    EXPECT_FALSE(config.edition3.empty());
    EXPECT_EQ(config.edition3, config.editionn3);
    EXPECT_FALSE(config.explain.empty());
    // The linked pages are the server's own and are served.
    for (const std::string* link :
         {&config.edition10, &config.edition11, &config.edition13, &config.downloadUrl}) {
        EXPECT_EQ(Get(*link).status, 200) << *link;
    }
}

TEST_F(DemoServerTest, ServesEveryAddressTheProgramAsksFor) {
    std::vector<std::string> addresses = {
        endpoints_.radio,
        endpoints_.feedback,
        endpoints_.contact,
        endpoints_.chatGroup,
        endpoints_.internetProbe,
        endpoints_.defaultVideo,
        TencentCoverPrefix(endpoints_) + "/r009isnukiff1ee/m0021d5e15e.html",
    };
    const auto samples = RouteSampleTable(endpoints_);
    addresses.insert(addresses.end(), samples.begin(), samples.begin() + 5);
    for (const std::string& address : addresses) {
        EXPECT_EQ(Get(address).status, 200) << address;
    }
    EXPECT_EQ(Get(base_ + "/no/such/page").status, 404);
}

TEST_F(DemoServerTest, RoutePageShowsItsVideoAndItsPopupOpensNoOther) {
    const std::string video = base_ + "/v_19rr9if5bc.html?fc=8b&x=<i>";
    const Response page = Get(base_ + "/route/3?url=" + video);
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("/v_19rr9if5bc.html?fc=8b&amp;x=&lt;i&gt;"), std::string::npos);
    constexpr std::string_view kPopup = "var popup = \"";
    const std::size_t open = page.body.find(kPopup);
    ASSERT_NE(open, std::string::npos);
    const std::size_t popupStart = open + kPopup.size();
    const std::string popup =
        page.body.substr(popupStart, page.body.find('"', popupStart) - popupStart);
    EXPECT_EQ(Get(popup).status, 200);

    // The main browser replays the pop-up through the selected route, route 1 after cutting the
    // pop-up's first 23 characters; the replayed route page must not open yet another pop-up.
    RouteTable routes;
    for (int route = 0; route < kRouteCount; ++route) {
        routes[static_cast<std::size_t>(route)] =
            base_ + "/route/" + std::to_string(route) + "?url=";
    }
    for (int route = 0; route <= 4; ++route) {
        const auto replay =
            RedirectNewWindowTarget(routes, route, popup, TencentCoverPrefix(endpoints_));
        ASSERT_TRUE(replay);
        const Response replayed = Get(*replay);
        EXPECT_EQ(replayed.status, 200) << *replay;
        EXPECT_EQ(replayed.body.find("window.open"), std::string::npos) << *replay;
    }
}

// The route page's player plays the clip the server sends whole, with its sound, as real route
// pages do: an MP4 whose index (moov) comes before its media (mdat), which is what lets the engine
// play it without asking for ranges.
TEST_F(DemoServerTest, RoutePagePlaysTheClipServedWholeWithItsIndexFirst) {
    const Response page = Get(base_ + "/route/0?url=x");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("src=\"" + std::string(kDemoClipPath) + "\""), std::string::npos);
    EXPECT_NE(page.body.find("film.play()"), std::string::npos);
    EXPECT_EQ(page.body.find("muted"), std::string::npos);

    const Response clip = Get(base_ + std::string(kDemoClipPath));
    ASSERT_EQ(clip.status, 200);
    EXPECT_NE(clip.head.find("Content-Type: video/mp4\r\n"), std::string::npos) << clip.head;
    EXPECT_EQ(clip.body, kDemoClip);
    EXPECT_LT(clip.body.size(), 512u * 1024);
    EXPECT_EQ(clip.body.substr(4, 4), "ftyp");
    const std::size_t index = clip.body.find("moov");
    const std::size_t media = clip.body.find("mdat");
    ASSERT_NE(index, std::string::npos);
    ASSERT_NE(media, std::string::npos);
    EXPECT_LT(index, media);
}

// A seek asks the clip's server for a part of it.
TEST(DemoServerRanges, APlayerGetsThePartItAsksFor) {
    const std::string body = "0123456789";
    struct Case {
        const char* range;
        int status;
        const char* contentRange;
        const char* body;
    } cases[] = {
        {"", 200, "", "0123456789"},
        {"bytes=2-4", 206, "bytes 2-4/10", "234"},
        {"bytes=7-", 206, "bytes 7-9/10", "789"},
        {"bytes=-3", 206, "bytes 7-9/10", "789"},
        {"bytes=-30", 206, "bytes 0-9/10", "0123456789"},
        {"bytes=5-99", 206, "bytes 5-9/10", "56789"},
        {"bytes=10-", 416, "bytes */10", ""},
        {"bytes=4-2", 200, "", "0123456789"},      // not understood: the whole
        {"bytes=1-2,4-5", 200, "", "0123456789"},  // several parts: the whole
        {"items=1-2", 200, "", "0123456789"},
        {"bytes=99999999999999999-", 200, "", "0123456789"},
    };
    for (const Case& c : cases) {
        HttpRequest request;
        request.range = c.range;
        const HttpReply reply = RangedReply(request, "video/mp4", body);
        EXPECT_EQ(reply.status, c.status) << c.range;
        EXPECT_EQ(reply.contentRange, c.contentRange) << c.range;
        EXPECT_EQ(reply.body, c.body) << c.range;
        EXPECT_TRUE(reply.acceptsRanges);
    }
    const auto head = ParseRequestHead("GET /m.mp4 HTTP/1.1\r\nRange:  bytes=0-\r\n\r\n");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->range, "bytes=0-");
}

TEST_F(DemoServerTest, AddressTextCannotBreakOutOfThePage) {
    const Response page = Get(base_ + "/route/0?url=%22);</script><script>alert(1)//");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.body.find("\");</script>"), std::string::npos);
}

TEST_F(DemoServerTest, AnswersBadRequestsAndKeepsServing) {
    struct Case {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"not HTTP", "hello there\r\n\r\n", 400},
        {"relative target", "GET route HTTP/1.1\r\n\r\n", 400},
        {"unknown method", "DELETE / HTTP/1.1\r\n\r\n", 405},
        {"no such route", "GET /route/9?url=x HTTP/1.1\r\n\r\n", 404},
        {"head too large",
         "GET / HTTP/1.1\r\nX-Filler: " + std::string(kMaxRequestHead + 10, 'a') + "\r\n\r\n", 431},
        {"post with a body", "POST /probe HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exchange(server_->Port(), c.request).status, c.status) << c.what;
    }
    // A client that leaves without a word does not stop the server either.
    ::close(Connect(server_->Port()));
    const Response head = Exchange(server_->Port(), "HEAD /probe HTTP/1.1\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_NE(head.head.find("Content-Length: 3"), std::string::npos);
    EXPECT_TRUE(head.body.empty());
}

// The slow route's page comes after its delay, and the silent route's never: the connection is
// held until the server stops, which it still does at once.
TEST_F(DemoServerTest, TheSlowRouteAnswersLateAndTheSilentOneNever) {
    const auto started = std::chrono::steady_clock::now();
    const Response slow = Get(base_ + "/route/" + std::to_string(kSlowDemoRoute) + "?url=x");
    EXPECT_EQ(slow.status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - started, kSlowDemoRouteDelay);

    const int silent = Connect(server_->Port());
    ASSERT_GE(silent, 0);
    const std::string request =
        "GET /route/" + std::to_string(kSilentDemoRoute) + "?url=x HTTP/1.1\r\n\r\n";
    ::send(silent, request.data(), request.size(), MSG_NOSIGNAL);
    pollfd answer{silent, POLLIN, 0};
    EXPECT_EQ(::poll(&answer, 1, 1500), 0) << "the silent route answered";
    const auto stopping = std::chrono::steady_clock::now();
    server_->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(2));
    char byte = 0;
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0) << "closed without an answer";
    ::close(silent);
}

// A browser keeps its connection for the next request, and so does the server; "Connection: close"
// ends it. With a connection delay, a new connection's first answer comes that much late.
TEST(DemoServerConnections, AKeptConnectionServesAgainAndANewOneAnswersLate) {
    DemoOptions options;
    options.connectionDelay = std::chrono::milliseconds(300);
    const auto server = StartDemoServer(0, nullptr, options);
    ASSERT_TRUE(server);
    const auto connected = std::chrono::steady_clock::now();
    const int socket = Connect(server->Port());
    ASSERT_GE(socket, 0);
    const std::string probe = "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const Response first = Send(socket, probe + "\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - connected, options.connectionDelay);
    EXPECT_EQ(first.status, 200);
    EXPECT_NE(first.head.find("Connection: keep-alive"), std::string::npos);
    // A body of its own length is passed over, and the next request read after it.
    const Response posted = Send(socket, "POST /probe HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(posted.status, 200);
    const Response last = Send(socket, probe + "Connection: close\r\n\r\n");
    EXPECT_EQ(last.status, 200);
    EXPECT_NE(last.head.find("Connection: close"), std::string::npos);
    char byte = 0;
    EXPECT_EQ(::recv(socket, &byte, 1, 0), 0) << "closed after the last answer";
    ::close(socket);
}

// The configuration page can be switched off, or served with an empty article.
TEST(DemoServerConfig, ThePageCanBeMissingOrEmpty) {
    for (const DemoConfigPage mode : {DemoConfigPage::kMissing, DemoConfigPage::kEmptyArticle}) {
        DemoOptions options;
        options.configPage = mode;
        const auto server = StartDemoServer(0, nullptr, options);
        ASSERT_TRUE(server);
        const Response page = Exchange(server->Port(), "GET /lumaru/notice.html HTTP/1.1\r\n\r\n");
        EXPECT_EQ(page.status, mode == DemoConfigPage::kMissing ? 404 : 200);
        EXPECT_FALSE(HasRoute(ParseRemoteConfig(page.body)));
    }
}

TEST_F(DemoServerTest, StopsPromptlyWhileAClientStaysSilent) {
    const int silent = Connect(server_->Port());
    ASSERT_GE(silent, 0);
    // Give the server time to take the connection and wait for its request.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto started = std::chrono::steady_clock::now();
    server_->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    ::close(silent);
}

}  // namespace
}  // namespace lumaru::demo
