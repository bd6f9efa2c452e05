#pragma once

#include <string>

#include "platform/platform.h"

namespace platform {

// The desktop trash of the freedesktop.org Trash specification: files on the home file
// system go to $XDG_DATA_HOME/Trash (~/.local/share/Trash), others to their volume's
// $topdir/.Trash-$uid, each with its .trashinfo record so a file manager can list and
// restore them.
class FreedesktopTrash : public Trash {
  public:
    void recycle(const std::string& path) override;
    // Like recycle(), but says whether the file went to a trash; recycle() ignores it.
    bool moveToTrash(const std::string& path);
};

}  // namespace platform
