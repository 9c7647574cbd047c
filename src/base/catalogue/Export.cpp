/*
 * Builds the bytes of the two saved text files and writes them. Each file is first put together as
 * a QString with CR LF breaks, then encoded once by Ansi::encode. writeFile only passes the bytes
 * and error pointer on to SaveFile::replace.
 */
#include "base/catalogue/Export.h"

#include "base/platform/Ansi.h"
#include "base/platform/Links.h"
#include "base/platform/SaveFile.h"

#include <QStringView>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

namespace Export {

QString creditLine() {
    return QStringLiteral("Сохранено программой Vantrelic - ") + QString(Links::ProjectSite);
}

QString toCrLf(const QString& text) {
    QString out;
    // The spare sixteenth is room for lone "\n" breaks, each of which grows by one unit; more
    // breaks than that just let the string grow.
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            // A CR directly followed by LF is consumed as one break, so "a\r\nb" stays "a\r\nb"
            // rather than becoming two breaks.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += kCrLf;
        } else if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator ||
                   c == QChar::LineSeparator) {
            out += kCrLf;
        } else {
            out += c;
        }
    }
    return out;
}

bool entryIsEmpty(const QString& name, const QString& text) {
    return name.isEmpty() && text.isEmpty();
}

QByteArray entryFile(const QString& name, const QString& text) {
    // Name and text are normalized separately; the CR LF pieces between them are already in final
    // form.
    return Ansi::encode(toCrLf(name) + kCrLf + toCrLf(text) + kCrLf + kCrLf + creditLine() + kCrLf);
}

QString countLine(qsizetype count) {
    return QStringLiteral("Количество записей : ") + QString::number(count);
}

QByteArray listFile(const QStringList& names) {
    const QString count = countLine(names.size());
    const QString credit = creditLine();
    QString text = count + kCrLf + credit + kCrLf + kCrLf + kCrLf;
    for (const QString& name : names)
        text += name + kCrLf;
    text += kCrLf + kCrLf + count + kCrLf + credit + kCrLf;
    return Ansi::encode(text);
}

QString targetPath(const QString& chosen) {
    return chosen + QStringLiteral(".txt");
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    return SaveFile::replace(path, bytes, error);
}

} // namespace Export
