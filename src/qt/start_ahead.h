#pragma once

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qtui {

// A piece of the program's start that loads something the process keeps (a configuration,
// a connection) on a thread of its own while the toolkit starts, so the user-interface
// thread finds it loaded when it first needs it. Should that thread ask first, the library
// concerned serializes the two; nothing of ours waits for the other.
class StartAhead {
  public:
    // What the end of the object does with work that is not over. LetGo, for work that
    // may hang (a font folder or a bus that does not answer) and needs nothing the
    // program takes down: the program's end does not wait for it. Wait, for work on the
    // toolkit's own state, which must be over before the toolkit goes.
    enum class AtEnd { LetGo, Wait };
    explicit StartAhead(std::function<void()> work, AtEnd atEnd = AtEnd::LetGo);
    ~StartAhead();
    StartAhead(const StartAhead&) = delete;
    StartAhead& operator=(const StartAhead&) = delete;

    // True once the work is over (for the tests).
    bool done() const { return done_->load(); }

  private:
    std::shared_ptr<std::atomic<bool>> done_;
    AtEnd atEnd_;
    std::thread thread_;
};

// The desktop's font configuration (fontconfig's files and caches, 5-6 ms of a start),
// which the window's first caption needs.
class FontsAhead : public StartAhead {
  public:
    FontsAhead();
    bool loaded() const { return done(); }
};

// The toolkit's platform plugin, with the libraries it loads for it (its cursors, its
// input method), loaded while the toolkit starts: the toolkit reads every plugin of its
// platforms folder before it loads the one it picks (2-3 ms of a start on X11), and then
// finds that one loaded already. A library the toolkit does not pick costs its memory.
// A thread started while these load waits for the loader (6-7 ms of a start): this one
// is started after the others.
class PlatformAhead : public StartAhead {
  public:
    explicit PlatformAhead(std::vector<std::string> libraries);
};

// What to load ahead for the toolkit's platform: the X11 plugin in `pluginsDir`, the
// cursor library it loads and, unless the environment names another input method, its
// compose input method, when the environment and Qt's options on the command line
// (`qtArguments`) leave the toolkit choosing X11; nothing for any other platform, or
// when the plugins come from a folder of the user's.
std::vector<std::string> platformLibrariesAhead(
    const std::function<std::string(const char*)>& environment,
    const std::vector<std::string>& qtArguments, const std::string& pluginsDir);

// The toolkit's connection to the session bus, which its accessibility bridge opens, and
// waits for, when the first control is built: 1-2 ms where the desktop has a bus, and
// about 10 ms where it has none and the bus library starts one for the display. Made here,
// it is the toolkit's default connection, and the bridge finds it open.
class SessionBusAhead : public StartAhead {
  public:
    SessionBusAhead();
};

// The toolkit's font database and the fallback lists of the faces the first window draws
// with (`faces`, as QFont::toString writes them), filled once QApplication exists. The
// toolkit keeps them for all its threads, and the first window's first text would fill
// them (2-3 ms before the window can be mapped); the font engines are each thread's own,
// and those made here are dropped. A description that is not a font is passed over.
class FontDatabaseAhead : public StartAhead {
  public:
    explicit FontDatabaseAhead(const QStringList& faces);
};

}  // namespace qtui
