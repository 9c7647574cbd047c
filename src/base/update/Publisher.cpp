#include "base/update/Publisher.h"

#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/Categories.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/platform/Ansi.h"
#include "base/platform/SystemError.h"
#include "base/update/UpdateServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError() {
    return systemErrorText(errno);
}

QString problemText(UpdateServer::NameProblem problem) {
    using P = UpdateServer::NameProblem;
    switch (problem) {
    case P::Empty:
        return QStringLiteral("пустое имя");
    case P::TooLong:
        return QStringLiteral("имя длиннее 50 знаков");
    case P::ControlCharacter:
        return QStringLiteral("управляющий знак в имени");
    case P::PathSeparator:
        return QStringLiteral("знак / или \\ в имени");
    case P::DotName:
        return QStringLiteral("имя . или ..");
    case P::None:
        break;
    }
    return QString();
}

bool fitsCodePage(const QString& text) {
    return Ansi::decode(Ansi::encode(text)) == text;
}

// Writes a new file in the folder being built; the message names the file's place in the
// published folder (shown), which is the name the user knows. Unbuffered and every write
// checked: through Qt's buffer a write that a full disk cuts short passes as complete, or
// fails with no reason given.
bool writeFile(const QString& path, const QString& shown, const QByteArray& bytes, QString* error) {
    QFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    qint64 done = 0;
    while (ok && done < bytes.size()) {
        // A short write is followed by one more, which fails with the system's reason.
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += qMax<qint64>(n, 0);
    }
    if (!ok) {
        *error = QStringLiteral("Не удалось записать ") + shown + QStringLiteral(": ") +
                 file.errorString();
        return false;
    }
    return true;
}

// Puts what was written into the folder on the disk before the folder takes the table's
// place: after a power cut a server then finds the old folder or the whole new one, never
// files left empty. One flush of the file system, not one per file.
bool flushToDisk(const QString& folder, const QString& shown, QString* error) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::syncfs(fd) == 0;
    if (!ok)
        *error = QStringLiteral("Не удалось записать на диск ") + shown + QStringLiteral(": ") +
                 systemError();
    if (fd >= 0)
        ::close(fd);
    return ok;
}

QString uniqueSibling(const QString& root, const QString& table, const char* kind) {
    return root + QStringLiteral("/.") + table + QLatin1Char('.') + QLatin1String(kind) +
           QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 36);
}

// Puts the finished folder in the place of the table's folder in one step, so a server sees
// the old folder or the new one and never a mixture; the old one is then removed.
bool swapIn(const QString& root, const QString& table, const QString& staged, QString* error) {
    const QString target = root + QLatin1Char('/') + table;
    const QByteArray stagedName = QFile::encodeName(staged);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat st {};
    if (::lstat(targetName.constData(), &st) != 0) {
        if (errno == ENOENT && ::rename(stagedName.constData(), targetName.constData()) == 0)
            return true;
        *error = QStringLiteral("Не удалось создать папку ") + target + QStringLiteral(": ") +
                 systemError();
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = target + QStringLiteral(" существует и не является папкой.");
        return false;
    }
    if (::renameat2(AT_FDCWD, stagedName.constData(), AT_FDCWD, targetName.constData(),
                    RENAME_EXCHANGE) == 0) {
        QDir(staged).removeRecursively(); // the old folder now has the staged name
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        *error = QStringLiteral("Не удалось заменить папку ") + target + QStringLiteral(": ") +
                 systemError();
        return false;
    }
    // A file system without the exchange: the name is missing for a moment instead.
    const QString old = uniqueSibling(root, table, "old");
    if (::rename(targetName.constData(), QFile::encodeName(old).constData()) != 0) {
        *error = QStringLiteral("Не удалось заменить папку ") + target + QStringLiteral(": ") +
                 systemError();
        return false;
    }
    if (::rename(stagedName.constData(), targetName.constData()) != 0) {
        *error = QStringLiteral("Не удалось заменить папку ") + target + QStringLiteral(": ") +
                 systemError();
        ::rename(QFile::encodeName(old).constData(), targetName.constData());
        return false;
    }
    QDir(old).removeRecursively();
    return true;
}

