// The program's browsers as a viewer meets them: a page going full screen and coming back, the
// browser keys, and a profile that keeps its cookies when the windows are built again.
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <map>

#include "app/main_window.h"
#include "app/music_window.h"
#include "app/program.h"
#include "gui_test_support.h"
#include "playback/route_test_window.h"
#include "shell_fixture.h"
#include "toolkit/browser.h"
#include "toolkit/browser_profile.h"
#include "toolkit/full_screen.h"
#include "toolkit/layout.h"
#include "toolkit/window_registry.h"

namespace lumaru::test {
namespace {

using namespace std::chrono_literals;

// A page with one box that asks to go full screen. The page's title
// tells how the request ended: "in", "refused", then "out" once it has left full screen. A click
// anywhere asks, window.delayMs after the click.
constexpr const char* kFullScreenPage =
    "<html><head><title>ready</title></head><body style=\"margin:0\">"
    "<div id=\"box\" style=\"width:100%;height:100vh;background:#c33\"></div><script>"
    "document.addEventListener('fullscreenchange', function () {"
    "  if (!document.fullscreenElement) document.title = 'out'; });"
    "window.delayMs = 0;"
    "document.addEventListener('click', function () {"
    "  if (document.fullscreenElement) return;"
    "  window.clicked = true;"
    "  setTimeout(function () {"
    "    document.getElementById('box').requestFullscreen().then("
    "      function () { document.title = 'in'; }, function () { document.title = 'refused'; });"
    "  }, window.delayMs);"
    "});"
    "</script></body></html>";

// The engine lets a page go full screen only from a user's gesture: a click into the page.
void ClickInto(Browser* browser) {
    QWidget* target = browser->focusProxy() ? browser->focusProxy() : browser;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, 20));
}

// Runs a script in the page and waits for its result (an invalid value when none came).
QVariant Evaluate(QWebEnginePage* page, const QString& script) {
    return EvaluateScript(page, script).value_or(QVariant());
}

// Waits until the page shows the document at `url`, fully loaded.
bool Shows(QWebEnginePage* page, const QString& url) {
    return WaitUntil([&] {
        return Evaluate(page, "document.readyState == 'complete' ? location.href : ''")
                   .toString() == url;
    });
}

// Presses keys as a user does: in the window's focused widget, with the window active.
void Press(QWidget* window, QWidget* focus, int key, Qt::KeyboardModifiers modifiers = {}) {
    window->activateWindow();
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window);
    focus->setFocus();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : focus;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// Where every program window stands and whether it shows, to compare before and after.
std::map<QWidget*, std::pair<QRect, bool>> TopLevelState() {
    std::map<QWidget*, std::pair<QRect, bool>> state;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ToolkitWindow*>(widget)) {
            state[widget] = {widget->frameGeometry(), widget->isVisible()};
        }
    }
    return state;
}

class BrowserTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        pages_ = [](const Request& request) -> std::optional<Reply> {
            if (request.target == "/full-screen.html") {
                return Reply::Ok(kFullScreenPage);
            }
            return std::nullopt;
        };
    }

    // Loads the full-screen page into the browser and waits until it is there.
    void OpenFullScreenPage(Browser* browser) {
        browser->SetAddress(Url("/full-screen.html"));
        ASSERT_TRUE(Shows(browser->BrowserPage(), Url("/full-screen.html")));
    }

    // Asks the page to go full screen and checks that it fills the screen of its window, alone.
    void GoFullScreen(Browser* browser) {
        QWebEnginePage* page = browser->BrowserPage();
        ClickInto(browser);
        ASSERT_TRUE(WaitUntil([&] { return page->title() == "in"; }))
            << page->title().toStdString();
        FullScreenWindow* full = browser->FullScreen();
        ASSERT_NE(full, nullptr);
        EXPECT_TRUE(full->isVisible());
        EXPECT_TRUE(full->isFullScreen());
        EXPECT_EQ(full->View()->page(), page);
        const QRect screen = browser->window()->screen()->geometry();
        EXPECT_EQ(full->geometry(), screen);
        EXPECT_TRUE(WaitUntil([&] {
            return Evaluate(page, "window.innerWidth + 'x' + window.innerHeight").toString() ==
                   QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        })) << Evaluate(page, "window.innerWidth + 'x' + window.innerHeight")
                   .toString()
                   .toStdString();
    }

    // Esc in the full-screen window brings the page back into its browser.
    void LeaveWithEsc(Browser* browser) {
        FullScreenWindow* full = browser->FullScreen();
        ASSERT_NE(full, nullptr);
        Press(full, full->View(), Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return browser->FullScreen() == nullptr; }));
        EXPECT_EQ(browser->page(), browser->BrowserPage());
        EXPECT_TRUE(
            WaitUntil([&] { return browser->BrowserPage()->title() == QStringLiteral("out"); }));
        EXPECT_EQ(Evaluate(browser->BrowserPage(), "document.fullscreenElement === null").toBool(),
                  true);
    }
};

struct LayoutCase {
    const char* name;
    bool expanded;
    bool onTop;
};

class MainFullScreenTest : public BrowserTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(MainFullScreenTest, FillsTheScreenAndEscRestoresTheWindowAsItWas) {
    LoadMain();
    if (GetParam().expanded) {
        QTest::mouseClick(Control<QPushButton>(main_, "按钮1"), Qt::LeftButton);
    }
    main_->SetAlwaysOnTop(GetParam().onTop);
    main_->SetOuterGeometry(70, 60, 1000, 600);
    Browser* browser = main_->MainBrowser();
    OpenFullScreenPage(browser);

    const char* controls[] = {"外形框1", "外形框2", "按钮1", "超文本浏览框1", "标签1"};
    std::vector<QRect> layout;
    for (const char* name : controls) {
        layout.push_back(Control<QWidget>(main_, name)->geometry());
    }
    const auto windows = TopLevelState();
    const QRect frame = main_->frameGeometry();

    GoFullScreen(browser);
    LeaveWithEsc(browser);

    EXPECT_EQ(main_->frameGeometry(), frame);
    EXPECT_EQ(main_->AlwaysOnTop(), GetParam().onTop);
    EXPECT_TRUE(main_->isVisible());
    EXPECT_FALSE(main_->isFullScreen());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        EXPECT_EQ(Control<QWidget>(main_, controls[i])->geometry(), layout[i]) << controls[i];
    }
    EXPECT_EQ(TopLevelState(), windows);
    // The page is back in the browser where the window's layout puts it, and keeps working.
    browser->SetAddress(Url("/after.html"));
    EXPECT_TRUE(WaitUntil([&] { return browser->url() == QUrl(Url("/after.html")); }));
}

