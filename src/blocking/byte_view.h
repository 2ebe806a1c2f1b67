#pragma once

// Qt's bytes as the core's text: a view, no copy.

#include <QByteArray>
#include <cstddef>
#include <string_view>

namespace lumaru {

inline std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace lumaru
