#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace forms {

class Window;

// Colours as the program gives them: 0x00BBGGRR, or 0x800000nn for system colour nn.
using Color = std::uint32_t;
constexpr Color kDefaultColor = 0xFFFFFFFFu;  // the platform's own colour

struct Font {
    std::string name;  // empty: the platform's default face
    double size = 0;   // points; 0: the platform's default size
    bool bold = false;
};

enum class Kind {
    Window,
    Label,
    TextBox,
    ComboBox,
    ListBox,
    CheckBox,
    Button,
    Frame,
    Line,
    ImageBox,
    Timer,
    MenuItem,
    BrowserView,
};

// What changed on a control, so a toolkit binding can update just that.
enum class Property {
    Caption,
    Text,
    Value,
    Enabled,
    Visible,
    Geometry,
    Items,
    ListIndex,
    Checked,
    Interval,
    WindowState,
    Picture,
    Appearance,  // font, colours, border, tool tip
    Focus,
};

class Control;

class ControlObserver {
  public:
    virtual ~ControlObserver() = default;
    virtual void controlChanged(Control& control, Property what) = 0;
};

// A control of the model. The model is the single source of truth: the program sets
// properties here, a toolkit binding shows them, and user input is written back
// through the user...() entry points before the handler runs.
// Geometry is in pixels inside a window; a window's own geometry is in twips.
class Control {
  public:
    Control(Window* window, Control* parent, std::string name, int index = -1);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual Kind kind() const = 0;

    const std::string& name() const { return name_; }
    int index() const { return index_; }  // position in a control array, -1 for none
    Window* window() const { return window_; }
    Control* parent() const { return parent_; }

    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void setLeft(int v) { setGeometry(v, top_, width_, height_); }
    void setTop(int v) { setGeometry(left_, v, width_, height_); }
    void setWidth(int v) { setGeometry(left_, top_, v, height_); }
    void setHeight(int v) { setGeometry(left_, top_, width_, v); }
    void setGeometry(int left, int top, int width, int height);

    bool visible() const { return visible_; }
    void setVisible(bool v);
    bool enabled() const { return enabled_; }
    void setEnabled(bool v);

    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string v);
    const Font& font() const { return font_; }
    void setFont(Font f);
    Color foreColor() const { return foreColor_; }
    void setForeColor(Color c);
    Color backColor() const { return backColor_; }
    void setBackColor(Color c);
    bool border() const { return border_; }
    void setBorder(bool v);

    // Gives this control the keyboard focus of its window.
    void setFocus();
    bool hasFocus() const;

    void setObserver(ControlObserver* observer) { observer_ = observer; }
    ControlObserver* observer() const { return observer_; }

  protected:
    void changed(Property what);

  private:
    friend class Window;
    Window* window_;
    Control* parent_;
    std::string name_;
    int index_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    std::string toolTip_;
    Font font_;
    Color foreColor_ = kDefaultColor;
    Color backColor_ = kDefaultColor;
    bool border_ = true;
    ControlObserver* observer_ = nullptr;
};

}  // namespace forms
