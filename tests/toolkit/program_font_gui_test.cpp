#include "toolkit/program_font.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "gui_test_support.h"

namespace lumaru::test {
namespace {

// The faces a caption is drawn with in the program's font.
QStringList FacesOf(const QString& caption) {
    QTextLayout layout(caption, QApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        faces << run.rawFont().familyName();
    }
    return faces;
}

TEST(ProgramFont, ACaptionIsDrawnWholeInTheSimplifiedChineseFace) {
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC"))) {
        GTEST_SKIP() << "Noto Sans CJK SC is not installed";
    }
    const QFont desktops = QApplication::font();
    UseProgramFont();
    UseProgramFont();  // as every start in one process does
    // Not the desktop's Latin face with a Japanese face for the Han letters.
    EXPECT_EQ(FacesOf(QStringLiteral("线路设置 Lumaru 3.0")).join(", ").toStdString(),
              "Noto Sans CJK SC");
    QApplication::setFont(desktops);
}

}  // namespace
}  // namespace lumaru::test