bool publishTable(const CatalogueHandle& db, const QString& root, const QString& table,
                  Publisher::Result& result, const Publisher::Progress& progress) {
    QString staged;
    for (int attempt = 0;; ++attempt) {
        staged = uniqueSibling(root, table, "new");
        if (QDir().mkdir(staged))
            break;
        if (attempt == 20) {
            result.error = QStringLiteral("Не удалось создать папку ") + staged;
            return false;
        }
    }
    const QString target = root + QLatin1Char('/') + table;
    auto fail = [&](const QString& error) {
        result.error = error;
        QDir(staged).removeRecursively();
        return false;
    };
    if (!QDir().mkdir(staged + QStringLiteral("/base")))
        return fail(QStringLiteral("Не удалось создать папку ") + staged + QStringLiteral("/base"));

    QStringList names;
    QSet<QString> seen;
    try {
        EntryCursor cursor = ReadCategory(db, table);
        const qint64 total = cursor.RecordCount();
        qint64 done = 0;
        for (; !cursor.atEnd(); cursor.MoveNext()) {
            if (progress && (done % 256 == 0))
                progress(table, done, total);
            ++done;
            const QString name = cursor.Field(QStringLiteral("Name"));
            auto skip = [&](const QString& reason) {
                result.skipped.append({table, name, reason});
            };
            if (const auto problem = UpdateServer::nameProblem(name);
                problem != UpdateServer::NameProblem::None) {
                skip(problemText(problem));
                continue;
            }
            if (!fitsCodePage(name)) {
                skip(QStringLiteral("имя не записывается в кодировке Windows-1251"));
                continue;
            }
            const QString folded = CategoryListModel::fold(name);
            if (seen.contains(folded)) {
                skip(QStringLiteral("такое имя уже есть (без учёта регистра)"));
                continue;
            }
            const QString text = cursor.Field(QStringLiteral("Ref"));
            if (text.isEmpty()) {
                skip(QStringLiteral("пустой текст"));
                continue;
            }
            if (!fitsCodePage(text)) {
                skip(QStringLiteral("текст не записывается в кодировке Windows-1251"));
                continue;
            }
            QString error;
            if (!writeFile(staged + QStringLiteral("/base/") + name,
                           target + QStringLiteral("/base/") + name, Ansi::encode(text), &error))
                return fail(error);
            seen.insert(folded);
            names << name;
        }
        if (progress)
            progress(table, total, total);
    } catch (const CatalogueError& e) {
        return fail(QStringLiteral("Не удалось прочитать раздел ") + table + QStringLiteral(": ") +
                    e.description());
    }

    QString error;
    if (!writeFile(staged + QStringLiteral("/spisok.txt"), target + QStringLiteral("/spisok.txt"),
                   UpdateServer::listFile(names), &error))
        return fail(error);
    if (!flushToDisk(staged, target, &error) || !swapIn(root, table, staged, &error))
        return fail(error);
    result.entries.insert(table, int(names.size()));
    return true;
}

} // namespace

namespace Publisher {

Result publish(const QString& cataloguePath, const QString& outDir, const QStringList& tables,
               const Progress& progress) {
    Result result;
    QStringList chosen = tables;
    if (chosen.isEmpty()) {
        for (const Category& c : kCategories)
            chosen << QString::fromLatin1(c.table);
    }
    for (const QString& table : chosen) {
        if (!categoryByTable(table)) {
            result.ok = false;
            result.unknownTable = true;
            result.error = QStringLiteral("Нет такого раздела: ") + table;
            return result;
        }
    }

    CatalogueHandle db;
    try {
        db = OpenCatalogue(cataloguePath);
    } catch (const CatalogueError& e) {
        result.ok = false;
        result.error = QStringLiteral("Не удалось открыть каталог ") + cataloguePath +
                       QStringLiteral(": ") + e.description();
        return result;
    }

    const QString root = QDir(outDir).absolutePath() + QStringLiteral("/vt_upd");
    // The folders this run makes, deepest first: a run that fails before it has published
    // anything takes them away again rather than leave empty ones behind.
    QStringList made;
    for (QString folder = root; !QFileInfo::exists(folder);) {
        made << folder;
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    auto failed = [&] {
        result.ok = false;
        for (const QString& folder : std::as_const(made))
            if (!QDir().rmdir(folder))
                break; // not empty: something was published there
        return result;
    };
    if (!QDir().mkpath(root)) {
        result.error = QStringLiteral("Не удалось создать папку ") + root;
        return failed();
    }
    // A run that was killed leaves its half-made ".<Table>.new-*" folders behind: they go
    // before this run starts. The folder stays locked meanwhile, so that a run started
    // alongside never takes the folders of one still at work.
    const int lock =
        ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto unlock = qScopeGuard([lock] {
        if (lock >= 0)
            ::close(lock);
    });
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
        const QFileInfoList stale = QDir(root).entryInfoList(
            {QStringLiteral(".*.new-*")},
            QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
        for (const QFileInfo& folder : stale)
            QDir(folder.absoluteFilePath()).removeRecursively();
    }
    for (const QString& table : chosen) {
        if (!publishTable(db, root, table, result, progress))
            return failed();
    }
    return result;
}

} // namespace Publisher
