#pragma once

#include <QString>
#include <functional>

namespace lumaru {

class Browser;
class ToolkitWindow;

// The main window as the other windows reach it, without knowing its class. The main window
// registers itself and its browser when it is built; once it is destroyed, and before any main
// window exists, every call here does nothing and the lookups give nullptr.
void RegisterMainWindow(ToolkitWindow* window, Browser* browser);
ToolkitWindow* MainWindowFrame();
Browser* MainWindowBrowser();

// Sends the main window's browser to the address as it stands.
void SendMainBrowserTo(const QString& address);

// Shows or hides the main window: the notice, route test and music windows hide it while they
// are open.
void SetMainWindowVisible(bool visible);

// Opens the route settings ("线路设置…") over the main window: the main window says how, for the
// windows of lower folders that lead the user there. Does nothing until it has.
void SetRouteSettingsOpener(std::function<void()> open);
void OpenRouteSettings();

// Places a window with its left edge at the main window's right edge and its top at the main
// window's top.
void DockBesideMain(ToolkitWindow* window);

}  // namespace lumaru
