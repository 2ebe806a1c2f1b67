#pragma once

class QMenu;

namespace lumaru {

// Adds the check item "拦截广告" that switches ad blocking on and off (kept in the user's
// settings); as the menu opens it tells how many requests of the main browser's page were blocked.
void AddBlockingAction(QMenu* menu);

}  // namespace lumaru
