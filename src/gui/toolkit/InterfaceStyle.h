#pragma once

class QStyle;

// The style every window is drawn in: Fusion, with a tall scroll bar drawn a band of rows at a
// time. Qt's painter shares any fill of 96 rows or more out among the threads of its pool and
// waits for them; a scroll bar of the main window is repainted on nearly every keystroke, and
// on a machine of two processors the hand-offs made a keystroke half as slow again as its
// drawing. A band is drawn by Fusion itself, so the pixels are its own.
QStyle* CreateInterfaceStyle();
