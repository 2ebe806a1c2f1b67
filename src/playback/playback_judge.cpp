#include "playback/playback_judge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumaru {
namespace {

using Seconds = std::chrono::duration<double>;

// A video has started once it has played this much of itself.
constexpr double kPlayedEnough = 1.0;
// Routes show ads for up to this many seconds before the film, one after another; no ad is
// longer. A video longer than that is the film, and once this much has played, so is whatever
// plays.
constexpr double kMaxAds = 180.0;
// A media element not reported for this long has gone with its frame or its page's script.
constexpr std::chrono::milliseconds kGone{3000};
// Every video there has failed for this long: nothing is left that could play. An ad frame whose
// video was blocked fails at once, before the player's frame has said a word.
constexpr std::chrono::milliseconds kAllFailedFor{2000};
// The route's failure text counts once it has stayed this long: a player shows it for a moment
// between its tries.
constexpr std::chrono::milliseconds kFailureTextFor{2000};
// A player that is ready and paused this long, with nothing else playing, is started once; if it
// is still paused this long after that, it waits for the user's click.
constexpr std::chrono::milliseconds kStartableFor{2000};
constexpr std::chrono::milliseconds kStartGrace{3000};
// The most elements and frames followed at once: a page that keeps making them costs no more.
constexpr std::size_t kMaxFollowed = 64;
// A rate above this is no player's; it counts as this.
constexpr double kMaxRate = 16;
// networkState of an element with a source it has not been asked to load yet.
constexpr int kNetworkIdle = 1;

// Longer first; a live stream (infinite) is the longest, an unknown length the shortest.
double LengthRank(double duration) {
    return std::isinf(duration) ? 1e18 : duration;
}

bool Outranks(const MediaState& a, const MediaState& b) {
    return LengthRank(a.duration) > LengthRank(b.duration) ||
           (LengthRank(a.duration) == LengthRank(b.duration) && a.area > b.area);
}

}  // namespace

PlaybackJudge::PlaybackJudge(Clock::time_point pressed, PlaybackTimes times)
    : pressed_(pressed), times_(times) {}

PlaybackJudge::Tracked* PlaybackJudge::Find(const MediaRef& wanted) {
    for (Tracked& media : media_) {
        if (media.last.id == wanted.id && media.frame == wanted.frame) {
            return &media;
        }
    }
    return nullptr;
}

const PlaybackJudge::Tracked* PlaybackJudge::Find(const MediaRef& wanted) const {
    return const_cast<PlaybackJudge*>(this)->Find(wanted);
}

bool PlaybackJudge::Alive(const Tracked& media, Clock::time_point now) const {
    return media.present && now - media.lastSeen < kGone;
}

bool PlaybackJudge::Plays(const Tracked& media) const {
    return media.played >= kPlayedEnough && media.last.error == 0;
}

bool PlaybackJudge::PlayingNow(Clock::time_point now) const {
    return std::any_of(media_.begin(), media_.end(), [&](const Tracked& media) {
        return Alive(media, now) && !media.last.paused && !media.last.ended &&
               media.last.error == 0;
    });
}

double PlaybackJudge::PlayedInAll() const {
    double played = 0;
    for (const Tracked& media : media_) {
        played += media.played;
    }
    return played + playedByGone_;
}

// An ad before the film: a video no longer than ads run that plays while a longer or larger one
// waits, that has not yet played through once (ads do not loop), while ads still have time.
bool PlaybackJudge::IsAdBefore(const Tracked& media, Clock::time_point now) const {
    const double length = media.last.duration;
    if (!Plays(media) || std::isinf(length) || length <= 0 || length > kMaxAds ||
        media.played >= length || PlayedInAll() > kMaxAds) {
        return false;
    }
    return std::any_of(media_.begin(), media_.end(), [&](const Tracked& other) {
        return &other != &media && Alive(other, now) && other.last.error == 0 && !Plays(other) &&
               (LengthRank(other.last.duration) > length ||
                (other.last.duration <= 0 && other.last.area > media.last.area));
    });
}

bool PlaybackJudge::IsFilm(const Tracked& media) const {
    return std::isinf(media.last.duration) || media.last.duration > kMaxAds ||
           PlayedInAll() > kMaxAds;
}

// The video that plays the film, or what may be an ad with no film waiting beside it: the longest
// (then the largest) of those that have played and go on.
const PlaybackJudge::Tracked* PlaybackJudge::Chosen(Clock::time_point now) const {
    const Tracked* best = nullptr;
    for (const Tracked& media : media_) {
        if (Alive(media, now) && Plays(media) && !media.last.ended && !IsAdBefore(media, now) &&
            (!best || Outranks(media.last, best->last))) {
            best = &media;
        }
    }
    return best;
}

