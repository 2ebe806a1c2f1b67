#include "toolkit/clickable_label.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>

#include "toolkit/layout.h"

namespace lumaru {
namespace {

// How a screen reader meets a clickable label: a link that can be pressed once something listens
// to it, a plain label before.
class ClickableLabelAccessible final : public QAccessibleWidget {
public:
    explicit ClickableLabelAccessible(ClickableLabel* label) : QAccessibleWidget(label) {}

    QAccessible::Role role() const override {
        return Label()->IsLink() ? QAccessible::Link : QAccessible::StaticText;
    }

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty()) {
            text = SpokenText(Label()->text());
        }
        return text;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (Label()->IsLink() && Label()->isEnabled()) {
            names.prepend(pressAction());
        }
        return names;
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) {
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        }
        return QAccessibleWidget::keyBindingsForAction(action);
    }

    void doAction(const QString& action) override {
        if (action == pressAction() && Label()->IsLink() && Label()->isEnabled()) {
            Label()->Activate();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    ClickableLabel* Label() const { return static_cast<ClickableLabel*>(widget()); }
};

QAccessibleInterface* ClickableLabelFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(ClickableLabel::staticMetaObject.className())) {
        return new ClickableLabelAccessible(static_cast<ClickableLabel*>(object));
    }
    return nullptr;
}

}  // namespace

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(&ClickableLabelFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void ClickableLabel::Activate() {
    emit Activated();
}

void ClickableLabel::connectNotify(const QMetaMethod& signal) {
    QLabel::connectNotify(signal);
    if (!link_ && signal == QMetaMethod::fromSignal(&ClickableLabel::Activated)) {
        link_ = true;
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit Activated();
    }
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (link_ && !event->isAutoRepeat()) {
                emit Activated();
                return;
            }
            break;
        default:
            break;
    }
    QLabel::keyPressEvent(event);
}

}  // namespace lumaru
