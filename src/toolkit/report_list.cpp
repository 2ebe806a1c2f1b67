#include "toolkit/report_list.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>

namespace lumaru {
namespace {

// Watches the list's viewport for double-clicks, and the list for Enter; it lives as long as the
// viewport.
class ActivationWatcher final : public QObject {
public:
    ActivationWatcher(QTreeWidget* list, std::function<void()> handler)
        : QObject(list->viewport()), list_(list), handler_(std::move(handler)) {
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::MouseButtonDblClick) {
            QMetaObject::invokeMethod(this, handler_, Qt::QueuedConnection);
        } else if (watched == list_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                QMetaObject::invokeMethod(this, handler_, Qt::QueuedConnection);
                return true;
            }
        }
        return false;
    }

private:
    QTreeWidget* list_;
    std::function<void()> handler_;
};

}  // namespace

void SetListColumns(QTreeWidget* list, std::span<const ListColumn> columns) {
    QStringList titles;
    for (const ListColumn& column : columns) {
        titles << QString::fromUtf8(column.title);
    }
    list->setHeaderLabels(titles);
    for (int index = 0; index < static_cast<int>(columns.size()); ++index) {
        const int width = columns[static_cast<std::size_t>(index)].width;
        list->setColumnWidth(index, width);
        if (width == 0) {
            list->header()->setSectionResizeMode(index, QHeaderView::Fixed);
        }
    }
}

void OnListActivated(QTreeWidget* list, std::function<void()> handler) {
    new ActivationWatcher(list, std::move(handler));
}

QString SelectedRowText(const QTreeWidget* list, int column) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(column);
}

}  // namespace lumaru
