#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/main_window_layout.h"
#include "app/music_window.h"
#include "app/start_picture.h"
#include "blocking/blocked_count.h"
#include "blocking/request_blocker.h"
#include "catalogue/catalogue_window.h"
#include "common/endpoints.h"
#include "common/shared_state.h"
#include "config/notice_window.h"
#include "live/live_window.h"
#include "playback/address_history.h"
#include "playback/clipboard_offer.h"
#include "playback/play_command.h"
#include "playback/route_failover.h"
#include "playback/route_health.h"
#include "playback/route_menu.h"
#include "playback/route_overrides.h"
#include "playback/route_selector.h"
#include "playback/route_settings_dialog.h"
#include "playback/route_test_window.h"
#include "playback/route_warmer.h"
#include "search/search_address.h"
#include "search/search_window.h"
#include "skin/skin_selector.h"
#include "toolkit/announcement.h"
#include "toolkit/browser.h"
#include "toolkit/clickable_label.h"
#include "toolkit/desktop.h"
#include "toolkit/first_paint.h"
#include "toolkit/gbk_text.h"
#include "toolkit/link_drop.h"
#include "toolkit/main_window_seam.h"
#include "toolkit/window_registry.h"

namespace lumaru {
namespace {

constexpr int kPanelWidth = 110;
constexpr int kPanelShift = 111;  // the browser and the toggle move one pixel past the panel
constexpr int kTopBarHeight = 40;
// A page's blocked count climbs as it loads; it is told once it stood still for this long.
constexpr int kBlockedCountSettlesMs = 2000;

const QIcon& ProgramIcon() {
    static const QIcon icon(QStringLiteral(":/assets/lumaru.ico"));
    return icon;
}

template <typename W>
void OpenDocked() {
    DockBesideMain(LoadWindow<W>());
}

}  // namespace

MainWindow::MainWindow() {
    setWindowTitle(QStringLiteral("LumaruVIP影视"));
    setWindowIcon(ProgramIcon());
    BuildLayout(this, kMainWindowLayout);
    SetOuterGeometry(50, 50, 965, 532);

    auto* routes = Control<QComboBox>(this, "组合框1");
    FillRouteSelector(routes);
    routes->setStyleSheet(QStringLiteral("QComboBox { color: #FFFFFF; background: #3A3A3A; }"));

    auto* skins = Control<QComboBox>(this, "组合框2");
    skins->addItems({QStringLiteral("皮肤1"), QStringLiteral("皮肤2"), QStringLiteral("皮肤3"),
                     QStringLiteral("皮肤4")});
    skins->setCurrentIndex(1);
    skins->setStyleSheet(QStringLiteral("QComboBox { color: #000000; background: #FFFFFF; }"));

    Control<QLineEdit>(this, "编辑框1")
        ->setText(QString::fromStdString(CurrentEndpoints().defaultVideo));
    ShowStartPicture();
    // The version signal is an edit box nobody sees; only its text-changed event matters.
    Control<QLineEdit>(this, "版本控制")->hide();

    Control<ClickableLabel>(this, "透明标签3")
        ->setAccessibleDescription(QStringLiteral("打开联系页面"));
    OrderTabs(this, {"外形框2", "外形框1", "按钮1", "超文本浏览框1", "超文本浏览框2"});

    ConnectHandlers();
    AddKeys();
    RegisterMainWindow(this, MainBrowser());
    SetRouteSettingsOpener([this] { RouteSettingsDialog::Open(this); });
}

Browser* MainWindow::MainBrowser() const {
    return Control<Browser>(this, "超文本浏览框1");
}

void MainWindow::ConnectHandlers() {
    connect(Control<QPushButton>(this, "按钮1"), &QPushButton::clicked, this,
            &MainWindow::ToggleLayout);
    connect(Control<QPushButton>(this, "按钮2"), &QPushButton::clicked, this,
            [this] { PlayCommand(*this); });
    // Enter in the address box plays, in the title box searches.
    connect(Control<QLineEdit>(this, "编辑框1"), &QLineEdit::returnPressed,
            Control<QPushButton>(this, "按钮2"), &QPushButton::click);
    connect(Control<QLineEdit>(this, "编辑框2"), &QLineEdit::returnPressed,
            Control<QPushButton>(this, "按钮7"), &QPushButton::click);
    new AddressHistory(Control<QLineEdit>(this, "编辑框1"));
    // The selected route's connection and a renderer get ready while the user is about to play.
    WarmRoutesAhead(*this);
    // A web address dropped on the window or its browsers fills the box and plays; the edit boxes
    // keep taking dropped text.
    const auto play = [this](const QString& address) { PlayAddress(address); };
    AcceptLinkDrops(this, LinkDropReach::kTargetAlone, play);
    for (const char* browser : {"超文本浏览框1", "超文本浏览框2"}) {
        AcceptLinkDrops(Control<Browser>(this, browser), LinkDropReach::kWithEveryChild, play);
    }
    connect(Control<QPushButton>(this, "按钮3"), &QPushButton::clicked, this, [this] {
        Control<QLineEdit>(this, "编辑框1")->setText(QString());
        Control<QLineEdit>(this, "编辑框2")->setText(QString());
    });
    // The site search bar: the selected platform's own search page for the typed title.
    connect(Control<QPushButton>(this, "按钮7"), &QPushButton::clicked, this, [this] {
        const std::optional<std::string> address = SiteSearchAddress(
            CurrentEndpoints().siteSearchHosts, Control<QComboBox>(this, "组合框1")->currentIndex(),
            ToGbk(Control<QLineEdit>(this, "编辑框2")->text()));
        if (address) {
            MainBrowser()->SetAddress(FromGbk(*address));
        }
    });
    connect(Control<QPushButton>(this, "按钮4"), &QPushButton::clicked, this, [] {
        CurrentDesktop().OpenAddress(QString::fromStdString(CurrentEndpoints().feedback));
    });
    connect(Control<QPushButton>(this, "按钮5"), &QPushButton::clicked, this,
            [] { LoadWindow<RouteTestWindow>(); });
    connect(Control<QCheckBox>(this, "选择框1"), &QCheckBox::clicked, this,
            [this](bool ticked) { SetAlwaysOnTop(ticked); });
    connect(Control<ClickableLabel>(this, "透明标签3"), &ClickableLabel::Activated, this, [] {
        CurrentDesktop().OpenAddress(QString::fromStdString(CurrentEndpoints().contact));
    });

    const auto onLink = [this](const char* name, auto handler) {
        connect(Control<ClickableLabel>(this, name), &ClickableLabel::Activated, this, handler);
    };
    onLink("超级链接框3", [this] { GoHome(); });
    onLink("超级链接框2", [] { OpenDocked<SearchWindow>(); });
    onLink("超级链接框1", [] { OpenDocked<LiveWindow>(); });
    onLink("超级链接框6", [] { OpenDocked<CatalogueWindow>(); });
    onLink("超级链接框5", [] { LoadWindow<MusicWindow>(); });
    onLink("超级链接框4", [this] { MainBrowser()->SetAddress(FromGbk(State().edition11)); });
    onLink("超级链接框7", [this] { MainBrowser()->SetAddress(FromGbk(State().edition10)); });

    connect(Control<QLineEdit>(this, "版本控制"), &QLineEdit::textChanged, this,
            [this] { DestroyWindow(this); });

    ConnectSkinSelector(Control<QComboBox>(this, "组合框2"));

    // The blocked requests of the main browser's page, told quietly on "播放", and to screen
    // readers once the count has settled.
    auto* settled = new QTimer(this);
    settled->setSingleShot(true);
    settled->setInterval(kBlockedCountSettlesMs);
    connect(settled, &QTimer::timeout, this,
            [this] { Announce(this, Control<QPushButton>(this, "按钮2")->toolTip()); });
    connect(new BlockedCount(MainBrowser()), &BlockedCount::Changed, this,
            [this, settled](int count) {
                Control<QPushButton>(this, "按钮2")
                    ->setToolTip(count > 0 ? QStringLiteral("本页已拦截 %1 个广告请求").arg(count)
                                           : QString());
                if (count > 0) {
                    settled->start();
                } else {
                    settled->stop();
                }
            });

    Browser* browser = MainBrowser();
    browser->OnBeforeNavigation([this](const QUrl& target) {
        if (!(goingHome_ && target == QUrl(QStringLiteral("about:blank")))) {
            UncoverBrowser();
        }
        return true;
    });
    browser->OnLoadingBegins([this] {
        if (!goingHome_) {
            UncoverBrowser();
        }
    });
    connect(browser, &QWebEngineView::loadFinished, this, [this] { goingHome_ = false; });
    browser->OnNewWindowRequested(
        [this](const QString& address) { return RedirectNewWindow(*this, address); });
    // "播放" plays on through the other routes while the chosen one fails, and F8 moves the video
    // to the next route.
    auto* failover = new RouteFailover(this, browser, Control<QComboBox>(this, "组合框1"),
                                       Control<QLineEdit>(this, "编辑框1"));
    if (auto* menu =
            Control<QComboBox>(this, "组合框1")->findChild<QMenu*>(QStringLiteral("线路菜单"))) {
        failover->AddSwitchActions(menu);
    }
}

void MainWindow::AddKeys() {
    const auto onKey = [this](const QKeySequence& keys, auto handler) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    // As in browsers: Ctrl+L to the address box, F6 into the page and back out, F11 the page full
    // screen and back (Esc brings it back too).
    onKey(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { FocusAddressBox(); });
    onKey(QKeySequence(Qt::Key_F6), [this] {
        Browser* browser = MainBrowser();
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == browser || browser->isAncestorOf(focus))) {
            FocusAddressBox();
        } else {
            browser->setFocus(Qt::ShortcutFocusReason);
        }
    });
    onKey(QKeySequence(Qt::Key_F11), [this] { MainBrowser()->ToggleFullScreen(); });
}

