#include "blocking/filter_lists_dialog.h"

#include <QColor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "blocking/filter_list_service.h"
#include "blocking/list_problem_text.h"
#include "toolkit/announcement.h"

namespace lumaru {
namespace {

enum Column { kTitle, kRules, kSkipped, kSource, kStatus, kColumns };

std::string IdOf(const QTreeWidgetItem* item) {
    return item ? item->data(kTitle, Qt::UserRole).toString().toStdString() : std::string();
}

}  // namespace

FilterListsDialog* FilterListsDialog::Open(QWidget* parent) {
    static QPointer<FilterListsDialog> open;
    if (!open) {
        open = new FilterListsDialog(parent);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

FilterListsDialog::FilterListsDialog(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("过滤规则"));
    setObjectName(QStringLiteral("过滤规则"));
    FilterListService& service = FilterListService::Instance();

    auto* note = new QLabel(
        QStringLiteral("拦截广告按下面的过滤规则列表判断每个请求。列表过期后会在后台自动更新；"
                       "更新失败时继续使用现有的副本。"));
    note->setWordWrap(true);

    lists_ = new QTreeWidget;
    lists_->setObjectName(QStringLiteral("过滤规则列表"));
    lists_->setAccessibleName(QStringLiteral("过滤规则列表"));
    lists_->setColumnCount(kColumns);
    lists_->setHeaderLabels({QStringLiteral("列表"), QStringLiteral("规则"), QStringLiteral("略过"),
                             QStringLiteral("来源"), QStringLiteral("状态")});
    lists_->setRootIsDecorated(false);
    lists_->setUniformRowHeights(true);
    lists_->setAllColumnsShowFocus(true);
    lists_->header()->setStretchLastSection(true);
    lists_->headerItem()->setToolTip(kSkipped,
                                     QStringLiteral("含本程序不支持的选项而整条略过的规则"));
    connect(lists_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!filling_ && column == kTitle) {
            // Later: the switch refills this list, which must not happen inside its own signal.
            QMetaObject::invokeMethod(
                this,
                [id = IdOf(item), on = item->checkState(kTitle) == Qt::Checked] {
                    FilterListService::Instance().SetListEnabled(id, on);
                },
                Qt::QueuedConnection);
        }
    });

    // The address field shows when "添加列表…" asks for it.
    addRow_ = new QWidget;
    auto* addLayout = new QHBoxLayout(addRow_);
    addLayout->setContentsMargins(0, 0, 0, 0);
    address_ = new QLineEdit;
    address_->setObjectName(QStringLiteral("列表地址"));
    address_->setPlaceholderText(QStringLiteral("列表的 http、https 地址，或本机列表文件的路径"));
    auto* add = new QPushButton(QStringLiteral("添加"));
    add->setObjectName(QStringLiteral("添加"));
    auto* browse = new QPushButton(QStringLiteral("选择文件…"));
    auto* addressLabel = new QLabel(QStringLiteral("地址："));
    addressLabel->setBuddy(address_);
    address_->setAccessibleName(QStringLiteral("列表地址"));
    addLayout->addWidget(addressLabel);
    addLayout->addWidget(address_, 1);
    addLayout->addWidget(add);
    addLayout->addWidget(browse);
    addRow_->hide();
    connect(add, &QPushButton::clicked, this, &FilterListsDialog::AddTypedList);
    connect(address_, &QLineEdit::returnPressed, this, &FilterListsDialog::AddTypedList);
    connect(address_, &QLineEdit::textEdited, this, [this] { ShowProblem({}); });
    connect(browse, &QPushButton::clicked, this, &FilterListsDialog::ChooseFile);

    problem_ = new QLabel;
    problem_->setObjectName(QStringLiteral("添加提示"));
    problem_->setStyleSheet(QStringLiteral("QLabel { color: #e74c3c; }"));
    problem_->setWordWrap(true);
    problem_->hide();
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("规则合计"));

    auto* update = new QPushButton(QStringLiteral("立即更新"));
    update->setObjectName(QStringLiteral("立即更新"));
    connect(update, &QPushButton::clicked, this, [] { FilterListService::Instance().UpdateNow(); });
    auto* addList = new QPushButton(QStringLiteral("添加列表…"));
    addList->setObjectName(QStringLiteral("添加列表…"));
    addMenu_ = new QMenu(addList);
    addMenu_->setObjectName(QStringLiteral("添加列表菜单"));
    addList->setMenu(addMenu_);
    connect(addMenu_, &QMenu::aboutToShow, this, &FilterListsDialog::FillAddMenu);
    remove_ = new QPushButton(QStringLiteral("移除列表"));
    remove_->setObjectName(QStringLiteral("移除列表"));
    remove_->setEnabled(false);
    connect(remove_, &QPushButton::clicked, this,
            [this] { FilterListService::Instance().RemoveList(IdOf(lists_->currentItem())); });
    connect(lists_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        remove_->setEnabled(item && item->data(kSource, Qt::UserRole).toBool());
    });
    auto* close = new QPushButton(QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(update);
    buttons->addWidget(addList);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(summary_);
    buttons->addSpacing(12);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(lists_, 1);
    layout->addWidget(addRow_);
    layout->addWidget(problem_);
    layout->addLayout(buttons);

    connect(&service, &FilterListService::Changed, this, &FilterListsDialog::Refill);
    Refill();
    resize(880, 400);
}

