#pragma once

#include <algorithm>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "common/list_sink.h"

namespace lumaru::test {

// A list that workers may write from any thread, for the core tests of the scrapers: it keeps
// the rows, every status text and the order in which cells were written.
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
    }
    int AppendRow(std::stop_token stop) override {
        std::lock_guard lock(mutex_);
        if (stop.stop_requested()) {
            return -1;
        }
        rows_.emplace_back(static_cast<std::size_t>(columns_));
        return static_cast<int>(rows_.size()) - 1;
    }
    void SetCell(int row, int column, std::string gbkText) override {
        std::lock_guard lock(mutex_);
        writes_.push_back({row, column, gbkText});
        if (row >= 0 && row < static_cast<int>(rows_.size()) && column >= 0 && column < columns_) {
            rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                std::move(gbkText);
        }
    }
    std::string Cell(int row, int column, std::stop_token) override {
        std::lock_guard lock(mutex_);
        if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column >= columns_) {
            return {};
        }
        return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    int RowCount(std::stop_token) override {
        std::lock_guard lock(mutex_);
        return static_cast<int>(rows_.size());
    }
    void DeleteRow(int row) override {
        std::lock_guard lock(mutex_);
        if (row >= 0 && row < static_cast<int>(rows_.size())) {
            rows_.erase(rows_.begin() + row);
        }
    }
    std::vector<std::string> ColumnTexts(int column, std::stop_token) override {
        std::lock_guard lock(mutex_);
        std::vector<std::string> texts;
        for (const auto& row : rows_) {
            texts.push_back(column >= 0 && column < columns_ ? row[static_cast<std::size_t>(column)]
                                                             : std::string());
        }
        return texts;
    }
    void DeleteRows(std::vector<int> rows) override {
        std::lock_guard lock(mutex_);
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
    int clears_ = 0;
};

}  // namespace lumaru::test
