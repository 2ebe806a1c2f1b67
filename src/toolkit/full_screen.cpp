#include "toolkit/full_screen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace lumaru {

void AddBrowserKeys(QWidget* owner, QWebEnginePage* page) {
    const auto bind = [owner, page](const QKeySequence& keys, QWebEnginePage::WebAction action) {
        auto* shortcut = new QShortcut(keys, owner);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, page,
                         [page, action] { page->triggerAction(action); });
    };
    bind(QKeySequence(Qt::Key_F5), QWebEnginePage::Reload);
    bind(QKeySequence(Qt::ALT | Qt::Key_Left), QWebEnginePage::Back);
    bind(QKeySequence(Qt::ALT | Qt::Key_Right), QWebEnginePage::Forward);
}

FullScreenWindow::FullScreenWindow(QWebEnginePage* page, QScreen* screen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      page_(page),
      view_(new QWebEngineView(this)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(page->title());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setPage(page);
    AddBrowserKeys(this, page);
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_F11}) {
        auto* leave = new QShortcut(QKeySequence(key), this);
        leave->setContext(Qt::WindowShortcut);
        connect(leave, &QShortcut::activated, this, &FullScreenWindow::AskToLeave);
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
    activateWindow();
    view_->setFocus();
}

FullScreenWindow::~FullScreenWindow() = default;

void FullScreenWindow::closeEvent(QCloseEvent* event) {
    // The page leaves full screen first; its answer ends this window.
    event->ignore();
    AskToLeave();
}

void FullScreenWindow::AskToLeave() {
    page_->triggerAction(QWebEnginePage::ExitFullScreen);
    emit LeaveAsked();
}

}  // namespace lumaru
