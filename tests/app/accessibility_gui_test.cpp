// Every window as a screen reader meets it: through the accessible interfaces that the desktop's
// accessibility bus reads, and by keys alone.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <vector>

#include "app/main_window.h"
#include "app/music_window.h"
#include "blocking/filter_lists_dialog.h"
#include "catalogue/catalogue_window.h"
#include "config/notice_window.h"
#include "gui_test_support.h"
#include "live/live_window.h"
#include "playback/route_settings_dialog.h"
#include "playback/route_test_window.h"
#include "search/search_window.h"
#include "shell_fixture.h"
#include "toolkit/announcement.h"
#include "toolkit/browser.h"
#include "toolkit/clickable_label.h"
#include "toolkit/desktop.h"
#include "toolkit/layout.h"
#include "toolkit/notice_strip.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {
namespace {

// What a screen reader passes through on its way to the controls, and the rows and cells of
// lists, which are named by what they hold.
bool IsStructure(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Window:
        case QAccessible::Dialog:
        case QAccessible::Client:
        case QAccessible::Border:
        case QAccessible::Pane:
        case QAccessible::Grouping:
        case QAccessible::Whitespace:
        case QAccessible::Separator:
        case QAccessible::ScrollBar:
        case QAccessible::ListItem:
        case QAccessible::TreeItem:
        case QAccessible::Row:
        case QAccessible::Column:
        case QAccessible::Cell:
        case QAccessible::ColumnHeader:
        case QAccessible::RowHeader:
        case QAccessible::MenuItem:
        case QAccessible::PopupMenu:
            return true;
        default:
            return false;
    }
}

// One window, walked.
struct Census {
    QString window;
    int controls = 0;
    int clickable = 0;  // labels that act on a click
    QStringList unnamed;
    QStringList notLinks;  // clickable labels a screen reader does not know as links
};

QString Describe(QAccessibleInterface* node) {
    const QObject* object = node->object();
    return QStringLiteral("%1 (role %2)")
        .arg(object ? object->objectName() + QLatin1Char(' ') + object->metaObject()->className()
                    : QStringLiteral("?"))
        .arg(node->role());
}

bool IsLink(QAccessibleInterface* node) {
    QAccessibleActionInterface* actions = node->actionInterface();
    const QString name = node->text(QAccessible::Name);
    return node->role() == QAccessible::Link && actions &&
           actions->actionNames().contains(QAccessibleActionInterface::pressAction()) &&
           node->state().focusable && !name.isEmpty() && name == SpokenText(name);
}

void Walk(QAccessibleInterface* node, Census& census, bool top) {
    if (!node || !node->isValid()) {
        return;
    }
    const QString name = node->text(QAccessible::Name);
    // A label out of sight with no text yet (a problem line waiting for a problem) says nothing.
    const bool silent = node->role() == QAccessible::StaticText && node->state().invisible &&
                        node->text(QAccessible::Value).isEmpty() && name.isEmpty();
    // A browser is where a page goes: it says what it shows.
    const bool browser = qobject_cast<QWebEngineView*>(node->object());
    if (!top && (!IsStructure(node->role()) || browser) && !silent) {
        ++census.controls;
        // A selector is called by its chosen item; what it is for comes from its label.
        const bool labelled = node->role() != QAccessible::ComboBox ||
                              !node->relations(QAccessible::Label).isEmpty();
        if (SpokenText(name).isEmpty() || !labelled) {
            census.unnamed << Describe(node);
        }
    }
    if (const auto* label = qobject_cast<ClickableLabel*>(node->object());
        label && label->IsLink()) {
        ++census.clickable;
        if (!IsLink(node)) {
            census.notLinks << Describe(node) + QStringLiteral(" \"") + name + QLatin1Char('"');
        }
    }
    // What a page holds is the page's own.
    if (browser) {
        return;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        Walk(node->child(i), census, false);
    }
}

Census Walk(const QString& title, QWidget* window) {
    Census census;
    census.window = title;
    Walk(QAccessible::queryAccessibleInterface(window), census, true);
    return census;
}

