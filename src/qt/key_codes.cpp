/*
 * Translates Qt key events into the key codes and modifier bits the program works with. The key
 * translation tries ranges first (digits, digit keys by position, letters, function keys) and then
 * a table of single keys, so an earlier test wins over a later one. Both functions depend on their
 * arguments alone and keep no state.
 */
#include "qt/key_codes.h"

#include "forms/window.h"

namespace qtui {

namespace {
// X keycodes of the main-row digits 1 .. 9, 0 on every PC keyboard.
constexpr quint32 kX11Digit1 = 10;
constexpr quint32 kX11Digit0 = 19;
}  // namespace

int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode,
                   bool x11Keycodes) {
    using namespace forms::keys;
    // Qt gives keypad and main-row keys the same key value; only this modifier tells them apart.
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return (keypad ? kNumpad0 : kDigit0) + (qtKey - Qt::Key_0);
    }
    // This comes before the letters and the table, so a main-row digit key that types a minus
    // still counts as a digit. Keycode 10 gives (10 - 10 + 1) % 10 = 1, and keycode 19 gives 10 %
    // 10 = 0, since 0 sits after 9 in the row.
    if (x11Keycodes && !keypad && nativeScanCode >= kX11Digit1 && nativeScanCode <= kX11Digit0) {
        return kDigit0 + static_cast<int>((nativeScanCode - kX11Digit1 + 1) % 10);
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return kLetterA + (qtKey - Qt::Key_A);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) {
        return kF1 + (qtKey - Qt::Key_F1);
    }
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kEnter;
        case Qt::Key_Backspace:
            return kBackspace;
        case Qt::Key_Escape:
            return kEscape;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        case Qt::Key_Plus:
            return keypad ? kNumpadPlus : kPlus;
        // Plus and equals share one key on a US keyboard, so the key gives the same code with or
        // without Shift.
        case Qt::Key_Equal:
            return kPlus;
        case Qt::Key_Minus:
            return keypad ? kNumpadMinus : kMinus;
        // Off the keypad, asterisk and slash have no code of their own.
        case Qt::Key_Asterisk:
            return keypad ? 106 : 0;
        case Qt::Key_Slash:
            return keypad ? 111 : 0;
        default:
            return 0;
    }
}

// The bits add up, so Ctrl+Shift gives 1 + 2 = 3; modifiers other than these three are dropped.
int shiftState(Qt::KeyboardModifiers modifiers) {
    using namespace forms::keys;
    int shift = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        shift |= kShiftMask;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        shift |= kCtrlMask;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        shift |= kAltMask;
    }
    return shift;
}

}  // namespace qtui
