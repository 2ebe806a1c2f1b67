// Everyday comfort in the main window: Enter acts, the address box remembers, a platform's
// address on the clipboard is offered, a dropped link plays, and a crashed page recovers.
#include <signal.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>

#include "app/main_window.h"
#include "gui_test_support.h"
#include "playback/address_history.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/layout.h"
#include "toolkit/program_pages.h"
#include "toolkit/user_folders.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

class ComfortTest : public ShellTest {
protected:
    QLineEdit* Box() const { return Control<QLineEdit>(main_, "编辑框1"); }
    AddressHistory* History() const { return AddressHistory::Of(Box()); }

    bool BrowserReaches(const QString& address) const {
        return WaitUntil([&] { return main_->MainBrowser()->url() == QUrl(address); });
    }

    void PlayByEnter(const QString& address) {
        Box()->setText(address);
        QTest::keyClick(Box(), Qt::Key_Return);
    }

    // Another window comes to the front, then the main window again, as a user switches back.
    void Reactivate() {
        QWidget other;
        other.show();
        other.activateWindow();
        [[maybe_unused]] const bool away = QTest::qWaitForWindowActive(&other);
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
        QTest::qWait(50);
    }

    // Sends a drag and a drop of `mime` to `target`, as the window system does; answers whether
    // the drop was taken.
    static bool Drop(QWidget* target, QMimeData* mime) {
        const QPoint at(30, 30);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        return enter.isAccepted() && drop.isAccepted();
    }
};

TEST_F(ComfortTest, EnterPlaysInTheAddressBoxAndSearchesInTheTitleBox) {
    LoadMain();
    const QString video = Url("/v_enter.html");
    PlayByEnter(video);
    EXPECT_TRUE(BrowserReaches(QString::fromStdString(RoutePrefix(0)) + video));

    Control<QLineEdit>(main_, "编辑框2")->setText(QStringLiteral("ab"));
    QTest::keyClick(Control<QLineEdit>(main_, "编辑框2"), Qt::Key_Enter);
    EXPECT_TRUE(WaitUntil([&] {
        return main_->MainBrowser()->url().toString().startsWith(Url("/sitesearch/0"));
    })) << main_->MainBrowser()->url().toString().toStdString();
}

TEST_F(ComfortTest, TheBoxRemembersTheLastTwentyDistinctAddressesAcrossAStart) {
    LoadMain();
    for (int i = 0; i < 22; ++i) {
        PlayByEnter(Url("/v" + std::to_string(i) + ".html"));
    }
    PlayByEnter(Url("/v5.html"));  // played again: to the front, once
    QStringList expected = {Url("/v5.html")};
    for (int i = 21; expected.size() < 20; --i) {
        if (i != 5) {
            expected << Url("/v" + std::to_string(i) + ".html");
        }
    }
    EXPECT_EQ(History()->Addresses(), expected);

    CloseAllWindowsAndReset(/*keepUserFiles=*/true);
    SetEndpoints(LoopbackEndpoints(*server_));
    LoadMain();
    EXPECT_EQ(History()->Addresses(), expected);
    // The Down key shows them all; typing shows those that hold the text.
    Box()->setFocus();
    Box()->clear();
    QTest::keyClick(Box(), Qt::Key_Down);
    QAbstractItemView* popup = Box()->completer()->popup();
    ASSERT_TRUE(WaitUntil([&] { return popup->isVisible(); }));
    EXPECT_EQ(popup->model()->rowCount(), 20);
    QTest::keyClick(popup, Qt::Key_Escape);
    QTest::keyClicks(Box(), "v1");
    ASSERT_TRUE(WaitUntil([&] { return popup->isVisible(); }));
    EXPECT_EQ(popup->model()->rowCount(), 10);  // v10 to v19

    // "清除记录" in the box's context menu forgets them, for the next start too.
    emit Box()->customContextMenuRequested(QPoint(5, 5));
    QAction* clear = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            for (QAction* action : widget->actions()) {
                if (action->text() == QStringLiteral("清除记录") && widget->isVisible()) {
                    clear = action;
                }
            }
        }
        return clear != nullptr;
    }));
    clear->trigger();
    EXPECT_TRUE(History()->Addresses().isEmpty());
    CloseAllWindowsAndReset(/*keepUserFiles=*/true);
    SetEndpoints(LoopbackEndpoints(*server_));
    LoadMain();
    EXPECT_TRUE(History()->Addresses().isEmpty());
}

TEST_F(ComfortTest, ADamagedHistoryFileGivesNoListAndNoCrash) {
    for (const QByteArray& damaged : {QByteArray("Lumaru recent addresses 1\nhttp://a/\nhttp://b/"),
                                      QByteArray("\x00\xff\x01", 3), QByteArray()}) {
        ASSERT_TRUE(WriteFileAtomically(AddressHistory::FilePath(), damaged));
        LoadMain();
        EXPECT_TRUE(History()->Addresses().isEmpty());
        PlayByEnter(Url("/v.html"));
        EXPECT_EQ(History()->Addresses(), QStringList{Url("/v.html")});
        CloseAllWindowsAndReset();
        SetEndpoints(LoopbackEndpoints(*server_));
    }
}

