#pragma once

class QComboBox;
class QMenu;
class QWidget;

namespace lumaru {

// The route actions: "重新检测" checks every route again, "线路设置…" opens the route settings
// dialog (with `dialogParent` as its parent), and beside them the check item "拦截广告" with
// "过滤规则…", the dialog of the filter lists.
void AddRouteActions(QMenu* menu, QWidget* dialogParent);

// Gives a route selector its context menu of route actions.
void AddRouteMenu(QComboBox* selector);

}  // namespace lumaru
