#include "playback/playback_judge.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumaru {
namespace {

using namespace std::chrono_literals;
using State = PlaybackJudge::State;

// A route page as the watcher sees it, reported once a second from the press on.
class Page {
public:
    explicit Page(PlaybackTimes times = {}) : judge_(start_, times) {}

    PlaybackJudge& judge() { return judge_; }
    PlaybackJudge::Clock::time_point now() const { return now_; }

    void Load() { judge_.Loaded(now_); }
    // One second passes and `frame` reports these videos.
    void Second(const std::string& frame, std::vector<MediaState> media, bool saysFailed = false) {
        now_ += 1s;
        judge_.Report({frame, frame == "top", std::move(media), saysFailed}, now_);
        judge_.Tick(now_);
    }
    // One second passes and one frame reports.
    void Report(const FrameReport& report) {
        now_ += 1s;
        judge_.Report(report, now_);
        judge_.Tick(now_);
    }
    void Wait(std::chrono::milliseconds time) {
        now_ += time;
        judge_.Tick(now_);
    }

private:
    PlaybackJudge::Clock::time_point start_ = PlaybackJudge::Clock::time_point() + 1000s;
    PlaybackJudge::Clock::time_point now_ = start_;
    PlaybackJudge judge_;
};

MediaState Video(int id, double duration, double position, bool paused = false, int area = 100) {
    MediaState media;
    media.id = id;
    media.duration = duration;
    media.position = position;
    media.paused = paused;
    media.area = area;
    return media;
}

TEST(PlaybackJudge, AVideoThatAdvancesPlaysAndAFrameOfAnotherSiteCounts) {
    Page page;
    page.Load();
    page.Second("player", {Video(0, 180, 0)});
    EXPECT_EQ(page.judge().state(), State::kWaiting);
    page.Second("player", {Video(0, 180, 0.9)});
    EXPECT_EQ(page.judge().state(), State::kWaiting);  // not yet a second of it
    page.Second("player", {Video(0, 180, 1.9)});
    ASSERT_EQ(page.judge().state(), State::kPlaying);
    EXPECT_EQ(page.judge().decidedAfter(), 3s);
    const auto main = page.judge().Main();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->frame, "player");
    EXPECT_DOUBLE_EQ(main->position, 1.9);
}

TEST(PlaybackJudge, WaysOfFailing) {
    struct Case {
        const char* name;
        void (*run)(Page&);
        PlaybackFailure expected;
        std::chrono::milliseconds after;
    } cases[] = {
        {"no answer", [](Page& page) { page.Wait(10s); }, PlaybackFailure::kNoAnswer, 10s},
        {"error page",
         [](Page& page) { page.judge().LoadFailed(PlaybackFailure::kErrorPage, page.now()); },
         PlaybackFailure::kErrorPage, 0s},
        {"a video that never plays",
         [](Page& page) {
             page.Load();
             for (int i = 0; i < 12; ++i) {
                 page.Second("top", {Video(0, 180, 0, true)});
             }
         },
         PlaybackFailure::kNoVideo, 12s},
        // The page's load never ends (an ad that never arrives): it counts as loaded 8 s after
        // its first report.
        {"a load that never ends",
         [](Page& page) {
             for (int i = 0; i < 21; ++i) {
                 page.Second("top", {Video(0, 180, 0, true)});
             }
         },
         PlaybackFailure::kNoVideo, 21s},
        {"a page without video",
         [](Page& page) {
             page.Wait(2s);
             page.Load();
             page.Wait(12s);
         },
         PlaybackFailure::kNoVideo, 14s},
        {"media error",
         [](Page& page) {
             page.Load();
             MediaState broken = Video(0, 0, 0, true);
             broken.error = 4;
             for (int i = 0; i < 3; ++i) {
                 page.Second("top", {broken});
             }
         },
         PlaybackFailure::kMediaError, 3s},
        // The route's own text, once it has stayed 2 s.
        {"the route's own text",
         [](Page& page) {
             for (int i = 0; i < 3; ++i) {
                 page.Second("top", {}, true);
             }
         },
         PlaybackFailure::kRouteSaysFailed, 3s},
        // A player that jumps about without playing: seeks and loops are not play.
        {"seeks only",
         [](Page& page) {
             page.Load();
             for (int i = 0; i < 12; ++i) {
                 page.Second("top", {Video(0, 180, (i % 2) * 100.0)});
             }
         },
         PlaybackFailure::kNoVideo, 12s},
    };
    for (const Case& c : cases) {
        Page page;
        c.run(page);
        EXPECT_EQ(page.judge().state(), State::kFailed) << c.name;
        EXPECT_EQ(page.judge().failure(), c.expected) << c.name;
        EXPECT_EQ(page.judge().decidedAfter(), c.after) << c.name;
        EXPECT_FALSE(page.judge().Main()) << c.name;
    }
}

