#pragma once

class QComboBox;

namespace lumaru {

// Fills a route selector with the nine routes, in route order, the first one selected; each item
// shows its route's health, and the selector's context menu offers the route actions.
void FillRouteSelector(QComboBox* selector);

}  // namespace lumaru
