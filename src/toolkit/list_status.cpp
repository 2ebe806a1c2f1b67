#include "toolkit/list_status.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <utility>

#include "toolkit/announcement.h"

namespace lumaru {
namespace {

constexpr int kLineHeight = 22;
const char* const kStatusName = "列表状态";

// Keeps the line at the bottom of the viewport as the list changes size, and tells its texts to
// screen readers: the first at once, then at most one every few seconds, the latest, so that a
// count that climbs row by row is not read out row by row.
class StatusLine final : public QLabel {
public:
    explicit StatusLine(QWidget* viewport) : QLabel(viewport), told_(new QTimer(this)) {
        setObjectName(QString::fromUtf8(kStatusName));
        setAlignment(Qt::AlignCenter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setStyleSheet(
            QStringLiteral("QLabel { color: #5f6670; background: rgba(246, 247, 249, 225);"
                           " border-top: 1px solid rgba(0, 0, 0, 28); font-size: 12px; }"));
        viewport->installEventFilter(this);
        told_->setSingleShot(true);
        told_->setInterval(kTellEveryMs);
        connect(told_, &QTimer::timeout, this, [this] {
            if (!pending_.isEmpty()) {
                Tell(std::exchange(pending_, QString()));
            }
        });
        Place();
    }

    void Show(const QString& text) {
        setText(text);
        setVisible(!text.isEmpty());
        raise();
        if (told_->isActive()) {
            pending_ = text;
        } else {
            Tell(text);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            Place();
        }
        return false;
    }

private:
    static constexpr int kTellEveryMs = 5000;

    void Place() {
        const QWidget* viewport = parentWidget();
        setGeometry(0, viewport->height() - kLineHeight, viewport->width(), kLineHeight);
    }

    void Tell(const QString& text) {
        if (text.isEmpty()) {
            return;
        }
        Announce(this, text);
        told_->start();
    }

    QTimer* told_;
    QString pending_;  // the latest text not told yet; empty: the line went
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
    static_cast<StatusLine*>(line)->Show(text);
}

}  // namespace lumaru