void MainWindow::FocusAddressBox() {
    if (!BarsOut()) {
        ToggleLayout();
    }
    auto* box = Control<QLineEdit>(this, "编辑框1");
    box->setFocus(Qt::ShortcutFocusReason);
    box->selectAll();
}

bool MainWindow::BarsOut() const {
    return Control<QFrame>(this, "外形框1")->x() != -kPanelWidth;
}

void MainWindow::ShowBars(bool out) {
    // Collapsed, the bars are out of sight: Tab passes them by and screen readers skip them.
    Control<QFrame>(this, "外形框1")->setVisible(out);
    Control<QFrame>(this, "外形框2")->setVisible(out);
    Control<QPushButton>(this, "按钮1")
        ->setAccessibleName(out ? QStringLiteral("隐藏工具栏") : QStringLiteral("显示工具栏"));
}

void MainWindow::Created() {
    ApplySavedRouteOverrides();
    SetTrayIcon(ProgramIcon(), QStringLiteral("Lumaru影视"));
    // The tray's menu: the route actions, reachable while the window sits in the tray too.
    auto* trayMenu = new QMenu(this);
    trayMenu->setObjectName(QStringLiteral("托盘菜单"));
    AddRouteActions(trayMenu, this);
    TrayIcon()->setContextMenu(trayMenu);
    Control<QFrame>(this, "外形框1")->move(-kPanelWidth, Control<QFrame>(this, "外形框1")->y());
    auto* topBar = Control<QFrame>(this, "外形框2");
    topBar->resize(topBar->width(), 0);
    auto* toggle = Control<QPushButton>(this, "按钮1");
    toggle->move(0, toggle->y());
    ShowBars(false);
    ApplyStartSkin();
    LoadWindow<NoticeWindow>();
    // The version check may have closed this window meanwhile.
    if (!IsDestroyed()) {
        setWindowTitle(FromGbk(State().edition12));
        // The browser profile with its request blocker, the small browser's page (which start the
        // browser engine) and the route check are not part of the first picture: they follow
        // once the window has painted.
        AfterFirstPaint(this, [this] {
            if (IsDestroyed()) {
                return;
            }
            RequestBlocker::Instance().Start();
            Control<Browser>(this, "超文本浏览框2")->SetAddress(FromGbk(State().edition13));
            RouteHealthBoard::Instance().Recheck();
        });
    }
}

