#include "toolkit/browser.h"

#include <QQuickWidget>
#include <QRandomGenerator>
#include <QShowEvent>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "toolkit/browser_profile.h"
#include "toolkit/full_screen.h"
#include "toolkit/program_pages.h"

namespace lumaru {
namespace {

Browser::HarmfulHostCheck& HarmfulHosts() {
    static Browser::HarmfulHostCheck check;
    return check;
}

Browser::PopupCheck& NamedPopups() {
    static Browser::PopupCheck check;
    return check;
}

// The source the engine names for a program script's lines ("userscript:" and its name).
const QString kProgramScriptSource = QStringLiteral("userscript:");

// A secret of this run, in front of every message of a program script.
const QString& ProgramScriptSecret() {
    static const QString secret = [] {
        return QStringLiteral("lumaru:") + Browser::NewSecret() + QLatin1Char(':');
    }();
    return secret;
}

}  // namespace

class BrowserWebPage final : public QWebEnginePage {
public:
    explicit BrowserWebPage(Browser* browser)
        : QWebEnginePage(BrowserProfile(), browser), browser_(browser) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return !isMainFrame || browser_->BeforeNavigation(url, type);
    }

    // A program script's message comes as a console line of its own script, behind the run's
    // secret: a page's line may name any source, but cannot know the secret.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        const QString& secret = ProgramScriptSecret();
        if (source.startsWith(kProgramScriptSource) && message.startsWith(secret)) {
            emit browser_->ProgramScriptMessage(source.mid(kProgramScriptSource.size()),
                                                message.mid(secret.size()));
            return;
        }
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

private:
    Browser* browser_;
};

Browser::Browser(QWidget* parent) : QWebEngineView(parent) {
    // The engine shows a page through a Qt Quick widget, drawn with OpenGL on a desktop that has
    // it. Qt makes a window a GL window at its first show only if such a child is there already,
    // and otherwise rebuilds the shown window, a visible flash, when the first page's view
    // arrives. Pages are made on first use, after the window shows, so a hidden Quick widget that
    // never draws stands in from the start; where the engine draws without GL, neither does it.
    (new QQuickWidget(this))->hide();
}

void Browser::showEvent(QShowEvent* event) {
    // The page, and with the first page the browser engine itself, is made on first use: a
    // window shows before the engine starts, and a browser that is never sent anywhere (the main
    // browser under the start picture, say) costs no renderer process. The view's own show
    // handling would make a page of its own at once, so it runs only once the page is there.
    if (page_) {
        QWebEngineView::showEvent(event);
    } else {
        QWidget::showEvent(event);
    }
}

QWebEnginePage* Browser::EnsurePage(const QUrl& firstAddress) {
    if (page_) {
        return page_;
    }
    page_ = new BrowserWebPage(this);
    page_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture,
                                    !mediaStartsWithoutClick_);
    for (const QWebEngineScript& script : programScripts_) {
        page_->scripts().insert(script);
    }
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        if (loadingBegins_) {
            loadingBegins_();
        }
    });
    connect(page_, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                // A window the filter lists name (a pop-under on the player's first click) is
                // dropped: the window's handler never hears of it.
                const PopupCheck& named = NamedPopups();
                if (named && named(request.requestedUrl(), page_->url())) {
                    return;
                }
                statusText_ = request.requestedUrl().toString();
                // The request is never opened: a handler's answer can only refuse it.
                if (newWindow_) {
                    newWindow_(statusText_);
                }
            });
    connect(page_, &QWebEnginePage::fullScreenRequested, this, &Browser::FullScreenRequested);
    // A page whose renderer ended cannot answer Esc any more; one that ended unasked shows the
    // recovery page instead of a blank area.
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                LeaveFullScreen();
                if (status != QWebEnginePage::NormalTerminationStatus) {
                    ShowRecoveryPage();
                }
            });
    AddBrowserKeys(this, page_);
    if (!firstAddress.isEmpty()) {
        // A page that starts with its address starts one renderer, for that address; shown first,
        // it would start one for its empty document and may need another for the address.
        page_->setUrl(firstAddress);
    }
    setPage(page_);
    if (isVisible()) {
        // A browser that showed before it had a page tells the page that it shows now.
        QShowEvent shown;
        QWebEngineView::showEvent(&shown);
    }
    return page_;
}

Browser::~Browser() {
    // Deleted while its page shows full screen, without its window taking the page back first:
    // the full-screen window goes, with the view that shows the page, and the page goes with this
    // browser. It is never put back into this view, whose window may be half torn down by now.
    delete fullScreen_.data();
}

void Browser::SetAddress(const QString& address) {
    if (address.isEmpty()) {
        return;
    }
    const QUrl target(address);
    emit AddressSet(target);
    if (!page_) {
        EnsurePage(target);
        return;
    }
    page_->setUrl(target);
}

void Browser::ShowRecoveryPage() {
    // The lost address, unless what was lost is the recovery page itself.
    if (page_->url().scheme() != QLatin1String("data")) {
        lost_ = page_->url();
    }
    page_->setHtml(RecoveryPageHtml(lost_));
}

