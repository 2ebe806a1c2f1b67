#pragma once

#include <optional>
#include <string>

namespace lumaru {

// What --help and --version say about a program of ours.
struct ProgramInfo {
    const char* name;         // the command's name, as the user types it
    const char* description;  // one paragraph for --help
};

// What the command line asks of a start.
struct StartOptions {
    // --config ADDRESS: the configuration page to read instead of the compiled one, as an http or
    // https address, or "file://" followed by a local page's absolute path. Empty: the compiled.
    std::string configAddress;
    // ADDRESS: an http or https video page address to play once the routes are read, as Enter in
    // the address box does; handed to the running program when there is one. Empty: none.
    std::string playAddress;
};

// Puts the options into effect: the endpoints' configuration page. Call it once the program's
// endpoints are set and before the main window loads.
void ApplyStartOptions(const StartOptions& options);

// Reads the command line before the application object exists, so that --help, --version and a
// mistyped option need no display and open no window. Qt's own window-system options (-platform,
// -style, -display and the like) pass through to the application object.
// Returns the exit code once it has printed what was asked for (0 for --help and --version, 2 for
// an unknown option, a configuration address that is neither a web address nor a readable file,
// or an address to play that is not an http or https address, or more than one), or nothing when
// the program should start with `options`.
std::optional<int> HandleCommandLine(int argc, char* argv[], const ProgramInfo& program,
                                     StartOptions* options = nullptr);

}  // namespace lumaru
