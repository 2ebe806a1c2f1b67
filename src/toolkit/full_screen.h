#pragma once

#include <QWidget>

class QWebEnginePage;
class QWebEngineView;

namespace lumaru {

// The keys every browser answers: F5 reloads, Alt+Left goes back, Alt+Right goes forward. They
// act on `page` whichever view shows it, and fire while the focus is in `owner` or its children.
void AddBrowserKeys(QWidget* owner, QWebEnginePage* page);

// A page shown full screen: a frameless top-level window on the given screen, holding a view of
// its own that shows `page` while the page's own view keeps its place in its window, untouched.
// Esc, F11 or closing this window asks the page to leave full screen; the page then answers with
// a full-screen request to leave, on which the owner deletes this window and takes the page back.
// Each of them also says LeaveAsked, for a page the program put here itself, which has no full
// screen of its own to leave. It stays on top so that an always-on-top owner does not cover it.
class FullScreenWindow final : public QWidget {
    Q_OBJECT

public:
    FullScreenWindow(QWebEnginePage* page, QScreen* screen);
    ~FullScreenWindow() override;

    QWebEngineView* View() const { return view_; }

signals:
    void LeaveAsked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AskToLeave();

    QWebEnginePage* page_;
    QWebEngineView* view_;
};

}  // namespace lumaru
