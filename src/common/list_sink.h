#pragma once

#include <stop_token>
#include <string>
#include <vector>

namespace lumaru {

// A window's list as a worker thread writes it. Rows and columns count from 0; texts are GBK.
// The operations that answer wait for the window's thread and give up, answering -1 or empty,
// when the worker's stop is requested or the list is gone. The window toolkit's ListProxy is
// the product's; tests record into their own.
class ListSink {
public:
    virtual ~ListSink() = default;

    virtual void DeleteAllRows() = 0;
    // Appends an empty row and answers its index.
    virtual int AppendRow(std::stop_token stop) = 0;
    virtual void SetCell(int row, int column, std::string gbkText) = 0;
    virtual std::string Cell(int row, int column, std::stop_token stop) = 0;
    virtual int RowCount(std::stop_token stop) = 0;
    virtual void DeleteRow(int row) = 0;

    // The texts of one column, top to bottom, in one read.
    virtual std::vector<std::string> ColumnTexts(int column, std::stop_token stop) = 0;
    // Deletes the rows at these indexes (ascending, as they stand now) in one step.
    virtual void DeleteRows(std::vector<int> rows) = 0;

    // A quiet line of text in the list's area saying how the work goes ("" hides it).
    virtual void ShowStatus(std::string gbkText) = 0;
};

}  // namespace lumaru
