#include "qt/command_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "quadrivo_version.h"

using qtui::CommandLine;
using Action = CommandLine::Action;
using Kind = CommandLine::PathKind;

namespace {

// A file system of a few names, relative to the directory the program starts in.
qtui::PathProbe probeOf(std::set<std::string> files, std::set<std::string> folders) {
    return {[=](const std::string& p) { return files.count(p) > 0 || folders.count(p) > 0; },
            [=](const std::string& p) { return folders.count(p) > 0; }};
}

CommandLine parse(std::vector<std::string> args, const qtui::PathProbe& probe = probeOf({}, {})) {
    args.insert(args.begin(), "quadrivo");
    return qtui::parseCommandLine(args, probe);
}

}  // namespace

TEST(CommandLine, HelpAndVersionAnswerWithoutOpening) {
    for (const char* flag : {"--help", "-h", "-help"}) {
        CommandLine c = parse({"foto.jpg", flag});
        EXPECT_EQ(c.action, Action::Help) << flag;
        EXPECT_EQ(c.message, qtui::usageText());
    }
    EXPECT_EQ(qtui::usageText().rfind("Uso: quadrivo [opzioni] [FILE | CARTELLA | URL]\n", 0), 0u);
    // The usage says that the first of several arguments decides.
    EXPECT_NE(qtui::usageText().find("decide il primo"), std::string::npos);

    CommandLine v = parse({"--version"});
    EXPECT_EQ(v.action, Action::Version);
    EXPECT_EQ(v.message, std::string("Quadrivo ") + QUADRIVO_VERSION + "\n");
}

TEST(CommandLine, AWrongOptionIsOneLineOfErrorThenTheUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
    };
    for (const Case& c : std::vector<Case>{
             {{"--frobnicate"}, "quadrivo: opzione sconosciuta: --frobnicate"},
             {{"foto.jpg", "-x"}, "quadrivo: opzione sconosciuta: -x"},
             {{"--versione=2"}, "quadrivo: opzione sconosciuta: --versione"},
             {{"--help=3"}, "quadrivo: opzione non valida: --help=3"},
             {{"file://altrove/foto.jpg"},
              "quadrivo: non è un file locale: file://altrove/foto.jpg"},
             // Addresses the page markup refuses too: no path with a NUL, no name that
             // an escaped "/" would split.
             {{"file:///tmp/b1.jpg%00.txt"},
              "quadrivo: indirizzo che non può nominare un file: file:///tmp/b1.jpg%00.txt"},
             {{"file:///tmp/a%2Fb.jpg"},
              "quadrivo: indirizzo che non può nominare un file: file:///tmp/a%2Fb.jpg"},
             {{"file:relativo.jpg"},
              "quadrivo: indirizzo che non può nominare un file: file:relativo.jpg"},
         }) {
        CommandLine r = parse(c.args);
        EXPECT_EQ(r.action, Action::Error) << c.firstLine;
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.message, c.firstLine + "\n\n" + qtui::usageText());
    }
}

TEST(CommandLine, NamesAFileOrAFolderAndTheFirstDecides) {
    const qtui::PathProbe probe =
        probeOf({"a.jpg", "b.jpg", "-style=foto.jpg", "--help", "/tmp/a b.jpg"}, {"gite", "/tmp"});
    struct Case {
        std::vector<std::string> args;
        Kind kind;
        std::string path;
        std::vector<std::string> qt;  // what QApplication gets after the program's name
    };
    for (const Case& c : std::vector<Case>{
             {{}, Kind::None, "", {}},
             {{"a.jpg"}, Kind::File, "a.jpg", {}},
             {{"a.jpg", "b.jpg", "gite"}, Kind::File, "a.jpg", {}},
             {{"gite", "a.jpg"}, Kind::Folder, "gite", {}},
             {{"missing.jpg"}, Kind::File, "missing.jpg", {}},
             {{"-"}, Kind::File, "-", {}},
             // File managers pass URLs.
             {{"file:///tmp/a%20b.jpg"}, Kind::File, "/tmp/a b.jpg", {}},
             {{"file://localhost/tmp"}, Kind::Folder, "/tmp", {}},
             {{"FILE:/tmp/a%20b.jpg#frammento"}, Kind::File, "/tmp/a b.jpg", {}},
             {{"file:///tmp/%FF%2523.jpg"}, Kind::File, "/tmp/\xff%23.jpg", {}},
             // Bytes that are not UTF-8 come back as they were given.
             {{"\xff\xfe.jpg"}, Kind::File, "\xff\xfe.jpg", {}},
             // Qt's own options go to Qt, with their values, one dash or two.
             {{"-platform", "offscreen", "a.jpg"}, Kind::File, "a.jpg", {"-platform", "offscreen"}},
             {{"--reverse", "-style=Fusion", "gite"},
              Kind::Folder,
              "gite",
              {"--reverse", "-style=Fusion"}},
             // ...unless a file of that name is there: then it is the file.
             {{"-style=foto.jpg"}, Kind::File, "-style=foto.jpg", {}},
             {{"--help"}, Kind::File, "--help", {}},
             // After "--" everything is a name, options of the program's and Qt's too.
             {{"--", "--version", "a.jpg"}, Kind::File, "--version", {}},
             {{"--", "-platform", "x"}, Kind::File, "-platform", {}},
         }) {
        std::string shown;
        for (const std::string& a : c.args) {
            shown += a + " ";
        }
        CommandLine r = parse(c.args, probe);
        EXPECT_EQ(r.action, Action::Open) << shown << r.message;
        EXPECT_EQ(r.kind, c.kind) << shown;
        EXPECT_EQ(r.path, c.path) << shown;
        std::vector<std::string> qt{"quadrivo"};
        qt.insert(qt.end(), c.qt.begin(), c.qt.end());
        EXPECT_EQ(r.qtArguments, qt) << shown;
    }
}
