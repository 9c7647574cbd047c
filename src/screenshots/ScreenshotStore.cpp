#include "screenshots/ScreenshotStore.h"

#include "app/APIandFunc.h"
#include "app/AppPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <vector>

namespace {

// The ordinary files of the screenshot folder, read once and read again only when the folder
// has changed: every selection in the main list asks whether its entry has pictures, and a
// folder of thousands of files would otherwise be read on each keystroke.
class FolderListing {
public:
    static FolderListing& instance() {
        static FolderListing listing;
        return listing;
    }

    // The listing of the folder as it is now.
    void refresh(const QString& folder) {
        const Stamp now = stampOf(folder);
        if (m_valid && folder == m_folder && now == m_stamp)
            return;
        timespec started{};
        clock_gettime(CLOCK_REALTIME, &started);
        names = MatchingFiles(folder, QStringLiteral("*"));
        folded.clear();
        folded.reserve(std::size_t(names.size()));
        for (const QString& n : names)
            folded.push_back(n.toCaseFolded());
        std::sort(folded.begin(), folded.end());
        m_folder = folder;
        m_stamp = now;
        // A change within the file system's clock step of the stamp may leave the stamp as
        // it was: a folder changed that recently is read again next time. (Entries change
        // the modification time; anything that sets it back changes the status time.)
        m_valid = !now.exists || now.mtime.tv_sec + 2 < started.tv_sec;
    }
    void forget() { m_valid = false; }

    QStringList names;           // as the folder has them
    std::vector<QString> folded; // letter case folded, sorted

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

    QString m_folder;
    Stamp m_stamp;
    bool m_valid = false;
};

bool hasWildcardOrSurrogate(const QString& text) {
    for (QChar c : text)
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c.isSurrogate())
            return true;
    return false;
}

} // namespace

namespace ScreenshotStore {

QString folderPath() {
    return AppPath::file(QStringLiteral("ScreenShots/"));
}

QString pathOf(const QString& fileName) {
    return folderPath() + fileName;
}

QStringList filesOf(const QString& entryName) {
    return MatchingFiles(folderPath(), entryName + QLatin1Char('*'));
}

bool hasScreenshots(const QString& entryName) {
    // A name with a separator reaches into a subfolder: that is looked at directly.
    if (entryName.contains(QLatin1Char('/')))
        return FileExists(folderPath() + entryName + QLatin1Char('*'));
    FolderListing& listing = FolderListing::instance();
    listing.refresh(folderPath());
    if (hasWildcardOrSurrogate(entryName)) {
        const QString pattern = entryName + QLatin1Char('*');
        return std::any_of(listing.names.cbegin(), listing.names.cend(),
                           [&](const QString& file) { return WildcardMatch(pattern, file); });
    }
    // The names beginning with the entry's stand together in the sorted listing.
    const QString key = entryName.toCaseFolded();
    const auto it = std::lower_bound(listing.folded.cbegin(), listing.folded.cend(), key);
    return it != listing.folded.cend() && it->startsWith(key);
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

bool isPicture(const QString& path) {
    QImageReader reader(path);
    return !reader.read().isNull();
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
        return fail(sourcePath + QStringLiteral(": ") + source.errorString());
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return fail(sourcePath + QStringLiteral(": ") + source.errorString());
    source.close();

    if (!QDir().mkpath(folderPath()))
        return fail(folderPath());

    const QString target = pathOf(fileName);
    QSaveFile out(target);
    const bool written =
        out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    FolderListing::instance().forget();
    if (!written)
        return fail(target + QStringLiteral(": ") + out.errorString());
    return true;
}

bool remove(const QString& fileName, QString* error) {
    QFile file(pathOf(fileName));
    FolderListing::instance().forget();
    if (!isUsableFileName(fileName) || !file.remove()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace ScreenshotStore
