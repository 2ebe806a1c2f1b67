#include "toolkit/program_font.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace lumaru {

void UseProgramFont() {
    QFont font = QApplication::font();
    // The skins' own list, so that a window looks the same before and after its skin applies.
    QStringList families = {QStringLiteral("Noto Sans CJK SC"),
                            QStringLiteral("WenQuanYi Micro Hei")};
    for (const QString& family : font.families()) {
        if (!families.contains(family)) {
            families << family;
        }
    }
    font.setFamilies(families);
    QApplication::setFont(font);
}

}  // namespace lumaru
