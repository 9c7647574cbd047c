#include "update/UpdateMerge.h"

#include "app/Ansi.h"
#include "catalogue/CategoryListModel.h"
#include "catalogue/NameSet.h"
#include "update/UpdateServer.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every entry of a folder but "." and "..", with whether it is a regular file. Ten thousand
// scratch files are listed without a stat each where the file system says what they are.
template <typename F> void forEachEntry(const QString& folder, F&& f) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular =
                ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        f(fd, e->d_name, regular);
    }
    ::closedir(dir);
}

// The whole file, when it is a regular file of at most maxSize bytes.
bool readSmallFile(const QString& path, qint64 maxSize, QByteArray* bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxSize;
    if (ok) {
        bytes->resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (ok && done < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + done, size_t(bytes->size() - done));
            if (n > 0)
                done += n;
            else if (n == 0 || errno != EINTR)
                ok = false;
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

namespace UpdateMerge {

namespace {

// The category's names, looked up at once: a server lists a hundred thousand names, and each
// is tested against as many.
NameSet namesOf(const CurrentCategory& category) {
    const CategoryListModel& list = *category.list();
    NameSet names(list.count());
    for (int row = 0; row < list.count(); ++row)
        names.insert(list.name(row));
    return names;
}

} // namespace

QStringList newNames(const QStringList& listed, const CurrentCategory& category) {
    const NameSet known = namesOf(category);
    QStringList fresh;
    for (const QString& name : listed)
        if (!known.contains(name))
            fresh << name;
    return fresh;
}

QStringList scratchFiles(const QString& folder) {
    QStringList names;
    forEachEntry(folder, [&](int, const char* name, bool regular) {
        if (regular)
            names << QFile::decodeName(name);
    });
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = CategoryListModel::compareNames(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

Outcome merge(CurrentCategory& category, const QString& folder, const QStringList& files,
              const QStringList& wanted, const std::function<void(const QString&)>& taking) {
    Outcome outcome;
    outcome.asked = int(wanted.size());
    const QSet<QString> asked(wanted.cbegin(), wanted.cend());
    QSet<QString> delivered;
    delivered.reserve(files.size());
    QList<NewEntry> entries;
    entries.reserve(files.size());
    for (const QString& name : files) {
        // Only what this check asked for, and never a name that could leave the folder.
        if (!asked.contains(name) || delivered.contains(name) || !UpdateServer::isSafeName(name))
            continue;
        QByteArray bytes;
        if (!readSmallFile(folder + QLatin1Char('/') + name, UpdateServer::kMaxRecordSize, &bytes))
            continue;
        delivered.insert(name);
        if (taking)
            taking(name);
        const QString text = Ansi::decode(bytes);
        // A name the category took since the check (the list halves its sorted rows for it).
        if (text.isEmpty() || category.contains(name)) {
            ++outcome.refused;
            continue;
        }
        entries.append(NewEntry{name, text});
    }
    outcome.notFetched = outcome.asked - int(delivered.size());
    if (!entries.isEmpty()) {
        outcome.store = category.appendMany(entries);
        if (outcome.store.ok())
            outcome.added = int(entries.size());
    }
    return outcome;
}

void removeScratchFolder(const QString& folder) {
    forEachEntry(folder, [](int fd, const char* name, bool) {
        ::unlinkat(fd, name, 0); // a sub-folder refuses, and stays
    });
    ::rmdir(QFile::encodeName(folder).constData());
}

QString partialMessage(const Outcome& outcome) {
    QStringList lines;
    lines << QStringLiteral("Добавлено записей: %1 из %2.").arg(outcome.added).arg(outcome.asked);
    if (outcome.notFetched)
        lines << QStringLiteral("Не удалось загрузить: %1.").arg(outcome.notFetched);
    if (outcome.notSaved)
        lines << QStringLiteral("Из них не удалось сохранить на диск: %1 (%2).")
                     .arg(outcome.notSaved)
                     .arg(outcome.saveError);
    if (outcome.refused)
        lines << QStringLiteral("Отклонено (пустой текст или такая запись уже есть): %1.")
                     .arg(outcome.refused);
    if (outcome.unsafe)
        lines << QStringLiteral("Пропущено недопустимых имён в списке сервера: %1.")
                     .arg(outcome.unsafe);
    return lines.join(QLatin1Char('\n'));
}

} // namespace UpdateMerge