// A platform's address on the clipboard is offered as the window comes to the front; another
// address is not; and nothing plays until the user presses Enter.
TEST_F(ComfortTest, APlatformAddressOnTheClipboardIsOfferedAndPlaysOnlyOnEnter) {
    LoadMain();
    const QString before = Box()->text();
    QGuiApplication::clipboard()->setText(QStringLiteral("http://elsewhere.example/v.html"));
    Reactivate();
    EXPECT_EQ(Box()->text(), before);

    // The platforms' hosts are the loopback server's in these tests.
    const QString platform = Url("/v_clip.html");
    QGuiApplication::clipboard()->setText(platform);
    Reactivate();
    EXPECT_EQ(Box()->text(), platform);
    EXPECT_EQ(Box()->selectedText(), platform);
    EXPECT_EQ(Box()->toolTip(), QStringLiteral("按 Enter 播放"));
    QTest::qWait(800);
    EXPECT_TRUE(main_->MainBrowser()->url().isEmpty());
    for (const Request& request : BrowserRequests()) {
        EXPECT_EQ(request.target.find("v_clip"), std::string::npos) << request.target;
    }

    QTest::keyClick(Box(), Qt::Key_Return);
    EXPECT_TRUE(BrowserReaches(QString::fromStdString(RoutePrefix(0)) + platform));
}

TEST_F(ComfortTest, ADroppedWebAddressPlaysAndADroppedFileDoesNothing) {
    LoadMain();
    // The main browser shows a page, so that its view is there to be dropped on.
    main_->MainBrowser()->SetAddress(Url("/first.html"));
    ASSERT_TRUE(BrowserReaches(Url("/first.html")));
    QWidget* view = main_->MainBrowser()->focusProxy();
    ASSERT_NE(view, nullptr);

    auto* file = new QMimeData;
    file->setUrls({QUrl(QStringLiteral("file:///etc/passwd"))});
    EXPECT_FALSE(Drop(view, file));
    auto* text = new QMimeData;
    text->setText(QStringLiteral("just some words"));
    EXPECT_FALSE(Drop(main_, text));
    QTest::qWait(500);
    EXPECT_EQ(main_->MainBrowser()->url(), QUrl(Url("/first.html")));

    // The edit boxes keep taking dropped text.
    auto* words = new QMimeData;
    words->setText(QStringLiteral("绝地"));
    auto* title = Control<QLineEdit>(main_, "编辑框2");
    title->clear();
    EXPECT_TRUE(Drop(title, words));
    EXPECT_EQ(title->text(), QStringLiteral("绝地"));
    delete words;

    auto* link = new QMimeData;
    link->setUrls({QUrl(Url("/v_dropped.html"))});
    EXPECT_TRUE(Drop(view, link));
    EXPECT_EQ(Box()->text(), Url("/v_dropped.html"));
    EXPECT_TRUE(BrowserReaches(QString::fromStdString(RoutePrefix(0)) + Url("/v_dropped.html")));
    delete file;
    delete text;
    delete link;
}

// A renderer killed by its process id leaves a page of the program's own with "重新加载", in
// that browser only; the button brings the page back.
TEST_F(ComfortTest, AKilledPageShowsTheRecoveryPageAndReloadBringsItBack) {
    LoadMain();
    // Another site than the small browser's (127.0.0.1), so that the two have processes apart.
    const QString page = QStringLiteral("http://localhost:%1/lost.html").arg(server_->Port());
    Browser* browser = main_->MainBrowser();
    browser->SetAddress(page);
    ASSERT_TRUE(BrowserReaches(page));
    auto* small = Control<Browser>(main_, "超文本浏览框2");
    ASSERT_TRUE(WaitUntil([&] { return small->url() == QUrl(Url("/small.html")); }));
    ASSERT_TRUE(WaitUntil([&] { return browser->BrowserPage()->renderProcessPid() > 0; }));

    ::kill(static_cast<pid_t>(browser->BrowserPage()->renderProcessPid()), SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return browser->BrowserPage()->title() == kRecoveryPageTitle; }));
    EXPECT_TRUE(main_->isVisible());
    QTest::qWait(300);
    EXPECT_EQ(small->url(), QUrl(Url("/small.html")));
    EXPECT_NE(small->BrowserPage()->title(), kRecoveryPageTitle);

    ASSERT_TRUE(EvaluateScript(browser->BrowserPage(),
                               "document.getElementById('reload').click();"
                               "true")
                    .has_value());
    EXPECT_TRUE(BrowserReaches(page));
    EXPECT_TRUE(WaitUntil([&] { return browser->BrowserPage()->title() != kRecoveryPageTitle; }));
}

}  // namespace
}  // namespace lumaru::test
