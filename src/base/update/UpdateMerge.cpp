#include "base/update/UpdateMerge.h"

#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/NameSet.h"
#include "base/platform/Ansi.h"
#include "base/update/UpdateServer.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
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
    qsizetype nextFile = 0;
    int appended = 0;
    QByteArray bytes;
    QString text;
    const auto nextBatch = [&](QList<NewEntry>& batch) {
        batch.clear();
        qint64 batchBytes = 0;
        while (nextFile < files.size() && batch.size() < kBatchEntries &&
               batchBytes < kBatchBytes) {
            const QString& name = files.at(nextFile++);
            // Only what this check asked for, and never a name that could leave the folder.
            if (!asked.contains(name) || delivered.contains(name) ||
                !UpdateServer::isSafeName(name))
                continue;
            if (!readSmallFile(folder + QLatin1Char('/') + name, UpdateServer::kMaxRecordSize,
                               &bytes))
                continue;
            delivered.insert(name);
            if (taking)
                taking(name);
            // A NUL would leave the catalogue only the text before it; a name the category
            // took since the check is found by halving the list's sorted rows.
            if (UpdateServer::decodeRecord(bytes, &text) != UpdateServer::RecordProblem::None ||
                text.isEmpty() || category.contains(name)) {
                ++outcome.refused;
                continue;
            }
            batchBytes += qint64(text.size()) * qint64(sizeof(QChar));
            batch.append(NewEntry{name, text});
        }
        appended += int(batch.size());
        return !batch.isEmpty();
    };
    outcome.store = category.appendBatches(nextBatch);
    outcome.notFetched = outcome.asked - int(delivered.size());
    if (outcome.store.ok())
        outcome.added = appended;
    return outcome;
}

namespace {
std::function<qint64(const QString&)>& freeSpaceTest() {
    static std::function<qint64(const QString&)> test;
    return test;
}
} // namespace

void setFreeSpaceTest(std::function<qint64(const QString&)> test) {
    freeSpaceTest() = std::move(test);
}

qint64 freeSpace(const QString& folder) {
    if (freeSpaceTest())
        return freeSpaceTest()(folder);
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

qint64 byteBudget(qint64 freeBytes) {
    if (freeBytes < 0)
        return kMaxBytesPerCheck;
    return std::clamp<qint64>((freeBytes - kDiskReserve) / 3, 0, kMaxBytesPerCheck);
}

qint64 neededToStart(int records) {
    return std::min(qint64(records) * UpdateServer::kMaxRecordSize, kMinimumBudget);
}

QString noRoomMessage(qint64 budget, qint64 needed) {
    const auto mb = [](qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); };
    return QStringLiteral("Недостаточно места на диске для загрузки записей: нужно ещё "
                          "не меньше %1 МБ.\nОсвободите место и повторите попытку.")
        .arg(mb((needed - budget) * 3));
}

namespace {

constexpr char kScratchName[] = "tmp";
// tmp renamed aside for its removal: "tmp.removing-<pid>-<n>".
constexpr char kRemovingPrefix[] = "tmp.removing-";
// Sub-folders entered at most: the program makes one level; a deeper tree is not ours.
constexpr int kMaxDepth = 8;

QString reasonOf(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// What stands at name in the folder, never following a link: "" when it is a real folder of
// ours (or nothing: *exists says which), else the reason it is left alone.
QString classify(int dirFd, const char* name, bool* exists) {
    struct stat st {};
    *exists = ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!*exists)
        return errno == ENOENT ? QString() : reasonOf(errno);
    const QString shown = QString::fromLocal8Bit(name);
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("«%1» в папке программы — ссылка на другое место. Программа её не "
                              "трогает: удалите ссылку и повторите попытку.")
            .arg(shown);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("«%1» в папке программы — не папка. Программа его не трогает: "
                              "удалите или переименуйте его и повторите попытку.")
            .arg(shown);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("Папка «%1» в папке программы принадлежит другому пользователю. "
                              "Программа её не трогает.")
            .arg(shown);
    return {};
}

// Opens a real folder of ours at name, never through a link; -1 otherwise.
int openOwnFolder(int dirFd, const char* name) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Empties the opened folder: files and links are unlinked (a link, never what it points
// to), real folders emptied and removed in turn. Takes the descriptor.
void emptyFolder(int fd, int depth) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth >= kMaxDepth)
                continue;
            const int sub = openOwnFolder(fd, e->d_name);
            if (sub >= 0)
                emptyFolder(sub, depth + 1);
            ::unlinkat(fd, e->d_name, AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, e->d_name, 0);
        }
    }
    ::closedir(dir);
}

