#include <QApplication>

#include "app/command_line.h"
#include "app/program.h"

int main(int argc, char* argv[]) {
    const lumaru::ProgramInfo info{
        "lumaru",
        "Lumaru 影视: a video portal. Paste a video page's address, pick a parse route and press "
        "\"播放\".\nSwitches for the browser engine go into the environment variable "
        "QTWEBENGINE_CHROMIUM_FLAGS."};
    if (const auto exitCode = lumaru::HandleCommandLine(argc, argv, info)) {
        return *exitCode;
    }
    QApplication::setDesktopFileName(QStringLiteral("cn.lumaru.Lumaru"));
    QApplication application(argc, argv);
    // The browser profile lives under this name in the user's data and cache directories.
    QApplication::setApplicationName(QStringLiteral("lumaru"));
    return lumaru::ProgramStart();
}
