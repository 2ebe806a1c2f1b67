// Bringing one list up to date against a list server on loopback: the first download, a 304, the
// source's home failing over to its CDN, and every kind of answer that is not a list.
#include "lists/list_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "fixtures.h"
#include "loopback_http_server.h"

namespace lumaru {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::Reply;
using test::Request;

constexpr std::int64_t kNow = 1767225600;  // 2026-01-01
constexpr const char* kEtag = "\"easylist-2\"";
constexpr const char* kModified = "Wed, 31 Dec 2025 12:00:00 GMT";

const std::string& Newer() {
    static const std::string text = test::ReadFixture("filterlists/newer-easylist.txt");
    return text;
}

// The list's home: the newer copy with its validators, or 304 when the request names them.
Reply Home(const Request& request) {
    if (request.Header("If-None-Match") == kEtag) {
        return Reply::Make("304 Not Modified", {{"ETag", kEtag}}, "");
    }
    return Reply::Make("200 OK",
                       {{"Content-Type", "text/plain; charset=utf-8"},
                        {"ETag", kEtag},
                        {"Last-Modified", kModified}},
                       Newer());
}

PlannedList ListAt(std::vector<std::string> addresses) {
    PlannedList list;
    list.id = "easylist";
    list.addresses = std::move(addresses);
    return list;
}

ListFetchBounds Bounds() {
    ListFetchBounds bounds;
    bounds.timeout = 2s;
    bounds.deadline = 3s;
    return bounds;
}

TEST(ListUpdate, FirstDownloadThenNotModified) {
    LoopbackHttpServer server(Home);
    const PlannedList list = ListAt({server.Url("/easylist.txt")});

    const ListUpdate first = UpdateList(list, std::nullopt, {}, kNow, Bounds());
    ASSERT_EQ(first.result, ListUpdate::Result::kNew);
    EXPECT_FALSE(server.Requests()[0].Header("If-None-Match"));
    EXPECT_FALSE(server.Requests()[0].Header("If-Modified-Since"));
    const std::optional<KeptListFile> kept = ParseKeptList(first.keptBytes);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text, Newer());
    EXPECT_EQ(kept->info.address, list.addresses[0]);
    EXPECT_EQ(kept->info.etag, kEtag);
    EXPECT_EQ(kept->info.lastModified, kModified);
    EXPECT_EQ(kept->info.fetched, kNow);
    // The newer copy says 4 days: not due before then.
    EXPECT_EQ(DueAt(kept), kNow + 4 * 24 * 3600);

    const std::int64_t later = kNow + 5 * 24 * 3600;
    const ListUpdate second =
        UpdateList(list, kept, {.rules = CountRules(Newer())}, later, Bounds());
    ASSERT_EQ(second.result, ListUpdate::Result::kCurrent);
    const Request conditional = server.Requests()[1];  // a copy: Requests() is one too
    EXPECT_EQ(conditional.Header("If-None-Match"), kEtag);
    EXPECT_EQ(conditional.Header("If-Modified-Since"), kModified);
    // The check alone is written, a few lines, never the copy again; the same text, checked
    // now, fetched then: due again four days from now.
    EXPECT_TRUE(second.keptBytes.empty());
    EXPECT_LT(second.checkBytes.size(), 200u);
    std::optional<KeptListFile> checked = kept;
    ApplyKeptCheck(*checked, ParseKeptCheck(second.checkBytes));
    EXPECT_EQ(checked->info.fetched, kNow);
    EXPECT_EQ(checked->info.checked, later);
    EXPECT_EQ(checked->info.etag, kEtag);
    EXPECT_EQ(DueAt(checked), later + 4 * 24 * 3600);
}

// A 304 that gives new validators: the next request sends them.
TEST(ListUpdate, A304KeepsTheValidatorsItGives) {
    LoopbackHttpServer server([](const Request& request) {
        if (request.Header("If-None-Match") == kEtag) {
            return Reply::Make("304 Not Modified",
                               {{"ETag", "\"easylist-3\""}, {"Last-Modified", "Thu, 01 Jan 2026"}},
                               "");
        }
        return Home(request);
    });
    const PlannedList list = ListAt({server.Url("/easylist.txt")});
    std::optional<KeptListFile> kept =
        ParseKeptList(UpdateList(list, std::nullopt, {}, kNow, Bounds()).keptBytes);
    ASSERT_TRUE(kept);
    const ListUpdate check = UpdateList(list, kept, {}, kNow + 60, Bounds());
    ASSERT_EQ(check.result, ListUpdate::Result::kCurrent);
    ApplyKeptCheck(*kept, ParseKeptCheck(check.checkBytes));
    EXPECT_EQ(kept->info.etag, "\"easylist-3\"");
    EXPECT_EQ(kept->info.lastModified, "Thu, 01 Jan 2026");
    EXPECT_EQ(kept->info.checked, kNow + 60);
}

// A source that sends the same text again, without validators, gives nothing new to build.
TEST(ListUpdate, TheSameTextAgainIsCurrent) {
    LoopbackHttpServer server([](const Request&) { return Reply::Ok(Newer()); });
    const PlannedList list = ListAt({server.Url("/easylist.txt")});
    const ListUpdate first = UpdateList(list, std::nullopt, {}, kNow, Bounds());
    const std::optional<KeptListFile> kept = ParseKeptList(first.keptBytes);
    ASSERT_TRUE(kept);
    const ListUpdate again = UpdateList(list, kept, {}, kNow + 60, Bounds());
    EXPECT_EQ(again.result, ListUpdate::Result::kCurrent);
    EXPECT_EQ(ParseKeptCheck(again.checkBytes)->fetched, kNow);
}

// The validators belong to the address the copy came from; the CDN is asked when the home fails,
// and the home's reason is the one told when both fail.
TEST(ListUpdate, TheHomeFailsOverToItsCdn) {
    LoopbackHttpServer server([](const Request& request) {
        if (request.target == "/cdn/easylist.txt") {
            return Home(request);
        }
        return Reply::Make("404 Not Found", {}, "not here");
    });
    const ListUpdate update =
        UpdateList(ListAt({server.Url("/home/easylist.txt"), server.Url("/cdn/easylist.txt")}),
                   std::nullopt, {}, kNow, Bounds());
    ASSERT_EQ(update.result, ListUpdate::Result::kNew);
    EXPECT_EQ(ParseKeptList(update.keptBytes)->info.address, server.Url("/cdn/easylist.txt"));

    const ListUpdate failed =
        UpdateList(ListAt({server.Url("/home/easylist.txt"), server.Url("/cdn/missing.txt")}),
                   std::nullopt, {}, kNow, Bounds());
    ASSERT_EQ(failed.result, ListUpdate::Result::kFailed);
    EXPECT_EQ(failed.problem.failure, ListFailure::kHttpStatus);
    EXPECT_EQ(failed.problem.status, 404);
    EXPECT_EQ(failed.problem.address, server.Url("/home/easylist.txt"));
}

std::string ManyRules(int count) {
    std::string text = "! Title: Huge\n";
    for (int i = 0; i < count; ++i) {
        text += "||a" + std::to_string(i) + ".cn^\n";
    }
    return text;
}