// The removals under way. Never freed: a removal still running when the program ends must
// not meet a destroyed mutex.
struct Removals {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
};
Removals& removals() {
    static auto* r = new Removals;
    return *r;
}

// Removes the renamed folder on a thread of its own; the thread holds only descriptors and
// plain bytes, so it may outlive everything else.
void removeInBackground(int appFd, const QByteArray& name) {
    Removals& r = removals();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        ++r.running;
    }
    std::thread([appFd, name, &r] {
        const int fd = openOwnFolder(appFd, name.constData());
        if (fd >= 0) {
            emptyFolder(fd, 0);
            ::unlinkat(appFd, name.constData(), AT_REMOVEDIR);
        }
        ::close(appFd);
        std::lock_guard<std::mutex> lock(r.mutex);
        --r.running;
        r.done.notify_all();
    }).detach();
}

int openAppFolder(const QString& appFolder) {
    return ::open(QFile::encodeName(appFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

QString prepareScratch(const QString& appFolder) {
    const int app = openAppFolder(appFolder);
    if (app < 0)
        return QStringLiteral("Не удалось открыть папку программы: ") + reasonOf(errno);
    QString problem;
    int tmp = -1;
    bool exists = false;
    if (::mkdirat(app, kScratchName, 0700) != 0 && errno != EEXIST)
        problem = QStringLiteral("Не удалось создать папку «tmp»: ") + reasonOf(errno);
    else if (problem = classify(app, kScratchName, &exists); problem.isEmpty()) {
        tmp = openOwnFolder(app, kScratchName);
        if (tmp < 0)
            problem = QStringLiteral("Не удалось открыть папку «tmp»: ") + reasonOf(errno);
    }
    if (tmp >= 0) {
        if (::mkdirat(tmp, "base", 0700) != 0 && errno != EEXIST)
            problem = QStringLiteral("Не удалось создать папку «tmp/base»: ") + reasonOf(errno);
        else if (problem = classify(tmp, "base", &exists); !problem.isEmpty())
            problem.replace(QStringLiteral("«base» в папке программы"),
                            QStringLiteral("«tmp/base» в папке программы"));
        ::close(tmp);
    }
    ::close(app);
    return problem;
}

QString discardScratch(const QString& appFolder) {
    const int app = openAppFolder(appFolder);
    if (app < 0)
        return {};
    static std::atomic<unsigned> counter{0};
    bool exists = false;
    const QString problem = classify(app, kScratchName, &exists);
    if (exists && problem.isEmpty()) {
        const QByteArray aside =
            kRemovingPrefix + QByteArray::number(::getpid()) + '-' + QByteArray::number(counter++);
        if (::renameat2(app, kScratchName, app, aside.constData(), RENAME_NOREPLACE) == 0)
            removeInBackground(::dup(app), aside);
    }
    // What an earlier removal cut short left behind.
    forEachEntry(appFolder, [&](int, const char* name, bool) {
        if (std::strncmp(name, kRemovingPrefix, sizeof kRemovingPrefix - 1) != 0)
            return;
        const QByteArray pid = QByteArray(name + sizeof kRemovingPrefix - 1).split('-').first();
        if (pid.toLongLong() == ::getpid())
            return; // ours, under way
        bool there = false;
        if (classify(app, name, &there).isEmpty() && there)
            removeInBackground(::dup(app), name);
    });
    ::close(app);
    return exists ? problem : QString();
}

void waitForScratchRemovals() {
    Removals& r = removals();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.done.wait(lock, [&r] { return r.running == 0; });
}

QString partialMessage(const Outcome& outcome) {
    QStringList lines;
    lines << QStringLiteral("Добавлено записей: %1 из %2.").arg(outcome.added).arg(outcome.asked);
    if (outcome.notFetched)
        lines << QStringLiteral("Не удалось загрузить: %1.").arg(outcome.notFetched);
    if (outcome.overBudget)
        lines << QStringLiteral("Из них сверх допустимого объёма одной проверки: %1 (они будут "
                                "загружены при следующей проверке).")
                     .arg(outcome.overBudget);
    if (outcome.notSaved)
        lines << QStringLiteral("Из них не удалось сохранить на диск: %1 (%2).")
                     .arg(outcome.notSaved)
                     .arg(outcome.saveError);
    if (outcome.refused)
        lines << QStringLiteral("Отклонено (пустой или негодный текст, или такая запись уже "
                                "есть): %1.")
                     .arg(outcome.refused);
    if (outcome.unsafe)
        lines << QStringLiteral("Пропущено недопустимых имён в списке сервера: %1.")
                     .arg(outcome.unsafe);
    return lines.join(QLatin1Char('\n'));
}

} // namespace UpdateMerge
