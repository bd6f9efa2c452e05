// The command line: arguments are the input cut at its NUL bytes. Whatever they hold,
// the reading answers one action; a path it opens never holds a NUL, and one decoded
// from a file URL is absolute; an error says so and exits with 2.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "qt/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"quadrivo"};
    std::string arg;
    for (std::size_t i = 0; i < size && args.size() < 16; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (!arg.empty()) {
        args.push_back(arg);
    }
    // Names that begin with "e" exist, those that begin with "d" are folders.
    const qtui::PathProbe probe{
        [](const std::string& p) { return !p.empty() && (p[0] == 'e' || p[0] == 'd'); },
        [](const std::string& p) { return !p.empty() && p[0] == 'd'; }};
    const qtui::CommandLine c = qtui::parseCommandLine(args, probe);
    using Action = qtui::CommandLine::Action;
    switch (c.action) {
        case Action::Open:
            FUZZ_CHECK(!c.qtArguments.empty() && c.qtArguments[0] == "quadrivo");
            FUZZ_CHECK(c.kind != qtui::CommandLine::PathKind::None || c.path.empty());
            FUZZ_CHECK(c.path.find('\0') == std::string::npos);
            break;
        case Action::Error:
            FUZZ_CHECK(c.exitCode == 2);
            FUZZ_CHECK(c.message.rfind("quadrivo: ", 0) == 0);
            break;
        case Action::Help:
        case Action::Version:
            FUZZ_CHECK(!c.message.empty());
            break;
    }
    // A path not given as written was decoded from a file URL: an absolute one.
    bool verbatim = c.path.empty();
    for (std::size_t i = 1; i < args.size(); ++i) {
        verbatim = verbatim || args[i] == c.path;
    }
    if (!verbatim) {
        FUZZ_CHECK(c.path[0] == '/');
    }
    return 0;
}
