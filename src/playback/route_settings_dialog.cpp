#include "playback/route_settings_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/shared_state.h"
#include "playback/route_health.h"
#include "playback/route_overrides.h"
#include "playback/route_table.h"
#include "toolkit/announcement.h"
#include "toolkit/gbk_text.h"

namespace lumaru {

RouteSettingsDialog* RouteSettingsDialog::Open(QWidget* parent) {
    static QPointer<RouteSettingsDialog> open;
    if (!open) {
        open = new RouteSettingsDialog(parent);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

RouteSettingsDialog::RouteSettingsDialog(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("线路设置"));
    setObjectName(QStringLiteral("线路设置"));
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    const auto heading = [](const QString& text) {
        auto* label = new QLabel(QStringLiteral("<b>%1</b>").arg(text));
        return label;
    };
    grid->addWidget(heading(QStringLiteral("线路")), 0, 0);
    grid->addWidget(heading(QStringLiteral("配置页的前缀")), 0, 1);
    grid->addWidget(heading(QStringLiteral("自己的前缀（优先）")), 0, 2);
    const SharedState& state = State();
    for (int route = 0; route < kRouteCount; ++route) {
        const auto index = static_cast<std::size_t>(route);
        const int row = route + 1;

        const QString routeName = QString::fromUtf8(kRouteNames[index]);
        grid->addWidget(new QLabel(routeName), row, 0);
        auto* page = new QLineEdit(FromGbk(state.routeTable[index]));
        page->setAccessibleName(routeName + QStringLiteral(" 配置页的前缀"));
        page->setReadOnly(true);
        page->setPlaceholderText(QStringLiteral("（未设置）"));
        page->setCursorPosition(0);
        grid->addWidget(page, row, 1);

        auto* own = new QLineEdit(QString::fromStdString(state.routeOverrides[index]));
        own->setObjectName(QStringLiteral("自己的前缀%1").arg(route));
        own->setAccessibleName(routeName + QStringLiteral(" 自己的前缀"));
        own->setPlaceholderText(QStringLiteral("留空用配置页的前缀"));
        own->setCursorPosition(0);
        grid->addWidget(own, row, 2);
        overrides_[route] = own;

        auto* problem = new QLabel;
        problem->setObjectName(QStringLiteral("提示%1").arg(route));
        problem->setStyleSheet(QStringLiteral("QLabel { color: #e74c3c; }"));
        problem->hide();
        grid->addWidget(problem, row, 3);
        problems_[route] = problem;
        connect(own, &QLineEdit::textEdited, problem, &QLabel::hide);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("保存"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Save()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral(
        "自己的前缀优先于配置页的前缀，用于播放、弹窗重播、线路测试、视频搜索和影片目录。"));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    resize(760, sizeHint().height());
    overrides_[0]->setFocus();
}

bool RouteSettingsDialog::Save() {
    RouteTable overrides;
    QStringList refused;
    for (int route = 0; route < kRouteCount; ++route) {
        QString problem;
        const std::optional<std::string> value =
            RouteOverrideFromText(overrides_[route]->text(), &problem);
        problems_[route]->setText(problem);
        problems_[route]->setVisible(!value);
        if (!value) {
            refused << QString::fromUtf8(kRouteNames[static_cast<std::size_t>(route)]) +
                           QStringLiteral("：") + problem;
            continue;
        }
        overrides[static_cast<std::size_t>(route)] = *value;
    }
    if (!refused.isEmpty()) {
        Announce(this, QStringLiteral("没有保存。") + refused.join(QStringLiteral("；")));
        return false;
    }
    State().routeOverrides = overrides;
    SaveRouteOverrides(overrides);
    RouteHealthBoard::Instance().Recheck();
    return true;
}

}  // namespace lumaru
