#pragma once

#include <QString>

class QLabel;
class QTreeWidget;

namespace lumaru {

// A quiet line of text along the bottom of a list's area, over its rows: how far a worker has
// come, or why the list stayed empty. An empty text hides it. It lies inside the list's viewport,
// so no control of the window moves; each text is told to screen readers. GUI thread only.
void ShowListStatus(QTreeWidget* list, const QString& text);

// The status line of the list, or nullptr while none was ever shown (tests read it).
QLabel* ListStatusLine(const QTreeWidget* list);

}  // namespace lumaru