INSTANTIATE_TEST_SUITE_P(Layouts, MainFullScreenTest,
                         testing::Values(LayoutCase{"Collapsed", false, false},
                                         LayoutCase{"ExpandedOnTop", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTest, ThePagesOwnExitAlsoRestores) {
    LoadMain();
    Browser* browser = main_->MainBrowser();
    OpenFullScreenPage(browser);
    const QRect frame = main_->frameGeometry();
    GoFullScreen(browser);
    browser->BrowserPage()->runJavaScript("document.exitFullscreen();");
    ASSERT_TRUE(WaitUntil([&] { return browser->FullScreen() == nullptr; }));
    EXPECT_EQ(browser->page(), browser->BrowserPage());
    EXPECT_EQ(main_->frameGeometry(), frame);
}

// Nothing shows and the window stays in the tray; the page's request is settled (granted and ended
// at once) rather than left waiting, so once the window is back the page can go full screen.
TEST_F(BrowserTest, ARequestWhileTheWindowIsInTheTrayShowsNothing) {
    LoadMain();
    Browser* browser = main_->MainBrowser();
    QWebEnginePage* page = browser->BrowserPage();
    OpenFullScreenPage(browser);
    // The page asks a moment after the user's click, by when the window has gone to the tray.
    Evaluate(page, "window.delayMs = 1000;");
    int requests = 0;
    QObject::connect(page, &QWebEnginePage::fullScreenRequested, main_, [&] { ++requests; });
    ClickInto(browser);
    ASSERT_TRUE(WaitUntil([&] { return Evaluate(page, "window.clicked === true").toBool(); }));
    main_->WritePositionState(kPositionMinimised);
    ASSERT_FALSE(main_->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return requests == 1; }));
    QTest::qWait(300);
    EXPECT_EQ(browser->FullScreen(), nullptr);
    EXPECT_EQ(browser->page(), page);
    EXPECT_FALSE(main_->isVisible());
    EXPECT_TRUE(Evaluate(page, "document.fullscreenElement === null").toBool());
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(widget->isVisible() && widget->isFullScreen())
            << widget->metaObject()->className();
    }

    main_->TrayEvent(kTrayLeftRelease);
    ASSERT_TRUE(main_->isVisible());
    EXPECT_TRUE(
        WaitUntil([&] { return Evaluate(page, "document.title").toString() == "out"; }, 10s))
        << Evaluate(page, "document.title").toString().toStdString();
    Evaluate(page, "window.delayMs = 0;");
    GoFullScreen(browser);
    LeaveWithEsc(browser);
}

// The music and route test windows' browsers go full screen the same way, and their windows stay
// where they were.
TEST_F(BrowserTest, TheOtherWindowsBrowsersGoFullScreenAndComeBack) {
    LoadMain();
    const std::pair<const char*, std::function<ToolkitWindow*()>> windows[] = {
        {"music", [] { return LoadWindow<MusicWindow>(); }},
        {"route test", [] { return LoadWindow<RouteTestWindow>(); }},
    };
    for (const auto& [name, load] : windows) {
        SCOPED_TRACE(name);
        ToolkitWindow* window = load();
        auto* browser = Control<Browser>(window, "超文本浏览框1");
        OpenFullScreenPage(browser);
        const QRect frame = window->frameGeometry();
        GoFullScreen(browser);
        LeaveWithEsc(browser);
        EXPECT_EQ(window->frameGeometry(), frame);
        EXPECT_TRUE(window->isVisible());
        DestroyWindow(window);
    }
}

// Closing a window while its page is full screen takes the page out of full screen first: the
// route test and music windows in the middle of a session, and the main window at the program's
// end, whose exit routine then releases the profile.
TEST_F(BrowserTest, ClosingAWindowWhosePageIsFullScreenEndsCleanly) {
    bool closedMain = false;
    const QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        for (ToolkitWindow* window : {static_cast<ToolkitWindow*>(LoadWindow<RouteTestWindow>()),
                                      static_cast<ToolkitWindow*>(LoadWindow<MusicWindow>())}) {
            auto* browser = Control<Browser>(window, "超文本浏览框1");
            OpenFullScreenPage(browser);
            GoFullScreen(browser);
            window->close();
            ASSERT_TRUE(WaitUntil([&] { return browser->FullScreen() == nullptr; }));
        }
        auto* main = FindWindow<MainWindow>();
        ASSERT_NE(main, nullptr);
        OpenFullScreenPage(main->MainBrowser());
        GoFullScreen(main->MainBrowser());
        main->close();
        closedMain = true;
    });
    EXPECT_EQ(ProgramStart(), 0);
    EXPECT_TRUE(closedMain);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className();
    }
}

// A browser deleted with its window, without the window taking the page back first (a window
// deleted outright), takes its full-screen window along.
TEST_F(BrowserTest, ABrowserDeletedWithItsWindowInFullScreenTakesTheFullScreenAlong) {
    auto* window = new QWidget;
    auto* browser = new Browser(window);
    window->resize(400, 300);
    window->show();
    OpenFullScreenPage(browser);
    GoFullScreen(browser);
    const QPointer<FullScreenWindow> full = browser->FullScreen();
    delete window;
    EXPECT_TRUE(full.isNull());
}

