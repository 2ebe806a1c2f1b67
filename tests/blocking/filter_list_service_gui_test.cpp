// The filter lists kept current, with a list server on loopback in place of the lists' homes: the
// filter built from the shipped copies at start and again from a newer copy once it arrives, a
// kept copy read at start and not fetched before it is due, a 304, a kept copy cut in half, and
// every bad answer, each keeping the copy in use and saying why.
#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <atomic>
#include <mutex>

#include "blocking/filter_list_service.h"
#include "blocking/filter_lists.h"
#include "common/endpoints.h"
#include "fixtures.h"
#include "gui_test_support.h"
#include "lists/kept_list.h"
#include "loopback_http_server.h"
#include "toolkit/user_folders.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kEtag = "\"easylist-2\"";

bool Blocks(const std::shared_ptr<const NetworkFilter>& filter, const std::string& url) {
    return filter &&
           filter->Match({url, "http://page.lumaru-test.example/", RequestType::kImage}).action ==
               FilterVerdict::Action::kBlock;
}

class FilterListServiceTest : public testing::Test {
protected:
    void SetUp() override {
        SetFilterListsFolder(QStringLiteral(LUMARU_FIXTURES_DIR "/filterlists/shipped"));
        server_ = std::make_unique<LoopbackHttpServer>([this](const Request& request) {
            const std::lock_guard lock(mutex_);
            return answer_(request);
        });
        answer_ = [](const Request& request) { return Served(request); };
        Endpoints endpoints = LoopbackEndpoints(*server_);
        endpoints.filterListHomes[0] = server_->Url("/easylist.txt");  // easylist
        endpoints.filterListHomes[3] = server_->Url("/badware.txt");   // ublock-badware
        endpoints.filterListHomes[8] = server_->Url("/chinese.txt");   // CHN-0
        SetEndpoints(endpoints);
        ListFetchBounds bounds;
        bounds.timeout = 1s;
        bounds.deadline = 2s;
        FilterListService::SetFetchBounds(bounds);
        FilterListService::SetFirstCheckDelay(0ms);
    }

    void TearDown() override {
        CloseAllWindowsAndReset();
        server_.reset();
    }

    // The lists' homes: the newer EasyList (304 to its own ETag); the badware list is not there.
    static Reply Served(const Request& request) {
        if (request.target == "/easylist.txt") {
            if (request.Header("If-None-Match") == kEtag) {
                return Reply::Make("304 Not Modified", {{"ETag", kEtag}}, "");
            }
            return Reply::Make("200 OK", {{"ETag", kEtag}},
                               ReadFixture("filterlists/newer-easylist.txt"));
        }
        if (request.target == "/chinese.txt") {
            return Reply::Make("200 OK", {}, ReadFixture("filterlists/chinese.txt"));
        }
        return Reply::Make("404 Not Found", {}, "");
    }

    void Answer(std::function<Reply(const Request&)> answer) {
        const std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }

    std::size_t RequestsFor(const std::string& target) const {
        std::size_t count = 0;
        for (const Request& request : server_->Requests()) {
            count += request.target == target;
        }
        return count;
    }

    Request LastRequestFor(const std::string& target) const {
        Request last;
        for (const Request& request : server_->Requests()) {
            if (request.target == target) {
                last = request;
            }
        }
        return last;
    }

    static FilterListService& Service() { return FilterListService::Instance(); }

    static FilterListRow Row(const std::string& id) {
        for (const FilterListRow& row : Service().Rows()) {
            if (row.id == id) {
                return row;
            }
        }
        ADD_FAILURE() << "no row " << id;
        return {};
    }

    static QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyy年M月d日")); }

    static QString KeptEasyList() { return KeptListPath(KeptListsFolder(), "easylist"); }

    // A copy fetched from the list's home at that time.
    void KeepEasyList(const std::string& text, std::int64_t fetched) const {
        KeptListInfo info;
        info.address = server_->Url("/easylist.txt");
        info.fetched = fetched;
        info.checked = fetched;
        info.etag = kEtag;
        ASSERT_TRUE(WriteFileAtomically(KeptEasyList(),
                                        QByteArray::fromStdString(KeptListBytes(info, text))));
    }

