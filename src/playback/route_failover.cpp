#include "playback/route_failover.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageAuthenticationCode>
#include <QShortcut>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <cmath>

#include "common/shared_state.h"
#include "playback/address_history.h"
#include "playback/route_health.h"
#include "playback/route_order.h"
#include "playback/route_table.h"
#include "toolkit/browser.h"
#include "toolkit/gbk_text.h"
#include "toolkit/notice_strip.h"
#include "toolkit/user_settings.h"

namespace lumaru {
namespace {

using Clock = std::chrono::steady_clock;

const QString kWatchScript = QStringLiteral("playback-watch");
const QString kAutoSwitchKey = QStringLiteral("playback/autoSwitch");
// What a route page shows when it cannot play a video, unless the configuration page says more.
const QString kDefaultFailureText = QStringLiteral("解析失败");
// A watcher's message is a few hundred bytes; more is none of its.
constexpr int kMaxMessage = 64 * 1024;
// The place of the film is kept when it pauses, when it leaves, and this often while it plays,
// and only between these bounds: the first seconds are no place worth going back to, nor are the
// last ones.
constexpr std::chrono::seconds kKeepEvery{60};
constexpr double kWorthKeeping = 5;
constexpr double kNearTheEnd = 10;
// How long the status line tells of a route that plays after a switch.
constexpr int kSwitchedNoteMs = 4000;
constexpr int kResumeNoteMs = 12000;

QString RouteName(int route) {
    return QStringLiteral("线路%1").arg(route + 1);
}

// "1:02:03" or "12:34".
QString PlaceText(double seconds) {
    const auto whole = static_cast<long>(seconds);
    const long hours = whole / 3600;
    const QString minutesSeconds =
        QStringLiteral("%1:%2")
            .arg(whole / 60 % 60, hours > 0 ? 2 : 1, 10, QLatin1Char('0'))
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesSeconds) : minutesSeconds;
}

// The watcher's source with this run's key for orders, the mark of the page it watches and the
// failure texts in it.
QString WatchScript(const QString& key, const QString& page) {
    QFile file(QStringLiteral(":/playback/playback_watch.js"));
    file.open(QIODevice::ReadOnly);
    QString source = QString::fromUtf8(file.readAll());
    QStringList texts =
        FromGbk(State().routeFailureTexts).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (texts.isEmpty()) {
        texts << kDefaultFailureText;
    }
    const QByteArray json =
        QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact);
    return source.replace(QStringLiteral("%KEY%"), key)
        .replace(QStringLiteral("%PAGE%"), page)
        .replace(QStringLiteral("%FAILURE_TEXTS%"), QString::fromUtf8(json));
}

bool IsPlainId(const QString& id) {
    if (id.isEmpty() || id.size() > 64) {
        return false;
    }
    for (const QChar c : id) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))) {
            return false;
        }
    }
    return true;
}

// A report of the watcher of the page marked `page`; nothing for another page's, or for what is
// not a report.
std::optional<FrameReport> ReadReport(const QString& text, const QString& page) {
    if (text.size() > kMaxMessage) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("page")).toString() != page) {
        return std::nullopt;
    }
    FrameReport report;
    const QString frame = object.value(QStringLiteral("frame")).toString();
    if (!IsPlainId(frame)) {
        return std::nullopt;
    }
    report.frame = frame.toStdString();
    report.top = object.value(QStringLiteral("top")).toBool();
    report.saysFailed = object.value(QStringLiteral("failed")).toBool();
    report.view = object.value(QStringLiteral("view")).toInt();
    for (const QJsonValue& value : object.value(QStringLiteral("media")).toArray()) {
        const QJsonObject media = value.toObject();
        MediaState state;
        state.id = media.value(QStringLiteral("id")).toInt();
        const double duration = media.value(QStringLiteral("duration")).toDouble();
        state.duration = duration < 0 ? INFINITY : duration;
        state.position = media.value(QStringLiteral("position")).toDouble();
        state.paused = media.value(QStringLiteral("paused")).toBool(true);
        state.ended = media.value(QStringLiteral("ended")).toBool();
        state.error = media.value(QStringLiteral("error")).toInt();
        state.area = media.value(QStringLiteral("area")).toInt();
        state.ready = media.value(QStringLiteral("ready")).toInt();
        state.network = media.value(QStringLiteral("network")).toInt();
        state.rate = media.value(QStringLiteral("rate")).toDouble(1);
        if (!std::isfinite(state.position) || state.position < 0 || std::isnan(state.duration) ||
            !std::isfinite(state.rate)) {
            continue;
        }
        report.media.push_back(state);
    }
    return report;
}

