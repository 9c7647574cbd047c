#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>
#include <exception>

// Raised by the show methods when the user cancels and CancelError is set.
class CommonDialogError : public std::exception {
public:
    CommonDialogError(qint32 number, const QString& description);
    qint32 Number() const { return m_number; }
    QString Description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    qint32 m_number;
    QString m_description;
    QByteArray m_what;
};

// Property interface over the standard dialogs (open and save file, colour, font, printer)
// and the help file. The caller sets properties, calls a show method and reads the results
// back from the same properties. The dialogs themselves go through the dialog seam, the help
// file through the shell launcher.
class clsCommonDialog {
public:
    // The error raised on cancel when CancelError is set.
    static constexpr qint32 kCancelErrorNumber = qint32(0x800407D1);
    static inline const QString kCancelErrorDescription = QStringLiteral("Cancel Pressed");
    // ExtendedError after a chosen path longer than the file name buffer holds: the code the
    // system's file dialog reports for a buffer that is too small.
    static constexpr qint32 kBufferTooSmall = 0x3003;
    // ExtendedError after ShowHelp could not open the help file (empty name or no handler):
    // the system's "file not found".
    static constexpr qint32 kHelpNotOpened = 2;
    // Dialog numbers kept in Action.
    static constexpr qint16 kActionColor = 3;
    static constexpr qint16 kActionFont = 4;
    static constexpr qint16 kActionPrinter = 5;
    static constexpr qint16 kActionHelp = 6;
    // Flag bits the wrapper itself looks at.
    static constexpr qint32 kOverwritePrompt = 0x2; // save dialog: confirm replacing a file
    static constexpr qint32 kFontInitToLogFont = 0x40;
    static constexpr qint32 kPrintUseDevModeCopies = 0x40000;
    static constexpr qint32 kHelpQuit = 2;

    qint32 ExtendedError() const { return m_ExtendedError; }
    qint32 APIReturn() const { return m_APIReturn; }

    QString FileTitle() const { return m_FileTitle; }
    void setFileTitle(const QString& v) { m_FileTitle = v; }
    qint32 ToPage() const { return m_ToPage; }
    void setToPage(qint32 v) { m_ToPage = v; }
    qint16 PrinterDefault() const { return m_PrinterDefault; }
    void setPrinterDefault(qint16 v) { m_PrinterDefault = v; }
    qint32 Min() const { return m_Min; }
    void setMin(qint32 v) { m_Min = v; }
    // Capacity of the file name buffer: the longest path a file dialog accepts. 0 or less
    // means 256.
    qint32 MaxFileSize() const { return m_MaxFileSize; }
    void setMaxFileSize(qint32 v) { m_MaxFileSize = v; }
    qint32 Max() const { return m_Max; }
    void setMax(qint32 v) { m_Max = v; }
    QString InitDir() const { return m_InitDir; }
    void setInitDir(const QString& v) { m_InitDir = v; }
    // HelpKey and HelpContext are one stored value.
    QString HelpKey() const { return m_HelpKey; }
    void setHelpKey(const QString& v) { m_HelpKey = v; }
    QString HelpFile() const { return m_HelpFile; }
    void setHelpFile(const QString& v) { m_HelpFile = v; }
    QString HelpContext() const { return m_HelpKey; }
    void setHelpContext(const QString& v) { m_HelpKey = v; }
    qint32 HelpCommand() const { return m_HelpCommand; }
    void setHelpCommand(qint32 v) { m_HelpCommand = v; }
    qint32 hDC() const { return m_hDC; }
    void setHDC(qint32 v) { m_hDC = v; }
    qint32 FromPage() const { return m_FromPage; }
    void setFromPage(qint32 v) { m_FromPage = v; }
    bool FontUnderline() const { return m_FontUnderline; }
    void setFontUnderline(bool v) { m_FontUnderline = v; }
    bool FontStrikethru() const { return m_FontStrikethru; }
    void setFontStrikethru(bool v) { m_FontStrikethru = v; }
    qint32 FontSize() const { return m_FontSize; }
    void setFontSize(qint32 v) { m_FontSize = v; }
    QString FontName() const { return m_FontName; }
    void setFontName(const QString& v) { m_FontName = v; }
    bool FontItalic() const { return m_FontItalic; }
    void setFontItalic(bool v) { m_FontItalic = v; }
    bool FontBold() const { return m_FontBold; }
    void setFontBold(bool v) { m_FontBold = v; }
    qint32 Flags() const { return m_Flags; }
    void setFlags(qint32 v) { m_Flags = v; }
    QString DialogTitle() const { return m_DialogTitle; }
    void setDialogTitle(const QString& v) { m_DialogTitle = v; }
    QString DefaultExt() const { return m_DefaultExt; }
    void setDefaultExt(const QString& v) { m_DefaultExt = v; }
    qint32 Copies() const { return m_Copies; }
    void setCopies(qint32 v) { m_Copies = v; }
    // RGB as the Windows program kept it: red in the low byte, then green, then blue.
    qint32 Color() const { return m_Color; }
    void setColor(qint32 v) { m_Color = v; }
    bool CancelError() const { return m_CancelError; }
    void setCancelError(bool v) { m_CancelError = v; }
    // One-based; 0 selects the first filter as well. The dialog does not change it.
    qint16 FilterIndex() const { return m_FilterIndex; }
    void setFilterIndex(qint16 v) { m_FilterIndex = v; }
    // The full path chosen, after OK. Not offered to the dialog.
    QString FileName() const { return m_FileName; }
    void setFileName(const QString& v) { m_FileName = v; }