// What the window's notification said last, or nothing.
QString Told(const QWidget* window) {
    QWidget* notification = WindowNotification(window);
    QAccessibleInterface* spoken =
        notification ? QAccessible::queryAccessibleInterface(notification) : nullptr;
    if (!spoken || spoken->role() != QAccessible::Notification ||
        spoken->parent()->object() != window) {
        return {};
    }
    return spoken->text(QAccessible::Name);
}

class AccessibilityTest : public ShellTest {
protected:
    void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : main_, static_cast<Qt::Key>(key), modifiers);
    }

    QString FocusName() const {
        const QWidget* focus = QApplication::focusWidget();
        // A selector that takes typing has its field in the focus.
        while (focus && focus->objectName().isEmpty()) {
            focus = focus->parentWidget();
        }
        return focus ? focus->objectName() : QString();
    }
};

TEST_F(AccessibilityTest, EveryWindowNamesEveryControlAndItsClickableLabelsAreLinks) {
    LoadMain();
    std::vector<Census> walked;
    walked.push_back(Walk(QStringLiteral("主窗口"), main_));

    // The notice stays open when there is no connection.
    desktop_->connected = false;
    auto* notice = LoadWindow<NoticeWindow>();
    walked.push_back(Walk(QStringLiteral("公告"), notice));
    DestroyWindow(notice);
    desktop_->connected = true;

    const auto walkWindow = [&](const QString& title, ToolkitWindow* window) {
        walked.push_back(Walk(title, window));
        DestroyWindow(window);
    };
    walkWindow(QStringLiteral("线路测试"), LoadWindow<RouteTestWindow>());
    walkWindow(QStringLiteral("视频搜索"), LoadWindow<SearchWindow>());
    walkWindow(QStringLiteral("影片目录"), LoadWindow<CatalogueWindow>());
    walkWindow(QStringLiteral("直播"), LoadWindow<LiveWindow>());
    walkWindow(QStringLiteral("电台"), LoadWindow<MusicWindow>());

    QDialog* settings = RouteSettingsDialog::Open(main_);
    walked.push_back(Walk(QStringLiteral("线路设置"), settings));
    settings->close();
    QDialog* lists = FilterListsDialog::Open(main_);
    walked.push_back(Walk(QStringLiteral("过滤规则"), lists));
    lists->close();

    for (const int style : {kButtonsOk | kIconInformation, kButtonsYesNo | kIconQuestion,
                            kButtonsRetryCancel | kIconWarning}) {
        const auto box =
            MakeMessageBox(QStringLiteral("已经是最新版本"), style, kDefaultMessageTitle);
        box->show();
        walked.push_back(Walk(QStringLiteral("消息框 %1").arg(style, 0, 16), box.get()));
    }

    std::printf("%-16s %8s %8s %10s %10s\n", "window", "controls", "unnamed", "clickable",
                "not links");
    for (const Census& census : walked) {
        std::printf("%-16s %8d %8lld %10d %10lld\n", qPrintable(census.window), census.controls,
                    static_cast<long long>(census.unnamed.size()), census.clickable,
                    static_cast<long long>(census.notLinks.size()));
        EXPECT_GT(census.controls, 0) << qPrintable(census.window);
        EXPECT_TRUE(census.unnamed.isEmpty())
            << qPrintable(census.window + QStringLiteral(": ") + census.unnamed.join(u", "));
        EXPECT_TRUE(census.notLinks.isEmpty())
            << qPrintable(census.window + QStringLiteral(": ") + census.notLinks.join(u", "));
    }
    // The seven side links and "选择线路：", which opens the contact page.
    EXPECT_EQ(walked[0].clickable, 8);
}

