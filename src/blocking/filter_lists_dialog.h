#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace lumaru {

// "过滤规则": every filter list with its title, the rules it gives and those passed over, where its
// copy comes from ("随软件安装" or "更新于 <date>") and how its last check went, each with a switch
// to use it or not. "立即更新" checks every list now; "添加列表…" adds one of the catalogue's
// regional lists, or a list at an http(s) address or in a local file, which then updates like the
// others; a list the user added can be removed. Everything it changes is kept in the user's
// settings at once; a list that cannot be added says why below the list.
class FilterListsDialog final : public QDialog {
    Q_OBJECT

public:
    // Shows the dialog, or brings the open one to the front.
    static FilterListsDialog* Open(QWidget* parent);

    FilterListsDialog(const FilterListsDialog&) = delete;
    FilterListsDialog& operator=(const FilterListsDialog&) = delete;

    // Adds the list at the address or path typed in the address field; false, with the reason
    // shown, when it cannot be added.
    bool AddTypedList();

private:
    explicit FilterListsDialog(QWidget* parent);

    void Refill();
    void FillAddMenu();
    void ShowAddressField();
    void ChooseFile();
    void ShowProblem(const QString& problem);

    QTreeWidget* lists_ = nullptr;
    QLineEdit* address_ = nullptr;
    QWidget* addRow_ = nullptr;
    QLabel* problem_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* remove_ = nullptr;
    QMenu* addMenu_ = nullptr;
    bool filling_ = false;
};

}  // namespace lumaru
