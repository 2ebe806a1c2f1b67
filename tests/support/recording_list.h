#pragma once

#include <algorithm>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "common/list_sink.h"

namespace lumaru::test {

// A list that workers may write from any thread, for the core tests of the scrapers: it keeps
// the rows, every status text, the order in which cells were written and every operation asked
// of it ("clear", "append 0", "set 0 2", "cell", "count", "delete", "column 2", "delete rows").
class RecordingList final : public ListSink {
public:
    struct Write {
        int row;
        int column;
        std::string text;
    };

    explicit RecordingList(int columns) : columns_(columns) {}

    void DeleteAllRows() override {
        std::lock_guard lock(mutex_);
        rows_.clear();
        ++clears_;
        log_.push_back("clear");
    }
    int AppendRow(std::stop_token stop) override {
        std::lock_guard lock(mutex_);
        if (stop.stop_requested()) {
            return -1;
        }
        rows_.emplace_back(static_cast<std::size_t>(columns_));
        log_.push_back("append " + std::to_string(rows_.size() - 1));
        return static_cast<int>(rows_.size()) - 1;
    }
    void SetCell(int row, int column, std::string gbkText) override {
        std::lock_guard lock(mutex_);
        writes_.push_back({row, column, gbkText});
        log_.push_back("set " + std::to_string(row) + " " + std::to_string(column));
        if (row >= 0 && row < static_cast<int>(rows_.size()) && column >= 0 && column < columns_) {
            rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                std::move(gbkText);
        }
    }
    std::string Cell(int row, int column, std::stop_token) override {
        std::lock_guard lock(mutex_);
        log_.push_back("cell");
        if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column >= columns_) {
            return {};
        }
        return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    int RowCount(std::stop_token) override {
        std::lock_guard lock(mutex_);
        log_.push_back("count");
        return static_cast<int>(rows_.size());
    }
    void DeleteRow(int row) override {
        std::lock_guard lock(mutex_);
        log_.push_back("delete");
        if (row >= 0 && row < static_cast<int>(rows_.size())) {
            rows_.erase(rows_.begin() + row);
        }
    }
    std::vector<std::string> ColumnTexts(int column, std::stop_token) override {
        std::lock_guard lock(mutex_);
        log_.push_back("column " + std::to_string(column));
        std::vector<std::string> texts;
        for (const auto& row : rows_) {
            texts.push_back(column >= 0 && column < columns_ ? row[static_cast<std::size_t>(column)]
                                                             : std::string());
        }
        return texts;
    }
    void DeleteRows(std::vector<int> rows) override {
        std::lock_guard lock(mutex_);
        log_.push_back("delete rows");
        std::sort(rows.rbegin(), rows.rend());
        for (int row : rows) {
            if (row >= 0 && row < static_cast<int>(rows_.size())) {
                rows_.erase(rows_.begin() + row);
            }
        }
    }
    void ShowStatus(std::string gbkText) override {
        std::lock_guard lock(mutex_);
        statuses_.push_back(std::move(gbkText));
    }

    // One row per text, the text in that column, as if a run had left them.
    void FillColumn(int column, const std::vector<std::string>& texts) {
        std::lock_guard lock(mutex_);
        for (const std::string& text : texts) {
            rows_.emplace_back(static_cast<std::size_t>(columns_));
            rows_.back().at(static_cast<std::size_t>(column)) = text;
        }
    }

    std::vector<std::vector<std::string>> Rows() const {
        std::lock_guard lock(mutex_);
        return rows_;
    }
    std::vector<Write> Writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    std::vector<std::string> Statuses() const {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    std::vector<std::string> Log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    int Clears() const {
        std::lock_guard lock(mutex_);
        return clears_;
    }

private:
    const int columns_;
    mutable std::mutex mutex_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<Write> writes_;
    std::vector<std::string> statuses_;
    std::vector<std::string> log_;
    int clears_ = 0;
};

}  // namespace lumaru::test
