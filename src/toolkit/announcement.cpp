#include "toolkit/announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>
#include <QWidget>

namespace lumaru {
namespace {

const char* const kNotificationName = "播报";

// A screen reader reads a notification's name as it comes to the event, so texts that follow
// each other within this long are said once, the last.
constexpr int kSayWithinMs = 100;

// Out of sight and out of the way: no size, no focus, no clicks; hidden until it first speaks.
class Notification final : public QWidget {
    Q_OBJECT

public:
    explicit Notification(QWidget* window) : QWidget(window), say_(new QTimer(this)) {
        setObjectName(QString::fromUtf8(kNotificationName));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 0, 0);
        say_->setSingleShot(true);
        say_->setInterval(kSayWithinMs);
        // Screen readers speak a notification as it shows: each text shows anew.
        connect(say_, &QTimer::timeout, this, [this] {
            hide();
            show();
        });
    }

    void Say(const QString& text) {
        setAccessibleName(text);
        if (!say_->isActive()) {
            say_->start();
        }
    }

private:
    QTimer* say_;
};

class NotificationAccessible final : public QAccessibleWidget {
public:
    explicit NotificationAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification) {}
};

QAccessibleInterface* NotificationFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(Notification::staticMetaObject.className())) {
        return new NotificationAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

QWidget* WindowNotification(const QWidget* window) {
    return window->findChild<Notification*>(QString::fromUtf8(kNotificationName),
                                            Qt::FindDirectChildrenOnly);
}

void Announce(QWidget* source, const QString& text) {
    if (!source || text.isEmpty()) {
        return;
    }
    static const bool installed = [] {
        QAccessible::installFactory(&NotificationFactory);
        return true;
    }();
    Q_UNUSED(installed);
    QWidget* window = source->window();
    auto* notification = static_cast<Notification*>(WindowNotification(window));
    if (!notification) {
        notification = new Notification(window);
    }
    notification->Say(text);
}

}  // namespace lumaru

#include "announcement.moc"