void MainWindow::changeEvent(QEvent* event) {
    ToolkitWindow::changeEvent(event);
    // Paste and play: a platform's video address on the clipboard is offered as the window comes
    // to the front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        OfferClipboardAddress(Control<QLineEdit>(this, "编辑框1"),
                              CurrentEndpoints().platformHosts);
    }
}

void MainWindow::SizeChanged(int outerWidth, int outerHeight) {
    auto* panel = Control<QFrame>(this, "外形框1");
    panel->setGeometry(panel->x(), kTopBarHeight, panel->width(), outerHeight - kTopBarHeight);
    auto* topBar = Control<QFrame>(this, "外形框2");
    topBar->resize(outerWidth, topBar->height());
    MainBrowser()->resize(outerWidth - 30, outerHeight - 50);
    Control<QLabel>(this, "标签1")->resize(outerWidth, outerHeight);
}

void MainWindow::PositionChanged() {
    if (ReadPositionState() == kPositionMinimised) {
        HideIntoTray(ProgramIcon(), QStringLiteral("LumaruVIP"));
    }
    for (ToolkitWindow* window : std::initializer_list<ToolkitWindow*>{
             FindWindow<CatalogueWindow>(), FindWindow<LiveWindow>(), FindWindow<SearchWindow>()}) {
        if (window && window->isVisible()) {
            DockBesideMain(window);
        }
    }
}

