#pragma once

#include <functional>

namespace quadrivo {

// The window lays out its own controls, in both modes; the subsystems that change what
// is shown (the strip's toggle, the full-screen toggle) ask it to, and never place the
// views themselves. The main window implements it.
class WindowLayout {
  public:
    virtual ~WindowLayout() = default;
    // The windowed places of the picture and the strip: the strip beside the picture
    // while menuThumb is checked, out of sight otherwise.
    virtual void placeViews() = 0;
    // Full-screen mode, and back to the maximised window. `whileHidden` runs once the
    // window has its new size and layout, before it shows again, so nothing is seen
    // drawn at the size of the other mode.
    virtual void enterFullScreen(const std::function<void()>& whileHidden) = 0;
    virtual void leaveFullScreen(const std::function<void()>& whileHidden) = 0;
};

}  // namespace quadrivo
