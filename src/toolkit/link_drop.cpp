#include "toolkit/link_drop.h"

#include <QChildEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "net/url_parts.h"

namespace lumaru {
namespace {

// The web address a drag carries, or nothing.
QString WebAddressOf(const QMimeData* data) {
    QUrl url;
    if (data->hasUrls() && !data->urls().isEmpty()) {
        url = data->urls().constFirst();
    } else if (data->hasText()) {
        url = QUrl(data->text().trimmed(), QUrl::StrictMode);
    }
    const QString address = url.toString(QUrl::FullyEncoded);
    return IsPlainWebAddress(address.toStdString()) ? address : QString();
}

class LinkDropFilter final : public QObject {
public:
    LinkDropFilter(QWidget* target, LinkDropReach reach, std::function<void(const QString&)> onDrop)
        : QObject(target), reach_(reach), onDrop_(std::move(onDrop)) {
        target->setAcceptDrops(true);
        Watch(target);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ChildAdded:
                if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
                    child && reach_ == LinkDropReach::kWithEveryChild) {
                    Watch(child);
                }
                return false;
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (WebAddressOf(drag->mimeData()).isEmpty()) {
                    drag->ignore();
                } else {
                    drag->acceptProposedAction();
                }
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const QString address = WebAddressOf(drop->mimeData());
                if (address.isEmpty()) {
                    drop->ignore();
                } else {
                    drop->acceptProposedAction();
                    onDrop_(address);
                }
                return true;
            }
            default:
                return false;
        }
    }

private:
    void Watch(QWidget* widget) {
        widget->installEventFilter(this);
        if (reach_ == LinkDropReach::kWithEveryChild) {
            for (QWidget* child : widget->findChildren<QWidget*>()) {
                child->installEventFilter(this);
            }
        }
    }

    LinkDropReach reach_;
    std::function<void(const QString&)> onDrop_;
};

}  // namespace

void AcceptLinkDrops(QWidget* target, LinkDropReach reach,
                     std::function<void(const QString& address)> onDrop) {
    new LinkDropFilter(target, reach, std::move(onDrop));
}

}  // namespace lumaru
