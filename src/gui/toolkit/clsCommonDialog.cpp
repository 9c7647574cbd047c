#include "gui/toolkit/clsCommonDialog.h"

#include "base/platform/Ansi.h"
#include "base/platform/Shell.h"
#include "gui/toolkit/Dialogs.h"

#include <QColor>
#include <QColorDialog>
#include <QFileInfo>
#include <QFont>
#include <algorithm>
#include <memory>
#include <optional>

CommonDialogError::CommonDialogError(qint32 number, const QString& description)
    : m_number(number), m_description(description), m_what(description.toUtf8()) {}

namespace {

constexpr int kOpen = 1;
constexpr int kSave = 2;
constexpr int kDefaultFileBuffer = 256;

std::unique_ptr<clsCommonDialog>& shared() {
    static std::unique_ptr<clsCommonDialog> instance;
    return instance;
}

QColor fromRgb(qint32 rgb) {
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

qint32 toRgb(const QColor& c) {
    return qint32(c.red() | (c.green() << 8) | (c.blue() << 16));
}

} // namespace

clsCommonDialog& clsCommonDialog::instance() {
    if (!shared())
        shared() = std::make_unique<clsCommonDialog>();
    return *shared();
}

void clsCommonDialog::resetInstance() {
    shared().reset();
}

clsCommonDialog& CommonDialog() {
    return clsCommonDialog::instance();
}

// ---- text helpers ----

void clsCommonDialog::StrToBytes(QByteArray& buffer, const QString& text) {
    const QByteArray ansi = Ansi::encode(text);
    const qsizetype n = qMin(ansi.size(), buffer.size());
    std::copy_n(ansi.constData(), n, buffer.data());
    std::fill(buffer.begin() + n, buffer.end(), '\0');
}

QString clsCommonDialog::BytesToStr(const QByteArray& bytes) {
    return Ansi::decode(bytes);
}

QString clsCommonDialog::TrimAtNull(const QString& text) {
    const qsizetype at = text.indexOf(QChar(0));
    return at < 0 ? text : text.left(at);
}

QString clsCommonDialog::FilterToApi(const QString& filter) {
    QString api = filter;
    api.replace(QLatin1Char('|'), QChar(0));
    api.append(QChar(0));
    return api;
}

QStringList clsCommonDialog::FilterToNameFilters(const QString& filter) {
    const QStringList parts = FilterToApi(filter).split(QChar(0));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        patterns.removeAll(QString());
        if (description.isEmpty() || patterns.isEmpty())
            break;
        filters << description + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

// ---- dialogs ----

bool clsCommonDialog::accepted(bool ok) {
    m_APIReturn = ok ? 1 : 0;
    if (!ok && m_CancelError)
        throw CommonDialogError(kCancelErrorNumber, kCancelErrorDescription);
    return ok;
}

void clsCommonDialog::ShowOpen() {
    ShowFileDialog(kOpen);
}

void clsCommonDialog::ShowSave() {
    ShowFileDialog(kSave);
}

void clsCommonDialog::ShowFileDialog(int variant) {
    m_APIReturn = 0;
    m_ExtendedError = 0;
    try {
        Dialogs::FileRequest request;
        request.save = variant == kSave;
        request.title = m_DialogTitle;
        request.initialDir = m_InitDir;
        request.nameFilters = FilterToNameFilters(m_Filter);
        const int index = m_FilterIndex - 1;
        request.filterIndex = index >= 0 && index < request.nameFilters.size() ? index : 0;
        request.defaultExt = m_DefaultExt;
        // The dialog asks before replacing a file only when the caller's flags say so.
        request.confirmOverwrite = (m_Flags & kOverwritePrompt) != 0;
        // The file name box always starts empty: FileName is a result, not a proposal.

        const std::optional<Dialogs::FileResult> result = Dialogs::service().file(m_hWnd, request);
        if (!result || result->path.isEmpty()) {
            accepted(false);
            return;
        }
        QString path = result->path;
        // A name typed without an extension gets the default one, whichever dialog ran.
        QString ext = m_DefaultExt;
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        if (!ext.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + ext;
        const int capacity = m_MaxFileSize > 0 ? m_MaxFileSize : kDefaultFileBuffer;
        if (path.size() > capacity) {
            // The Windows dialog fails when the path does not fit its buffer. It reported
            // that like a cancel and left the reason unread; we keep the cancel but say why.
            m_ExtendedError = kBufferTooSmall;
            accepted(false);
            return;
        }
        accepted(true);
        m_FileName = path;
        m_FileTitle = QFileInfo(path).fileName();
    } catch (const CommonDialogError&) {
        throw;
    } catch (const std::exception&) {
        // Any other failure ends the dialog quietly, as it always has.
    }
}

void clsCommonDialog::ShowColor() {
    m_Action = kActionColor;
    m_APIReturn = 0;
    m_ExtendedError = 0;
    try {
        // The custom colours start white at every call.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, Qt::white);
        const std::optional<QColor> chosen = Dialogs::service().color(m_hWnd, fromRgb(m_Color));
        if (!accepted(chosen && chosen->isValid()))
            return;
        m_Color = toRgb(*chosen);
    } catch (const CommonDialogError&) {
        throw;
    } catch (const std::exception&) {
    }
}

void clsCommonDialog::ShowFont() {
    m_Action = kActionFont;
    m_APIReturn = 0;
    m_ExtendedError = 0;
    try {
        // The dialog starts from the font properties, and Flags keeps saying so afterwards.
        m_Flags |= kFontInitToLogFont;
        QFont initial;
        if (!m_FontName.isEmpty())
            initial.setFamily(m_FontName);
        if (m_FontSize > 0)
            initial.setPointSize(m_FontSize);
        initial.setBold(m_FontBold);
        initial.setItalic(m_FontItalic);
        initial.setUnderline(m_FontUnderline);
        initial.setStrikeOut(m_FontStrikethru);

        const std::optional<QFont> chosen = Dialogs::service().font(m_hWnd, initial);
        if (!accepted(chosen.has_value()))
            return;
        m_FontBold = chosen->weight() >= QFont::Bold;
        m_FontItalic = chosen->italic();
        m_FontUnderline = chosen->underline();
        m_FontStrikethru = chosen->strikeOut();
        m_FontName = chosen->family();
        if (chosen->pointSizeF() > 0)
            m_FontSize = qRound(chosen->pointSizeF());
    } catch (const CommonDialogError&) {
        throw;
    } catch (const std::exception&) {
    }
}

void clsCommonDialog::ShowPrinter() {
    m_Action = kActionPrinter;
    m_APIReturn = 0;
    m_ExtendedError = 0;
    try {
        const std::optional<int> copies = Dialogs::service().print(m_hWnd, m_Copies);
        if (!accepted(copies.has_value()))
            return;
        // Page numbers and the device context come back as they went in; the program keeps
        // no printer settings of its own for PrinterDefault to change.
        m_Copies = *copies;
    } catch (const CommonDialogError&) {
        throw;
    } catch (const std::exception&) {
    }
}

void clsCommonDialog::ShowHelp() {
    m_Action = kActionHelp;
    m_APIReturn = 0;
    m_ExtendedError = 0;
    try {
        // Topics and keywords have no meaning for the desktop's handler: it opens the whole
        // file. Closing help needs nothing opened.
        if (m_HelpCommand == kHelpQuit) {
            m_APIReturn = 1;
            return;
        }
        const bool opened = !m_HelpFile.isEmpty() && Shell::launcher().open(m_HelpFile);
        m_APIReturn = opened ? 1 : 0;
        if (!opened)
            m_ExtendedError = kHelpNotOpened;
    } catch (const std::exception&) {
    }
}
