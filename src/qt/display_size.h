#pragma once

#include <QSize>
#include <optional>

namespace qtui {

// Whether the toolkit will show the program's windows on an X display that is this
// machine's own: $DISPLAY names a local one (":0", "unix:0") and nothing chooses Wayland
// or another platform. Only the environment is read.
bool localX11Display();

// The size of the X display's root window in its pixels, read through a connection of
// its own that is closed again; nothing when the display cannot be opened. Asked only
// where localX11Display holds: opening a remote display could wait on the network.
std::optional<QSize> localDisplaySize();

}  // namespace qtui
