#pragma once

class QMenu;
class QWidget;

namespace lumaru {

// Adds the check item "拦截广告" that switches ad blocking on and off (kept in the user's
// settings), and below it "过滤规则…", which opens the dialog of the filter lists (with
// `dialogParent` as its parent); as the menu opens the check item tells how many requests of the
// main browser's page were blocked.
void AddBlockingAction(QMenu* menu, QWidget* dialogParent = nullptr);

}  // namespace lumaru
