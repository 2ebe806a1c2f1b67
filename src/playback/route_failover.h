#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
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
// user's own choice stays for the next press. Where a video was left is kept with the recent
// addresses, and playing it again goes on from there. F8 and Shift+F8 (and the selector's menu)
// move the video to the next or previous route, on from where it was.
class RouteFailover final : public QObject {
    Q_OBJECT

public:
    enum class Phase { kIdle, kWaiting, kPlaying, kFailed };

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
    void RouteDidNotPlay(PlaybackFailure why);
    void Loading(const QWebEngineLoadingInfo& info);
    void Message(const QString& name, const QString& text);
    void Tick();
    void StartedPlaying();
    void KeepPosition(bool now);
    void Seek(double position);
    void Stop();
    void SetPhase(Phase phase);

    // The main window's widgets: its children go before this one does.
    QPointer<Browser> browser_;
    QPointer<QComboBox> selector_;
    QPointer<QLineEdit> addressBox_;
    QPointer<NoticeStrip> status_;
    QTimer* tick_;
    QString command_;  // the secret the watcher obeys

    bool watching_ = false;        // the watcher is in the browser
    bool loadingWatched_ = false;  // the page's loads are followed
    bool sending_ = false;         // the browser is being sent to a route page now
    Phase phase_ = Phase::kIdle;
    QString video_;
    int userRoute_ = -1;  // the route the user chose for this video
    int route_ = -1;      // the route tried or playing now
    std::vector<int> tried_;
    std::unique_ptr<PlaybackJudge> judge_;
    std::set<QString> retired_;  // frames of pages the browser has left
    std::set<QString> frames_;   // frames of the page now
    double resumeAt_ = 0;        // where to seek once the route plays
    bool resumeNote_ = false;    // the place came from the recent addresses
    double position_ = 0;        // where the main video is
    std::chrono::steady_clock::time_point kept_;
};

// The status line's words for a failure.
QString FailureText(PlaybackFailure why);

}  // namespace lumaru
