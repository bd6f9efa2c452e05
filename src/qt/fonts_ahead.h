#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace qtui {

// Loads the desktop's font configuration (fontconfig's files and caches, 5-6 ms of a start)
// on a thread of its own while the toolkit starts: the configuration is the process's, so
// the toolkit finds it loaded when the window's first caption asks for a font, instead of
// loading it then on the user-interface thread. Should the toolkit ask first, both load it
// and fontconfig keeps one; nothing waits for the other.
class FontsAhead {
  public:
    FontsAhead();
    // Lets the thread go if the load is not over (a font folder on a mount that does not
    // answer): the program's end does not wait for it.
    ~FontsAhead();
    FontsAhead(const FontsAhead&) = delete;
    FontsAhead& operator=(const FontsAhead&) = delete;

    // True once the configuration is loaded (for the tests).
    bool loaded() const { return done_->load(); }

  private:
    std::shared_ptr<std::atomic<bool>> done_;
    std::thread thread_;
};

}  // namespace qtui
