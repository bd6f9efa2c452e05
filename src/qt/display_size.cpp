#include "qt/display_size.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace qtui {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool environmentChoosesX11(const std::function<std::string(const char*)>& environment) {
    const std::string platform = environment("QT_QPA_PLATFORM");
    if (!platform.empty()) {
        // The first platform named, without its options; an explicit xcb is the user's
        // choice, whatever the session.
        const std::string first = platform.substr(0, platform.find(';'));
        return first.substr(0, first.find(':')) == "xcb";
    }
    // A Wayland session may have the toolkit choose Wayland.
    return environment("WAYLAND_DISPLAY").empty() && environment("XDG_SESSION_TYPE") != "wayland";
}

bool localX11Display() {
    // On Wayland the root window of its X server says nothing of the screen.
    if (!environmentChoosesX11(environmentValue)) {
        return false;
    }
    const std::string display = environmentValue("DISPLAY");
    return !display.empty() && (display[0] == ':' || display.starts_with("unix:"));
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