// Pages that would fool a plain look: an ad first, a failure text beside a playing video, a
// broken video beside a good one, and several videos at once.
TEST(PlaybackJudge, AdBeforeTheMainVideoIsNeitherAFailureNorTheMainVideo) {
    Page page;
    page.Load();
    MediaState main = Video(1, 180, 0, true, 0);  // hidden until the ad is over
    for (int second = 0; second < 14; ++second) {
        // A 20 s ad that plays on past the play deadline.
        page.Second("top", {Video(0, 20, second), main});
    }
    EXPECT_EQ(page.judge().state(), State::kWaiting);
    for (int second = 0; second < 3; ++second) {
        main.position = second;
        main.paused = false;
        page.Second("top", {main});
    }
    ASSERT_EQ(page.judge().state(), State::kPlaying);
    EXPECT_EQ(page.judge().Main()->id, 1);
    // The player is rebuilt under a new number: the new one is followed.
    for (int second = 0; second < 5; ++second) {
        page.Second("top", {Video(2, 180, 3 + second)});
    }
    EXPECT_EQ(page.judge().Main()->id, 2);
    EXPECT_DOUBLE_EQ(page.judge().Main()->position, 7);
}

TEST(PlaybackJudge, AnAdThatNeverHandsOnFailsOnceAdsHaveHadTheirTime) {
    PlaybackTimes times;
    times.playWithAds = 20s;
    Page page(times);
    page.Load();
    for (int second = 0; second < 25 && page.judge().state() == State::kWaiting; ++second) {
        page.Second("top", {Video(0, 25, second), Video(1, 180, 0, true)});
    }
    EXPECT_EQ(page.judge().state(), State::kFailed);
    EXPECT_EQ(page.judge().failure(), PlaybackFailure::kNoVideo);
    EXPECT_EQ(page.judge().decidedAfter(), 20s);
}

TEST(PlaybackJudge, OfSeveralVideosTheLongestThenTheLargestIsTheMainOne) {
    struct Case {
        MediaState a, b;
        int expectedId;
    } cases[] = {
        {Video(0, 120, 0), Video(1, 3600, 0), 1},
        {Video(0, INFINITY, 0), Video(1, 3600, 0), 0},  // a live stream
        {Video(0, 600, 0, false, 50), Video(1, 600, 0, false, 900), 1},
        {Video(0, 600, 0), Video(1, 0, 0, true, 1000), 0},  // one never starts
    };
    for (const Case& c : cases) {
        Page page;
        page.Load();
        for (int second = 0; second < 3; ++second) {
            MediaState a = c.a, b = c.b;
            a.position = a.paused ? 0 : second;
            b.position = b.paused ? 0 : second;
            page.Second("top", {a, b});
        }
        ASSERT_EQ(page.judge().state(), State::kPlaying);
        EXPECT_EQ(page.judge().Main()->id, c.expectedId);
    }
}

TEST(PlaybackJudge, APlayingVideoOutweighsABrokenOneAndTheFailureText) {
    Page page;
    page.Load();
    MediaState broken = Video(0, 0, 0, true);
    broken.error = 4;  // an ad frame's video that was blocked
    page.Second("ad", {broken});
    page.Second("ad", {broken});
    page.Second("player", {Video(0, 2700, 0)});
    EXPECT_EQ(page.judge().state(), State::kWaiting);
    // The route's notice, left in a corner of a page whose player plays.
    page.Second("player", {Video(0, 2700, 1)}, /*saysFailed=*/true);
    ASSERT_EQ(page.judge().state(), State::kPlaying);
    EXPECT_EQ(page.judge().Main()->frame, "player");
    // A verdict stands: what comes later does not undo it.
    page.judge().LoadFailed(PlaybackFailure::kErrorPage, page.now());
    page.Second("player", {}, true);
    page.Wait(60s);
    EXPECT_EQ(page.judge().state(), State::kPlaying);
}

MediaState Ready(int id, double duration, int area = 100) {
    MediaState media = Video(id, duration, 0, true, area);
    media.ready = 1;
    return media;
}