// How an address reads once its escapes are undone: what the program composed and what the
// engine made of it compare alike.
QString Plain(const QUrl& address) {
    return QUrl::fromPercentEncoding(address.toEncoded());
}

// The video address after a route's prefix in an address the route page went to; empty when the
// address is not the route's.
QString VideoAfterPrefix(const QUrl& target, const std::string& prefix) {
    if (prefix.empty()) {
        return {};
    }
    const QString plainPrefix = Plain(QUrl(FromGbk(prefix)));
    const QString plainTarget = Plain(target);
    if (plainPrefix.isEmpty() || !plainTarget.startsWith(plainPrefix)) {
        return {};
    }
    return plainTarget.mid(plainPrefix.size()).trimmed();
}

}  // namespace

QString FailureText(PlaybackFailure why) {
    switch (why) {
        case PlaybackFailure::kNone:
            break;
        case PlaybackFailure::kNoAddress:
            return QStringLiteral("没有地址");
        case PlaybackFailure::kErrorPage:
            return QStringLiteral("页面出错");
        case PlaybackFailure::kNoConnection:
            return QStringLiteral("连不上");
        case PlaybackFailure::kNoAnswer:
            return QStringLiteral("没有回应");
        case PlaybackFailure::kMediaError:
            return QStringLiteral("视频出错");
        case PlaybackFailure::kNoVideo:
            return QStringLiteral("视频没有播放");
        case PlaybackFailure::kRouteSaysFailed:
            return QStringLiteral("线路解析失败");
    }
    return {};
}

RouteFailover::RouteFailover(QWidget* main, Browser* browser, QComboBox* selector,
                             QLineEdit* addressBox)
    : QObject(main),
      browser_(browser),
      selector_(selector),
      addressBox_(addressBox),
      status_(new NoticeStrip(browser)),
      tick_(new QTimer(this)),
      key_(Browser::NewSecret()) {
    setObjectName(QStringLiteral("换线路"));
    // The press is the click a page's player waits for.
    browser_->SetMediaStartsWithoutClick(true);
    connect(browser_, &Browser::ProgramScriptMessage, this, &RouteFailover::Message);
    connect(browser_, &Browser::PageNavigates, this, &RouteFailover::PageNavigates);
    connect(browser_, &Browser::AddressSet, this, [this] {
        // The program sent the browser elsewhere (the catalogue, a pop-up, home...).
        if (!sending_) {
            Stop();
        }
    });
    // A route the user picks is the user's choice again.
    connect(selector_, &QComboBox::activated, this, [this](int route) { userRoute_ = route; });
    connect(status_, &NoticeStrip::ButtonClicked, this, [this] {
        Seek(0);
        if (AddressHistory* history = AddressHistory::Of(addressBox_)) {
            history->SetPosition(video_, 0);
        }
        resumeAt_ = 0;
        status_->hide();
    });
    tick_->setInterval(250);
    connect(tick_, &QTimer::timeout, this, &RouteFailover::Tick);
    for (const auto& [keys, step] : {std::pair(QKeySequence(Qt::Key_F8), 1),
                                     std::pair(QKeySequence(Qt::SHIFT | Qt::Key_F8), -1)}) {
        auto* shortcut = new QShortcut(keys, main);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { Switch(step); });
    }
}

