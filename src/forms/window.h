#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms/control.h"

namespace forms {

class MenuItem;

enum class WindowState { Normal, Minimized, Maximized, FullScreen };

// Twips per device-independent pixel: windows and the screen are measured in twips.
constexpr int kTwipsPerPixel = 15;

// A length in twips as whole pixels; a part of a pixel is dropped.
constexpr int px(int twips) {
    return twips / kTwipsPerPixel;
}

// A top-level window. Its own geometry (left, top, width, height of Control) is in
// twips; its inner (client) size is in pixels and is reported by the toolkit.
class Window : public Control {
  public:
    explicit Window(std::string name);
    Kind kind() const override { return Kind::Window; }

    const std::string& caption() const { return caption_; }
    void setCaption(std::string v);

    WindowState windowState() const { return state_; }
    void setWindowState(WindowState s);

    int innerWidth() const { return innerWidth_; }
    int innerHeight() const { return innerHeight_; }

    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool v) { keyPreview_ = v; }
    // A fixed single border without minimise and maximise buttons.
    bool fixedDialog() const { return fixedDialog_; }
    void setFixedDialog(bool v) { fixedDialog_ = v; }
    // The window manager places the window when it is first shown; its left and top are
    // not applied.
    bool placedBySystem() const { return placedBySystem_; }
    void setPlacedBySystem(bool v) { placedBySystem_ = v; }

    // Every control of the window in the order it was created, frames before what lies
    // inside them, menu items included; menuBar() holds the top-level menus.
    const std::vector<Control*>& controls() const { return controls_; }
    // Moves a control to the end of that order, below every other one: for an element
    // of a control array that lies elsewhere in the design than the array's others.
    // Only before the toolkit shows the window.
    void placeBelowAll(Control& c);
    const std::vector<MenuItem*>& menuBar() const { return menuBar_; }
    Control* focusedControl() const { return focused_; }

    // Events the toolkit raises.
    std::function<void()> onResize;
    std::function<void(int keyCode, int shift)> onKeyDown;
    // Any non-zero cancel keeps the window open.
    std::function<void(std::int16_t& cancel)> onUnload;

    // Entry points of the toolkit: the window's inner size changed (raises onResize);
    // the user or the window manager changed the state; a key reached the window;
    // the user asked to close it (returns whether it may close).
    void hostResized(int innerWidth, int innerHeight);
    void hostStateChanged(WindowState s);
    void hostKeyDown(int keyCode, int shift);
    bool hostClose();
    void hostFocusChanged(Control* c);

  private:
    friend class Control;
    friend class MenuItem;
    void registerControl(Control* c) { controls_.push_back(c); }
    void registerMenu(MenuItem* m) { menuBar_.push_back(m); }
    void setFocused(Control* c);

    std::string caption_;
    WindowState state_ = WindowState::Normal;
    int innerWidth_ = 0;
    int innerHeight_ = 0;
    bool keyPreview_ = false;
    bool fixedDialog_ = false;
    bool placedBySystem_ = false;
    std::vector<Control*> controls_;
    std::vector<MenuItem*> menuBar_;
    Control* focused_ = nullptr;
};

// Virtual-key codes the key handler works with.
namespace keys {
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kDigit0 = 48;
constexpr int kLetterA = 65;
constexpr int kNumpad0 = 96;
constexpr int kNumpadPlus = 107;
constexpr int kNumpadMinus = 109;
constexpr int kPlus = 187;
constexpr int kMinus = 189;
constexpr int kF1 = 112;
constexpr int kShiftMask = 1;
constexpr int kCtrlMask = 2;
constexpr int kAltMask = 4;
}  // namespace keys

}  // namespace forms
