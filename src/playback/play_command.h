#pragma once

#include <QString>

class QWidget;

namespace lumaru {

class ToolkitWindow;

// Hides the start picture and the label that cover the main window's browser.
void UncoverMainBrowser(QWidget& main);

// "播放": uncovers the main browser, sends it to the selected route's prefix followed by the
// typed address (which the address box remembers), on through the other routes while they fail
// when the window has a RouteFailover, and switches always-on-top off.
void PlayCommand(ToolkitWindow& main);

// A page in the main browser asked for a new window: play that page's address through the
// selected route instead, in the main browser, when it is a web address (anything else is
// dropped). Always answers false: no window opens.
bool RedirectNewWindow(ToolkitWindow& main, const QString& address);

}  // namespace lumaru
