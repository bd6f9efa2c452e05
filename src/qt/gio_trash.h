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
//
// GIO does not say where it put a file. Its entry is found in the trash folders GIO uses
// for that path, by the record that names the path; that is what lets it come back.
class GioTrash : public platform::Trash {
  public:
    explicit GioTrash(std::chrono::milliseconds patience = std::chrono::milliseconds(2000))
        : patience_(patience) {}

    // Fails (platform::RemovalFailure) when the file did not reach a trash in time.
    platform::TrashedFile recycle(const std::string& path) override;
    // Fails (platform::RestoreFailure) when the file did not come back in time.
    void restore(const platform::TrashedFile& file) override;

    // What became of one attempt.
    struct Outcome {
        bool trashed = false;
        platform::RemovalRefusal reason = platform::RemovalRefusal::Other;
        std::string message;          // GIO's own words, for the record
        platform::TrashedFile where;  // known() when the entry was found
    };
    // Trashes one file on the calling thread and looks for its entry.
    static Outcome trashNow(const std::string& path);
    // Puts one file back on the calling thread; fails (platform::RestoreFailure).
    static void restoreNow(const platform::TrashedFile& file);

  private:
    std::chrono::milliseconds patience_;
};

}  // namespace qtui