void MainWindow::TrayEvent(int code) {
    if (code != kTrayLeftRelease) {
        return;
    }
    show();
    WritePositionState(kPositionRestoreCentred);
    SetTrayIcon(ProgramIcon(), QStringLiteral("LumaruVIP"));
}

void MainWindow::PlayAddress(const QString& address) {
    Control<QLineEdit>(this, "编辑框1")->setText(address);
    PlayCommand(*this);
}

void MainWindow::BringToFront() {
    ToolkitWindow* front = this;
    if (!isVisible()) {
        for (ToolkitWindow* standIn : std::initializer_list<ToolkitWindow*>{
                 FindWindow<NoticeWindow>(), FindWindow<RouteTestWindow>(),
                 FindWindow<MusicWindow>()}) {
            if (standIn) {
                front = standIn;
            }
        }
    }
    if (front == this && (!isVisible() || isMinimized())) {
        TrayEvent(kTrayLeftRelease);
    } else if (front->isMinimized()) {
        front->WritePositionState(kPositionNormal);
    }
    front->raise();
    front->activateWindow();
}

void MainWindow::ToggleLayout() {
    auto* panel = Control<QFrame>(this, "外形框1");
    auto* browser = MainBrowser();
    auto* toggle = Control<QPushButton>(this, "按钮1");
    if (panel->x() == -kPanelWidth) {
        panel->move(0, panel->y());
        browser->setGeometry(kPanelShift, browser->y(), browser->width() - kPanelShift,
                             browser->height());
        toggle->move(kPanelShift, toggle->y());
    } else {
        panel->move(-kPanelWidth, panel->y());
        browser->setGeometry(0, browser->y(), browser->width() + kPanelShift, browser->height());
        toggle->move(0, toggle->y());
    }
    auto* topBar = Control<QFrame>(this, "外形框2");
    topBar->resize(topBar->width(), topBar->height() == 0 ? kTopBarHeight : 0);
    ShowBars(BarsOut());
}

void MainWindow::UncoverBrowser() {
    UncoverMainBrowser(*this);
}

void MainWindow::GoHome() {
    // The browser reports the blank page's navigation after this returns; it must not cover
    // the start picture shown here again.
    goingHome_ = true;
    MainBrowser()->SetAddress(QStringLiteral("about:blank"));
    ShowStartPicture();
    SetAlwaysOnTop(false);
}

void MainWindow::ShowStartPicture() {
    StartPicture::ShowOn(Control<QLabel>(this, "图片框1"));
}

}  // namespace lumaru
