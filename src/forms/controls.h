#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/item_list.h"

namespace forms {

enum class Alignment { Left, Center, Right };

class Label : public Control {
  public:
    using Control::Control;
    Kind kind() const override { return Kind::Label; }

    const std::string& caption() const { return caption_; }
    void setCaption(std::string v);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a);
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool v);
    bool transparent() const { return transparent_; }
    void setTransparent(bool v);

  private:
    std::string caption_;
    Alignment alignment_ = Alignment::Left;
    bool autoSize_ = false;
    bool transparent_ = false;
};

class TextBox : public Control {
  public:
    using Control::Control;
    Kind kind() const override { return Kind::TextBox; }

    const std::string& text() const;
    void setText(std::string v);
    // The text is made by `make` when it is first read; until then nothing is built. For a
    // big text that is seldom read: it counts as changed (the change handler runs now),
    // and writing a text before the read drops it unmade.
    void setTextOnRead(std::function<std::string()> make);
    // A text set to be made on read has not been read yet.
    bool textUnmade() const { return static_cast<bool>(makeText_); }
    bool multiLine() const { return multiLine_; }
    void setMultiLine(bool v);
    bool verticalScrollBar() const { return verticalScrollBar_; }
    void setVerticalScrollBar(bool v);

    std::function<void()> onChange;
    std::function<void(int keyCode, int shift)> onKeyDown;

    // The user typed: the new text is taken, then the change handler runs.
    void userSetText(std::string v);
    void userKeyDown(int keyCode, int shift);

  private:
    mutable std::string text_;
    mutable std::function<std::string()> makeText_;
    bool multiLine_ = false;
    bool verticalScrollBar_ = false;
};

// Shared by combo and list boxes: the items and the selection.
class ListControl : public Control {
  public:
    using Control::Control;

    const ItemList& items() const { return items_; }
    bool sorted() const { return items_.sorted(); }
    void setSorted(bool v);

    void addItem(std::string_view item);
    // Adds from's items, each after `head`, as addItem one by one would, with one change
    // told (see ItemList::take); from is left empty.
    void takeItems(std::string_view head, ItemList& from);
    // The items become those of source, each without its first `strip` characters, with
    // no copy made until they are read (see ItemList::follow); nothing is selected.
    void followItems(const ListControl& source, std::size_t strip);
    void removeItem(long long index);  // fails outside 0 .. listCount - 1
    virtual void clear();
    long long listCount() const { return static_cast<long long>(items_.count()); }
    std::string list(long long index) const;  // fails outside 0 .. listCount - 1

    long long listIndex() const { return listIndex_; }
    // Selecting from code raises the click at once, as a user's pick does, when the
    // selection changes. -1 selects nothing.
    void setListIndex(long long index);

    std::function<void()> onClick;
    // The user picked an item: the selection is written, then the click runs.
    void userPick(long long index);

    // What a row shows for its item, where the two differ; the item stays what the
    // program reads and writes. Unset, a row shows its item.
    std::function<std::string(const std::string& item)> rowText;
    std::string shownText(long long index) const;  // fails outside 0 .. listCount - 1

  protected:
    virtual void selectionChanged() {}

  private:
    ItemList items_{false};
    long long listIndex_ = -1;
    // The selected item, once read while adding to a sorted list under a selection.
    std::string selected_;
    bool selectedKnown_ = false;
};

class ComboBox : public ListControl {
  public:
    enum class Style { DropDownCombo, DropDownList };
    using ListControl::ListControl;
    Kind kind() const override { return Kind::ComboBox; }

    Style style() const { return style_; }
    void setStyle(Style s);

    // The edit text (the selected item for a drop-down list).
    const std::string& text() const { return text_; }
    // On an editable combo this only sets the edit text. On a drop-down list it selects
    // the item with that text, or fails when there is none.
    void setText(std::string v);
    void clear() override;  // the edit text goes with the items

    void userSetText(std::string v);

  protected:
    void selectionChanged() override;

  private:
    Style style_ = Style::DropDownCombo;
    std::string text_;
};