QString Browser::Address() {
    return EnsurePage()->url().toString();
}

void Browser::SetHarmfulHostCheck(HarmfulHostCheck check) {
    HarmfulHosts() = std::move(check);
}

void Browser::SetPopupCheck(PopupCheck check) {
    NamedPopups() = std::move(check);
}

QString Browser::NewSecret() {
    QString secret;
    for (int i = 0; i < 4; ++i) {
        secret += QString::number(QRandomGenerator::system()->generate64(), 36);
    }
    return secret;
}

void Browser::SetMediaStartsWithoutClick(bool on) {
    mediaStartsWithoutClick_ = on;
    if (page_) {
        page_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, !on);
    }
}

void Browser::AddProgramScript(const QString& name, const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    // lumaruSend is the script's own: the world is the program's, its console too. The secret
    // holds only letters, digits and colons.
    script.setSourceCode(QStringLiteral("(function () {\n"
                                        "const lumaruSend = (text) => console.log('%1' + text);\n"
                                        "%2\n})();")
                             .arg(ProgramScriptSecret(), source));
    for (qsizetype i = 0; i < programScripts_.size(); ++i) {
        if (programScripts_[i].name() == name) {
            if (page_) {
                page_->scripts().remove(programScripts_[i]);
            }
            programScripts_.removeAt(i);
            break;
        }
    }
    programScripts_.append(script);
    if (page_) {
        page_->scripts().insert(script);
    }
}

void Browser::RunInProgramWorld(const QString& code) {
    EnsurePage()->runJavaScript(code, QWebEngineScript::ApplicationWorld);
}

bool Browser::BeforeNavigation(const QUrl& target, QWebEnginePage::NavigationType type) {
    if (StopsHarmful(target, type) || (beforeNavigation_ && !beforeNavigation_(target))) {
        return false;
    }
    // What the program sent the browser to, it has been told of already (AddressSet).
    if (type != QWebEnginePage::NavigationTypeTyped) {
        emit PageNavigates(target, type);
    }
    return true;
}

bool Browser::StopsHarmful(const QUrl& target, QWebEnginePage::NavigationType type) {
    // The program's own navigations (typed: set by the program for the user), and the user's way
    // through the history.
    if (type == QWebEnginePage::NavigationTypeTyped ||
        type == QWebEnginePage::NavigationTypeBackForward ||
        type == QWebEnginePage::NavigationTypeReload) {
        return false;
    }
    // "仍然打开" on the warning page goes on to the address it names.
    if (target == stopped_ && page_->url().scheme() == QLatin1String("data")) {
        stopped_.clear();
        return false;
    }
    const HarmfulHostCheck& harmful = HarmfulHosts();
    if (!harmful || !harmful(target.host(QUrl::FullyEncoded))) {
        return false;
    }
    stopped_ = target;
    // Not from inside the engine's question: the page shows the warning once it is answered.
    QMetaObject::invokeMethod(
        page_, [page = page_, target] { page->setHtml(HarmfulPageHtml(target)); },
        Qt::QueuedConnection);
    return true;
}

void Browser::FullScreenRequested(QWebEngineFullScreenRequest request) {
    if (!request.toggleOn()) {
        request.accept();
        LeaveFullScreen();
        return;
    }
    if (fullScreen_) {
        request.accept();
        return;
    }
    const QWidget* owner = window();
    if (!owner->isVisible() || owner->isMinimized()) {
        // Nothing is shown. A refusal would leave the page's request waiting for an answer that
        // never comes, unable to ask again; granting it and ending it at once settles it.
        request.accept();
        QMetaObject::invokeMethod(
            page_, [page = page_] { page->triggerAction(QWebEnginePage::ExitFullScreen); },
            Qt::QueuedConnection);
        return;
    }
    request.accept();
    fullScreen_ = new FullScreenWindow(page_, owner->screen());
    emit FullScreenChanged(true);
}

void Browser::ToggleFullScreen() {
    if (fullScreen_) {
        // Out of the page's own full screen too, if it went there meanwhile.
        page_->triggerAction(QWebEnginePage::ExitFullScreen);
        LeaveFullScreen();
        return;
    }
    const QWidget* owner = window();
    if (!page_ || !owner->isVisible() || owner->isMinimized()) {
        return;
    }
    fullScreen_ = new FullScreenWindow(page_, owner->screen());
    // The page is not in a full screen of its own: Esc has nothing to ask of it. Later: the
    // window that asks goes with this.
    connect(fullScreen_, &FullScreenWindow::LeaveAsked, this, &Browser::LeaveFullScreen,
            Qt::QueuedConnection);
    emit FullScreenChanged(true);
}

void Browser::LeaveFullScreen() {
    if (!fullScreen_) {
        return;
    }
    // The page comes back before the window whose view showed it goes.
    setPage(page_);
    delete fullScreen_.data();
    emit FullScreenChanged(false);
}

}  // namespace lumaru
