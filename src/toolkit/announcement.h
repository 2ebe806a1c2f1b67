#pragma once

#include <QString>

class QWidget;

namespace lumaru {

// Tells a screen reader, as it happens, what changed in the window of `source`: a status line's
// new text, a list's progress, a field's problem. The window's notification (a control a screen
// reader knows as one, out of sight) takes the text as its name and says it shows; the desktop's
// screen reader speaks it without the focus moving. Texts that come within a moment of each other
// are said once, the last. An empty text says nothing.
void Announce(QWidget* source, const QString& text);

// The notification of the window, or nullptr while it has announced nothing (tests read it).
QWidget* WindowNotification(const QWidget* window);

}  // namespace lumaru
