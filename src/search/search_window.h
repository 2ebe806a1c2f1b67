#pragma once

#include "search/video_search.h"
#include "toolkit/window.h"

class QTreeWidget;

namespace lumaru {

// Finds where a film or a series can be watched: a title searched on the video search site fills
// the list with play addresses, and a double-click plays the selected address through the
// window's own route (the first five routes only). It opens beside the main window and follows
// it when it moves.
//
// Searches and duplicate removal share one worker slot (State().searchWorker): starting either
// stops the one still running first, so two workers never write the list at once, and closing
// the window stops it.
class SearchWindow final : public ToolkitWindow {
    Q_OBJECT

public:
    SearchWindow();
    SearchWindow(const SearchWindow&) = delete;
    SearchWindow& operator=(const SearchWindow&) = delete;

    void AboutToBeDestroyed() override;

protected:
private:
    QTreeWidget* List() const;
    void StartSearch(SearchKind kind);
    void StartDuplicateRemoval();
    void PlaySelectedRow();
};

}  // namespace lumaru
