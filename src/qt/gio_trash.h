#pragma once

#include <chrono>
#include <string>

#include "platform/platform.h"

namespace qtui {

// The desktop trash as the desktop's own file manager fills it: through GLib's GIO, the
// home trash under $XDG_DATA_HOME/Trash (created when missing) for files on the home file
// system, the volume's trash for files elsewhere, each with its .trashinfo record.
//
// Each file goes on a thread of its own and the caller waits for it at most `patience`:
// a file on a slow or hung mount keeps the window waiting no longer than that, and then
// counts as not trashed, so the picture stays in the show. A file that cannot be trashed
// stays where it is: nothing is ever deleted instead.
class GioTrash : public platform::Trash {
  public:
    explicit GioTrash(std::chrono::milliseconds patience = std::chrono::milliseconds(2000))
        : patience_(patience) {}

    // Fails (platform::RemovalFailure) when the file did not reach a trash in time.
    void recycle(const std::string& path) override;

    // What became of one attempt.
    struct Outcome {
        bool trashed = false;
        platform::RemovalRefusal reason = platform::RemovalRefusal::Other;
        std::string message;  // GIO's own words, for the record
    };
    // Trashes one file on the calling thread.
    static Outcome trashNow(const std::string& path);

  private:
    std::chrono::milliseconds patience_;
};

}  // namespace qtui
