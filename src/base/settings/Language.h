#pragma once

#include <QString>

#include <functional>
#include <span>

// The alternative interface language: which texts of Language.ini go where, and whether the
// chosen language can be used at all. Nothing here touches a window; the routine that writes
// the texts into the windows (GlobalMain::ApplyLanguage) walks this table.
namespace Language {

// What a row sets.
enum class Target {
    WindowCaption, // the window's own caption; the row names no control
    Text,          // the text of a label, check box, button, frame or skinned button
    TextIfEmpty,   // the text of a text box, only while the box is empty
};

struct Row {
    const char* key;     // key of Language.ini, section "Падонак"
    const char* window;  // class name of the window
    const char* control; // objectName of the control, "" for the window caption
    Target target;
};

// The texts of the alternative language, in the order they are set.
std::span<const Row> rows();

// The stored values of "Lang".
inline const QString kRussian = QStringLiteral("Русский");
inline const QString kSlang = QStringLiteral("падонак");

inline const QString kInvalidLanguage =
    QStringLiteral("Invalid language. Trying to correct error.");
inline const QString kLanguageNotFound =
    QStringLiteral("Language not found. Trying to correct error.");

// Checks the chosen language and the language file. A "Lang" that is none of the valid
// values, or the alternative language without a usable Language.ini (no "Caption" text), is
// reported through report and repaired to "Русский". True when the alternative texts are to
// be set.
bool UseAlternative(const std::function<void(const QString& message)>& report);

} // namespace Language