    static bool Settled() { return !Service().Busy(); }

    // Starts with the newer EasyList kept as fetched now, and no check before an hour; returns
    // once the filter is built from it, counting the filters built in built_.
    void StartWithTheNewerCopyKept() {
        KeepEasyList(ReadFixture("filterlists/newer-easylist.txt"),
                     QDateTime::currentSecsSinceEpoch());
        FilterListService::SetFirstCheckDelay(1h);
        built_ = std::make_unique<QSignalSpy>(&Service(), &FilterListService::FilterBuilt);
        Service().Start();
        ASSERT_TRUE(WaitUntil([&] { return built_->count() == 1 && Settled(); }));
    }

    std::unique_ptr<LoopbackHttpServer> server_;
    std::unique_ptr<QSignalSpy> built_;
    std::mutex mutex_;
    std::function<Reply(const Request&)> answer_;
};

TEST_F(FilterListServiceTest, TheShippedCopiesFirstThenTheNewerOneSwappedInWhole) {
    QSignalSpy built(&Service(), &FilterListService::FilterBuilt);
    Service().Start();
    ASSERT_TRUE(WaitUntil([&] { return built.count() >= 1; }));
    const std::shared_ptr<const NetworkFilter> shipped = Service().Filter();
    EXPECT_TRUE(Blocks(shipped, "http://ads.lumaru-test.example/a.png"));
    EXPECT_FALSE(Blocks(shipped, "http://new-ads.lumaru-test.example/a.png"));
    const FilterListRow before = Row("easylist");
    EXPECT_EQ(before.source, QStringLiteral("随软件安装"));

    // The due round fetches both lists with a home and builds again from the newer copy.
    ASSERT_TRUE(WaitUntil([&] { return built.count() >= 2 && Settled(); }));
    EXPECT_TRUE(Blocks(Service().Filter(), "http://new-ads.lumaru-test.example/a.png"));
    EXPECT_TRUE(Blocks(Service().Filter(), "http://ads.lumaru-test.example/a.png"));
    const FilterListRow after = Row("easylist");
    EXPECT_EQ(after.source, QStringLiteral("更新于 %1").arg(Today()));
    EXPECT_EQ(after.rules, before.rules + 1);
    EXPECT_FALSE(after.failed);
    EXPECT_TRUE(QFileInfo::exists(KeptEasyList()));

    // The badware list's home has no list: it says so, keeps the shipped copy, and is tried
    // again only minutes later, never in a loop.
    const FilterListRow badware = Row("ublock-badware");
    EXPECT_TRUE(badware.failed);
    EXPECT_TRUE(badware.status.contains(QStringLiteral("404"))) << badware.status.toStdString();
    EXPECT_EQ(badware.source, QStringLiteral("随软件安装"));
    EXPECT_GT(badware.rules, 0u);
    QTest::qWait(1500);
    EXPECT_EQ(RequestsFor("/badware.txt"), 1u);
    EXPECT_EQ(RequestsFor("/easylist.txt"), 1u);
}

TEST_F(FilterListServiceTest, AKeptCopyIsReadAtStartAndNotFetchedBeforeItIsDue) {
    KeepEasyList(ReadFixture("filterlists/newer-easylist.txt"), QDateTime::currentSecsSinceEpoch());
    QSignalSpy built(&Service(), &FilterListService::FilterBuilt);
    Service().Start();
    ASSERT_TRUE(WaitUntil([&] { return built.count() >= 1; }));
    EXPECT_TRUE(Blocks(Service().Filter(), "http://new-ads.lumaru-test.example/a.png"));
    EXPECT_EQ(Row("easylist").source, QStringLiteral("更新于 %1").arg(Today()));
    // The badware list, with no copy of its own, is asked for; EasyList's copy says 4 days.
    ASSERT_TRUE(WaitUntil([&] { return RequestsFor("/badware.txt") == 1 && Settled(); }));
    EXPECT_EQ(RequestsFor("/easylist.txt"), 0u);
}

