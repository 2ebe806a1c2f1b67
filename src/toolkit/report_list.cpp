#include "toolkit/report_list.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>

namespace lumaru {
namespace {

// Watches the list's viewport for double-clicks; it lives as long as the viewport.
class DoubleClickWatcher final : public QObject {
public:
    DoubleClickWatcher(QWidget* viewport, std::function<void()> handler)
        : QObject(viewport), handler_(std::move(handler)) {
        viewport->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::MouseButtonDblClick) {
            QMetaObject::invokeMethod(this, handler_, Qt::QueuedConnection);
        }
        return false;
    }

private:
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

void OnListDoubleClicked(QTreeWidget* list, std::function<void()> handler) {
    new DoubleClickWatcher(list->viewport(), std::move(handler));
}

QString SelectedRowText(const QTreeWidget* list, int column) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(column);
}

}  // namespace lumaru