TEST_F(AccessibilityTest, TheMainWindowGoesByKeysInTheOrderOfItsLayout) {
    LoadMain();
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    auto* topBar = Control<QFrame>(main_, "外形框2");
    auto* panel = Control<QFrame>(main_, "外形框1");

    // Collapsed, Tab never lands in the bars out of sight.
    for (int i = 0; i < 6; ++i) {
        Key(Qt::Key_Tab);
        const QWidget* focus = QApplication::focusWidget();
        EXPECT_FALSE(focus && (topBar->isAncestorOf(focus) || panel->isAncestorOf(focus)))
            << qPrintable(FocusName());
    }

    // Ctrl+L: the bars come out and the address box has the focus, its text chosen.
    Key(Qt::Key_L, Qt::ControlModifier);
    auto* address = Control<QLineEdit>(main_, "编辑框1");
    EXPECT_EQ(QApplication::focusWidget(), address);
    EXPECT_TRUE(address->hasSelectedText());
    EXPECT_TRUE(topBar->isVisible() && panel->isVisible());
    EXPECT_EQ(Control<QPushButton>(main_, "按钮1")->accessibleName(), QStringLiteral("隐藏工具栏"));

    // Tab goes along the top bar, down the side panel, to the toggle and into the page.
    Control<QWidget>(main_, "超级按钮1")->setFocus(Qt::TabFocusReason);
    QStringList order{FocusName()};
    for (int i = 0; i < 19; ++i) {
        Key(Qt::Key_Tab);
        order << FocusName();
    }
    EXPECT_EQ(order, QStringList({"超级按钮1",   "透明标签3",   "组合框1",     "编辑框1",
                                  "按钮2",       "编辑框2",     "按钮7",       "按钮3",
                                  "选择框1",     "组合框2",     "超级链接框3", "超级链接框2",
                                  "超级链接框1", "超级链接框6", "超级链接框5", "超级链接框4",
                                  "超级链接框7", "按钮5",       "按钮4",       "按钮1"}));

    // The route selector picks by keys; Enter on "播放" plays the chosen route.
    auto* routes = Control<QComboBox>(main_, "组合框1");
    routes->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Down);
    EXPECT_EQ(routes->currentIndex(), 1);
    Control<QPushButton>(main_, "按钮2")->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Return);
    Browser* browser = main_->MainBrowser();
    ASSERT_TRUE(WaitUntil([&] {
        return browser->url().toString().startsWith(QString::fromStdString(RoutePrefix(1)));
    }));

    // F6 into the page and back out to the address box.
    Key(Qt::Key_F6);
    ASSERT_TRUE(WaitUntil([&] {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == browser || browser->isAncestorOf(focus));
    }));
    Key(Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), address);

    // F11 shows the page full screen, Esc brings it back.
    Key(Qt::Key_F11);
    FullScreenWindow* full = browser->FullScreen();
    ASSERT_TRUE(full);
    full->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(full));
    full->View()->setFocus();
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !browser->FullScreen(); }));
    EXPECT_EQ(browser->page(), browser->BrowserPage());
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));

    // A link fires with Enter and with Space.
    Control<QWidget>(main_, "超级链接框2")->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Return);
    EXPECT_TRUE(FindWindow<SearchWindow>());
    Control<QWidget>(main_, "超级链接框6")->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Space);
    EXPECT_TRUE(FindWindow<CatalogueWindow>());

    // Space on the toggle puts the bars away again.
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    Control<QWidget>(main_, "按钮1")->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Space);
    EXPECT_FALSE(topBar->isVisible() || panel->isVisible());
}

// Each is told through its window's notification, which a screen reader speaks as it shows (the
// desktop test hears it on the accessibility bus).
TEST_F(AccessibilityTest, StatusLinesListsAndRefusalsAreToldThroughTheirWindow) {
    LoadMain();
    EXPECT_EQ(Told(main_), QString());

    // The status line over the browser.
    auto* strip = main_->MainBrowser()->findChild<NoticeStrip*>();
    ASSERT_TRUE(strip);
    strip->Show(QStringLiteral("线路3无法播放，正在换到线路9"), 0);
    EXPECT_EQ(Told(main_), QStringLiteral("线路3无法播放，正在换到线路9"));

    // A list's progress.
    auto* live = LoadWindow<LiveWindow>();
    QTest::mouseClick(Control<QPushButton>(live, "按钮1"), Qt::LeftButton);
    EXPECT_EQ(Told(live), QStringLiteral("正在读取…"));
    DestroyWindow(live);

    // A refused prefix in the route settings.
    auto* settings = RouteSettingsDialog::Open(main_);
    settings->findChild<QLineEdit*>(QStringLiteral("自己的前缀2"))
        ->setText(QStringLiteral("ftp://x"));
    for (QPushButton* button : settings->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("保存")) {
            button->click();
        }
    }
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(Told(settings).startsWith(QStringLiteral("没有保存。芒果线路：")))
        << qPrintable(Told(settings));
    settings->close();
}

}  // namespace
}  // namespace lumaru::test