// The player's video, shown, paused and ready to play (or with a source it waits to be asked
// for), while nothing plays.
const PlaybackJudge::Tracked* PlaybackJudge::Startable(Clock::time_point now) const {
    if (PlayingNow(now)) {
        return nullptr;
    }
    const Tracked* best = nullptr;
    for (const Tracked& media : media_) {
        const MediaState& state = media.last;
        if (Alive(media, now) && state.error == 0 && state.paused && !state.ended &&
            state.area > 0 && (state.ready >= 1 || state.network == kNetworkIdle) &&
            (!best || Outranks(state, best->last))) {
            best = &media;
        }
    }
    return best;
}

// The route's failure text, shown for a while where the player is or should be (the page itself,
// a frame with a video, a frame the size of a player; never an ad's strip), while nothing plays.
bool PlaybackJudge::SaysFailed(Clock::time_point now) const {
    if (PlayingNow(now)) {
        return false;
    }
    return std::any_of(frames_.begin(), frames_.end(), [&](const auto& entry) {
        const Frame& frame = entry.second;
        const bool holdsPlayer = frame.top || frame.hasMedia ||
                                 (largestView_ > 0 && std::int64_t{frame.view} * 4 >= largestView_);
        return holdsPlayer && frame.failingSince && now - frame.lastSeen < kGone &&
               now - *frame.failingSince >= kFailureTextFor;
    });
}

// Every video there has failed or ended, one of them failed, and this has lasted a while.
bool PlaybackJudge::NothingLeftToPlay(Clock::time_point now) {
    bool failed = false;
    bool left = false;
    for (const Tracked& media : media_) {
        if (Alive(media, now)) {
            failed = failed || media.last.error != 0;
            left = left || (media.last.error == 0 && !media.last.ended);
        }
    }
    if (!failed || left) {
        allFailedSince_.reset();
        return false;
    }
    if (!allFailedSince_) {
        allFailedSince_ = now;
    }
    return now - *allFailedSince_ >= kAllFailedFor;
}

void PlaybackJudge::Decide(State state, PlaybackFailure failure, Clock::time_point now) {
    state_ = state;
    failure_ = failure;
    decidedAfter_ = std::chrono::duration_cast<std::chrono::milliseconds>(now - pressed_);
}

void PlaybackJudge::LoadFailed(PlaybackFailure why, Clock::time_point now) {
    if (state_ == State::kWaiting) {
        Decide(State::kFailed, why, now);
    }
}

void PlaybackJudge::Loaded(Clock::time_point now) {
    if (!loaded_) {
        loaded_ = now;
    }
    if (!answered_) {
        answered_ = now;
    }
}

void PlaybackJudge::Report(const FrameReport& report, Clock::time_point now) {
    // A page that reports has answered; it has loaded once its load ends (Loaded), or once it
    // has had the time to, when some ad of it never finishes.
    if (!answered_) {
        answered_ = now;
    }
    if (!frames_.count(report.frame) && frames_.size() >= kMaxFollowed) {
        std::erase_if(frames_,
                      [&](const auto& entry) { return now - entry.second.lastSeen >= kGone; });
        if (frames_.size() >= kMaxFollowed) {
            return;
        }
    }
    Frame& frame = frames_[report.frame];
    frame.top = report.top;
    frame.view = std::max(report.view, 0);
    frame.lastSeen = now;
    frame.hasMedia = frame.hasMedia || !report.media.empty();
    largestView_ = std::max(largestView_, frame.view);
    if (!report.saysFailed) {
        frame.failingSince.reset();
    } else if (!frame.failingSince) {
        frame.failingSince = now;
    }

    // An element missing from its frame's report has gone (removed, or given a new number with a
    // new source).
    for (Tracked& media : media_) {
        if (media.frame == report.frame) {
            media.present = false;
        }
    }
    for (const MediaState& state : report.media) {
        Tracked* media = Find({report.frame, state.id});
        if (!media) {
            Forget(now);
            if (media_.size() >= kMaxFollowed) {
                continue;
            }
            media_.push_back({report.frame, state, now, 0, true});
            continue;
        }
        // Only what it advanced at about the speed it plays at counts as played: a seek or a loop
        // back to the start does not.
        const double advanced = state.position - media->last.position;
        const double elapsed = std::chrono::duration_cast<Seconds>(now - media->lastSeen).count();
        const double rate = std::clamp(std::max(state.rate, media->last.rate), 1.0, kMaxRate);
        if ((!media->last.paused || !state.paused) && advanced > 0 &&
            advanced <= elapsed * rate * 2 + 0.5) {
            media->played += advanced;
        }
        media->last = state;
        media->lastSeen = now;
        media->present = true;
    }
    Judge(now);
}

