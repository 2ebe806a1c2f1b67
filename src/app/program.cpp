#include "app/program.h"

#include <QApplication>
#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/outside_requests.h"
#include "common/shared_state.h"
#include "instance/single_instance.h"
#include "skin/memory_module.h"
#include "skin/skin_engine.h"
#include "toolkit/browser_profile.h"
#include "toolkit/program_font.h"
#include "toolkit/window_registry.h"

namespace lumaru {

std::optional<int> ClaimProgram(const ProgramInfo& info, const StartOptions& options,
                                std::unique_ptr<SingleInstance>* instance) {
    const InstanceRequest request{QString::fromStdString(options.playAddress)};
    switch (SingleInstance::Claim(QGuiApplication::desktopFileName(), request, instance)) {
        case SingleInstance::Outcome::kHandedOver:
            if (!options.configAddress.empty()) {
                std::fprintf(stderr,
                             "%s: already running; --config takes effect at its next start.\n",
                             info.name);
            }
            return 0;
        case SingleInstance::Outcome::kNoAnswer:
            std::fprintf(stderr,
                         "%s: a running %s holds this user's browser profile but did not answer.\n",
                         info.name, info.name);
            return 1;
        case SingleInstance::Outcome::kFirst:
            break;
    }
    TakeRequestsOf(instance->get());
    if (!request.address.isEmpty()) {
        TakeOutsideRequest(request);
    }
    return std::nullopt;
}

int ProgramStart() {
    // Our window registry decides when the program ends: a hidden window still counts.
    QApplication::setQuitOnLastWindowClosed(false);
    Program& program = Program::Instance();
    State().skinEngineLoader = std::make_shared<MemoryModule>();
    program.RegisterExitRoutine(&ProgramExit);
    UseProgramFont();
    LoadSkinEngine();
    LoadWindow<MainWindow>();
    // The routes are read: what the command line or a later start asked for can play.
    StartUpFinished();
    return program.RunEventLoop();
}

void ProgramExit() {
    SharedState& state = State();
    for (std::string& route : state.routeTable) {
        route.clear();
    }
    state.currentSkin.bytes.clear();
    state.skinEngineLoader.reset();
    for (std::string* text : {&state.edition10, &state.edition11, &state.edition13,
                              &state.edition12, &state.edition3, &state.editionn3}) {
        text->clear();
    }
    // Workers still running are stopped and awaited: a stop request aborts their transfers, and
    // none of them may outlive the objects it uses.
    state.catalogueWorker.reset();
    state.searchWorker.reset();
    state.routeProbeWorker.reset();
    state.filterLoadWorker.reset();
    for (std::string& route : state.routeOverrides) {
        route.clear();
    }
    // Every window, and so every page, is gone: the profile writes its cookies and closes.
    ReleaseBrowserProfile();
}

}  // namespace lumaru
