#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace qtui {

// A piece of the program's start that loads something the process keeps (a configuration,
// a connection) on a thread of its own while the toolkit starts, so the user-interface
// thread finds it loaded when it first needs it. Should that thread ask first, the library
// concerned serializes the two; nothing of ours waits for the other.
class StartAhead {
  public:
    explicit StartAhead(std::function<void()> work);
    // Lets the thread go if the work is not over (a font folder or a bus that does not
    // answer): the program's end does not wait for it.
    ~StartAhead();
    StartAhead(const StartAhead&) = delete;
    StartAhead& operator=(const StartAhead&) = delete;

    // True once the work is over (for the tests).
    bool done() const { return done_->load(); }

  private:
    std::shared_ptr<std::atomic<bool>> done_;
    std::thread thread_;
};

// The desktop's font configuration (fontconfig's files and caches, 5-6 ms of a start),
// which the window's first caption needs.
class FontsAhead : public StartAhead {
  public:
    FontsAhead();
    bool loaded() const { return done(); }
};

// The toolkit's connection to the session bus, which its accessibility bridge opens, and
// waits for, when the first control is built: 1-2 ms where the desktop has a bus, and
// about 10 ms where it has none and the bus library starts one for the display. Made here,
// it is the toolkit's default connection, and the bridge finds it open.
class SessionBusAhead : public StartAhead {
  public:
    SessionBusAhead();
};

}  // namespace qtui
