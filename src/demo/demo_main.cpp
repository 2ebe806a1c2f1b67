// lumaru-demo: the program itself, with every outside address pointing at the demo server on
// this machine (lumaru-demo-server).
#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "app/command_line.h"
#include "app/program.h"
#include "common/endpoints.h"
#include "demo/demo_world.h"
#include "instance/single_instance.h"
#include "toolkit/browser_profile.h"

int main(int argc, char* argv[]) {
    const lumaru::ProgramInfo info{
        "lumaru-demo",
        "The Lumaru demo: the program with every outside address on the demo server at "
        "127.0.0.1:17878 (lumaru-demo-server), which must be running.\n"
        "lumaru-demo-launcher starts the server for as long as the demo runs."};
    lumaru::StartOptions options;
    if (const auto exitCode = lumaru::HandleCommandLine(argc, argv, info, &options)) {
        return *exitCode;
    }
    QApplication::setDesktopFileName(QStringLiteral("cn.lumaru.LumaruDemo"));
    QApplication application(argc, argv);
    // The demo's kept files (its last good configuration among them) live under a name of their
    // own, across runs, never in the real program's folders.
    QApplication::setApplicationName(QStringLiteral("lumaru-demo"));
    // The demo runs once at a time too, under a name of its own beside the real program.
    std::unique_ptr<lumaru::SingleInstance> instance;
    if (const auto exitCode = lumaru::ClaimProgram(info, options, &instance)) {
        return *exitCode;
    }
    lumaru::SetEndpoints(lumaru::demo::DemoEndpoints());
    lumaru::ApplyStartOptions(options);
    // The demo's browsers keep their cookies and cache for this run only, never in the user's
    // own profile.
    const QTemporaryDir storage;
    if (!storage.isValid()) {
        qCritical("lumaru-demo: no temporary folder for the browser profile: %s",
                  qPrintable(storage.errorString()));
        return 1;
    }
    lumaru::SetBrowserStorageRoot(storage.path());
    return lumaru::ProgramStart();
}
