#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace lumaru {

// "线路设置": the nine routes, each with its name, the prefix the configuration page gave and a
// prefix of the user's own that plays instead. Saving checks every typed prefix first: anything
// but an http or https address gets its reason beside the field and nothing is saved. An empty
// field gives the route back to the page's prefix. Saved prefixes are kept in the user's settings
// and checked at once.
class RouteSettingsDialog final : public QDialog {
    Q_OBJECT

public:
    // Shows the dialog, or brings the open one to the front.
    static RouteSettingsDialog* Open(QWidget* parent);

    RouteSettingsDialog(const RouteSettingsDialog&) = delete;
    RouteSettingsDialog& operator=(const RouteSettingsDialog&) = delete;

    // Saves the typed prefixes when every one is acceptable; false, with the reasons shown, when
    // not.
    bool Save();

private:
    explicit RouteSettingsDialog(QWidget* parent);

    QLineEdit* overrides_[9] = {};
    QLabel* problems_[9] = {};
};

}  // namespace lumaru
