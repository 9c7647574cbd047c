#include "base/screenshots/ScreenshotStore.h"

#include "base/platform/AppPath.h"
#include "base/platform/SaveFile.h"
#include "base/platform/SystemError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace ScreenshotStore {

namespace {

// Letter case is ignored as the folder's wildcard search ignores it: whole code points,
// folded.
QList<uint> folded(const QString& text) {
    return text.toCaseFolded().toUcs4();
}

bool startsWith(const QList<uint>& name, const QList<uint>& prefix) {
    return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin());
}

// Visits the ordinary files of the folder (no folders, no hidden dot-files) whose folded
// name passes the test, until visit returns false.
template <typename Test, typename Visit>
void forEachFileIn(const QString& folder, Test test, Visit visit) {
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isFile() || info.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (test(folded(info.fileName())) && !visit(info.fileName()))
            return;
    }
}

template <typename Test, typename Visit> void forEachFile(Test test, Visit visit) {
    forEachFileIn(folderPath(), test, visit);
}

// The folded names of the folder's ordinary files, sorted, read once and read again only when
// the folder has changed: every selection in the main list asks whether its entry has
// pictures, and a folder of thousands of files would otherwise be read on each keystroke.
class FolderListing {
public:
    static FolderListing& instance() {
        static FolderListing listing;
        return listing;
    }
    ~FolderListing() { adoptPrefetched(); }

    const std::vector<QList<uint>>& names() {
        adoptPrefetched();
        const QString folder = folderPath();
        if (!current(folder))
            m_listing = read(folder);
        return m_listing.names;
    }
    // Lists the folder on a thread of its own when the listing is not current, so that the
    // first entry shown finds it ready; names() waits for it if it is not done.
    void prefetch() {
        if (m_worker.joinable() || current(folderPath()))
            return;
        m_worker = std::thread([this, folder = folderPath()] { m_prefetched = read(folder); });
    }
    // The program's own changes to the folder.
    void forget() {
        adoptPrefetched();
        m_listing.valid = false;
    }

private:
    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        timespec mtime{}, ctime{};
        bool operator==(const Stamp& o) const {
            return exists == o.exists && device == o.device && inode == o.inode &&
                   mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
                   ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
        }
    };
    struct Listing {
        QString folder;
        Stamp stamp;
        bool valid = false;
        std::vector<QList<uint>> names;
    };

    static Stamp stampOf(const QString& folder) {
        Stamp s;
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return s;
        s.exists = true;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.mtime = st.st_mtim;
        s.ctime = st.st_ctim;
        return s;
    }
    // Touches nothing but its result, so it may run on any thread.
    static Listing read(const QString& folder) {
        Listing l;
        l.folder = folder;
        l.stamp = stampOf(folder);
        timespec started{};
        clock_gettime(CLOCK_REALTIME, &started);
        forEachFileIn(
            folder, [](const QList<uint>&) { return true; },
            [&l](const QString& name) {
                l.names.push_back(folded(name));
                return true;
            });
        std::sort(l.names.begin(), l.names.end());
        // A change within the file system's clock step of the stamp may leave the stamp as
        // it was: a folder changed that recently is read again next time. (Adding, removing
        // or renaming a file sets the modification time; setting it back sets the status
        // time, which the stamp also holds.)
        l.valid = !l.stamp.exists || l.stamp.mtime.tv_sec + 2 < started.tv_sec;
        return l;
    }
    bool current(const QString& folder) const {
        return m_listing.valid && m_listing.folder == folder && stampOf(folder) == m_listing.stamp;
    }
    void adoptPrefetched() {
        if (!m_worker.joinable())
            return;
        m_worker.join();
        m_listing = std::move(m_prefetched);
    }

    Listing m_listing;
    std::thread m_worker;
    Listing m_prefetched; // written by the worker only, read after it is joined
};

} // namespace

QString folderPath() {
    return AppPath::file(QStringLiteral("ScreenShots/"));
}

QString pathOf(const QString& fileName) {
    return folderPath() + fileName;
}

QStringList filesOf(const QString& entryName) {
    // The name is a literal beginning: "*", "?" and brackets in it stand for themselves.
    const QList<uint> prefix = folded(entryName);
    QStringList names;
    forEachFile([&](const QList<uint>& name) { return startsWith(name, prefix); },
                [&](const QString& name) {
                    names << name;
                    return true;
                });
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

void prefetchListing() {
    FolderListing::instance().prefetch();
}

bool hasScreenshots(const QString& entryName) {
    // The names that begin with the entry's stand together in the sorted listing.
    const std::vector<QList<uint>>& names = FolderListing::instance().names();
    const QList<uint> prefix = folded(entryName);
    const auto it = std::lower_bound(names.cbegin(), names.cend(), prefix);
    return it != names.cend() && startsWith(*it, prefix);
}

bool contains(const QString& fileName) {
    if (!isUsableFileName(fileName))
        return false;
    // The exact name is the common case and needs no folder scan.
    const QFileInfo exact(pathOf(fileName));
    if (exact.isFile() && !fileName.startsWith(QLatin1Char('.')))
        return true;
    const QList<uint> wanted = folded(fileName);
    bool found = false;
    forEachFile([&](const QList<uint>& name) { return name == wanted; },
                [&](const QString&) {
                    found = true;
                    return false;
                });
    return found;
}

QString extensionOf(const QString& sourcePath) {
    return sourcePath.right(3);
}

QString firstFileName(const QString& entryName, const QString& extension) {
    return entryName + QLatin1Char('.') + extension;
}

QString prefixedFileName(const QString& entryName, const QString& prefix,
                         const QString& extension) {
    return entryName + QLatin1Char('_') + prefix + QLatin1Char('.') + extension;
}

bool isUsableFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

Picture readPicture(const QString& path, QImage* image) {
    QImageReader reader(path);
    // The header alone gives the size; a picture too large to decode fails the same way as a
    // damaged one, and only the size tells the two apart.
    const QSize size = reader.size();
    QImage picture = reader.read();
    if (!picture.isNull()) {
        if (image)
            *image = std::move(picture);
        return Picture::Readable;
    }
    // The loader decodes to 32 bits a pixel and refuses more than its limit (or than one
    // QImage can hold when there is no limit).
    const qint64 limitMB = QImageReader::allocationLimit();
    const qint64 limit = limitMB > 0 ? limitMB * 1024 * 1024 : qint64(INT_MAX);
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > limit)
        return Picture::TooLarge;
    return Picture::NotAPicture;
}

bool copyInto(const QString& sourcePath, const QString& fileName, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!isUsableFileName(fileName))
        return fail(fileName);

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(sourcePath + QStringLiteral(": ") + fileErrorText(source));
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return fail(sourcePath + QStringLiteral(": ") + fileErrorText(source));
    source.close();

    if (!QDir().mkpath(folderPath()))
        return fail(folderPath());

    const QString target = pathOf(fileName);
    QString reason;
    const bool written = SaveFile::replace(target, bytes, &reason);
    FolderListing::instance().forget();
    if (!written)
        return fail(target + QStringLiteral(": ") + reason);
    return true;
}

bool remove(const QString& fileName, QString* error) {
    QFile file(pathOf(fileName));
    FolderListing::instance().forget();
    if (!isUsableFileName(fileName) || !file.remove()) {
        if (error)
            *error = fileErrorText(file);
        return false;
    }
    return true;
}

} // namespace ScreenshotStore
