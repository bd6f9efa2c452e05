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

// The order is the accelerator box's. Letters give their upper-case code in either case.
constexpr std::array kKeys{
    KeyRow{kEnter, kAnyShift, KeyAction::StepForward, "Invio         = Avanti e toglie la Pausa"},
    KeyRow{kBackspace, kAnyShift, KeyAction::StepBack, "<---          = Indietro e mette in Pausa"},
    // The click on the picture toggles the pause through the page's own click handler.
    KeyRow{kNoKey, kAnyShift, KeyAction::None,
           "clic            = (sull'immagine) mette/toglie Pausa"},
    KeyRow{kEscape, kAnyShift, KeyAction::FullScreen,
           "ESC          = Tutto Schermo/Schermo Normale"},
    KeyRow{kNumpadPlus, kAnyShift, KeyAction::ZoomIn, "+              = Ingrandisci del 10%"},
    KeyRow{kPlus, kAnyShift, KeyAction::ZoomIn, ""},
    KeyRow{kNumpadMinus, kAnyShift, KeyAction::ZoomOut, " -              = Riduci del 10%"},
    KeyRow{kMinus, kAnyShift, KeyAction::ZoomOut, ""},
    KeyRow{kDigit0, kAnyShift, KeyAction::OriginalSize,
           "0              = Torna a Dimensioni originali Immagine"},
    KeyRow{kSetAsideCode, kAnyShift, KeyAction::SetAside,
           "A              = Cancella dallo Show questa Immagine"},
    KeyRow{kDeleteCode, kAnyShift, KeyAction::Delete,
           "Z              = Cancella dal Disco questa Immagine"},
    KeyRow{'Q', kAnyShift, KeyAction::FindInStrip,
           "Q             = Cerca l' 'Anteprima' di questa Immagine"},
    // F1 to F3 are the shortcuts of their menu items, which act on them.
    KeyRow{kF1, kAnyShift, KeyAction::None, "F1            = Mostra/nascondi 'Istruzioni'"},
    KeyRow{kF1 + 1, kAnyShift, KeyAction::None, "F2            = Mostra/nascondi 'Anteprime'"},
    KeyRow{kF1 + 2, kAnyShift, KeyAction::None, "F3            = Mostra 'Liste Accantonamenti'"},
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
    if (const KeyRow* row = findKey(KeyCode, Shift)) {
        run(*row);
    }
    forms::resumeNext([&] { Tastiera_.setText(""); });
    forms::resumeNext([&] { Tastiera_.setFocus(); });
}

bool Keyboard::actsFromAField(int KeyCode) {
    return KeyCode == kEnter || KeyCode == kBackspace || KeyCode == kEscape;
}

void Keyboard::run(const KeyRow& row) {
    switch (row.action) {
        case KeyAction::None:
            return;
        case KeyAction::StepForward:
            return forms::resumeNext([&] { commands_.stepForward(); });
        case KeyAction::StepBack:
            return forms::resumeNext([&] { commands_.stepBack(); });
        case KeyAction::FullScreen:
            return forms::resumeNext([&] { commands_.toggleFullScreen(); });
        case KeyAction::OriginalSize:
            return forms::resumeNext([&] { commands_.originalSize(); });
        case KeyAction::ZoomIn:
            return forms::resumeNext([&] { commands_.zoomIn(); });
        case KeyAction::ZoomOut:
            return forms::resumeNext([&] { commands_.zoomOut(); });
        case KeyAction::SetAside:
        case KeyAction::Delete:
            return cull(row.action == KeyAction::SetAside ? kSetAsideCode : kDeleteCode);
        case KeyAction::FindInStrip:
            return forms::resumeNext([&] { commands_.findCurrentThumb(); });
    }
}

// After the show lost its current picture (or kept it, when the deletion failed or was
// declined), the strip is given the new page at once and again when its blank page has
// loaded, and then scrolls to the picture now shown.
void Keyboard::cull(int keyCode) {
    forms::resumeNext([&] { commands_.sposta(keyCode); });
    forms::resumeNext([&] { commands_.rebuildThumbsPage(); });
    forms::resumeNext([&] { commands_.setThumbsRescroll(true); });
    forms::resumeNext([&] { commands_.reloadThumbStrip(); });
    forms::resumeNext([&] { commands_.writeThumbsPage(); });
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
