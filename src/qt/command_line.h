#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qtui {

// What the command line asks for, read before the application object exists: help,
// the version and a wrong option need no display and open no window.
struct CommandLine {
    enum class Action {
        Open,     // start the window, with path when one was named
        Help,     // print message on standard output, exit 0
        Version,  // the same
        Error     // print message on standard error, exit with exitCode
    };
    enum class PathKind { None, File, Folder };

    Action action = Action::Open;
    std::string message;
    int exitCode = 0;
    PathKind kind = PathKind::None;
    // The file or folder named, as the bytes given (a file URL decoded to its path).
    std::string path;
    // The program's name and Qt's own options, in their order: what QApplication gets.
    std::vector<std::string> qtArguments;
};

// How the command line sees the file system; tests hand in their own.
struct PathProbe {
    std::function<bool(const std::string&)> exists;
    std::function<bool(const std::string&)> isDirectory;
};

// The probe on the real file system (stat, on the bytes as given).
PathProbe systemPathProbe();

// arguments is argv whole, the program's name first.
CommandLine parseCommandLine(const std::vector<std::string>& arguments, const PathProbe& probe);

// The usage text printed by --help and after a wrong option.
std::string usageText();

}  // namespace qtui