void FilterListsDialog::Refill() {
    const std::vector<FilterListRow> rows = FilterListService::Instance().Rows();
    filling_ = true;
    // The same lists in the same order are updated in place, keeping the selection and scroll.
    bool same = lists_->topLevelItemCount() == static_cast<int>(rows.size());
    for (int index = 0; same && index < lists_->topLevelItemCount(); ++index) {
        same = IdOf(lists_->topLevelItem(index)) == rows[static_cast<std::size_t>(index)].id;
    }
    if (!same) {
        lists_->clear();
    }
    std::size_t total = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const FilterListRow& row = rows[index];
        QTreeWidgetItem* item =
            same ? lists_->topLevelItem(static_cast<int>(index)) : new QTreeWidgetItem(lists_);
        item->setData(kTitle, Qt::UserRole, QString::fromStdString(row.id));
        item->setData(kSource, Qt::UserRole, row.removable);
        item->setText(kTitle, row.title);
        item->setToolTip(kTitle, row.title);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(kTitle, row.enabled ? Qt::Checked : Qt::Unchecked);
        if (row.counted) {
            item->setText(kRules, CountText(row.rules));
            item->setText(kSkipped, CountText(row.skipped));
            item->setToolTip(kSkipped, QStringLiteral("另有 %1 条元素隐藏规则，本程序不使用")
                                           .arg(CountText(row.cosmetic)));
            total += row.rules;
        } else {
            item->setText(kRules, QStringLiteral("—"));
            item->setText(kSkipped, QStringLiteral("—"));
            item->setToolTip(kSkipped, QString());
        }
        item->setTextAlignment(kRules, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(kSkipped, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(kSource, row.source);
        item->setText(kStatus, row.status);
        item->setToolTip(kStatus, row.status);
        item->setForeground(
            kStatus, row.failed ? QBrush(QColor(0xc0, 0x39, 0x2b)) : lists_->palette().text());
    }
    for (int column = 0; column < kStatus; ++column) {
        lists_->resizeColumnToContents(column);
    }
    filling_ = false;
    summary_->setText(QStringLiteral("在用规则共 %1 条").arg(CountText(total)));
    remove_->setEnabled(lists_->currentItem() &&
                        lists_->currentItem()->data(kSource, Qt::UserRole).toBool());
}

void FilterListsDialog::FillAddMenu() {
    addMenu_->clear();
    FilterListService& service = FilterListService::Instance();
    std::vector<std::string> present;
    for (const FilterListRow& row : service.Rows()) {
        present.push_back(row.id);
    }
    const auto addAction = [&](QMenu* menu, const CatalogueList& list) {
        QAction* action = menu->addAction(QString::fromStdString(DisplayTitle(list.title)));
        action->setObjectName(QString::fromStdString(list.key));
        const bool added = std::find(present.begin(), present.end(), list.key) != present.end();
        action->setCheckable(added);
        action->setChecked(added);
        action->setEnabled(!added);
        connect(action, &QAction::triggered, this, [this, key = list.key] {
            ShowProblem({});
            FilterListService::Instance().AddCatalogueList(key);
        });
    };
    // The lists for Chinese pages first, the other regions' lists a level down.
    QMenu* others = nullptr;
    for (const CatalogueList& list : service.RegionalLists()) {
        const bool chinese = IsForChinesePages(list);
        if (!chinese && !others) {
            others = addMenu_->addMenu(QStringLiteral("其他地区的列表"));
        }
        addAction(chinese ? addMenu_ : others, list);
    }
    if (!addMenu_->isEmpty()) {
        addMenu_->addSeparator();
    }
    QAction* typed = addMenu_->addAction(QStringLiteral("输入地址…"));
    typed->setObjectName(QStringLiteral("输入地址"));
    connect(typed, &QAction::triggered, this, &FilterListsDialog::ShowAddressField);
    connect(addMenu_->addAction(QStringLiteral("选择文件…")), &QAction::triggered, this,
            &FilterListsDialog::ChooseFile);
}

void FilterListsDialog::ShowAddressField() {
    addRow_->show();
    address_->setFocus();
}

void FilterListsDialog::ChooseFile() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("选择过滤规则列表"), QString(),
                                     QStringLiteral("过滤规则列表 (*.txt);;所有文件 (*)"));
    if (!path.isEmpty()) {
        address_->setText(path);
        AddTypedList();
    }
}

bool FilterListsDialog::AddTypedList() {
    QString problem;
    if (!FilterListService::Instance().AddList(address_->text(), &problem)) {
        addRow_->show();
        ShowProblem(problem);
        return false;
    }
    address_->clear();
    ShowProblem({});
    return true;
}

void FilterListsDialog::ShowProblem(const QString& problem) {
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
    Announce(this, problem);
}

}  // namespace lumaru