RouteFailover::~RouteFailover() {
    // The address box, and the recent addresses with it, may have gone with the window already;
    // the place was kept a few seconds ago then.
    if (addressBox_) {
        KeepPosition(true);
    }
}

RouteFailover* RouteFailover::Of(const QWidget* main) {
    return main ? main->findChild<RouteFailover*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool RouteFailover::AutoSwitch() {
    return ReadSetting(kAutoSwitchKey, true).toBool();
}

void RouteFailover::SetAutoSwitch(bool on) {
    WriteSettings({{kAutoSwitchKey, on}});
}

void RouteFailover::AddAutoSwitchAction(QMenu* menu) {
    QAction* action = menu->addAction(QStringLiteral("自动换线路"));
    action->setObjectName(QStringLiteral("自动换线路"));
    action->setCheckable(true);
    action->setChecked(AutoSwitch());
    connect(action, &QAction::toggled, menu, [](bool on) { SetAutoSwitch(on); });
    connect(menu, &QMenu::aboutToShow, action, [action] { action->setChecked(AutoSwitch()); });
}

void RouteFailover::AddSwitchActions(QMenu* menu) {
    QAction* first = menu->actions().value(0);
    QAction* next = new QAction(QStringLiteral("换下一条线路"), menu);
    next->setShortcut(QKeySequence(Qt::Key_F8));
    connect(next, &QAction::triggered, this, [this] { Switch(1); });
    QAction* previous = new QAction(QStringLiteral("换上一条线路"), menu);
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    connect(previous, &QAction::triggered, this, [this] { Switch(-1); });
    // The menu's own items keep the keys only as a reminder: the window's shortcuts act.
    for (QAction* action : {next, previous}) {
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    menu->insertActions(first, {next, previous});
    menu->insertSeparator(first);
}

std::optional<PlaybackJudge::MainVideo> RouteFailover::MainVideo() const {
    return judge_ ? judge_->Main() : std::nullopt;
}

QString RouteFailover::StatusText() const {
    return status_->Text();
}

void RouteFailover::Play(int route, const QString& video) {
    KeepPosition(true);
    // A selector still showing a route the program moved to stands for the user's own choice.
    if (route == route_ && userRoute_ >= 0 && phase_ != Phase::kIdle) {
        route = userRoute_;
    }
    video_ = video;
    userRoute_ = route;
    tried_.clear();
    const AddressHistory* history = AddressHistory::Of(addressBox_);
    resumeAt_ = history ? history->Position(video) : 0;
    resumeNote_ = resumeAt_ > 0;
    status_->hide();
    Go(route, resumeAt_);
}

void RouteFailover::Switch(int step) {
    const RouteTable routes = PlayingRoutes();
    int from = phase_ == Phase::kIdle ? selector_->currentIndex() : route_;
    if (phase_ == Phase::kIdle) {
        video_ = addressBox_->text();
        resumeAt_ = 0;
    } else {
        KeepPosition(true);
        resumeAt_ = phase_ == Phase::kPlaying && sought_ ? position_ : resumeAt_;
    }
    if (video_.isEmpty()) {
        return;
    }
    from = std::max(from, 0);
    for (int i = 1; i < kRouteCount; ++i) {
        const int route = ((from + step * i) % kRouteCount + kRouteCount) % kRouteCount;
        if (!routes[static_cast<std::size_t>(route)].empty()) {
            tried_.clear();
            resumeNote_ = false;
            userRoute_ = route;
            status_->Show(resumeAt_ > kWorthKeeping
                              ? QStringLiteral("换到%1，从 %2 接着播放")
                                    .arg(RouteName(route), PlaceText(resumeAt_))
                              : QStringLiteral("换到%1").arg(RouteName(route)),
                          0);
            Go(route, resumeAt_);
            return;
        }
    }
}

void RouteFailover::Go(int route, double seekTo) {
    Watch(route, seekTo, {});
    const RouteTable routes = PlayingRoutes();
    if (routes[static_cast<std::size_t>(route)].empty()) {
        RouteDidNotPlay(PlaybackFailure::kNoAddress);
        return;
    }
    if (selector_->currentIndex() != route) {
        selector_->setCurrentIndex(route);
    }
    const QString address = FromGbk(ComposeRouteAddress(routes, route, ToGbk(video_)));
    sentTo_ = QUrl(address);
    sending_ = true;
    browser_->SetAddress(address);
    sending_ = false;
    if (!loadingWatched_) {
        loadingWatched_ = true;
        connect(browser_->BrowserPage(), &QWebEnginePage::loadingChanged, this,
                &RouteFailover::Loading);
    }
}

// Starts watching the route page that comes next, under a mark of its own: the watcher of every
// document made from now on carries it, and what a page made before says is dropped. A mark
// already given to the watcher is kept.
void RouteFailover::Watch(int route, double seekTo, const QString& page) {
    route_ = route;
    resumeAt_ = seekTo;
    position_ = 0;
    paused_ = false;
    sought_.reset();
    sentTo_.clear();
    loadStarted_ = false;
    judge_ = std::make_unique<PlaybackJudge>(Clock::now());
    SetPhase(Phase::kWaiting);
    if (page.isEmpty()) {
        // The watcher is made at the first press, once the configuration page has given its
        // failure texts; the page (and the browser engine) is made by the press too, never before.
        page_ = Browser::NewSecret();
        browser_->AddProgramScript(kWatchScript, WatchScript(key_, page_));
    } else {
        page_ = page;
    }
    tick_->start();
}

void RouteFailover::RouteDidNotPlay(PlaybackFailure why) {
    emit RouteFailed(route_, why, judge_ ? judge_->decidedAfter() : std::chrono::milliseconds(0));
    tried_.push_back(route_);
    const std::vector<int> next =
        AutoSwitch() ? RoutesToTry(PlayingRoutes(), RouteHealthBoard::Instance().Results(), tried_)
                     : std::vector<int>();
    if (next.empty()) {
        tick_->stop();
        SetPhase(Phase::kFailed);
        const bool none =
            why == PlaybackFailure::kNoAddress && tried_.size() == 1 &&
            RoutesToTry(PlayingRoutes(), RouteHealthBoard::Instance().Results(), {}).empty();
        if (none) {
            status_->Show(QStringLiteral("没有可用的线路：请右键线路选择框，在“线路设置…”里填写"),
                          0);
        } else if (!AutoSwitch() || tried_.size() == 1) {
            status_->Show(
                QStringLiteral("%1无法播放（%2）").arg(RouteName(route_), FailureText(why)), 0);
        } else {
            status_->Show(QStringLiteral("试过的%1条线路都无法播放这个视频，请稍后再试或换一个地址")
                              .arg(tried_.size()),
                          0);
        }
        if (userRoute_ >= 0 && selector_->currentIndex() != userRoute_) {
            selector_->setCurrentIndex(userRoute_);
        }
        return;
    }
    status_->Show(
        QStringLiteral("%1无法播放，正在换到%2").arg(RouteName(route_), RouteName(next.front())),
        0);
    Go(next.front(), resumeAt_);
}

void RouteFailover::Loading(const QWebEngineLoadingInfo& info) {
    if (!judge_ || phase_ == Phase::kIdle || phase_ == Phase::kFailed) {
        return;
    }
    // Loads count from the start of the one the program asked for: an older page's late end is
    // none of this route's.
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        loadStarted_ = loadStarted_ || Plain(info.url()) == Plain(sentTo_);
        return;
    }
    if (!loadStarted_ || info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
        return;
    }
    const Clock::time_point now = Clock::now();
    const bool httpError = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
                           info.errorCode() >= 400;
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus || info.isErrorPage() ||
        httpError) {
        const bool unreachable =
            info.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain ||
            info.errorDomain() == QWebEngineLoadingInfo::DnsErrorDomain;
        judge_->LoadFailed(
            unreachable ? PlaybackFailure::kNoConnection : PlaybackFailure::kErrorPage, now);
    } else {
        judge_->Loaded(now);
    }
    JudgeSoon();
}