// Drops the elements that have gone, but the main video, once there are many: what they played
// still counts towards the ads' time.
void PlaybackJudge::Forget(Clock::time_point now) {
    if (media_.size() < kMaxFollowed) {
        return;
    }
    std::erase_if(media_, [&](const Tracked& media) {
        const bool gone =
            !Alive(media, now) && (!main_ || !(*main_ == MediaRef{media.frame, media.last.id}));
        if (gone) {
            playedByGone_ += media.played;
        }
        return gone;
    });
}

void PlaybackJudge::Judge(Clock::time_point now) {
    if (state_ == State::kFailed) {
        return;
    }
    const Tracked* chosen = Chosen(now);
    if (state_ == State::kPlaying && film_) {
        // The verdict stands. When the player goes (a frame replaced, the element rebuilt),
        // whatever plays now is the main video.
        const Tracked* main = main_ ? Find(*main_) : nullptr;
        if ((!main || !Alive(*main, now)) && chosen) {
            main_ = MediaRef{chosen->frame, chosen->last.id};
        }
        return;
    }
    if (chosen) {
        main_ = MediaRef{chosen->frame, chosen->last.id};
        film_ = IsFilm(*chosen);
        if (state_ != State::kPlaying) {
            Decide(State::kPlaying, PlaybackFailure::kNone, now);
        }
        return;
    }
    // Nothing plays: not yet, or what played was an ad and the film has still to start. Until
    // the film plays, the route can still fail.
    if (SaysFailed(now)) {
        Decide(State::kFailed, PlaybackFailure::kRouteSaysFailed, now);
        return;
    }
    if (NothingLeftToPlay(now)) {
        Decide(State::kFailed, PlaybackFailure::kMediaError, now);
        return;
    }
    if (Startable(now)) {
        if (!startableSince_) {
            startableSince_ = now;
        }
    } else {
        startableSince_.reset();
    }
    if (state_ == State::kWaiting && started_ && now - *started_ >= kStartGrace &&
        startableSince_) {
        Decide(State::kWaitsForClick, PlaybackFailure::kNone, now);
    }
}

void PlaybackJudge::Tick(Clock::time_point now) {
    Judge(now);
    if (state_ != State::kWaiting) {
        return;
    }
    if (!loaded_ && answered_ && now - *answered_ >= times_.load) {
        loaded_ = *answered_ + times_.load;
    }
    if (!loaded_) {
        if (!answered_ && now - pressed_ >= times_.answer) {
            Decide(State::kFailed, PlaybackFailure::kNoAnswer, now);
        }
        return;
    }
    // A player that is ready waits for its start (the program's, or the user's click): it is
    // never failed for it.
    if (startableSince_) {
        return;
    }
    // Ads before the film push the deadline on: the film has as long after the last ad as the
    // page had after its load, up to the ads' own deadline.
    if (std::any_of(media_.begin(), media_.end(), [&](const Tracked& media) {
            return Alive(media, now) && IsAdBefore(media, now);
        })) {
        lastAd_ = now;
    }
    const auto sinceLoad = now - *loaded_;
    const bool pastDeadline =
        sinceLoad >= times_.play && (!lastAd_ || now - *lastAd_ >= times_.play);
    if (pastDeadline || sinceLoad >= times_.playWithAds) {
        Decide(State::kFailed, PlaybackFailure::kNoVideo, now);
    }
}

std::optional<MediaRef> PlaybackJudge::ToStart(Clock::time_point now) const {
    if (state_ != State::kWaiting || started_ || !startableSince_ ||
        now - *startableSince_ < kStartableFor) {
        return std::nullopt;
    }
    const Tracked* startable = Startable(now);
    if (!startable) {
        return std::nullopt;
    }
    return MediaRef{startable->frame, startable->last.id};
}

void PlaybackJudge::Started(Clock::time_point now) {
    started_ = now;
}

std::optional<PlaybackJudge::MainVideo> PlaybackJudge::Main() const {
    if (state_ != State::kPlaying || !main_) {
        return std::nullopt;
    }
    const Tracked* main = Find(*main_);
    if (!main) {
        return std::nullopt;
    }
    return MainVideo{main->frame,
                     main->last.id,
                     main->last.position,
                     main->last.duration,
                     main->last.ended,
                     main->last.paused,
                     film_};
}

}  // namespace lumaru