class ListBox : public ListControl {
  public:
    using ListControl::ListControl;
    Kind kind() const override { return Kind::ListBox; }
    // The selected item's text, empty when nothing is selected.
    std::string text() const;
};

class CheckBox : public Control {
  public:
    using Control::Control;
    Kind kind() const override { return Kind::CheckBox; }

    const std::string& caption() const { return caption_; }
    void setCaption(std::string v);
    int value() const { return value_; }  // 0 unchecked, 1 checked
    // A change of value from code raises the click at once.
    void setValue(int v);

    std::function<void()> onClick;
    void userClick();  // toggles, then the click runs

  private:
    std::string caption_;
    int value_ = 0;
};

class Button : public Control {
  public:
    using Control::Control;
    Kind kind() const override { return Kind::Button; }

    const std::string& caption() const { return caption_; }
    void setCaption(std::string v);

    std::function<void()> onClick;
    void userClick();

  private:
    std::string caption_;
};

class Frame : public Control {
  public:
    using Control::Control;
    Kind kind() const override { return Kind::Frame; }
};

class Line : public Control {
  public:
    using Control::Control;
    Kind kind() const override { return Kind::Line; }
    int x1() const { return x1_; }
    int y1() const { return y1_; }
    int x2() const { return x2_; }
    int y2() const { return y2_; }
    void setEnds(int x1, int y1, int x2, int y2);

  private:
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
};

// Shows a picture file; the toolkit decodes it. An empty path shows nothing.
// Without stretching the box takes the picture's own size once the toolkit has read it.
class ImageBox : public Control {
  public:
    using Control::Control;
    Kind kind() const override { return Kind::ImageBox; }
    const std::string& picture() const { return picture_; }
    void setPicture(std::string path);
    bool stretch() const { return stretch_; }
    void setStretch(bool v);

    // Raised once per picture set, after the toolkit has read the file: path and its
    // natural size in pixels, or 0 x 0 when the file could not be read as a picture.
    std::function<void(const std::string& path, int width, int height)> onPictureRead;
    // Entry point of the toolkit, from the event loop, never inside setPicture. A report
    // for a path the box no longer shows changes nothing.
    void hostPictureRead(const std::string& path, int width, int height);

  private:
    std::string picture_;
    bool stretch_ = false;
};

// A timer with a millisecond interval. A scheduler (the toolkit's, or a manual clock in
// tests) watches Enabled and Interval and calls tick() when the interval has elapsed.
class Timer : public Control {
  public:
    Timer(Window* window, std::string name);
    Kind kind() const override { return Kind::Timer; }

    bool timerEnabled() const { return timerEnabled_; }
    void setTimerEnabled(bool v);
    int interval() const { return interval_; }
    void setInterval(int ms);
    // Running means enabled with a positive interval.
    bool running() const { return timerEnabled_ && interval_ > 0; }

    std::function<void()> onTimer;
    void tick();

  private:
    bool timerEnabled_ = false;
    int interval_ = 0;
};

class MenuItem : public Control {
  public:
    // A top-level menu has no parent item; it goes on the window's menu bar.
    MenuItem(Window* window, MenuItem* parentMenu, std::string name, std::string caption,
             std::string shortcut = {});
    Kind kind() const override { return Kind::MenuItem; }

    const std::string& caption() const { return caption_; }
    void setCaption(std::string v);
    bool checked() const { return checked_; }
    void setChecked(bool v);
    const std::string& shortcut() const { return shortcut_; }  // "F1" .. "F3", or empty
    bool separator() const { return caption_ == "-"; }
    MenuItem* parentMenu() const { return parentMenu_; }
    const std::vector<MenuItem*>& items() const { return items_; }

    // A menu command can be chosen only while it and every menu above it are enabled
    // and visible; that is also when its shortcut acts.
    bool available() const;

    std::function<void()> onClick;
    // The user chose the item or pressed its shortcut: runs the click if available.
    void userClick();

  private:
    MenuItem* parentMenu_;
    std::string caption_;
    std::string shortcut_;
    bool checked_ = false;
    std::vector<MenuItem*> items_;
};

}  // namespace forms
