#include "playback/route_menu.h"

#include <QComboBox>
#include <QMenu>

#include "blocking/blocking_menu.h"
#include "playback/route_failover.h"
#include "playback/route_health.h"
#include "playback/route_settings_dialog.h"

namespace lumaru {

void AddRouteActions(QMenu* menu, QWidget* dialogParent) {
    QObject::connect(menu->addAction(QStringLiteral("重新检测")), &QAction::triggered, menu,
                     [] { RouteHealthBoard::Instance().Recheck(); });
    QObject::connect(menu->addAction(QStringLiteral("线路设置…")), &QAction::triggered, menu,
                     [dialogParent] { RouteSettingsDialog::Open(dialogParent); });
    RouteFailover::AddAutoSwitchAction(menu);
    menu->addSeparator();
    AddBlockingAction(menu, dialogParent);
}

void AddRouteMenu(QComboBox* selector) {
    auto* menu = new QMenu(selector);
    menu->setObjectName(QStringLiteral("线路菜单"));
    AddRouteActions(menu, selector->window());
    selector->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        selector, &QComboBox::customContextMenuRequested, menu,
        [selector, menu](const QPoint& at) { menu->popup(selector->mapToGlobal(at)); });
}

}  // namespace lumaru
