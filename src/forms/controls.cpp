/*
 * Keeps the state of windows and controls and reports changes to two parties: an observer that
 * shows the state, and the program's handlers. Setters store the value first, then tell the
 * observer, then run the handler if there is one, so both find the new state. The user and host
 * entry points take in what happened on the toolkit's side and mostly go straight to the handler.
 * The window also keeps the list of its controls and which one has the focus.
 */
#include "forms/controls.h"

#include <algorithm>
#include <utility>

#include "forms/failure.h"
#include "forms/window.h"

namespace forms {

// ---- Control

Control::Control(Window* window, Control* parent, std::string name, int index)
    : window_(window), parent_(parent), name_(std::move(name)), index_(index) {
    // A window passes itself as its own window_ and must not register here: its base part is built
    // first, so its own members do not exist yet. For other controls the derived part is still
    // missing, so virtual calls made from registerControl would not reach it.
    if (window_ != nullptr && static_cast<Control*>(window_) != this) {
        window_->registerControl(this);
    }
}

void Control::changed(Property what) {
    if (observer_ != nullptr) {
        observer_->controlChanged(*this, what);
    }
}

void Control::setGeometry(int left, int top, int width, int height) {
    // Moving one side comes through here with the other three values unchanged, so a call tells
    // one change, or none when nothing moves.
    if (left == left_ && top == top_ && width == width_ && height == height_) {
        return;
    }
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    changed(Property::Geometry);
}

void Control::setVisible(bool v) {
    if (v == visible_) {
        return;
    }
    visible_ = v;
    changed(Property::Visible);
}

void Control::setEnabled(bool v) {
    if (v == enabled_) {
        return;
    }
    enabled_ = v;
    changed(Property::Enabled);
}

void Control::setToolTip(std::string v) {
    toolTip_ = std::move(v);
    changed(Property::Appearance);
}

void Control::setFont(Font f) {
    font_ = std::move(f);
    changed(Property::Appearance);
}

void Control::setForeColor(Color c) {
    foreColor_ = c;
    changed(Property::Appearance);
}

void Control::setBackColor(Color c) {
    backColor_ = c;
    changed(Property::Appearance);
}

void Control::setBorder(bool v) {
    border_ = v;
    changed(Property::Appearance);
}

void Control::setFocus() {
    if (window_ != nullptr) {
        window_->setFocused(this);
    }
}

bool Control::hasFocus() const {
    return window_ != nullptr && window_->focusedControl() == this;
}

// ---- Label

void Label::setCaption(std::string v) {
    if (v == caption_) {
        return;
    }
    caption_ = std::move(v);
    changed(Property::Caption);
}

void Label::setAlignment(Alignment a) {
    alignment_ = a;
    changed(Property::Appearance);
}

void Label::setAutoSize(bool v) {
    autoSize_ = v;
    changed(Property::Appearance);
}

void Label::setTransparent(bool v) {
    transparent_ = v;
    changed(Property::Appearance);
}

// ---- TextBox

const std::string& TextBox::text() const {
    if (makeText_) {
        // Taken out first: what it reads must not find the text half made.
        auto make = std::exchange(makeText_, nullptr);
        // While make runs, text() gives the empty text. If make throws, the maker is already gone
        // and later reads give the empty text too.
        text_ = make();
    }
    return text_;
}

void TextBox::setText(std::string v) {
    if (makeText_) {
        makeText_ = nullptr;  // unmade, so it cannot be told equal: a change
    } else if (v == text_) {
        return;
    }
    text_ = std::move(v);
    changed(Property::Text);
    if (onChange) {
        onChange();
    }
}

void TextBox::setMultiLine(bool v) {
    multiLine_ = v;
    changed(Property::Appearance);
}

void TextBox::setVerticalScrollBar(bool v) {
    verticalScrollBar_ = v;
    changed(Property::Appearance);
}

void TextBox::setTextOnRead(std::function<std::string()> make) {
    makeText_ = std::move(make);
    // Gives up the old text at once, before the new one exists. A change handler that reads the
    // text has it made right away, and the delay is lost.
    text_.clear();
    text_.shrink_to_fit();
    changed(Property::Text);
    if (onChange) {
        onChange();
    }
}

void TextBox::userSetText(std::string v) {
    // A pending maker has to go first, or the next read would overwrite what was typed.
    makeText_ = nullptr;
    if (v == text_) {
        return;
    }
    text_ = std::move(v);
    if (onChange) {
        onChange();
    }
}

void TextBox::userKeyDown(int keyCode, int shift) {
    if (onKeyDown) {
        onKeyDown(keyCode, shift);
    }
}

// ---- ListControl

void ListControl::setSorted(bool v) {
    items_.setSorted(v);
    selectedKnown_ = false;
    changed(Property::Items);
}

void ListControl::addItem(std::string_view item) {
    if (listIndex_ >= 0 && items_.sorted()) {
        // Keep the selection on its item: each new item that sorts before it moves it one
        // on. The selected item is read once, not at every addition, so a list filling up
        // under a selection (a pick in the path box during a load) is not merged anew for
        // each name it gets.
        if (!selectedKnown_) {
            selected_ = items_.at(static_cast<std::size_t>(listIndex_));
            selectedKnown_ = true;
        }
        // With "a", "c", "e" and "e" selected at 2, adding "d" moves the index to 3. An equal item
        // does not move it, which relies on ItemList placing it after the selected one. This has
        // to run before the add, while the index still points to the selected item.
        if (namesLess(item, selected_)) {
            ++listIndex_;
        }
    }
    items_.add(item);
    changed(Property::Items);
}

void ListControl::takeItems(std::string_view head, ItemList& from) {
    if (listIndex_ >= 0) {
        // The selection moves with each item that sorts before it.
        from.drain(head, [this](const std::string& item) { addItem(item); });
        return;
    }
    items_.take(head, from);
    changed(Property::Items);
}

void ListControl::followItems(const ListControl& source, std::size_t strip) {
    items_.follow(source.items_, strip);
    // The old index would point into other items. Neither selectionChanged nor the click runs, so
    // a combo box keeps its edit text.
    listIndex_ = -1;
    selectedKnown_ = false;
    changed(Property::Items);
}

void ListControl::removeItem(long long index) {
    if (index < 0 || index >= listCount()) {
        throw Failure("RemoveItem: index out of range");
    }
    items_.remove(static_cast<std::size_t>(index));
    // Removing item 1 with 3 selected moves the index to 2, and the cached item stays right
    // because the same item is selected. After the selected item itself goes, the cache is unused
    // until the next selection, which drops it. No click runs.
    if (index == listIndex_) {
        listIndex_ = -1;
    } else if (index < listIndex_) {
        --listIndex_;
    }
    changed(Property::Items);
}

void ListControl::clear() {
    items_.clear();
    listIndex_ = -1;
    selectedKnown_ = false;
    changed(Property::Items);
}

std::string ListControl::list(long long index) const {
    if (index < 0 || index >= listCount()) {
        throw Failure("List: index out of range");
    }
    return items_.at(static_cast<std::size_t>(index));
}

std::string ListControl::shownText(long long index) const {
    std::string item = list(index);
    return rowText ? rowText(item) : item;
}

void ListControl::setListIndex(long long index) {
    if (index < -1 || index >= listCount()) {
        throw Failure("ListIndex: out of range");
    }
    if (index == listIndex_) {
        return;
    }
    listIndex_ = index;
    selectedKnown_ = false;
    // Comes before the observer and the click, so both find a combo box's text matching the new
    // index.
    selectionChanged();
    changed(Property::ListIndex);
    if (onClick) {
        onClick();
    }
}

// Unlike in setListIndex, an index out of range is ignored rather than thrown, and picking the
// selected item again still runs the click.
void ListControl::userPick(long long index) {
    if (index < -1 || index >= listCount()) {
        return;
    }
    listIndex_ = index;
    selectedKnown_ = false;
    selectionChanged();
    if (onClick) {
        onClick();
    }
}

// ---- ComboBox

void ComboBox::setStyle(Style s) {
    style_ = s;
    changed(Property::Appearance);
}

void ComboBox::setText(std::string v) {
    // The text must be an item here, so it is selected through setListIndex, which also sets text_
    // and raises the click. If that item is already selected, nothing happens.
    if (style_ == Style::DropDownList) {
        long long found = items().find(v);
        if (found < 0) {
            throw Failure("Text: no such item in a drop-down list");
        }
        setListIndex(found);
        return;
    }
    if (v == text_) {
        return;
    }
    text_ = std::move(v);
    changed(Property::Text);
}

void ComboBox::clear() {
    ListControl::clear();
    if (!text_.empty()) {
        text_.clear();
        changed(Property::Text);
    }
}

void ComboBox::userSetText(std::string v) {
    if (style_ == Style::DropDownCombo) {
        text_ = std::move(v);
    }
}

void ComboBox::selectionChanged() {
    // With nothing selected, an editable combo keeps what was typed, while a drop-down list has no
    // text without an item.
    if (listIndex() >= 0) {
        text_ = list(listIndex());
    } else if (style_ == Style::DropDownList) {
        text_.clear();
    }
    changed(Property::Text);
}

// ---- ListBox

std::string ListBox::text() const {
    return listIndex() >= 0 ? list(listIndex()) : std::string();
}

// ---- CheckBox

void CheckBox::setCaption(std::string v) {
    caption_ = std::move(v);
    changed(Property::Caption);
}

void CheckBox::setValue(int v) {
    if (v == value_) {
        return;
    }
    value_ = v;
    changed(Property::Value);
    if (onClick) {
        onClick();
    }
}

void CheckBox::userClick() {
    // setValue stores any number, so a value such as 2 also toggles to 0.
    value_ = value_ == 0 ? 1 : 0;
    changed(Property::Value);
    if (onClick) {
        onClick();
    }
}

// ---- Button

void Button::setCaption(std::string v) {
    caption_ = std::move(v);
    changed(Property::Caption);
}

void Button::userClick() {
    if (onClick) {
        onClick();
    }
}

// ---- Line

void Line::setEnds(int x1, int y1, int x2, int y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    changed(Property::Geometry);
}

// ---- ImageBox

void ImageBox::setPicture(std::string path) {
    picture_ = std::move(path);
    changed(Property::Picture);
}

void ImageBox::setStretch(bool v) {
    stretch_ = v;
    changed(Property::Appearance);
}

void ImageBox::hostPictureRead(const std::string& path, int width, int height) {
    if (path != picture_) {
        return;
    }
    // A file that could not be read comes as 0 x 0 and leaves the box its size, yet still reaches
    // the handler. The resize comes first, so the handler finds the final geometry.
    if (!stretch_ && width > 0 && height > 0 &&
        (width != this->width() || height != this->height())) {
        setGeometry(left(), top(), width, height);
    }
    if (onPictureRead) {
        onPictureRead(path, width, height);
    }
}

// ---- Timer

Timer::Timer(Window* window, std::string name) : Control(window, nullptr, std::move(name)) {
    setVisible(false);
}

// This switch is separate from Control's enabled(), though both are told as Property::Enabled; an
// observer has to read timerEnabled() for a timer.
void Timer::setTimerEnabled(bool v) {
    if (v == timerEnabled_) {
        return;
    }
    timerEnabled_ = v;
    changed(Property::Enabled);
}

void Timer::setInterval(int ms) {
    if (ms < 0) {
        throw Failure("Interval: negative");
    }
    if (ms == interval_) {
        return;
    }
    interval_ = ms;
    changed(Property::Interval);
}

void Timer::tick() {
    // A tick already due when the timer was stopped does nothing. Firing leaves the timer enabled,
    // so a handler that wants one tick must stop it.
    if (running() && onTimer) {
        onTimer();
    }
}

// ---- MenuItem

MenuItem::MenuItem(Window* window, MenuItem* parentMenu, std::string name, std::string caption,
                   std::string shortcut)
    : Control(window, parentMenu, std::move(name)),
      parentMenu_(parentMenu),
      caption_(std::move(caption)),
      shortcut_(std::move(shortcut)) {
    // The parent lists its items in construction order through plain pointers and does not own
    // them.
    if (parentMenu_ != nullptr) {
        parentMenu_->items_.push_back(this);
    } else if (window != nullptr) {
        window->registerMenu(this);
    }
}

void MenuItem::setCaption(std::string v) {
    caption_ = std::move(v);
    changed(Property::Caption);
}

void MenuItem::setChecked(bool v) {
    if (v == checked_) {
        return;
    }
    checked_ = v;
    changed(Property::Checked);
}

bool MenuItem::available() const {
    for (const MenuItem* m = this; m != nullptr; m = m->parentMenu_) {
        if (!m->enabled() || !m->visible()) {
            return false;
        }
    }
    return true;
}

void MenuItem::userClick() {
    if (available() && onClick) {
        onClick();
    }
}

// ---- Window

Window::Window(std::string name) : Control(this, nullptr, std::move(name)) {}

void Window::setCaption(std::string v) {
    caption_ = std::move(v);
    changed(Property::Caption);
}

void Window::setWindowState(WindowState s) {
    if (s == state_) {
        return;
    }
    state_ = s;
    changed(Property::WindowState);
}

void Window::hostResized(int innerWidth, int innerHeight) {
    innerWidth_ = innerWidth;
    innerHeight_ = innerHeight;
    if (onResize) {
        onResize();
    }
}

void Window::hostStateChanged(WindowState s) {
    // The observer is not told: the change comes from the host, and setWindowState would send it
    // back there.
    state_ = s;
}

void Window::hostKeyDown(int keyCode, int shift) {
    if (onKeyDown) {
        onKeyDown(keyCode, shift);
    }
}

bool Window::hostClose() {
    // Any non-zero value the handler leaves here refuses the close; without a handler the answer
    // is true.
    std::int16_t cancel = 0;
    if (onUnload) {
        onUnload(cancel);
    }
    return cancel == 0;
}

void Window::hostFocusChanged(Control* c) {
    focused_ = c;
}

void Window::placeBelowAll(Control& c) {
    // The end of controls_ is the lowest place. The others keep their order, and a control not in
    // the list is ignored.
    auto it = std::find(controls_.begin(), controls_.end(), &c);
    if (it != controls_.end()) {
        controls_.erase(it);
        controls_.push_back(&c);
    }
}

void Window::setFocused(Control* c) {
    // Stored before the change is told, so hasFocus() is already true for the observer. The
    // control losing the focus is not told, and null just clears the focus.
    focused_ = c;
    if (c != nullptr) {
        c->changed(Property::Focus);
    }
}

}  // namespace forms