// Each answer that is not a list fails with its reason, and nothing is kept from it.
TEST(ListUpdate, EveryBadAnswerFailsWithItsReason) {
    const std::string gbk = "[Adblock Plus 2.0]\n! Title: \xD6\xD0\xCE\xC4\n||guanggao.example^\n";
    const std::string huge = ManyRules(1'000'000);
    const std::string big(3u << 20, '!');
    LoopbackHttpServer server([&](const Request& request) -> Reply {
        const std::string& path = request.target;
        if (path == "/portal") {
            return Reply::Ok("<!DOCTYPE html><html><body>请登录 Wi-Fi</body></html>");
        }
        if (path == "/cut") {
            return Reply::Make("200 OK", {}, Newer()).DropAfterBodyBytes(Newer().size() / 2);
        }
        if (path == "/declared-200mb") {
            return Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n" + Newer());
        }
        if (path == "/streamed-too-much") {
            return Reply::Raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + Newer() + big);
        }
        if (path == "/trickle") {
            return Reply::Make("200 OK", {}, Newer()).Trickle(1000ms);
        }
        if (path == "/gbk") {
            return Reply::Make("200 OK", {{"Content-Type", "text/plain"}}, gbk);
        }
        if (path == "/said-gbk") {
            return Reply::Make("200 OK", {{"Content-Type", "text/plain; charset=GBK"}}, Newer());
        }
        if (path == "/million") {
            return Reply::Make("200 OK", {}, huge);
        }
        if (path == "/hang") {
            return Reply::Hang();
        }
        return Reply::Make("404 Not Found", {}, "<html>404</html>");
    });
    ListFetchBounds bounds = Bounds();
    bounds.limits.maxBytes = 2u << 20;
    bounds.deadline = 1500ms;
    bounds.timeout = 1000ms;
    const struct {
        std::string address;
        ListFailure failure;
        ListFault fault;
    } cases[] = {
        {server.Url("/portal"), ListFailure::kNotAList, ListFault::kHtml},
        {server.Url("/cut"), ListFailure::kCut, ListFault::kNone},
        {server.Url("/declared-200mb"), ListFailure::kTooLarge, ListFault::kNone},
        {server.Url("/streamed-too-much"), ListFailure::kTooLarge, ListFault::kNone},
        {server.Url("/trickle"), ListFailure::kTimedOut, ListFault::kNone},
        {server.Url("/hang"), ListFailure::kTimedOut, ListFault::kNone},
        {server.Url("/gbk"), ListFailure::kNotAList, ListFault::kNotUtf8},
        {server.Url("/said-gbk"), ListFailure::kNotAList, ListFault::kCharset},
        {server.Url("/missing"), ListFailure::kHttpStatus, ListFault::kNone},
        {"ftp://127.0.0.1/list.txt", ListFailure::kBadAddress, ListFault::kNone},
        {"http://127.0.0.1:1/list.txt", ListFailure::kNoAnswer, ListFault::kNone},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ListUpdate update = UpdateList(ListAt({c.address}), std::nullopt, {}, kNow, bounds);
        EXPECT_EQ(update.result, ListUpdate::Result::kFailed) << c.address;
        EXPECT_EQ(update.problem.failure, c.failure) << c.address;
        EXPECT_EQ(update.problem.check.fault, c.fault) << c.address;
        EXPECT_TRUE(update.keptBytes.empty()) << c.address;
        // Every fetch ends within its bounds, however the server behaves.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.address;
    }
    // A million rules pass the size limit of lists and not their rule limit.
    ListFetchBounds roomy = Bounds();
    const ListUpdate million =
        UpdateList(ListAt({server.Url("/million")}), std::nullopt, {}, kNow, roomy);
    EXPECT_EQ(million.problem.failure, ListFailure::kNotAList);
    EXPECT_EQ(million.problem.check.fault, ListFault::kTooManyRules);
}

// A text far smaller than the copy in use may be a list cut at its source, and does not replace
// it; but the same text again is a list that really shrank (a source's size swings, a user trims
// a list of their own), and so is what the user asks for.
TEST(ListUpdate, AListMuchSmallerThanTheCopyInUseIsTakenTheSecondTimeOrWhenAsked) {
    LoopbackHttpServer server(Home);
    const PlannedList list = ListAt({server.Url("/easylist.txt")});
    const ListUpdate update = UpdateList(list, std::nullopt, {.rules = 100}, kNow, Bounds());
    EXPECT_EQ(update.problem.check.fault, ListFault::kShrunk);
    const std::uint64_t seen = update.problem.check.fingerprint;
    EXPECT_NE(seen, 0u);
    EXPECT_EQ(
        UpdateList(list, std::nullopt, {.rules = 100, .smallerSeen = seen + 1}, kNow, Bounds())
            .problem.check.fault,
        ListFault::kShrunk);
    EXPECT_EQ(
        UpdateList(list, std::nullopt, {.rules = 100, .smallerSeen = seen}, kNow, Bounds()).result,
        ListUpdate::Result::kNew);
    EXPECT_EQ(
        UpdateList(list, std::nullopt, {.rules = 100, .userAsked = true}, kNow, Bounds()).result,
        ListUpdate::Result::kNew);
}