// A player that waits for a click is started once, then waits: it is never failed, and plays when
// the user clicks. One hidden behind an ad, or without its length, is not started.
TEST(PlaybackJudge, AReadyPlayerIsStartedOnceThenWaitsForAClick) {
    Page page;
    page.Load();
    page.Second("top", {Ready(0, 2700)});
    EXPECT_FALSE(page.judge().ToStart(page.now()));
    page.Second("top", {Ready(0, 2700)});
    page.Second("top", {Ready(0, 2700)});
    const auto player = page.judge().ToStart(page.now());
    ASSERT_TRUE(player);
    EXPECT_EQ(*player, (MediaRef{"top", 0}));
    page.judge().Started(page.now());
    EXPECT_FALSE(page.judge().ToStart(page.now()));
    for (int second = 0; second < 60; ++second) {
        page.Second("top", {Ready(0, 2700)});
    }
    EXPECT_EQ(page.judge().state(), State::kWaitsForClick);
    // The user's click.
    for (int second = 0; second < 3; ++second) {
        page.Second("top", {Video(0, 2700, second)});
    }
    EXPECT_EQ(page.judge().state(), State::kPlaying);

    Page hidden;
    hidden.Load();
    for (int second = 0; second < 12; ++second) {
        hidden.Second("top", {Ready(0, 2700, /*area=*/0)});
        EXPECT_FALSE(hidden.judge().ToStart(hidden.now()));
    }
    EXPECT_EQ(hidden.judge().state(), State::kFailed);
}

// The failure text counts where the player is or should be, once it has stayed 2 s: not in an ad's
// strip, not for a moment between a player's tries, not beside a playing film.
TEST(PlaybackJudge, TheFailureTextCountsWhereThePlayerIsOnceItStays) {
    struct Case {
        const char* name;
        std::vector<FrameReport> second;  // what the frames report each second
        bool fails;
    } cases[] = {
        {"the page itself", {{"top", true, {}, true, 800000}}, true},
        {"the player's frame",
         {{"top", true, {}, false, 800000}, {"player", false, {}, true, 400000}},
         true},
        {"an ad's strip",
         {{"top", true, {}, false, 800000}, {"ad", false, {}, true, 728 * 90}},
         false},
        {"beside a playing film", {{"top", true, {Video(0, 2700, 0)}, true, 800000}}, false},
    };
    for (const Case& c : cases) {
        Page page;
        page.Load();
        for (int second = 0; second < 6; ++second) {
            for (FrameReport report : c.second) {
                for (MediaState& media : report.media) {
                    media.position = second;
                }
                page.Report(report);
            }
        }
        EXPECT_EQ(page.judge().failure() == PlaybackFailure::kRouteSaysFailed, c.fails) << c.name;
    }
    // Shown for a second at a time, between a player's tries.
    Page flicker;
    flicker.Load();
    for (int second = 0; second < 10; ++second) {
        flicker.Report({"top", true, {}, second % 2 == 0, 800000});
    }
    EXPECT_EQ(flicker.judge().state(), State::kWaiting);
}

// 90 s of ads, one after another in one video whose source is swapped (a new number each), played
// at 6 times their speed: neither a failure nor the film. The film after them is the film; a film
// that fails after them still fails the route.
TEST(PlaybackJudge, AdsOfUpToThreeMinutesComeBeforeTheFilm) {
    for (const bool filmFails : {false, true}) {
        Page page;
        page.Load();
        for (int ad = 0; ad < 3; ++ad) {
            for (int second = 0; second <= 5; ++second) {
                MediaState media = Video(ad, 30, second * 6.0);
                media.rate = 6;
                media.ended = second == 5;
                media.paused = second == 5;
                page.Report({"top", true, {media}, false, 800000});
            }
            EXPECT_NE(page.judge().state(), State::kFailed) << "ad " << ad;
            if (const auto main = page.judge().Main()) {
                EXPECT_FALSE(main->film);
            }
        }
        MediaState film = Video(3, filmFails ? 0 : 2700, 0, filmFails);
        film.error = filmFails ? 4 : 0;
        for (int second = 0; second < 5; ++second) {
            film.position = filmFails ? 0 : second;
            page.Report({"top", true, {film}, false, 800000});
        }
        if (filmFails) {
            EXPECT_EQ(page.judge().state(), State::kFailed);
            EXPECT_EQ(page.judge().failure(), PlaybackFailure::kMediaError);
        } else {
            ASSERT_EQ(page.judge().state(), State::kPlaying);
            EXPECT_TRUE(page.judge().Main()->film);
            EXPECT_EQ(page.judge().Main()->id, 3);
        }
    }
}

}  // namespace
}  // namespace lumaru