    // Each of these raises CommonDialogError on cancel when CancelError is set.
    void ShowSave();
    void ShowPrinter();
    void ShowOpen();
    void ShowHelp();
    void ShowFont();
    void ShowColor();

    // "description|pattern|description|pattern|"
    QString Filter() const { return m_Filter; }
    void setFilter(const QString& v) { m_Filter = v; }
    qint16 Action() const { return m_Action; }
    void setAction(qint16 v) { m_Action = v; }

    // Writes the Windows-1251 form of text into buffer: truncated or padded with NUL bytes
    // to exactly the buffer's length.
    static void StrToBytes(QByteArray& buffer, const QString& text);

    // The owner window of every dialog; forgotten when that window is destroyed.
    QWidget* hWnd() const { return m_hWnd; }
    void setHWnd(QWidget* v) { m_hWnd = v; }

    // The text whose Windows-1251 form is bytes, NUL bytes included.
    static QString BytesToStr(const QByteArray& bytes);
    // The part of text before its first NUL character.
    static QString TrimAtNull(const QString& text);
    // Every bar of the filter becomes a NUL and one more NUL ends it.
    static QString FilterToApi(const QString& filter);
    // The filter as Qt name filters, "description (pattern pattern)". The list ends where a
    // description or a pattern is empty, as the system's filter list does.
    static QStringList FilterToNameFilters(const QString& filter);

    // The program's shared instance, created at first use.
    static clsCommonDialog& instance();
    // Drops the shared instance so that the next use starts afresh (tests).
    static void resetInstance();

private:
    void ShowFileDialog(int variant);
    // Result handling shared by the dialogs; false when the dialog was cancelled.
    bool accepted(bool ok);

    qint32 m_ExtendedError = 0;
    qint32 m_APIReturn = 0;
    QString m_FileTitle;
    qint32 m_ToPage = 0;
    qint16 m_PrinterDefault = 0;
    qint32 m_Min = 0;
    qint32 m_MaxFileSize = 0;
    qint32 m_Max = 0;
    QString m_InitDir;
    QString m_HelpKey;
    QString m_HelpFile;
    qint32 m_HelpCommand = 0;
    qint32 m_hDC = 0;
    qint32 m_FromPage = 0;
    bool m_FontUnderline = false;
    bool m_FontStrikethru = false;
    qint32 m_FontSize = 0;
    QString m_FontName;
    bool m_FontItalic = false;
    bool m_FontBold = false;
    qint32 m_Flags = 0;
    QString m_DialogTitle;
    QString m_DefaultExt;
    qint32 m_Copies = 0;
    qint32 m_Color = 0;
    bool m_CancelError = false;
    qint16 m_FilterIndex = 0;
    QString m_FileName;
    QString m_Filter;
    qint16 m_Action = 0;
    QPointer<QWidget> m_hWnd;
};

// The program's one common dialog object.
clsCommonDialog& CommonDialog();