// A copy that says it is an older version than the one in use (a content delivery network's stale
// copy) is refused, and the next address is asked.
TEST(ListUpdate, AnOlderVersionThanTheCopyInUseIsRefused) {
    const auto copy = [](const char* version, const char* modified) {
        return "! Title: EasyList\n! Version: " + std::string(version) +
               "\n! Last modified: " + modified + "\n||a.example^\n||b.example^\n";
    };
    const std::string inUse = copy("202601011200", "01 Jan 2026 12:00 UTC");
    LoopbackHttpServer server([&](const Request& request) {
        if (request.target == "/stale.txt") {
            return Reply::Ok(copy("202512311200", "31 Dec 2025 12:00 UTC"));
        }
        return Reply::Ok(copy("202601021200", "02 Jan 2026 12:00 UTC"));
    });
    const ListBaseline baseline{.rules = 2, .header = ReadListHeader(inUse)};
    const ListUpdate stale =
        UpdateList(ListAt({server.Url("/stale.txt")}), std::nullopt, baseline, kNow, Bounds());
    EXPECT_EQ(stale.result, ListUpdate::Result::kFailed);
    EXPECT_EQ(stale.problem.check.fault, ListFault::kOlder);
    const ListUpdate fresh =
        UpdateList(ListAt({server.Url("/stale.txt"), server.Url("/fresh.txt")}), std::nullopt,
                   baseline, kNow, Bounds());
    ASSERT_EQ(fresh.result, ListUpdate::Result::kNew);
    EXPECT_EQ(ParseKeptList(fresh.keptBytes)->info.address, server.Url("/fresh.txt"));
}

TEST(ListUpdate, ALocalFileUpdatesLikeAFetchedList) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("lumaru-list-" + std::to_string(::getpid()) + ".txt");
    const auto write = [&](const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    };
    const PlannedList list = ListAt({"file://" + path.string()});
    write(Newer());
    const ListUpdate first = UpdateList(list, std::nullopt, {}, kNow, Bounds());
    ASSERT_EQ(first.result, ListUpdate::Result::kNew);
    const std::optional<KeptListFile> kept = ParseKeptList(first.keptBytes);
    EXPECT_EQ(UpdateList(list, kept, {}, kNow + 10, Bounds()).result, ListUpdate::Result::kCurrent);
    write(Newer() + "||another.example^\n");
    EXPECT_EQ(UpdateList(list, kept, {}, kNow + 20, Bounds()).result, ListUpdate::Result::kNew);
    write("<html><body>not a list</body></html>");
    EXPECT_EQ(UpdateList(list, kept, {}, kNow + 30, Bounds()).problem.check.fault,
              ListFault::kHtml);
    std::filesystem::remove(path);
    EXPECT_EQ(UpdateList(list, kept, {}, kNow + 40, Bounds()).problem.failure,
              ListFailure::kUnreadable);
}

TEST(ListUpdate, AStopEndsAFetchAtOnce) {
    LoopbackHttpServer server([](const Request&) { return Reply::Hang(); });
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    const ListUpdate update = UpdateList(ListAt({server.Url("/a"), server.Url("/b")}), std::nullopt,
                                         {}, kNow, Bounds(), stop.get_token());
    stopper.join();
    EXPECT_EQ(update.result, ListUpdate::Result::kStopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(server.RequestCount(), 1u);
}

// The wait for the next round ends by the clock: an hour at most, so that a machine that slept
// through a list's due time checks it within the hour it wakes, not a day later.
TEST(ListUpdate, TheWaitForChecksReadsTheClockAtLeastHourly) {
    EXPECT_EQ(WaitForChecks(kNow + 3 * 24 * 3600, kNow, 0), 1h);
    EXPECT_EQ(WaitForChecks(kNow + 600, kNow, 0), 10min);
    EXPECT_EQ(WaitForChecks(kNow - 600, kNow, 0), 0s);
    EXPECT_EQ(WaitForChecks(kNow - 600, kNow, kNow + 60), 1min);
}

TEST(ListUpdate, RetriesWaitLongerEachTimeUpToSixHours) {
    EXPECT_EQ(RetryDelay(1), 5min);
    EXPECT_EQ(RetryDelay(2), 10min);
    EXPECT_EQ(RetryDelay(4), 40min);
    EXPECT_EQ(RetryDelay(7), 320min);
    EXPECT_EQ(RetryDelay(8), 6h);
    EXPECT_EQ(RetryDelay(1000), 6h);
    EXPECT_EQ(DueAt(std::nullopt), 0);
}

}  // namespace
}  // namespace lumaru
