#pragma once

class QWidget;

namespace GlobalMain {

// The language routine, run at the end of a window's load and after the options dialog has
// stored a new language. It checks "Lang" (repairing it to "Русский" with a message when it
// is unusable) and, in the alternative language, gives every open window of the language
// table its texts from Language.ini. A window that does not exist yet takes its texts when
// its own load calls the routine. The built-in Russian is never written back: a window shows
// it again the next time it is created.
void ApplyLanguage();
// The same, from the load of the given window: that window takes its texts even before it
// counts among the open windows, and owns the messages.
void ApplyLanguage(QWidget* loading);

} // namespace GlobalMain
