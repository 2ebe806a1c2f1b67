#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace lumaru {

// Lets the user drop a link on `target` (a browser's address, or a link dragged out of a page):
// an http or https address is taken and handed to `onDrop`; anything else (a file, a local
// address, plain text) is refused. The drop is watched on the target and on every widget inside it,
// also those made later (a browser's page view), so that no browser navigates to a dropped address
// on its own.
void AcceptLinkDrops(QWidget* target, std::function<void(const QString& address)> onDrop);

}  // namespace lumaru
