#include "blocking/blocking_menu.h"

#include <QMenu>

#include "blocking/blocked_count.h"
#include "blocking/filter_lists_dialog.h"
#include "blocking/request_blocker.h"
#include "toolkit/main_window_seam.h"

namespace lumaru {

void AddBlockingAction(QMenu* menu, QWidget* dialogParent) {
    RequestBlocker& blocker = RequestBlocker::Instance();
    QAction* action = menu->addAction(QStringLiteral("拦截广告"));
    action->setObjectName(QStringLiteral("拦截广告"));
    action->setCheckable(true);
    action->setChecked(blocker.Enabled());
    QObject::connect(action, &QAction::toggled, menu, [](bool on) {
        if (on != RequestBlocker::Instance().Enabled()) {
            RequestBlocker::Instance().SetEnabled(on);
        }
    });
    QObject::connect(&blocker, &RequestBlocker::EnabledChanged, action, &QAction::setChecked);
    QObject::connect(menu, &QMenu::aboutToShow, action, [action] {
        action->setChecked(RequestBlocker::Instance().Enabled());
        const BlockedCount* count = BlockedCount::Of(MainWindowBrowser());
        action->setText(count && count->Count() > 0
                            ? QStringLiteral("拦截广告（本页已拦截 %1 个）").arg(count->Count())
                            : QStringLiteral("拦截广告"));
    });
    QAction* lists = menu->addAction(QStringLiteral("过滤规则…"));
    lists->setObjectName(QStringLiteral("过滤规则…"));
    QObject::connect(lists, &QAction::triggered, menu,
                     [dialogParent] { FilterListsDialog::Open(dialogParent); });
}

}  // namespace lumaru
