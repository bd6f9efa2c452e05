#pragma once

#include <Qt>

namespace qtui {

// The virtual-key code the program expects for a Qt key, 0 for a key it has no code for.
// With x11Keycodes, nativeScanCode is an X keycode and the main-row digit keys are
// recognised by position, so Shift+1 (or the digits of a layout that needs Shift for
// them) still gives 49, as the key's code does not depend on the character it types.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0,
                   bool x11Keycodes = false);

// The modifier state as the program expects it: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers);

}  // namespace qtui
