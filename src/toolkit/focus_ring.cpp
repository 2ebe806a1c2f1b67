#include "toolkit/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include "toolkit/full_screen.h"

namespace lumaru {
namespace {

constexpr int kRing = 2;
constexpr int kHalo = 1;
constexpr int kOutside = kRing + kHalo;
const char* const kRingName = "焦点框";

// The windows a ring is drawn in: the program's own and its dialogs, not menus, lists that drop
// down, tooltips or a page full screen.
bool TakesARing(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog) &&
           !qobject_cast<const FullScreenWindow*>(window);
}

// The control a screen shows as focused: a box whose field takes the focus for it (a selector
// that takes typing, a browser's page) stands for its field.
QWidget* FocusedControl(QWidget* focus) {
    QWidget* control = focus;
    while (control->parentWidget() && !control->isWindow() &&
           control->parentWidget()->focusProxy() == control) {
        control = control->parentWidget();
    }
    return control;
}

}  // namespace

void FocusRing::FollowTheFocus() {
    static const bool following = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
            if (old && old->window() != (now ? now->window() : nullptr)) {
                if (FocusRing* ring = Of(old->window())) {
                    ring->Follow(nullptr);
                }
            }
            if (!now || !TakesARing(now->window())) {
                return;
            }
            FocusRing* ring = Of(now->window());
            if (!ring) {
                ring = new FocusRing(now->window());
            }
            // Held mouse buttons: the focus came with a click.
            const bool clicked = QGuiApplication::mouseButtons() != Qt::NoButton;
            ring->Follow(clicked || now == now->window() ? nullptr : FocusedControl(now));
        });
        return true;
    }();
    Q_UNUSED(following);
}

FocusRing* FocusRing::Of(const QWidget* window) {
    return window->findChild<FocusRing*>(QString::fromUtf8(kRingName), Qt::FindDirectChildrenOnly);
}

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setObjectName(QString::fromUtf8(kRingName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::Follow(QWidget* control) {
    Watch(false);
    target_ = control;
    if (!control) {
        hide();
        return;
    }
    Watch(true);
    Place();
}

// The control and the widgets it lies in move and change size: the ring goes along.
void FocusRing::Watch(bool on) {
    for (QWidget* widget = target_; widget && widget != parentWidget();
         widget = widget->parentWidget()) {
        if (on) {
            widget->installEventFilter(this);
        } else {
            widget->removeEventFilter(this);
        }
    }
}

bool FocusRing::eventFilter(QObject* /*watched*/, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            Place();
            break;
        default:
            break;
    }
    return false;
}

void FocusRing::Place() {
    if (!target_ || !target_->isVisible()) {
        hide();
        return;
    }
    QWidget* window = parentWidget();
    const QRect control(target_->mapTo(window, QPoint(0, 0)), target_->size());
    // At the window's edge the ring comes inside the control rather than go out of sight.
    setGeometry(control.adjusted(-kOutside, -kOutside, kOutside, kOutside) & window->rect());
    show();
    raise();
    update();
}

void FocusRing::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect outer = rect();
    // Filled bands, not stroked lines: exact pixels at every scale.
    const QRegion halo = QRegion(outer) - QRegion(outer.adjusted(kHalo, kHalo, -kHalo, -kHalo));
    const QRect ringOuter = outer.adjusted(kHalo, kHalo, -kHalo, -kHalo);
    const QRegion ring =
        QRegion(ringOuter) - QRegion(ringOuter.adjusted(kRing, kRing, -kRing, -kRing));
    for (const QRect& band : halo) {
        painter.fillRect(band, haloColor_);
    }
    for (const QRect& band : ring) {
        painter.fillRect(band, ringColor_);
    }
}

}  // namespace lumaru
