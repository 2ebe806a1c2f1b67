#pragma once

#include "toolkit/window.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QCheckBox;
class QFrame;
class QPushButton;

namespace lumaru {

class Browser;

// The start window: the main browser under a collapsible top bar (route selector, address box,
// play, site search, clear, always-on-top) and a collapsible side panel (skin selector and the
// links to the other windows). It minimises to the tray.
class MainWindow final : public ToolkitWindow {
    Q_OBJECT

public:
    MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    Browser* MainBrowser() const;

    void Created() override;
    void SizeChanged(int outerWidth, int outerHeight) override;
    void PositionChanged() override;
    void TrayEvent(int code) override;

    // The side panel and top bar in or out.
    void ToggleLayout();
    // Hides the start picture and the label that cover the main browser.
    void UncoverBrowser();
    // Puts the address into the address box and plays it, as Enter there does.
    void PlayAddress(const QString& address);
    // Brings the window to the front as a click on its tray icon does: out of the tray or from
    // minimised (restored and centred), or from behind other windows. While a window that stands
    // in for it is open (the notice, route test or music window), that window comes instead.
    void BringToFront();

protected:
    void changeEvent(QEvent* event) override;

private:
    void ConnectHandlers();
    void AddKeys();
    // Puts the focus in the address box, with the bars out.
    void FocusAddressBox();
    bool BarsOut() const;
    void ShowBars(bool out);
    void GoHome();
    void ShowStartPicture();

    bool goingHome_ = false;
};

}  // namespace lumaru