void RouteFailover::Message(const QString& name, const QString& text) {
    if (name != kWatchScript || !judge_ || phase_ == Phase::kIdle || phase_ == Phase::kFailed) {
        return;
    }
    if (const std::optional<FrameReport> report = ReadReport(text, page_)) {
        judge_->Report(*report, Clock::now());
        JudgeSoon();
    }
}

// The route page went elsewhere by itself. On its way to its player (a redirect) it is still the
// route page; an episode picked inside it (the route's prefix before another video address)
// becomes the video played, watched under a new mark from its first document on; anything else
// ends the watch.
void RouteFailover::PageNavigates(const QUrl& target, QWebEnginePage::NavigationType type) {
    if (phase_ == Phase::kIdle || type == QWebEnginePage::NavigationTypeRedirect) {
        return;
    }
    const QString video =
        type == QWebEnginePage::NavigationTypeBackForward
            ? QString()
            : VideoAfterPrefix(target, PlayingRoutes()[static_cast<std::size_t>(route_)]);
    QString page;
    if (!video.isEmpty()) {
        page = Browser::NewSecret();
        browser_->AddProgramScript(kWatchScript, WatchScript(key_, page));
    }
    // The rest waits for the engine's question to be answered.
    QMetaObject::invokeMethod(
        this,
        [this, video, page, target] {
            if (video.isEmpty()) {
                Stop();
            } else {
                Adopt(video, page, target);
            }
        },
        Qt::QueuedConnection);
}

