// starter_catalogue SOURCE_DIR OUTPUT
// Builds the starter catalogue from its text files, SOURCE_DIR/<Table>.txt for each of the
// nine categories, through the catalogue store itself, so the file is exactly one the program
// would have created. A file is UTF-8: comment lines (#) before the first entry, then entries,
// each a line "== name" followed by its text; lines of a paragraph are joined with a space,
// an empty line starts a new paragraph (CR LF in the stored text). Every entry must also be
// publishable: a name the update client can take, name and text in Windows-1251, no name
// twice in a category in any letter case. Anything else stops the build with the file and
// line.
#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/Categories.h"
#include "base/catalogue/NameRule.h"
#include "base/platform/Ansi.h"
#include "base/update/UpdateServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <cstdio>

namespace {

struct Failure {
    QString message;
};

void print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

bool fitsCodePage(const QString& text) {
    return Ansi::decode(Ansi::encode(text)) == text;
}

QList<NewEntry> readCategory(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure{path + QStringLiteral(": ") + file.errorString()};
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString all = utf8(file.readAll());
    if (utf8.hasError())
        throw Failure{path + QStringLiteral(": not UTF-8")};

    QList<NewEntry> entries;
    QSet<QString> folded;
    QStringList paragraphs;
    QString paragraph;
    int nameLine = 0;
    auto endParagraph = [&] {
        if (!paragraph.isEmpty())
            paragraphs.append(paragraph);
        paragraph.clear();
    };
    auto endEntry = [&] {
        endParagraph();
        if (entries.isEmpty())
            return;
        NewEntry& e = entries.last();
        e.text = paragraphs.join(QStringLiteral("\r\n"));
        paragraphs.clear();
        const QString where = path + QLatin1Char(':') + QString::number(nameLine) +
                              QStringLiteral(": ") + e.name + QStringLiteral(": ");
        if (e.text.isEmpty())
            throw Failure{where + QStringLiteral("no text")};
        if (!fitsCodePage(e.text))
            throw Failure{where + QStringLiteral("text outside Windows-1251")};
    };

    const QStringList lines = all.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1String("=="))) {
            endEntry();
            nameLine = i + 1;
            const QString name = line.mid(2).trimmed();
            const QString where = path + QLatin1Char(':') + QString::number(nameLine) +
                                  QStringLiteral(": ") + name + QStringLiteral(": ");
            if (UpdateServer::nameProblem(name) != UpdateServer::NameProblem::None)
                throw Failure{where + QStringLiteral("not a name the update client can take")};
            if (!fitsCodePage(name))
                throw Failure{where + QStringLiteral("name outside Windows-1251")};
            const QString key = NameRule::fold(name);
            if (folded.contains(key))
                throw Failure{where + QStringLiteral("name given twice")};
            folded.insert(key);
            entries.append({name, QString()});
        } else if (entries.isEmpty()) {
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                throw Failure{path + QLatin1Char(':') + QString::number(i + 1) +
                              QStringLiteral(": text before the first entry")};
        } else if (line.isEmpty()) {
            endParagraph();
        } else {
            paragraph += (paragraph.isEmpty() ? QString() : QStringLiteral(" ")) + line;
        }
    }
    endEntry();
    return entries;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        print(QStringLiteral("usage: starter_catalogue SOURCE_DIR OUTPUT\n"));
        return 2;
    }
    const QDir source(args.at(0));
    const QString output = args.at(1);
    // Built beside its place and moved in when complete: an interrupted build leaves the
    // previous catalogue, never half of one.
    const QString temp = output + QStringLiteral(".new");
    QFile::remove(temp);
    try {
        QList<QPair<const char*, QList<NewEntry>>> categories;
        for (const Category& c : kCategories) {
            const QString path = source.filePath(QLatin1String(c.table) + QStringLiteral(".txt"));
            categories.append({c.table, readCategory(path)});
        }
        CreateCatalogue(temp);
        {
            CatalogueHandle db = OpenCatalogue(temp);
            for (const auto& [table, entries] : categories)
                AppendEntries(db, QLatin1String(table), entries);
        }
    } catch (const Failure& f) {
        QFile::remove(temp);
        print(f.message + QLatin1Char('\n'));
        return 1;
    } catch (const CatalogueError& e) {
        QFile::remove(temp);
        print(e.description() + QLatin1Char('\n'));
        return 1;
    }
    QFile::remove(output);
    if (!QFile::rename(temp, output)) {
        print(QStringLiteral("cannot move %1 to %2\n").arg(temp, output));
        return 1;
    }
    return 0;
}
