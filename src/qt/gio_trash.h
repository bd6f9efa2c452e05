#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace qtui {

// The desktop trash as the desktop's own file manager fills it: through GLib's GIO, the
// home trash under $XDG_DATA_HOME/Trash (created when missing) for files on the home file
// system, the volume's trash for files elsewhere, each with its .trashinfo record.
//
// The files go one after another on a thread of their own, in the order asked, so a file
// on a slow or hung mount holds up that thread and never the window. A file that cannot
// be trashed stays where it is: nothing is ever deleted instead.
class GioTrash : public platform::Trash {
  public:
    GioTrash() = default;
    // Finishes every file asked for before going: the user asked for them all.
    ~GioTrash() override;
    GioTrash(const GioTrash&) = delete;
    GioTrash& operator=(const GioTrash&) = delete;

    // Queues the file and returns at once.
    void recycle(const std::string& path) override;
    // Returns once every file queued so far has been handled.
    void waitIdle();

    // Trashes one file on the calling thread; says whether it went to a trash.
    static bool trashNow(const std::string& path);

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::string> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace qtui
