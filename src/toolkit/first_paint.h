#pragma once

#include <functional>

class QWidget;

namespace lumaru {

// Runs `work` once the window has painted for the first time, from the event loop right after
// that paint, so that start-up work the first picture does not need never delays it. Nothing runs
// when the window goes before it paints.
void AfterFirstPaint(QWidget* window, std::function<void()> work);

}  // namespace lumaru
