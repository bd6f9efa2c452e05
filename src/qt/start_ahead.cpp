#include "qt/start_ahead.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <QDBusConnection>
#include <QFont>
#include <QFontMetrics>
#include <QThread>
#include <string_view>
#include <utility>

#include "qt/display_size.h"

namespace qtui {

StartAhead::StartAhead(std::function<void()> work, AtEnd atEnd)
    : done_(std::make_shared<std::atomic<bool>>(false)), atEnd_(atEnd) {
    thread_ = std::thread([done = done_, work = std::move(work)] {
        work();
        done->store(true);
    });
}

StartAhead::~StartAhead() {
    if (done_->load() || atEnd_ == AtEnd::Wait) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

FontsAhead::FontsAhead() : StartAhead([] { FcInit(); }) {}

PlatformAhead::PlatformAhead(std::vector<std::string> libraries)
    : StartAhead([libraries = std::move(libraries)] {
          // Kept loaded: the toolkit's own load of the same library shares it.
          for (const std::string& library : libraries) {
              dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
          }
      }) {}

std::vector<std::string> platformLibrariesAhead(
    const std::function<std::string(const char*)>& environment,
    const std::vector<std::string>& qtArguments, const std::string& pluginsDir) {
    // Qt's options name their value in the next argument; a single dash or two.
    for (const std::string& argument : qtArguments) {
        std::string_view option(argument);
        if (option.substr(0, 2) == "--") {
            option.remove_prefix(1);
        }
        if (option == "-platform" || option == "-platformpluginpath") {
            return {};
        }
    }
    if (!environment("QT_QPA_PLATFORM_PLUGIN_PATH").empty() ||
        !environment("QT_PLUGIN_PATH").empty() || pluginsDir.empty() ||
        !environmentChoosesX11(environment)) {
        return {};
    }
    // Left to choose, the toolkit picks no platform of a display without one.
    if (environment("QT_QPA_PLATFORM").empty() && environment("DISPLAY").empty()) {
        return {};
    }
    std::vector<std::string> libraries = {pluginsDir + "/platforms/libqxcb.so",
                                          "libXcursor.so.1"};
    // The X11 plugin's input method, when none is named.
    const std::string modules = environment("QT_IM_MODULES");
    const std::string module = environment("QT_IM_MODULE");
    if ((modules.empty() || modules == "compose") && (module.empty() || module == "compose")) {
        libraries.push_back(pluginsDir +
                            "/platforminputcontexts/libcomposeplatforminputcontextplugin.so");
    }
    return libraries;
}

namespace {

// The toolkit takes the first thread that asks for its thread data for its main thread,
// and the bus's first use asks: the thread that starts the program asks first.
std::function<void()> sessionBusWork() {
    QThread::currentThread();
    return [] { QDBusConnection::sessionBus(); };
}

}  // namespace

SessionBusAhead::SessionBusAhead() : StartAhead(sessionBusWork()) {}

FontDatabaseAhead::FontDatabaseAhead(const QStringList& faces)
    : StartAhead(
          [faces] {
              for (const QString& description : faces) {
                  // A font of its own: a font's private data keeps its engine, for the
                  // thread that made it, and is no thread's to share.
                  QFont font{QStringList()};
                  if (font.fromString(description)) {
                      // Looked up for the common script and for Latin, which the captions
                      // are written in: each has its own fallback list.
                      const QFontMetrics metrics(font);
                      (void)metrics.height();
                      (void)metrics.horizontalAdvance(QStringLiteral("Quadrivo"));
                  }
              }
          },
          AtEnd::Wait) {}

}  // namespace qtui