// A 304 keeps the copy as it is, not written again, and the validators it gives go out next.
TEST_F(FilterListServiceTest, UpdateNowAsksConditionallyAndA304KeepsTheCopy) {
    StartWithTheNewerCopyKept();
    const QSignalSpy& built = *built_;
    const QByteArray kept = ReadWholeFile(KeptEasyList(), 1 << 20);
    Answer([](const Request& request) {
        return request.target == "/easylist.txt" && request.Header("If-None-Match") == kEtag
                   ? Reply::Make("304 Not Modified", {{"ETag", "\"easylist-3\""}}, "")
                   : Served(request);
    });
    for (const char* etag : {kEtag, "\"easylist-3\""}) {
        const std::size_t asked = RequestsFor("/easylist.txt");
        Service().UpdateNow();
        ASSERT_TRUE(WaitUntil([&] { return RequestsFor("/easylist.txt") > asked && Settled(); }));
        EXPECT_EQ(LastRequestFor("/easylist.txt").Header("If-None-Match"), etag);
        EXPECT_TRUE(Row("easylist").status.startsWith(QStringLiteral("已是最新")))
            << Row("easylist").status.toStdString();
    }
    // Nothing new: no new filter, and the kept copy as it was.
    EXPECT_EQ(built.count(), 1);
    EXPECT_EQ(ReadWholeFile(KeptEasyList(), 1 << 20), kept);
}

// A new copy goes into the filter as soon as it is kept, not when the round's slowest list is
// done: here the badware list's home sends a byte a half second while EasyList's has news.
TEST_F(FilterListServiceTest, ANewCopyBlocksBeforeTheRoundsSlowestListIsDone) {
    ListFetchBounds bounds;
    bounds.timeout = 3s;
    bounds.deadline = 4s;
    FilterListService::SetFetchBounds(bounds);
    Answer([](const Request& request) {
        return request.target == "/badware.txt"
                   ? Reply::Make("200 OK", {}, ReadFixture("filterlists/newer-easylist.txt"))
                         .Trickle(500ms)
                   : Served(request);
    });
    QSignalSpy built(&Service(), &FilterListService::FilterBuilt);
    Service().Start();
    ASSERT_TRUE(WaitUntil(
        [&] { return Blocks(Service().Filter(), "http://new-ads.lumaru-test.example/a.png"); }));
    EXPECT_EQ(Row("ublock-badware").status.toStdString(), "正在检查…");
    ASSERT_TRUE(WaitUntil(Settled));
}

// A list far smaller than the copy in use is taken when the user asks for it: it really shrank.
TEST_F(FilterListServiceTest, AListThatReallyShrankIsTakenWhenTheUserAsks) {
    StartWithTheNewerCopyKept();
    const QSignalSpy& built = *built_;
    Answer([](const Request& request) {
        return request.target == "/easylist.txt"
                   ? Reply::Ok("! Title: EasyList\n||trimmed.lumaru-test.example^\n")
                   : Served(request);
    });
    Service().UpdateNow();
    ASSERT_TRUE(WaitUntil([&] { return built.count() == 2 && Settled(); }));
    EXPECT_TRUE(Blocks(Service().Filter(), "http://trimmed.lumaru-test.example/a.png"));
    EXPECT_FALSE(Row("easylist").failed) << Row("easylist").status.toStdString();
}

