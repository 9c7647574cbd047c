/*
 * Holds the table that says which Language.ini text goes into which window or control, and decides
 * whether those texts are to be set. rows() hands out the table in its fixed order for a caller to
 * walk. UseAlternative reads "Lang" from Options.ini, turns an unknown value into "Русский", and
 * checks that Language.ini answers for "Caption". Every read goes to the file, so a repair shows
 * only when the file took it.
 */
#include "base/settings/Language.h"

#include "base/settings/INI.h"

#include <array>

namespace Language {

namespace {

using enum Target;

// The size is given by hand and must match the row count. Rows with WindowCaption leave control as
// "". Only "Welcome" uses TextIfEmpty, so text the user has already typed into txtText stays.
constexpr std::array<Row, 45> kRows{{
    {"Welcome", "frmMain", "txtText", TextIfEmpty},
    {"Caption", "frmMain", "", WindowCaption},
    {"AddItem", "frmMain", "cmdAddItem", Text},
    {"ViewScreen", "frmMain", "cmdViewScreen", Text},
    {"Config", "frmMain", "cmdConfig", Text},
    {"Update", "frmMain", "cmdUpdate", Text},
    {"About", "frmMain", "cmdAbout", Text},
    {"Caption_f1", "Form1", "", WindowCaption},
    {"Exit_f1", "Form1", "Command1", Text},
    {"Open_f1", "Form1", "Command3", Text},
    {"Close_f1", "Form1", "Command2", Text},
    {"Clear_f1", "Form1", "Command4", Text},
    {"Label_f1", "Form1", "Label1", Text},
    {"Caption_About", "frmAbout", "", WindowCaption},
    {"Program_version_About", "frmAbout", "Label1", Text},
    {"Author_About", "frmAbout", "Label2", Text},
    {"Programmers_About", "frmAbout", "Label3", Text},
    {"Reklama_About", "frmAbout", "Label6", Text},
    {"Add_egg_About", "frmAbout", "Label8", Text},
    {"Compile_About", "frmAbout", "bd", Text},
    {"Team_About", "frmAbout", "VistaButton1", Text},
    {"Frame1_About", "frmAbout", "Frame1", Text},
    {"Caption_AddNewField", "frmAddNewField", "", WindowCaption},
    {"AddNewField_Name", "frmAddNewField", "Label1", Text},
    {"AddNewField_Data", "frmAddNewField", "Label2", Text},
    {"AddNewField_Add", "frmAddNewField", "cmdAdd", Text},
    {"AddNewField_Cancel", "frmAddNewField", "cmdCancel", Text},
    {"Caption_EditItem", "frmEditItem", "", WindowCaption},
    {"EditItem_Name", "frmEditItem", "Label1", Text},
    {"EditItem_Save", "frmEditItem", "VistaButton1", Text},
    {"EditItem_Cancel", "frmEditItem", "VistaButton2", Text},
    {"Caption_frmOptions", "frmOptions", "", WindowCaption},
    {"frmOptions_Transparent", "frmOptions", "Label1", Text},
    {"frmOptions_Language", "frmOptions", "Label2", Text},
    {"frmOptions_Count_Show", "frmOptions", "chkRunsCount", Text},
    {"frmOptions_Splash", "frmOptions", "chkSplash", Text},
    {"frmOptions_Ontop", "frmOptions", "chkOnTop", Text},
    {"frmOptions_Taskkill", "frmOptions", "Taskkill_c", Text},
    {"Caption_frmSelectScreenShot", "frmSelectScreenShot", "", WindowCaption},
    {"frmSelectScreenShot_ChooseSCR", "frmSelectScreenShot", "Label1", Text},
    {"frmSelectScreenShot_Show", "frmSelectScreenShot", "VistaButton1", Text},
    {"frmSelectScreenShot_Delete", "frmSelectScreenShot", "VistaButton2", Text},
    {"Caption_frmUpdate", "frmUpdate", "", WindowCaption},
    {"frmUpdate_Greet", "frmUpdate", "stat", Text},
    {"frmUpdate_Download", "frmUpdate", "Command1", Text},
}};

} // namespace

std::span<const Row> rows() {
    return kRows;
}

bool UseAlternative(const std::function<void(const QString& message)>& report) {
    const QString lang = QStringLiteral("Lang");
    const QString chosen = ReadIni(lang, QString());
    // An empty "Lang" counts as valid and means the default Russian. A value such as "English" is
    // reported and rewritten to "Русский".
    if (chosen != kSlang && !chosen.isEmpty() && chosen != kRussian) {
        report(kInvalidLanguage);
        WriteIni(lang, kRussian);
    }

    // Read again each time: the repair may not have reached the file (a read-only folder).
    const QString repaired = ReadIni(lang, QString());
    // An empty value or "Русский" needs no Language.ini, so that file is never opened.
    if (repaired.isEmpty() || repaired == kRussian)
        return false;

    // "Caption" doubles as the sign that the file is there and usable.
    if (ReadLangIni(QStringLiteral("Caption"), QString()).isEmpty()) {
        report(kLanguageNotFound);
        // This returns false whether or not the write reached the file.
        WriteIni(lang, kRussian);
        return false;
    }

    // If the repair could not be written, the value may still be, say, "English". It then gets
    // here, fails this comparison and gives false.
    return ReadIni(lang, QString()) == kSlang;
}

} // namespace Language
