#include "toolkit/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace lumaru {
namespace {

// Watches one window for its first paint, then hands the work to the event loop and goes.
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> work)
        : QObject(window), window_(window), work_(std::move(work)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint) {
            window_->removeEventFilter(this);
            QTimer::singleShot(0, window_, std::move(work_));
            deleteLater();
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> work_;
};

}  // namespace

void AfterFirstPaint(QWidget* window, std::function<void()> work) {
    new FirstPaintWatch(window, std::move(work));
}

}  // namespace lumaru