void RouteFailover::Adopt(const QString& video, const QString& page, const QUrl& target) {
    if (phase_ == Phase::kIdle) {
        return;
    }
    KeepPosition(true);
    AddressHistory* history = AddressHistory::Of(addressBox_);
    if (video != video_) {
        video_ = video;
        addressBox_->setText(video);
        if (history) {
            history->Add(video);
        }
    }
    tried_.clear();
    userRoute_ = route_;
    status_->hide();
    Watch(route_, history ? history->Position(video) : 0, page);
    resumeNote_ = resumeAt_ > 0;
    // Its load has started already, by the page's own hand.
    sentTo_ = target;
    loadStarted_ = true;
}

// Judging waits for the engine's callback to return: a route that failed sends the browser on.
void RouteFailover::JudgeSoon() {
    if (!judgeQueued_) {
        judgeQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            judgeQueued_ = false;
            Tick();
        });
    }
}

void RouteFailover::Tick() {
    if (!judge_ || phase_ == Phase::kIdle || phase_ == Phase::kFailed) {
        return;
    }
    const Clock::time_point now = Clock::now();
    judge_->Tick(now);
    if (const std::optional<MediaRef> player = judge_->ToStart(now)) {
        Order(*player, QStringLiteral("play"), 0);
        judge_->Started(now);
    }
    switch (judge_->state()) {
        case PlaybackJudge::State::kWaiting:
            break;
        case PlaybackJudge::State::kFailed:
            RouteDidNotPlay(judge_->failure());
            break;
        case PlaybackJudge::State::kWaitsForClick:
            if (phase_ != Phase::kWaitsForClick) {
                SetPhase(Phase::kWaitsForClick);
                status_->Show(
                    QStringLiteral("%1已就绪：请点击播放器开始播放").arg(RouteName(route_)), 0);
            }
            break;
        case PlaybackJudge::State::kPlaying:
            if (phase_ != Phase::kPlaying) {
                StartedPlaying();
            }
            FollowMain();
            break;
    }
}

