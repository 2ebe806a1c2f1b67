#pragma once

// Walking a filter list's text line by line, as both filter builders read it.

#include <algorithm>
#include <string_view>

#include "filter/filter_list_stats.h"
#include "filter/list_conditions.h"

namespace lumaru {

// The line without the blanks, tabs and carriage returns around it.
constexpr std::string_view TrimmedLine(std::string_view line) noexcept {
    constexpr std::string_view kBlanks = " \t\r";
    const std::size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

// Calls read(line) for every line of the text, trimmed; the text after its last line break is a
// line when it is not empty.
template <typename Read>
void ForEachLine(std::string_view text, Read read) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        read(TrimmedLine(text.substr(0, end)));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// Like ForEachLine for one list, with its "!#if" blocks read: a directive counts as a comment and
// a line inside a block for another platform as inactive; read(line) gets every other line.
template <typename Read>
void ForEachActiveLine(std::string_view text, FilterListStats& counts, Read read) {
    ListConditions conditions;
    ForEachLine(text, [&](std::string_view line) {
        if (conditions.Read(line)) {
            ++counts.comments;
        } else if (!conditions.Active()) {
            ++counts.skippedInactive;
        } else {
            read(line);
        }
    });
}

}  // namespace lumaru
