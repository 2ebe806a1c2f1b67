#include "toolkit/list_status.h"

#include <QEvent>
#include <QLabel>
#include <QTreeWidget>

namespace lumaru {
namespace {

constexpr int kLineHeight = 22;
const char* const kStatusName = "列表状态";

// Keeps the line at the bottom of the viewport as the list changes size.
class StatusLine final : public QLabel {
public:
    explicit StatusLine(QWidget* viewport) : QLabel(viewport) {
        setObjectName(QString::fromUtf8(kStatusName));
        setAlignment(Qt::AlignCenter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setStyleSheet(
            QStringLiteral("QLabel { color: #5f6670; background: rgba(246, 247, 249, 225);"
                           " border-top: 1px solid rgba(0, 0, 0, 28); font-size: 12px; }"));
        viewport->installEventFilter(this);
        Place();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            Place();
        }
        return false;
    }

private:
    void Place() {
        const QWidget* viewport = parentWidget();
        setGeometry(0, viewport->height() - kLineHeight, viewport->width(), kLineHeight);
    }
};

}  // namespace

QLabel* ListStatusLine(const QTreeWidget* list) {
    return list->viewport()->findChild<QLabel*>(QString::fromUtf8(kStatusName),
                                                Qt::FindDirectChildrenOnly);
}

void ShowListStatus(QTreeWidget* list, const QString& text) {
    QLabel* line = ListStatusLine(list);
    if (!line) {
        if (text.isEmpty()) {
            return;
        }
        line = new StatusLine(list->viewport());
    }
    line->setText(text);
    line->setVisible(!text.isEmpty());
    line->raise();
}

}  // namespace lumaru
