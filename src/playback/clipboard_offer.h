#pragma once

#include <array>
#include <string>

class QLineEdit;

namespace lumaru {

// Paste and play: when the clipboard holds a video page's address on one of the platforms' hosts
// that differs from the address box, the box takes it with its text selected and the box's focus,
// and a tooltip says "按 Enter 播放". Nothing plays until the user acts. The same clipboard text is
// offered once. Answers whether it offered.
bool OfferClipboardAddress(QLineEdit* box, const std::array<std::string, 5>& platformHosts);

}  // namespace lumaru
