#pragma once

#include <QPointer>
#include <QTreeWidget>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "common/list_sink.h"

namespace lumaru {

// A list control as a worker thread sees it. Every operation is carried out on the GUI thread,
// in the order issued; the ones that answer (append, cell, row count, column) wait for the
// answer, and give up when the worker's stop is requested. Once the list is gone every operation
// does nothing and the waiting ones answer -1 or "". Copies share one list.
class ListProxy final : public ListSink {
public:
    // Made on the GUI thread.
    explicit ListProxy(QTreeWidget* list);

    void DeleteAllRows() override;
    int AppendRow(std::stop_token stop) override;
    void SetCell(int row, int column, std::string gbkText) override;
    std::string Cell(int row, int column, std::stop_token stop) override;
    int RowCount(std::stop_token stop) override;
    void DeleteRow(int row) override;
    std::vector<std::string> ColumnTexts(int column, std::stop_token stop) override;
    void DeleteRows(std::vector<int> rows) override;
    void ShowStatus(std::string gbkText) override;

private:
    struct Target;
    std::shared_ptr<Target> target_;
};

}  // namespace lumaru
