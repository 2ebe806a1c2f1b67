#pragma once

#include <optional>

namespace lumaru {

// What --help and --version say about a program of ours.
struct ProgramInfo {
    const char* name;         // the command's name, as the user types it
    const char* description;  // one paragraph for --help
};

// Reads the command line before the application object exists, so that --help, --version and a
// mistyped option need no display and open no window. Qt's own window-system options (-platform,
// -style, -display and the like) pass through to the application object.
// Returns the exit code once it has printed what was asked for (0 for --help and --version, 2 for
// an unknown option or a stray argument), or nothing when the program should start.
std::optional<int> HandleCommandLine(int argc, char* argv[], const ProgramInfo& program);

}  // namespace lumaru
