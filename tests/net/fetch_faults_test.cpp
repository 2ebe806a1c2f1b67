// Hostile and broken servers against every fetcher: each case says what the fetch gives and how
// long it may take, whatever the server does.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "loopback_http_server.h"
#include "net/fetch_page.h"
#include "net/fetch_page_http.h"
#include "net/whole_page_fetch.h"
#include "text/text_encodings.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kTimeout = 1s;
constexpr auto kDeadline = 1500ms;
constexpr std::size_t kCap = 1 << 20;

// What each fetcher gives for one server behaviour.
struct Expected {
    std::function<bool(const std::string&)> page;      // FetchPage's bytes
    std::function<bool(const std::string&)> pageHttp;  // FetchPageHttp's text
    std::string status;                                // FetchPageHttp's status, "" for any
    bool wholePage;                                    // FetchWholePage gives the page
};

struct FaultCase {
    const char* name;
    std::function<Reply(const Request&, const std::string& base)> reply;
    Expected expected;
    std::chrono::milliseconds bound;  // each fetch returns within this
};

bool Empty(const std::string& text) {
    return text.empty();
}

std::function<bool(const std::string&)> ShorterThan(std::size_t size) {
    return [size](const std::string& text) { return text.size() < size; };
}

std::function<bool(const std::string&)> Equals(std::string expected) {
    return [expected](const std::string& text) { return text == expected; };
}

std::string HugeHead() {
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (int line = 0; head.size() < (std::size_t{1} << 20); ++line) {
        head += "X-Filler-" + std::to_string(line) + ": " + std::string(1000, 'x') + "\r\n";
    }
    return head + "Content-Length: 2\r\nConnection: close\r\n\r\nok";
}

const FaultCase kCases[] = {
    {"a body trickling a byte every 100 ms",
     [](const Request&, const std::string&) {
         return Reply::Ok(std::string(40, 'a')).Trickle(100ms);
     },
     {ShorterThan(40), ShorterThan(40), "", false},
     kDeadline + 1s},
    {"a body past the cap",
     [](const Request&, const std::string&) { return Reply::Ok(std::string(kCap + 1, 'b')); },
     {Empty, Empty, "713 \xB6\xC1\xC8\xA1\xCA\xFD\xBE\xDD\xCA\xA7\xB0\xDC!", false},
     kDeadline + 1s},
    {"a redirect loop",
     [](const Request& request, const std::string& base) {
         return Reply::Make("302 Found", {{"Location", base + request.target}}, "");
     },
     {Empty, Empty, "", false},
     kDeadline + 1s},
    {"a close in the middle of the headers",
     [](const Request&, const std::string&) {
         return Reply::Raw("HTTP/1.1 200 OK\r\nContent-Type: text/ht");
     },
     {Empty, Empty, "", false},
     kDeadline + 1s},
    {"headers of 1 MiB",
     [](const Request&, const std::string&) { return Reply::Raw(HugeHead()); },
     {Empty, Empty, "", false},
     kDeadline + 1s},
    {"a server that accepts and never answers",
     [](const Request&, const std::string&) { return Reply::Hang(); },
     {Empty, Empty, "", false},
     kDeadline + 1s},
    {"a bad charset name",
     [](const Request&, const std::string&) {
         return Reply::Make("200 OK", {{"Content-Type", "text/html; charset=no-such-set"}},
                            "plain page");
     },
     {Equals("plain page"), Equals("plain page"), "200 OK", true},
     kDeadline},
    {"invalid UTF-8 declared as UTF-8",
     [](const Request&, const std::string&) {
         return Reply::Make("200 OK", {{"Content-Type", "text/html; charset=utf-8"}},
                            "ok \xC3\x28 \xF0\x90\x80 \xFF end");
     },
     {Equals("ok \xC3\x28 \xF0\x90\x80 \xFF end"),
      [](const std::string& text) { return text.starts_with("ok ") && text.ends_with(" end"); },
      "200 OK", true},
     kDeadline},
    {"invalid GBK declared as GBK",
     [](const Request&, const std::string&) {
         return Reply::Make("200 OK", {{"Content-Type", "text/html; charset=gbk"}},
                            "ok \x81 \xFF\xFF end \xB0");
     },
     {Equals("ok \x81 \xFF\xFF end \xB0"),
      [](const std::string& text) { return text.starts_with("ok "); }, "200 OK", true},
     kDeadline},
};

class FetchFaults : public testing::TestWithParam<FaultCase> {};

template <typename Fetch>
std::string Timed(Fetch fetch, std::chrono::milliseconds bound, const char* fetcher) {
    const auto start = Clock::now();
    std::string result = fetch();
    EXPECT_LT(Clock::now() - start, bound) << fetcher;
    return result;
}

TEST_P(FetchFaults, EachFetcherEndsInTimeWithItsExpectedResult) {
    const FaultCase& fault = GetParam();
    std::string base;
    LoopbackHttpServer server(
        [&fault, &base](const Request& request) { return fault.reply(request, base); });
    base = server.Url("");
    const std::string address = server.Url("/page");

    const std::string page = Timed(
        [&] {
            return FetchPage(address,
                             {.timeout = kTimeout, .deadline = kDeadline, .maxBodyBytes = kCap});
        },
        fault.bound, "FetchPage");
    EXPECT_TRUE(fault.expected.page(page)) << "FetchPage gave " << page.size() << " bytes";

    std::string status;
    const std::string text = Timed(
        [&] {
            return FetchPageHttp(address, {.timeoutSeconds = 1,
                                           .status = &status,
                                           .deadline = kDeadline,
                                           .maxBodyBytes = kCap});
        },
        fault.bound, "FetchPageHttp");
    EXPECT_TRUE(fault.expected.pageHttp(text)) << "FetchPageHttp gave " << text.size() << " bytes";
    if (!fault.expected.status.empty()) {
        EXPECT_EQ(status, fault.expected.status);
    }

    const std::string whole =
        Timed([&] { return FetchWholePage(address, kTimeout, {}, kDeadline, kCap); }, fault.bound,
              "FetchWholePage");
    EXPECT_EQ(!whole.empty(), fault.expected.wholePage);
}

INSTANTIATE_TEST_SUITE_P(Servers, FetchFaults, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

TEST(FetchFaults, ARefusedConnectionGivesNoPageAtOnce) {
    int port = 0;
    {
        LoopbackHttpServer closed;
        port = closed.Port();
    }  // nothing listens there any more
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
    const auto start = Clock::now();
    std::string status;
    EXPECT_EQ(FetchPage(address), "");
    EXPECT_EQ(FetchPageHttp(address, {.status = &status}), "");
    EXPECT_EQ(FetchWholePage(address, kTimeout), "");
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(status, FetchPageHttpMessage(711));
}

}  // namespace
}  // namespace lumaru::test
