#include "playback/playback_judge.h"

#include <algorithm>
#include <cmath>

namespace lumaru {
namespace {

using Seconds = std::chrono::duration<double>;

// A video has started once it has played this much of itself.
constexpr double kPlayedEnough = 1.0;
// An ad is shorter than this; a main video seldom is, unless it is the only video there.
constexpr double kAdLength = 30.0;
// A media element not reported for this long has gone with its frame or its page's script.
constexpr std::chrono::milliseconds kGone{3000};
// Every video there has failed for this long: nothing is left that could play. An ad frame whose
// video was blocked fails at once, before the player's frame has said a word.
constexpr std::chrono::milliseconds kAllFailedFor{2000};

// Longer first; a live stream (infinite) is the longest, an unknown length the shortest.
double LengthRank(double duration) {
    return std::isinf(duration) ? 1e18 : duration;
}

}  // namespace

PlaybackJudge::PlaybackJudge(Clock::time_point pressed, PlaybackTimes times)
    : pressed_(pressed), times_(times) {}

PlaybackJudge::Tracked* PlaybackJudge::Find(const std::string& frame, int id) {
    for (Tracked& media : media_) {
        if (media.last.id == id && media.frame == frame) {
            return &media;
        }
    }
    return nullptr;
}

const PlaybackJudge::Tracked* PlaybackJudge::Find(const std::string& frame, int id) const {
    return const_cast<PlaybackJudge*>(this)->Find(frame, id);
}

bool PlaybackJudge::Alive(const Tracked& media, Clock::time_point now) const {
    return now - media.lastSeen < kGone;
}

bool PlaybackJudge::Plays(const Tracked& media) const {
    return media.played >= kPlayedEnough && media.last.error == 0;
}

// An ad before the main video: a short video that plays while a longer or larger one waits, and
// that has not yet played through once (ads do not loop) nor for longer than ads run.
bool PlaybackJudge::IsAdBefore(const Tracked& media, Clock::time_point now) const {
    const double length = media.last.duration;
    if (!Plays(media) || std::isinf(length) || length <= 0 || length >= kAdLength ||
        media.played >= length ||
        (media.startedPlaying && now - *media.startedPlaying > times_.playWithAds)) {
        return false;
    }
    return std::any_of(media_.begin(), media_.end(), [&](const Tracked& other) {
        return &other != &media && Alive(other, now) && other.last.error == 0 && !Plays(other) &&
               (LengthRank(other.last.duration) > length ||
                (other.last.duration <= 0 && other.last.area > media.last.area));
    });
}

const PlaybackJudge::Tracked* PlaybackJudge::Chosen(Clock::time_point now) const {
    const Tracked* best = nullptr;
    for (const Tracked& media : media_) {
        if (!Alive(media, now) || !Plays(media) || IsAdBefore(media, now)) {
            continue;
        }
        if (!best || LengthRank(media.last.duration) > LengthRank(best->last.duration) ||
            (LengthRank(media.last.duration) == LengthRank(best->last.duration) &&
             media.last.area > best->last.area)) {
            best = &media;
        }
    }
    return best;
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
    for (const MediaState& state : report.media) {
        Tracked* media = Find(report.frame, state.id);
        if (!media) {
            media_.push_back({report.frame, state, now, 0, std::nullopt});
            continue;
        }
        // Only what it advanced at about the speed of time counts as played: a seek or a loop
        // back to the start does not.
        const double advanced = state.position - media->last.position;
        const double elapsed = std::chrono::duration_cast<Seconds>(now - media->lastSeen).count();
        if ((!media->last.paused || !state.paused) && advanced > 0 &&
            advanced <= elapsed * 2 + 0.5) {
            media->played += advanced;
            if (!media->startedPlaying) {
                media->startedPlaying = now;
            }
        }
        media->last = state;
        media->lastSeen = now;
    }
    if (state_ == State::kPlaying) {
        // The player went (a frame replaced, the element rebuilt): whatever plays now is the main
        // video.
        const Tracked* main = Find(mainFrame_, mainId_);
        const Tracked* chosen = main && Alive(*main, now) ? nullptr : Chosen(now);
        if (chosen) {
            mainFrame_ = chosen->frame;
            mainId_ = chosen->last.id;
        }
        return;
    }
    if (state_ != State::kWaiting) {
        return;
    }
    if (const Tracked* chosen = Chosen(now)) {
        mainFrame_ = chosen->frame;
        mainId_ = chosen->last.id;
        Decide(State::kPlaying, PlaybackFailure::kNone, now);
        return;
    }
    if (report.saysFailed) {
        Decide(State::kFailed, PlaybackFailure::kRouteSaysFailed, now);
        return;
    }
    CheckAllFailed(now);
}

void PlaybackJudge::CheckAllFailed(Clock::time_point now) {
    bool any = false;
    bool allFailed = true;
    for (const Tracked& media : media_) {
        if (Alive(media, now)) {
            any = true;
            allFailed = allFailed && media.last.error != 0;
        }
    }
    if (!any || !allFailed) {
        allFailedSince_.reset();
        return;
    }
    if (!allFailedSince_) {
        allFailedSince_ = now;
    }
    if (now - *allFailedSince_ >= kAllFailedFor) {
        Decide(State::kFailed, PlaybackFailure::kMediaError, now);
    }
}

void PlaybackJudge::Tick(Clock::time_point now) {
    if (state_ != State::kWaiting) {
        return;
    }
    if (!media_.empty()) {
        CheckAllFailed(now);
        if (state_ != State::kWaiting) {
            return;
        }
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
    const auto sinceLoad = now - *loaded_;
    if (sinceLoad < times_.play) {
        return;
    }
    const bool adPlaying = std::any_of(media_.begin(), media_.end(), [&](const Tracked& media) {
        return Alive(media, now) && IsAdBefore(media, now);
    });
    if (!adPlaying || sinceLoad >= times_.playWithAds) {
        Decide(State::kFailed, PlaybackFailure::kNoVideo, now);
    }
}

std::optional<PlaybackJudge::MainVideo> PlaybackJudge::Main() const {
    if (state_ != State::kPlaying) {
        return std::nullopt;
    }
    const Tracked* main = Find(mainFrame_, mainId_);
    if (!main) {
        return std::nullopt;
    }
    return MainVideo{main->frame, main->last.id, main->last.position, main->last.duration,
                     main->last.ended};
}

}  // namespace lumaru
