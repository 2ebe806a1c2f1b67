#pragma once

// Whether a route page plays the video it was asked for, judged from what the program's watcher
// sees in the page and every frame of it (the media elements, and the route's own failure text
// as the user would see it) and from the page's own load. Window-free: the caller hands in the
// reports and the time.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumaru {

// One media element as the watcher last saw it.
struct MediaState {
    int id = 0;           // the element's own number in its frame, for the life of its source
    double duration = 0;  // seconds; infinity for a live stream; 0 while unknown
    double position = 0;  // seconds
    bool paused = true;
    bool ended = false;
    int error = 0;  // the element's MediaError code; 0 for none
    int area = 0;   // the pixels it is shown on
    int ready = 0;  // its readyState: 0 nothing yet, 1 its length known, 2 and up frames to show
    // Its networkState: 1 (idle) with nothing loaded is a source that waits to be asked for
    // (preload="none"); 3 is no source at all.
    int network = 0;
    double rate = 1;  // its playbackRate
};

// What the watcher of one frame (or the page itself) reports.
struct FrameReport {
    std::string frame;  // the frame's own id, for the life of its document
    bool top = false;   // the page itself rather than a frame in it
    std::vector<MediaState> media;
    // The frame shows one of the route's failure texts, where the user can see it.
    bool saysFailed = false;
    int view = 0;  // the pixels of the frame's own view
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
    // Ads that play first may push that to at most this long after the load.
    std::chrono::milliseconds playWithAds{210000};
};

// Which media element: its frame and its number there.
struct MediaRef {
    std::string frame;
    int id = 0;

    bool operator==(const MediaRef&) const = default;
};

class PlaybackJudge {
public:
    using Clock = std::chrono::steady_clock;

    // Waiting: nothing plays yet. Playing: the route plays (the film, or something that may yet
    // turn out to be an ad before it). Waits for a click: the page's player is ready and paused,
    // and stayed so when the program started it; the route is kept. Failed: the route cannot play
    // the video.
    enum class State { kWaiting, kPlaying, kWaitsForClick, kFailed };

    // The main video once it plays: where it is and how long it is.
    struct MainVideo {
        std::string frame;
        int id = 0;
        double position = 0;
        double duration = 0;
        bool ended = false;
        bool paused = false;
        // It is the film itself, not an ad before it: it is longer than ads run, or ads have had
        // their time. Only the film's place is worth keeping or seeking to.
        bool film = false;
    };

    explicit PlaybackJudge(Clock::time_point pressed, PlaybackTimes times = {});

    // The route page's own load: it failed (and why), or it finished (the load event, with every
    // frame and picture of the page).
    void LoadFailed(PlaybackFailure why, Clock::time_point now);
    void Loaded(Clock::time_point now);
    void Report(const FrameReport& report, Clock::time_point now);
    // Checks the deadlines; called now and then while waiting.
    void Tick(Clock::time_point now);

    // The player's video to start, once: ready, shown and paused for a while, with nothing else
    // playing. The caller starts it and says so (Started); if it still waits a moment later, the
    // route waits for the user's click.
    std::optional<MediaRef> ToStart(Clock::time_point now) const;
    void Started(Clock::time_point now);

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
        double played = 0;    // seconds it advanced while playing, seeks left out
        bool present = true;  // in its frame's last report
    };
    struct Frame {
        bool top = false;
        bool hasMedia = false;
        int view = 0;
        Clock::time_point lastSeen;
        std::optional<Clock::time_point> failingSince;  // shows the failure text since then
    };

    Tracked* Find(const MediaRef& media);
    const Tracked* Find(const MediaRef& media) const;
    bool Alive(const Tracked& media, Clock::time_point now) const;
    bool Plays(const Tracked& media) const;
    bool PlayingNow(Clock::time_point now) const;
    double PlayedInAll() const;
    bool IsAdBefore(const Tracked& media, Clock::time_point now) const;
    bool IsFilm(const Tracked& media) const;
    const Tracked* Chosen(Clock::time_point now) const;
    const Tracked* Startable(Clock::time_point now) const;
    bool SaysFailed(Clock::time_point now) const;
    bool NothingLeftToPlay(Clock::time_point now);
    void Forget(Clock::time_point now);
    void Judge(Clock::time_point now);
    void Decide(State state, PlaybackFailure failure, Clock::time_point now);

    Clock::time_point pressed_;
    PlaybackTimes times_;
    std::optional<Clock::time_point> answered_;
    std::optional<Clock::time_point> loaded_;
    std::optional<Clock::time_point> allFailedSince_;
    std::optional<Clock::time_point> startableSince_;
    std::optional<Clock::time_point> started_;
    std::optional<Clock::time_point> lastAd_;  // an ad before the film was last seen playing
    std::vector<Tracked> media_;
    std::map<std::string, Frame> frames_;
    int largestView_ = 0;
    double playedByGone_ = 0;  // what elements no longer followed had played
    State state_ = State::kWaiting;
    PlaybackFailure failure_ = PlaybackFailure::kNone;
    std::chrono::milliseconds decidedAfter_{0};
    std::optional<MediaRef> main_;
    bool film_ = false;  // the main video is the film: the verdict that it plays is final
};

}  // namespace lumaru
