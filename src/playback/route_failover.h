#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "playback/playback_judge.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QTimer;
class QWebEngineLoadingInfo;

namespace lumaru {

class Browser;
class NoticeStrip;

// Plays a video through the routes until one plays it. A press of "播放" sends the main browser to
// the chosen route, and the program's watcher (playback_watch.js, in every frame) tells whether it
// plays. A route that fails (an error page, no connection, no answer, a media error, no video in
// time, the route's own failure text) hands the video to the next route, in the order the route
// check gives, each route at most once a press; the selector shows the route that plays, the
// user's own choice stays for the next press. A player that waits for a click is started once
// (the press was the click); if it still waits, the status line asks for a click and the route is
// kept. Ads before the film neither fail a route nor pass for the film. Where the film was left is
// kept with the recent addresses, and playing it again goes on from there. F8 and Shift+F8 (and
// the selector's menu) move the video to the next or previous route, on from where it was. Only
// the route page the program asked for counts: what an older page says is dropped, and the route
// page going elsewhere by itself ends the watch, but for an episode picked inside it, which
// becomes the address played.
class RouteFailover final : public QObject {
    Q_OBJECT

public:
    enum class Phase { kIdle, kWaiting, kPlaying, kWaitsForClick, kFailed };

    // Watches the main window's browser; a child of the main window.
    RouteFailover(QWidget* main, Browser* browser, QComboBox* selector, QLineEdit* addressBox);
    ~RouteFailover() override;

    static RouteFailover* Of(const QWidget* main);

    // A press of "播放": plays the video through `route` (the user's choice), on through the
    // others while they fail.
    void Play(int route, const QString& video);
    // Moves the video to the next (+1) or the previous (-1) route with an address, on from where
    // it is; with nothing playing, plays the address box's video there.
    void Switch(int step);

    Phase phase() const { return phase_; }
    int PlayingRoute() const { return route_; }
    // The main video of the route page while it plays, as the watcher last saw it.
    std::optional<PlaybackJudge::MainVideo> MainVideo() const;
    // What the status line says now; empty when it shows nothing.
    QString StatusText() const;

    // Whether a failing route hands the video on ("自动换线路"), kept in the settings; on unless
    // switched off.
    static bool AutoSwitch();
    static void SetAutoSwitch(bool on);
    // The check item "自动换线路" and the switch items, for a route selector's menu.
    static void AddAutoSwitchAction(QMenu* menu);
    void AddSwitchActions(QMenu* menu);

signals:
    // The phase changed: waiting on a route, playing, or failed on every route.
    void PhaseChanged(Phase phase, int route);
    // A route failed, and why, this long after the press (or the switch) that sent it there.
    void RouteFailed(int route, PlaybackFailure why, std::chrono::milliseconds after);

private:
    void Go(int route, double seekTo);
    void Watch(int route, double seekTo, const QString& page);
    void RouteDidNotPlay(PlaybackFailure why);
    void Loading(const QWebEngineLoadingInfo& info);
    void Message(const QString& name, const QString& text);
    void PageNavigates(const QUrl& target, QWebEnginePage::NavigationType type);
    void Adopt(const QString& video, const QString& page, const QUrl& target);
    void JudgeSoon();
    void Tick();
    void StartedPlaying();
    void FollowMain();
    void KeepPosition(bool now);
    void Order(const MediaRef& media, const QString& what, double seconds);
    void Seek(double position);
    void Stop();
    void SetPhase(Phase phase);

    // The main window's widgets: its children go before this one does.
    QPointer<Browser> browser_;
    QPointer<QComboBox> selector_;
    QPointer<QLineEdit> addressBox_;
    QPointer<NoticeStrip> status_;
    QTimer* tick_;
    QString key_;  // what the watcher's orders are signed with; it never leaves the program
    quint64 orders_ = 0;

    bool loadingWatched_ = false;  // the page's loads are followed
    bool sending_ = false;         // the browser is being sent to a route page now
    bool judgeQueued_ = false;
    Phase phase_ = Phase::kIdle;
    QString video_;
    int userRoute_ = -1;  // the route the user chose for this video
    int route_ = -1;      // the route tried or playing now
    std::vector<int> tried_;
    std::unique_ptr<PlaybackJudge> judge_;
    QString page_;              // the mark of the route page watched now, in every report of it
    QUrl sentTo_;               // the address the program sent the browser to
    bool loadStarted_ = false;  // that address's load has started: load events count from now
    double resumeAt_ = 0;       // where to seek once the film plays
    bool resumeNote_ = false;   // the place came from the recent addresses
    std::optional<MediaRef> sought_;  // the film the resume went to
    double position_ = 0;             // where the film is
    bool paused_ = false;
    std::chrono::steady_clock::time_point kept_;
};

// The status line's words for a failure.
QString FailureText(PlaybackFailure why);

}  // namespace lumaru
