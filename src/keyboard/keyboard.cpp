#include "keyboard/keyboard.h"

#include <array>

#include "forms/failure.h"

namespace quadrivo {

namespace {

using forms::keys::kBackspace;
using forms::keys::kDigit0;
using forms::keys::kEnter;
using forms::keys::kEscape;
using forms::keys::kF1;
using forms::keys::kMinus;
using forms::keys::kNumpadMinus;
using forms::keys::kNumpadPlus;
using forms::keys::kPlus;

constexpr int kSetAsideCode = 'A';
constexpr int kDeleteCode = 'Z';

// After the show lost its current picture (or kept it, when the deletion failed or was
// declined), the strip is given the new page at once and again when its blank page has
// loaded, and then scrolls to the picture now shown.
void cull(KeyCommands& commands, int keyCode) {
    forms::resumeNext([&] { commands.sposta(keyCode); });
    forms::resumeNext([&] { commands.rebuildThumbsPage(); });
    forms::resumeNext([&] { commands.setThumbsRescroll(true); });
    forms::resumeNext([&] { commands.reloadThumbStrip(); });
    forms::resumeNext([&] { commands.writeThumbsPage(); });
}

// The order is the accelerator box's. Letters give their upper-case code in either case.
constexpr std::array kKeys{
    KeyRow{kEnter, kAnyShift, [](KeyCommands& c) { c.stepForward(); },
           "Invio         = Avanti e toglie la Pausa"},
    KeyRow{kBackspace, kAnyShift, [](KeyCommands& c) { c.stepBack(); },
           "<---          = Indietro e mette in Pausa"},
    // The click on the picture toggles the pause through the page's own click handler.
    KeyRow{kNoKey, kAnyShift, nullptr, "clic            = (sull'immagine) mette/toglie Pausa"},
    KeyRow{kEscape, kAnyShift, [](KeyCommands& c) { c.toggleFullScreen(); },
           "ESC          = Tutto Schermo/Schermo Normale"},
    KeyRow{kNumpadPlus, kAnyShift, [](KeyCommands& c) { c.zoomIn(); },
           "+              = Ingrandisci del 10%"},
    KeyRow{kPlus, kAnyShift, [](KeyCommands& c) { c.zoomIn(); }, ""},
    KeyRow{kNumpadMinus, kAnyShift, [](KeyCommands& c) { c.zoomOut(); },
           " -              = Riduci del 10%"},
    KeyRow{kMinus, kAnyShift, [](KeyCommands& c) { c.zoomOut(); }, ""},
    KeyRow{kDigit0, kAnyShift, [](KeyCommands& c) { c.originalSize(); },
           "0              = Torna a Dimensioni originali Immagine"},
    KeyRow{kSetAsideCode, kAnyShift, [](KeyCommands& c) { cull(c, kSetAsideCode); },
           "A              = Cancella dallo Show questa Immagine"},
    KeyRow{kDeleteCode, kAnyShift, [](KeyCommands& c) { cull(c, kDeleteCode); },
           "Z              = Cancella dal Disco questa Immagine"},
    KeyRow{'Q', kAnyShift, [](KeyCommands& c) { c.findCurrentThumb(); },
           "Q             = Cerca l' 'Anteprima' di questa Immagine"},
    // F1 to F3 are the shortcuts of their menu items, which act on them.
    KeyRow{kF1, kAnyShift, nullptr, "F1            = Mostra/nascondi 'Istruzioni'"},
    KeyRow{kF1 + 1, kAnyShift, nullptr, "F2            = Mostra/nascondi 'Anteprime'"},
    KeyRow{kF1 + 2, kAnyShift, nullptr, "F3            = Mostra 'Liste Accantonamenti'"},
};

// The first line of the box says that the letters act in either case.
constexpr std::string_view kAcceleratorHeading = "                     (anche in minuscolo)";

}  // namespace

const std::string kAcceleratorTitle = std::string(18, ' ') + "ACCELERATORI";

std::span<const KeyRow> keyTable() {
    return kKeys;
}

const KeyRow* findKey(int keyCode, int shift) {
    if (keyCode == kNoKey) {
        return nullptr;
    }
    for (const KeyRow& row : kKeys) {
        if (row.code == keyCode && (row.shift == kAnyShift || row.shift == shift)) {
            return &row;
        }
    }
    return nullptr;
}

std::string acceleratorText() {
    std::string text(kAcceleratorHeading);
    for (const KeyRow& row : kKeys) {
        if (!row.help.empty()) {
            text += "\r\n";
            text += row.help;
        }
    }
    return text;
}

Keyboard::Keyboard(forms::Window& owner, forms::MenuItem& menuHelpRegole, forms::TextBox& Tastiera,
                   platform::MessageBox& messages, KeyCommands& commands)
    : owner_(owner),
      menuHelpRegole_(menuHelpRegole),
      Tastiera_(Tastiera),
      messages_(messages),
      commands_(commands) {}

void Keyboard::Form_KeyDown(int KeyCode, int Shift) {
    // The instructions page takes the image view: no key acts on the show meanwhile.
    if (menuHelpRegole_.checked()) {
        return;
    }
    // A key cancels a scroll that an earlier A or Z asked of the strip's next page.
    forms::resumeNext([&] { commands_.setThumbsRescroll(false); });
    // What someone types into the path box or the ratio box is text for that field: an A
    // or a Z there must never take a picture out of the show, let alone off the disk. Nor
    // may the focus leave the field after a typed character (the zoom keys give it to the
    // focus keeper too), or the next A or Z of the same word would cull. Only the keys that
    // type nothing act on the show from a field.
    if (typingIntoAField() && !actsFromAField(KeyCode)) {
        return;
    }
    const KeyRow* row = findKey(KeyCode, Shift);
    if (row != nullptr && row->command != nullptr) {
        forms::resumeNext([&] { row->command(commands_); });
    }
    forms::resumeNext([&] { Tastiera_.setText(""); });
    forms::resumeNext([&] { Tastiera_.setFocus(); });
}

bool Keyboard::actsFromAField(int KeyCode) {
    return KeyCode == kEnter || KeyCode == kBackspace || KeyCode == kEscape;
}

bool Keyboard::typingIntoAField() const {
    const forms::Control* focused = owner_.focusedControl();
    if (focused == nullptr || focused == &Tastiera_ || !focused->enabled()) {
        return false;
    }
    switch (focused->kind()) {
        case forms::Kind::TextBox:
            return true;
        case forms::Kind::ComboBox:
            return static_cast<const forms::ComboBox*>(focused)->style() ==
                   forms::ComboBox::Style::DropDownCombo;
        default:
            return false;
    }
}

void Keyboard::menuHelpAcc_Click() {
    platform::MessageRequest request;
    request.owner = &owner_;
    request.text = acceleratorText();
    request.title = kAcceleratorTitle;
    request.buttons = platform::MessageButtons::Ok;
    request.icon = platform::MessageIcon::None;
    request.defaultButton = platform::MessageAnswer::Ok;
    messages_.show(request);
}

}  // namespace quadrivo
