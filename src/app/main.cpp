#include <QApplication>
#include <memory>

#include "app/command_line.h"
#include "app/program.h"
#include "instance/single_instance.h"

int main(int argc, char* argv[]) {
    const lumaru::ProgramInfo info{
        "lumaru",
        "Lumaru 影视: a video portal. Paste a video page's address, pick a parse route and press "
        "\"播放\".\nSwitches for the browser engine go into the environment variable "
        "QTWEBENGINE_CHROMIUM_FLAGS."};
    lumaru::StartOptions options;
    if (const auto exitCode = lumaru::HandleCommandLine(argc, argv, info, &options)) {
        return *exitCode;
    }
    QApplication::setDesktopFileName(QStringLiteral("cn.lumaru.Lumaru"));
    QApplication application(argc, argv);
    // The browser profile and the program's kept files live under this name in the user's data,
    // configuration and cache folders.
    QApplication::setApplicationName(QStringLiteral("lumaru"));
    std::unique_ptr<lumaru::SingleInstance> instance;
    if (const auto exitCode = lumaru::ClaimProgram(info, options, &instance)) {
        return *exitCode;
    }
    lumaru::ApplyStartOptions(options);
    return lumaru::ProgramStart();
}
