/*
 * Records every operation a worker performs on a list sink, in order, so that tests can check both
 * the rows that result and the sequence of calls that built them. Each override locks the mutex,
 * appends a short text such as "append 0" or "set 0 2" to log, and then changes rows. A worker
 * thread can therefore write through the overrides while the test thread reads through them.
 * Status texts go to the separate statuses vector and are never logged. Rows are fixed arrays of
 * four strings, so column indexes run from 0 to 3.
 */
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "common/list_sink.h"

namespace lumaru::test {

// A list that a worker writes as it would the window's, recording every operation in order.
class RecordingList final : public ListSink {
public:
    using Row = std::array<std::string, 4>;

    void DeleteAllRows() override {
        std::lock_guard lock(mutex_);
        log.push_back("clear");
        rows.clear();
    }
    // Appends an empty four-cell row and returns its index, size minus one, so the first call
    // returns 0 and logs "append 0".
    int AppendRow(std::stop_token) override {
        std::lock_guard lock(mutex_);
        rows.emplace_back();
        log.push_back("append " + std::to_string(rows.size() - 1));
        return static_cast<int>(rows.size()) - 1;
    }
    void SetCell(int row, int column, std::string gbkText) override {
        std::lock_guard lock(mutex_);
        log.push_back("set " + std::to_string(row) + " " + std::to_string(column));
        // Both lookups use at(), so a row past the end or a column outside 0–3 throws
        // std::out_of_range after the "set" entry is already logged.
        rows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) = gbkText;
    }
    std::string Cell(int row, int column, std::stop_token) override {
        std::lock_guard lock(mutex_);
        log.push_back("cell");
        return rows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
    }
    int RowCount(std::stop_token) override {
        std::lock_guard lock(mutex_);
        log.push_back("count");
        return static_cast<int>(rows.size());
    }
    void DeleteRow(int row) override {
        std::lock_guard lock(mutex_);
        log.push_back("delete");
        // Erasing shifts every later row down by one, so a caller deleting several rows one at a
        // time must allow for the shift.
        rows.erase(rows.begin() + row);
    }
    std::vector<std::string> ColumnTexts(int column, std::stop_token) override {
        std::lock_guard lock(mutex_);
        log.push_back("column " + std::to_string(column));
        std::vector<std::string> texts;
        for (const Row& row : rows) {
            texts.push_back(row.at(static_cast<std::size_t>(column)));
        }
        return texts;
    }
    void DeleteRows(std::vector<int> indexes) override {
        std::lock_guard lock(mutex_);
        log.push_back("delete rows");
        // Erases from the last index back to the first, so that no erasure moves a row still
        // waiting to be erased. With indexes {1, 3} on five rows, row 3 goes first and then row 1,
        // leaving rows 0, 2 and 4. This holds only when the indexes are ascending.
        for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) {
            rows.erase(rows.begin() + *index);
        }
    }
    void ShowStatus(std::string gbkText) override {
        std::lock_guard lock(mutex_);
        // Statuses are kept apart from log, so a test can compare the whole log without status
        // updates mixed into it.
        statuses.push_back(gbkText);
    }

    // One row per address, the address in column 2.
    void FillAddresses(const std::vector<std::string>& addresses) {
        // Neither locks nor logs, so calling it before a worker starts keeps the log limited to
        // the worker's own operations.
        for (const std::string& address : addresses) {
            rows.push_back(Row{"", "", address, ""});
        }
    }

    std::vector<Row> rows;
    std::vector<std::string> log;
    std::vector<std::string> statuses;

private:
    // Guards rows, log and statuses inside the overrides only; reading the public fields directly
    // bypasses it.
    std::mutex mutex_;
};

}  // namespace lumaru::test
