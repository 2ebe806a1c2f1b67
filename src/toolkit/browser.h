#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <functional>

#include "toolkit/full_screen.h"

class QWebEngineFullScreenRequest;

namespace lumaru {

// The embedded browser. Writing the address navigates; three events reach the window that owns
// it: before navigation (answer false to refuse), loading begins, and new window requested
// (answer false to refuse; the requested address is the status text meanwhile). A new window is
// never opened by the browser itself.
//
// Every browser uses the program's shared profile (BrowserProfile) and answers F5, Alt+Left and
// Alt+Right. When a page's renderer ends unasked (a crash, a kill, no memory), the browser shows a
// quiet page of the program's own with "重新加载" instead of a blank area. A page's request to go
// full screen shows the page alone on the whole screen of the browser's window, in a window of its
// own, while the browser's window stays exactly as it was; Esc, or the page's own exit, brings the
// page back. A request while the browser's window is hidden (in the tray, say) or minimised shows
// nothing: the page is let in and out again at once.
//
// A page that sends the browser on its own (a link, a script, a server's redirect) to a host the
// harmful-host check names gets a warning page of the program's own instead, from which the user
// goes back or on. A window a page asks for that the pop-up check names is dropped. What the
// program sends the browser to (what the user typed, played or picked) is never stopped, nor going
// back, forward or reloading.
class Browser final : public QWebEngineView {
    Q_OBJECT

public:
    using NavigationHandler = std::function<bool(const QUrl& target)>;
    using LoadingHandler = std::function<void()>;
    using NewWindowHandler = std::function<bool(const QString& address)>;
    using HarmfulHostCheck = std::function<bool(const QString& host)>;
    using PopupCheck = std::function<bool(const QUrl& popup, const QUrl& opener)>;

    explicit Browser(QWidget* parent = nullptr);
    ~Browser() override;

    // Sends the browser to the text as it stands; an empty text goes nowhere.
    void SetAddress(const QString& address);
    QString Address();
    QString StatusText() const { return statusText_; }

    // This browser's page, also while it shows full screen elsewhere; made on first use.
    QWebEnginePage* BrowserPage() { return EnsurePage(); }
    // The full-screen window showing the page, or nullptr.
    FullScreenWindow* FullScreen() const { return fullScreen_; }
    // Takes the page back from full screen, if it is there. A window that is going calls it
    // while it is still whole: putting the page back into a view whose window is already being
    // torn down is not possible.
    void LeaveFullScreen();
    // F11: shows the page full screen as its own request does, or brings it back from there.
    void ToggleFullScreen();

    void OnBeforeNavigation(NavigationHandler handler) { beforeNavigation_ = std::move(handler); }
    void OnLoadingBegins(LoadingHandler handler) { loadingBegins_ = std::move(handler); }
    void OnNewWindowRequested(NewWindowHandler handler) { newWindow_ = std::move(handler); }

    // The check every browser asks about a host a page sends it to; none: nothing is stopped.
    static void SetHarmfulHostCheck(HarmfulHostCheck check);
    // The check every browser asks about a window a page asks to open, with the page's address;
    // a window it names is dropped before the new-window handler hears of it.
    static void SetPopupCheck(PopupCheck check);

    // Whether a page's media may start without a click inside the page. Off by default, as in any
    // browser; a browser the user presses "播放" for turns it on, since the press is the click.
    void SetMediaStartsWithoutClick(bool on);

    // A script of the program's own, run in every frame of every page this browser shows, from
    // the document's creation on, in the program's own script world: the pages cannot see it,
    // call it or change what it finds. It sends its findings with lumaruSend(text), which reach
    // ProgramScriptMessage; nothing a page writes or logs can pass for them. A script of the same
    // name is replaced: documents made from then on get the new source.
    void AddProgramScript(const QString& name, const QString& source);
    // Letters and digits no page can guess: what a program script's messages, and the commands it
    // obeys, carry to be told from a page's.
    static QString NewSecret();
    // Runs code in the program's script world of the page itself (not of its frames).
    void RunInProgramWorld(const QString& code);

signals:
    // The page went full screen (true) or came back (false).
    void FullScreenChanged(bool fullScreen);
    // A message of the program script `name` (AddProgramScript).
    void ProgramScriptMessage(const QString& name, const QString& text);
    // The program sent the browser to an address (SetAddress).
    void AddressSet(const QUrl& address);
    // The page itself goes to another address, in its main frame, and the browser lets it: a
    // link, a form, a script, a redirect, or the user's way through the history.
    void PageNavigates(const QUrl& target, QWebEnginePage::NavigationType type);

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class BrowserWebPage;
    QWebEnginePage* EnsurePage(const QUrl& firstAddress = {});
    bool BeforeNavigation(const QUrl& target, QWebEnginePage::NavigationType type);
    bool StopsHarmful(const QUrl& target, QWebEnginePage::NavigationType type);
    void FullScreenRequested(QWebEngineFullScreenRequest request);
    void ShowRecoveryPage();

    QWebEnginePage* page_ = nullptr;
    QList<QWebEngineScript> programScripts_;
    QPointer<FullScreenWindow> fullScreen_;
    NavigationHandler beforeNavigation_;
    LoadingHandler loadingBegins_;
    NewWindowHandler newWindow_;
    QString statusText_;
    QUrl lost_;     // the address whose renderer ended, for the recovery page's "重新加载"
    QUrl stopped_;  // the harmful address the warning page shows, for its "仍然打开"
    bool mediaStartsWithoutClick_ = false;
};

}  // namespace lumaru
