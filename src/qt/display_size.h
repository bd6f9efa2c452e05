#pragma once

#include <QSize>
#include <functional>
#include <optional>
#include <string>

namespace qtui {

// The value of the environment variable `name`, empty when it is not set.
std::string environmentValue(const char* name);

// Whether `environment` leaves the toolkit choosing X11: QT_QPA_PLATFORM names xcb first
// ("xcb:option;wayland"), or names nothing while neither WAYLAND_DISPLAY nor a Wayland
// session is told of. $DISPLAY is not read.
bool environmentChoosesX11(const std::function<std::string(const char*)>& environment);

// Whether the toolkit will show the program's windows on an X display that is this
// machine's own: $DISPLAY names a local one (":0", "unix:0") and nothing chooses Wayland
// or another platform. Only the environment is read.
bool localX11Display();

// The size of the X display's root window in its pixels, read through a connection of
// its own that is closed again; nothing when the display cannot be opened. Asked only
// where localX11Display holds: opening a remote display could wait on the network.
std::optional<QSize> localDisplaySize();

}  // namespace qtui
