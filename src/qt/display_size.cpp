#include "qt/display_size.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace qtui {

bool localX11Display() {
    auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string_view(value != nullptr ? value : "");
    };
    const std::string_view platform = env("QT_QPA_PLATFORM");
    if (!platform.empty() && platform.substr(0, 3) != "xcb") {
        return false;
    }
    // A Wayland session may have the toolkit choose Wayland, where the root window of
    // its X server says nothing of the screen; an explicit xcb is the user's choice.
    if (platform.empty() &&
        (!env("WAYLAND_DISPLAY").empty() || env("XDG_SESSION_TYPE") == "wayland")) {
        return false;
    }
    const std::string_view display = env("DISPLAY");
    return !display.empty() && (display[0] == ':' || display.substr(0, 5) == "unix:");
}

std::optional<QSize> localDisplaySize() {
    int number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &number);
    std::optional<QSize> size;
    if (xcb_connection_has_error(connection) == 0) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; it.rem > 0 && i < number; ++i) {
            xcb_screen_next(&it);
        }
        if (it.rem > 0) {
            size = QSize(it.data->width_in_pixels, it.data->height_in_pixels);
        }
    }
    xcb_disconnect(connection);
    return size;
}

}  // namespace qtui
