#pragma once

#include <QString>
#include <functional>
#include <span>

class QTreeWidget;

namespace lumaru {

// One column of a list in report view: its title (UTF-8) and width in pixels. A width of 0 hides
// the column, which then stays shut: the program keeps texts there that the user never sees.
struct ListColumn {
    const char* title;
    int width;
};

void SetListColumns(QTreeWidget* list, std::span<const ListColumn> columns);

// Runs `handler` after every double-click in the list's area, on a row or below the last one,
// once the list has handled the click itself (so the row under the cursor is the selected one),
// and after Enter in the list.
void OnListActivated(QTreeWidget* list, std::function<void()> handler);

// The text of the selected row's cell in that column; empty when no row is selected, as a list
// reads row -1.
QString SelectedRowText(const QTreeWidget* list, int column);

}  // namespace lumaru