TEST_F(FilterListServiceTest, AKeptCopyCutInHalfGivesWayToTheShippedOneUntilANewOneArrives) {
    KeepEasyList(ReadFixture("filterlists/newer-easylist.txt"), QDateTime::currentSecsSinceEpoch());
    const QByteArray whole = ReadWholeFile(KeptEasyList(), 1 << 20);
    ASSERT_TRUE(WriteFileAtomically(KeptEasyList(), whole.left(whole.size() / 2)));
    FilterListService::SetFirstCheckDelay(1h);
    QSignalSpy built(&Service(), &FilterListService::FilterBuilt);
    Service().Start();
    ASSERT_TRUE(WaitUntil([&] { return built.count() == 1 && Settled(); }));
    EXPECT_TRUE(Blocks(Service().Filter(), "http://ads.lumaru-test.example/a.png"));
    EXPECT_FALSE(Blocks(Service().Filter(), "http://new-ads.lumaru-test.example/a.png"));
    const FilterListRow damaged = Row("easylist");
    EXPECT_EQ(damaged.source, QStringLiteral("随软件安装"));
    EXPECT_TRUE(damaged.failed);
    EXPECT_TRUE(damaged.status.contains(QStringLiteral("损坏"))) << damaged.status.toStdString();

    Service().UpdateNow();
    ASSERT_TRUE(WaitUntil([&] { return built.count() == 2 && Settled(); }));
    EXPECT_TRUE(Blocks(Service().Filter(), "http://new-ads.lumaru-test.example/a.png"));
    EXPECT_FALSE(Row("easylist").failed);
}

std::string ManyRules(int count) {
    std::string text = "! Title: EasyList\n";
    for (int i = 0; i < count; ++i) {
        text += "||a" + std::to_string(i) + ".cn^\n";
    }
    return text;
}

// Every bad answer leaves the copy in use, and the filter, as they were, and says why.
TEST_F(FilterListServiceTest, EachBadAnswerKeepsTheCopyInUseAndSaysWhy) {
    StartWithTheNewerCopyKept();
    const QSignalSpy& built = *built_;
    const QByteArray kept = ReadWholeFile(KeptEasyList(), 1 << 20);
    const std::string newer = ReadFixture("filterlists/newer-easylist.txt");
    const std::string million = ManyRules(1'000'000);
    const std::string big(ListLimits{}.maxBytes + 1, '!');
    const struct {
        const char* name;
        std::function<Reply()> reply;
        QString says;
    } cases[] = {
        {"a captive portal",
         [] {
             return Reply::Ok("<html><head><title>登录</title></head><body>Wi-Fi</body></html>");
         },
         QStringLiteral("网页")},
        {"cut off halfway",
         [&] { return Reply::Make("200 OK", {}, newer).DropAfterBodyBytes(newer.size() / 2); },
         QStringLiteral("中途断开")},
        {"200 MB",
         [] { return Reply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n"); },
         QStringLiteral("上限")},
        {"past the cap as it arrives",
         [&] { return Reply::Raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + newer + big); },
         QStringLiteral("上限")},
        {"a byte a second", [&] { return Reply::Make("200 OK", {}, newer).Trickle(1000ms); },
         QStringLiteral("太慢")},
        {"GBK",
         [] { return Reply::Make("200 OK", {}, "! Title: \xD6\xD0\xCE\xC4\n||a.example^\n"); },
         QStringLiteral("GBK")},
        {"404", [] { return Reply::Make("404 Not Found", {}, ""); }, QStringLiteral("404")},
        {"a million rules", [&] { return Reply::Make("200 OK", {}, million); },
         QStringLiteral("规则")},
    };
    for (const auto& c : cases) {
        Answer([&](const Request& request) {
            return request.target == "/easylist.txt" ? c.reply() : Served(request);
        });
        const std::size_t asked = RequestsFor("/easylist.txt");
        Service().UpdateNow();
        ASSERT_TRUE(WaitUntil([&] { return RequestsFor("/easylist.txt") > asked && Settled(); }))
            << c.name;
        const FilterListRow row = Row("easylist");
        EXPECT_TRUE(row.failed) << c.name;
        EXPECT_TRUE(row.status.contains(c.says)) << c.name << ": " << row.status.toStdString();
        EXPECT_EQ(row.source, QStringLiteral("更新于 %1").arg(Today())) << c.name;
        EXPECT_EQ(ReadWholeFile(KeptEasyList(), 1 << 20), kept) << c.name;
        EXPECT_TRUE(Blocks(Service().Filter(), "http://new-ads.lumaru-test.example/a.png"))
            << c.name;
    }
    // None of them built a filter.
    EXPECT_EQ(built.count(), 1);
}

}  // namespace
}  // namespace lumaru::test
