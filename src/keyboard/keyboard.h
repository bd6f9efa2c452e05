#pragma once

#include <span>
#include <string>
#include <string_view>

#include "forms/controls.h"
#include "forms/window.h"
#include "platform/platform.h"

namespace quadrivo {

// A row's shift value that accepts any state of Shift, Ctrl and Alt: a letter is the
// same key in upper and lower case.
constexpr int kAnyShift = -1;
// The code of a row that is no key: the click on the picture.
constexpr int kNoKey = -1;

class KeyCommands;

// What a key runs: a command of the window, or a short sequence of them.
using KeyCommand = void (*)(KeyCommands&);

// One row of the key table: the key, the modifier state it takes, what it runs (nothing
// for a row that is only listed, acted on elsewhere: a click, a menu shortcut), and its
// line in the accelerator box (empty when another row's line already names it). A new
// key is one row here and, when it needs one, one command in KeyCommands.
struct KeyRow {
    int code;
    int shift;
    KeyCommand command;
    std::string_view help;
};

// The key table in the order of the accelerator box.
std::span<const KeyRow> keyTable();
// The row a key press runs, nullptr for a key the table does not know.
const KeyRow* findKey(int keyCode, int shift);

// The accelerator box, written from the key table.
extern const std::string kAcceleratorTitle;
std::string acceleratorText();

// The commands keys run, provided by the main window. Any of them may fail
// (forms::Failure); the key handler then goes on with its next step.
class KeyCommands {
  public:
    virtual ~KeyCommands() = default;
    virtual void stepForward() = 0;       // menuSAvanti_Click
    virtual void stepBack() = 0;          // menuSIndietro_Click
    virtual void toggleFullScreen() = 0;  // menuFit_Click
    virtual void originalSize() = 0;      // menuSNormale_Click
    virtual void zoomIn() = 0;            // menuSPiu_Click
    virtual void zoomOut() = 0;           // menuSMeno_Click
    // Sets the current picture aside (65) or deletes it (90).
    virtual void sposta(int keyCode) = 0;
    virtual void rebuildThumbsPage() = 0;  // BuildThumbsPage
    virtual void setThumbsRescroll(bool on) = 0;
    // Points the strip at the blank page; its completion writes the page text again.
    virtual void reloadThumbStrip() = 0;
    // Writes the thumbnail page text into the strip's document now.
    virtual void writeThumbsPage() = 0;
    // Scrolls a shown strip to the current picture, without giving it the focus.
    virtual void findCurrentThumb() = 0;
};

// The keys of the main window: one dispatch over the key table, and the box listing it.
class Keyboard {
  public:
    Keyboard(forms::Window& owner, forms::MenuItem& menuHelpRegole, forms::TextBox& Tastiera,
             platform::MessageBox& messages, KeyCommands& commands);

    // Every key press of the main window. Ignored while the instructions are shown;
    // otherwise each step goes on when the one before it failed, and the focus ends on
    // Tastiera. In a field the user types into, only Enter, Backspace and Esc act and take
    // the focus away: every other key is the field's text (an A or a Z is never a cull),
    // so a whole word typed there stays in it.
    void Form_KeyDown(int KeyCode, int Shift);
    void menuHelpAcc_Click();

  private:
    // Whether the key in hand goes to a field that takes typed text: any text box but
    // the focus keeper, or the edit field of an editable combo box.
    bool typingIntoAField() const;
    static bool actsFromAField(int KeyCode);

    forms::Window& owner_;
    forms::MenuItem& menuHelpRegole_;
    forms::TextBox& Tastiera_;
    platform::MessageBox& messages_;
    KeyCommands& commands_;
};

}  // namespace quadrivo