TEST_F(BrowserTest, KeysReloadAndGoBackAndForward) {
    LoadMain();
    Browser* browser = main_->MainBrowser();
    const auto at = [&](const char* path) { return Shows(browser->BrowserPage(), Url(path)); };
    browser->SetAddress(Url("/first.html"));
    ASSERT_TRUE(at("/first.html"));
    browser->SetAddress(Url("/second.html"));
    ASSERT_TRUE(at("/second.html"));

    Evaluate(browser->BrowserPage(), "window.marker = 1;");
    const std::size_t requestsBefore = server_->Requests().size();
    Press(main_, browser, Qt::Key_F5);
    EXPECT_TRUE(WaitUntil([&] {
        return Evaluate(browser->BrowserPage(), "typeof window.marker").toString() == "undefined";
    }));
    EXPECT_GT(server_->Requests().size(), requestsBefore);

    Press(main_, browser, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(at("/first.html"));
    Press(main_, browser, Qt::Key_Right, Qt::AltModifier);
    EXPECT_TRUE(at("/second.html"));
}

// Each browser's page has a renderer of its own, even for the same site: a route page that
// crashes takes no other window's page with it.
TEST_F(BrowserTest, EachBrowsersPageRunsInARendererOfItsOwn) {
    pages_ = [](const Request& request) -> std::optional<Reply> {
        if (request.target == "/route.html" || request.target == "/music.html") {
            return Reply::Ok("<html><body>" + request.target + "</body></html>");
        }
        return std::nullopt;
    };
    LoadMain();
    Browser* main = main_->MainBrowser();
    Browser* music = Control<Browser>(LoadWindow<MusicWindow>(), "超文本浏览框1");
    const auto rendererOf = [](Browser* browser, const QString& url) -> qint64 {
        return Shows(browser->BrowserPage(), url) ? browser->BrowserPage()->renderProcessPid() : -1;
    };

    main->SetAddress(Url("/route.html"));
    const qint64 routeProcess = rendererOf(main, Url("/route.html"));
    music->SetAddress(Url("/music.html"));
    const qint64 musicProcess = rendererOf(music, Url("/music.html"));
    ASSERT_GT(routeProcess, 0);
    ASSERT_GT(musicProcess, 0);
    EXPECT_NE(musicProcess, routeProcess);
}

// A login that sets only a session cookie is still sent after the program's windows are torn
// down and the profile is opened again from its folder.
TEST_F(BrowserTest, ACookieSurvivesBuildingTheWindowsAgain) {
    pages_ = [](const Request& request) -> std::optional<Reply> {
        if (request.target == "/login.html") {
            return Reply::Make("200 OK",
                               {{"Content-Type", "text/html"},
                                {"Set-Cookie", "lumaru_login=yes; Path=/; HttpOnly"}},
                               "<html><body>logged in</body></html>");
        }
        return std::nullopt;
    };
    LoadMain();
    main_->MainBrowser()->SetAddress(Url("/login.html"));
    ASSERT_TRUE(Shows(main_->MainBrowser()->BrowserPage(), Url("/login.html")));

    CloseAllWindowsAndReset();
    ReleaseBrowserProfile();
    SetEndpoints(LoopbackEndpoints(*server_));
    LoadMain();
    main_->MainBrowser()->SetAddress(Url("/who.html"));
    const auto cookieSent = [&] {
        for (const Request& request : server_->Requests()) {
            if (request.target == "/who.html") {
                return request.Header("Cookie") == std::optional<std::string>("lumaru_login=yes");
            }
        }
        return false;
    };
    EXPECT_TRUE(WaitUntil(cookieSent));
}

}  // namespace
}  // namespace lumaru::test
