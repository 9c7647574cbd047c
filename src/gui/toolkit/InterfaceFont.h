#pragma once

#include <QFont>

// The face every window of the program draws its labels, boxes and buttons in. The windows
// were laid out for a compact 8-point face of about 11 pixels; Liberation Sans (Arial's
// metrics) at that size, drawn a tenth narrower, shows every caption whole in the boxes
// drawn for it. A window sets it on itself: windows do not inherit their owner's font.
QFont InterfaceFont();
