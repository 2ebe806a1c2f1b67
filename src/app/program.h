#pragma once

#include <memory>
#include <optional>

namespace lumaru {

struct ProgramInfo;
class SingleInstance;
struct StartOptions;

// One program at a time: claims the program's name (the application's desktop file name) for
// this start, or hands the start's address, or a request to come to the front, to the program
// already running. Returns the exit code when this start ends here: 0 once the running program
// took the request, 1 when it never answered. Otherwise *instance holds the claim for the
// program's life, and the command line's address waits to play once the routes are read.
std::optional<int> ClaimProgram(const ProgramInfo& info, const StartOptions& options,
                                std::unique_ptr<SingleInstance>* instance);

// The program's entry routine: prepares the shared state, maps the skin engine, opens the main
// window (whose start-up reads the remote configuration) and runs the event loop while a window
// is open. Returns 0. The application object must exist.
int ProgramStart();

// Runs once when the program ends: releases what the shared state holds.
void ProgramExit();

}  // namespace lumaru
