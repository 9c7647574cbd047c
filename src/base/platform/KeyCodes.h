#pragma once

#include <Qt>

// Input as the handlers of every window have always received it: the Windows virtual-key
// numbers, the 1 Shift / 2 Ctrl / 4 Alt modifier mask and the 1 left / 2 right / 4 middle
// mouse buttons.

// The Windows key code of a Qt key: letters (as capitals) and digits are their ASCII codes,
// F1 is 112, Space 32, Escape 27, Left 37 ... Down 40, Delete 46. 0 for a key without one.
int WindowsKeyCode(int qtKey);

// The modifier mask: 1 Shift, 2 Ctrl, 4 Alt.
int WindowsShiftMask(Qt::KeyboardModifiers modifiers);

// The number of one mouse button, 0 for any other than left, right and middle.
int WindowsMouseButton(Qt::MouseButton button);

// The mask of the buttons held down.
int WindowsMouseButtons(Qt::MouseButtons buttons);