void RouteFailover::StartedPlaying() {
    const bool waitedForClick = phase_ == Phase::kWaitsForClick;
    SetPhase(Phase::kPlaying);
    if (waitedForClick) {
        status_->hide();
    } else if (!tried_.empty() || !status_->Text().isEmpty()) {
        status_->Show(QStringLiteral("%1正在播放").arg(RouteName(route_)), kSwitchedNoteMs);
    }
}

// Follows the film: goes on from the place to resume once it plays, and from where it was when the
// player is rebuilt under it, and keeps where it is.
void RouteFailover::FollowMain() {
    const auto main = judge_->Main();
    if (!main || !main->film) {
        return;
    }
    const MediaRef film{main->frame, main->id};
    if (sought_ != film) {
        const double place = sought_ ? position_ : resumeAt_;
        sought_ = film;
        if (place > kWorthKeeping &&
            (std::isinf(main->duration) || main->duration > place + kNearTheEnd)) {
            Seek(place);
            position_ = place;
            if (resumeNote_) {
                resumeNote_ = false;
                status_->Show(QStringLiteral("从上次看到的 %1 接着播放").arg(PlaceText(place)),
                              kResumeNoteMs, QStringLiteral("从头播放"));
            }
            return;
        }
    }
    position_ = main->position;
    // A pause is a place the user may come back to.
    KeepPosition(main->paused && !paused_);
    paused_ = main->paused;
}

// An order to the watcher of the route page, signed with the key: it reads
// "number|page|frame|video|what|seconds".
void RouteFailover::Order(const MediaRef& media, const QString& what, double seconds) {
    const QString order = QStringLiteral("%1|%2|%3|%4|%5|%6")
                              .arg(++orders_)
                              .arg(page_, QString::fromStdString(media.frame))
                              .arg(media.id)
                              .arg(what)
                              .arg(seconds, 0, 'f', 1);
    const QString code = QString::fromLatin1(
        QMessageAuthenticationCode::hash(order.toUtf8(), key_.toUtf8(), QCryptographicHash::Sha256)
            .toHex());
    browser_->RunInProgramWorld(
        QStringLiteral("globalThis.lumaruObey && lumaruObey({lumaruOrder: '%1', code: '%2'});")
            .arg(order, code));
}

void RouteFailover::Seek(double position) {
    if (const auto main = judge_ ? judge_->Main() : std::nullopt) {
        Order({main->frame, main->id}, QStringLiteral("seek"), position);
    }
}

void RouteFailover::KeepPosition(bool now) {
    if (phase_ != Phase::kPlaying || !judge_ || video_.isEmpty()) {
        return;
    }
    const Clock::time_point time = Clock::now();
    if (!now && time - kept_ < kKeepEvery) {
        return;
    }
    const auto main = judge_->Main();
    AddressHistory* history = AddressHistory::Of(addressBox_);
    // An ad's place is none to come back to.
    if (!main || !main->film || !history) {
        return;
    }
    kept_ = time;
    // A live stream has no place to come back to; a video played to its end starts over.
    const bool over = main->ended || std::isinf(main->duration) ||
                      (main->duration > 0 && main->position >= main->duration - kNearTheEnd);
    history->SetPosition(video_, over || main->position < kWorthKeeping ? 0 : main->position);
}

void RouteFailover::Stop() {
    if (phase_ == Phase::kIdle) {
        return;
    }
    KeepPosition(true);
    tick_->stop();
    judge_.reset();
    page_.clear();
    status_->hide();
    SetPhase(Phase::kIdle);
}

void RouteFailover::SetPhase(Phase phase) {
    if (phase_ != phase || phase == Phase::kWaiting) {
        phase_ = phase;
        emit PhaseChanged(phase, route_);
    }
}

}  // namespace lumaru
