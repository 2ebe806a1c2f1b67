#pragma once

#include "toolkit/window.h"

namespace lumaru {

struct CategoryRow;

// The film catalogue, filled category by category from the resource-listing site on a worker
// thread; a double-click plays a film through the "C值线路" route in the main browser. It opens
// beside the main window and follows it when it moves.
class CatalogueWindow final : public ToolkitWindow {
    Q_OBJECT

public:
    CatalogueWindow();
    CatalogueWindow(const CatalogueWindow&) = delete;
    CatalogueWindow& operator=(const CatalogueWindow&) = delete;

    void AboutToBeDestroyed() override;

private:
    // Stops the run still going, then fills the list with the category.
    void LoadCategory(const CategoryRow& category);
    void PlaySelectedFilm();
};

}  // namespace lumaru
