#include "qt/command_line.h"

#include <sys/stat.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>

#include "browserview/file_url.h"
#include "quadrivo_version.h"

namespace qtui {

namespace {

// Qt's own options, which QApplication takes out of argv for itself. The value of the
// first group is the next argument; the second group takes it after "=" only.
constexpr std::array<std::string_view, 13> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "style", "stylesheet",
    // X11 only
    "display", "geometry", "name"};
constexpr std::array<std::string_view, 3> kQtOptionsWithEquals = {"style", "stylesheet",
                                                                  "qmljsdebugger"};
constexpr std::array<std::string_view, 3> kQtFlags = {"reverse", "widgetcount", "testability"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view n : names) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

// Qt accepts its options with one dash or two.
std::string_view optionName(std::string_view arg) {
    arg.remove_prefix(arg.size() > 1 && arg[1] == '-' ? 2 : 1);
    return arg;
}

// How many arguments from arg on form one of Qt's options: 0 when it is not one.
int qtOptionLength(const std::string& arg, bool hasNext) {
    std::string_view name = optionName(arg);
    std::size_t equals = name.find('=');
    if (equals != std::string_view::npos) {
        return contains(kQtOptionsWithEquals, name.substr(0, equals)) ? 1 : 0;
    }
    if (contains(kQtFlags, name)) {
        return 1;
    }
    if (contains(kQtOptionsWithValue, name)) {
        return hasNext ? 2 : 1;
    }
    return 0;
}

bool looksLikeOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// Arguments are bytes, not text: carried through Qt one byte per character (Latin-1)
// they come back exactly, whatever their encoding.
QString carried(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool startsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

enum class UrlPath { Local, OtherHost, Impossible };

// The local path of a file URL ("file:///a%20b.jpg", "file://localhost/...",
// "file:/..."), refused as the page markup refuses it when it could not name a file as
// written (an escaped NUL or "/", a path beyond the system's limits).
UrlPath localPathOfFileUrl(const std::string& url, std::string& path) {
    std::string rest = url.substr(5);  // after "file:"
    if (rest.rfind("//", 0) == 0) {
        std::size_t slash = rest.find('/', 2);
        std::string host = rest.substr(2, slash == std::string::npos ? slash : slash - 2);
        if (!host.empty() && !(host.size() == 9 && startsWithNoCase(host, "localhost"))) {
            return UrlPath::OtherHost;
        }
        rest = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    }
    // Query and fragment are not part of the file's name; a "#" or "?" of a name is
    // written %23 or %3F.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::optional<std::string> named = browserview::nameablePath(rest);
    if (!named) {
        return UrlPath::Impossible;
    }
    path = *named;
    return UrlPath::Local;
}

CommandLine error(const std::string& text) {
    CommandLine c;
    c.action = CommandLine::Action::Error;
    c.message = "quadrivo: " + text + "\n\n" + usageText();
    c.exitCode = 2;
    return c;
}

}  // namespace

std::string usageText() {
    return "Uso: quadrivo [opzioni] [FILE | CARTELLA | URL]\n"
           "\n"
           "Visualizzatore di immagini e presentazioni.\n"
           "\n"
           "Con un FILE (JPEG, GIF o BMP) carica tutte le immagini della sua cartella,\n"
           "in ordine di nome, e mostra per prima quella indicata. Con una CARTELLA\n"
           "mostra la prima delle sue immagini. Un URL file:// vale come il file che\n"
           "indica. Con più argomenti decide il primo, gli altri sono ignorati.\n"
           "\n"
           "Opzioni:\n"
           "  -h, --help   mostra questo aiuto ed esce\n"
           "  --version    mostra il nome e la versione ed esce\n"
           "  --           tutto ciò che segue è un nome di file, anche se comincia\n"
           "               con \"-\"\n"
           "\n"
           "Valgono anche le opzioni standard di Qt (per esempio -platform, -style,\n"
           "-reverse). Un nome che esiste nella cartella corrente è sempre un file.\n";
}

PathProbe systemPathProbe() {
    return {[](const std::string& path) {
                struct stat st {};
                return ::stat(path.c_str(), &st) == 0;
            },
            [](const std::string& path) {
                struct stat st {};
                return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            }};
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments, const PathProbe& probe) {
    std::vector<std::string> qtArguments{arguments.empty() ? "quadrivo" : arguments[0]};
    QStringList options{carried(qtArguments[0])};
    std::vector<std::string> names;

    bool onlyNames = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (onlyNames) {
            names.push_back(arg);
        } else if (arg == "--") {
            onlyNames = true;
        } else if (!looksLikeOption(arg) || probe.exists(arg)) {
            // "-style=foto.jpg" in a folder that holds it is that file, not Qt's option.
            names.push_back(arg);
        } else if (int n = qtOptionLength(arg, i + 1 < arguments.size()); n > 0) {
            qtArguments.insert(qtArguments.end(), arguments.begin() + static_cast<long>(i),
                               arguments.begin() + static_cast<long>(i + n));
            i += static_cast<std::size_t>(n - 1);
        } else {
            options.push_back(carried(arg));
        }
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(options)) {
        // Named as written, dashes and all.
        for (qsizetype i = 1; i < options.size(); ++i) {
            const QString name = options[i].section(QLatin1Char('='), 0, 0);
            QString bare = name;
            while (bare.startsWith(QLatin1Char('-'))) {
                bare.remove(0, 1);
            }
            if (parser.unknownOptionNames().contains(bare)) {
                return error("opzione sconosciuta: " + name.toLatin1().toStdString());
            }
        }
        // Otherwise a value given to an option that takes none ("--help=x").
        for (qsizetype i = 1; i < options.size(); ++i) {
            if (options[i].contains(QLatin1Char('='))) {
                return error("opzione non valida: " + options[i].toLatin1().toStdString());
            }
        }
        return error("opzione non valida: " + options.value(1).toLatin1().toStdString());
    }
    if (parser.isSet(help)) {
        CommandLine c;
        c.action = CommandLine::Action::Help;
        c.message = usageText();
        return c;
    }
    if (parser.isSet(version)) {
        CommandLine c;
        c.action = CommandLine::Action::Version;
        c.message = std::string("Quadrivo ") + QUADRIVO_VERSION + "\n";
        return c;
    }

    CommandLine c;
    c.qtArguments = std::move(qtArguments);
    if (names.empty()) {
        return c;
    }
    c.path = names.front();
    if (startsWithNoCase(c.path, "file:") && !probe.exists(c.path)) {
        std::string local;
        switch (localPathOfFileUrl(c.path, local)) {
            case UrlPath::OtherHost:
                return error("non è un file locale: " + c.path);
            case UrlPath::Impossible:
                return error("indirizzo che non può nominare un file: " + c.path);
            case UrlPath::Local:
                break;
        }
        c.path = local;
    }
    c.kind =
        probe.isDirectory(c.path) ? CommandLine::PathKind::Folder : CommandLine::PathKind::File;
    return c;
}

}  // namespace qtui
