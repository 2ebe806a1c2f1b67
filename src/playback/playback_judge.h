#pragma once

// Whether a route page plays the video it was asked for, judged from what the program's watcher
// sees in the page and every frame of it (the media elements, and the route's own failure text)
// and from the page's own load. Window-free: the caller hands in the reports and the time.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lumaru {

// One media element as the watcher last saw it.
struct MediaState {
    int id = 0;           // the element's own number in its frame, for the element's life
    double duration = 0;  // seconds; infinity for a live stream; 0 while unknown
    double position = 0;  // seconds
    bool paused = true;
    bool ended = false;
    int error = 0;  // the element's MediaError code; 0 for none
    int area = 0;   // the pixels it is shown on
};

// What the watcher of one frame (or the page itself) reports.
struct FrameReport {
    std::string frame;  // the frame's own id, for the life of its document
    bool top = false;   // the page itself rather than a frame in it
    std::vector<MediaState> media;
    bool saysFailed = false;  // the frame shows one of the route's failure texts
};

// Why a route page did not play.
enum class PlaybackFailure {
    kNone,
    kNoAddress,       // the route has no address
    kErrorPage,       // an error page, or an HTTP error status, for the route page
    kNoConnection,    // refused, no such host, or the connection broke
    kNoAnswer,        // the route page did not load in time
    kMediaError,      // the main video failed, and nothing else plays
    kNoVideo,         // no video played in time after the page had loaded
    kRouteSaysFailed  // the route shows its own failure text
};

struct PlaybackTimes {
    // A route page that has not loaded this long after the press has failed.
    std::chrono::milliseconds answer{10000};
    // A page that answered but whose load has not ended (an ad that never arrives) counts as
    // loaded this long after its answer.
    std::chrono::milliseconds load{8000};
    // After the page has loaded, a video must play within this long.
    std::chrono::milliseconds play{12000};
    // An ad that plays first may push that to at most this long after the load.
    std::chrono::milliseconds playWithAds{60000};
};

class PlaybackJudge {
public:
    using Clock = std::chrono::steady_clock;

    enum class State { kWaiting, kPlaying, kFailed };

    // The main video once it plays: where it is and how long it is.
    struct MainVideo {
        std::string frame;
        int id = 0;
        double position = 0;
        double duration = 0;
        bool ended = false;
    };

    explicit PlaybackJudge(Clock::time_point pressed, PlaybackTimes times = {});

    // The route page's own load: it failed (and why), or it finished (the load event, with every
    // frame and picture of the page).
    void LoadFailed(PlaybackFailure why, Clock::time_point now);
    void Loaded(Clock::time_point now);
    void Report(const FrameReport& report, Clock::time_point now);
    // Checks the deadlines; called now and then while waiting.
    void Tick(Clock::time_point now);

    State state() const { return state_; }
    PlaybackFailure failure() const { return failure_; }
    // When the verdict was reached, from the press.
    std::chrono::milliseconds decidedAfter() const { return decidedAfter_; }
    std::optional<MainVideo> Main() const;

private:
    struct Tracked {
        std::string frame;
        MediaState last;
        Clock::time_point lastSeen;
        double played = 0;  // seconds it advanced while playing, seeks left out
        std::optional<Clock::time_point> startedPlaying;
    };

    Tracked* Find(const std::string& frame, int id);
    const Tracked* Find(const std::string& frame, int id) const;
    bool Alive(const Tracked& media, Clock::time_point now) const;
    bool Plays(const Tracked& media) const;
    bool IsAdBefore(const Tracked& media, Clock::time_point now) const;
    const Tracked* Chosen(Clock::time_point now) const;
    void CheckAllFailed(Clock::time_point now);
    void Decide(State state, PlaybackFailure failure, Clock::time_point now);

    Clock::time_point pressed_;
    PlaybackTimes times_;
    std::optional<Clock::time_point> answered_;
    std::optional<Clock::time_point> loaded_;
    std::optional<Clock::time_point> allFailedSince_;
    std::vector<Tracked> media_;
    State state_ = State::kWaiting;
    PlaybackFailure failure_ = PlaybackFailure::kNone;
    std::chrono::milliseconds decidedAfter_{0};
    std::string mainFrame_;
    int mainId_ = -1;
};

}  // namespace lumaru
