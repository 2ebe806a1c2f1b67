#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace lumaru {

// Lets the user drop a link on `target` (a browser's address, or a link dragged out of a page):
// an http or https address is taken and handed to `onDrop`; anything else (a file, a local
// address, plain text) is refused. A window takes the drops its own widgets leave (labels,
// pictures), while its edit boxes keep taking text. Over a browser the drop is watched on every
// widget inside it, also those made later (its page's view), so that the browser never navigates
// to a dropped address on its own.
enum class LinkDropReach { kTargetAlone, kWithEveryChild };
void AcceptLinkDrops(QWidget* target, LinkDropReach reach,
                     std::function<void(const QString& address)> onDrop);

}  // namespace lumaru
