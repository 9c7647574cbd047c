/*
 * Shared fuzz helpers: one scratch folder per process, made on first use under /dev/shm when it is
 * writable or else under the temp path, and whole-file writes and reads inside it, where a failed
 * write aborts the run and a missing file reads as a null array.
 */
#include "FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace FuzzSupport {

QString scratchFolder() {
    // Built once by the static initializer, so every target in the process shares one folder.
    static QTemporaryDir* dir = [] {
        const QString memory = QStringLiteral("/dev/shm");
        const QString base = QFileInfo(memory).isWritable() ? memory : QDir::tempPath();
        auto* d = new QTemporaryDir(base + QStringLiteral("/vantrelic-fuzz-XXXXXX"));
        FUZZ_CHECK(d->isValid(), "no scratch folder");
        // Removed at exit, also when libFuzzer ends the process with exit().
        std::atexit([] { delete dir; });
        return d;
    }();
    return dir->path();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write a scratch file");
    FUZZ_CHECK(f.write(bytes) == bytes.size(), "cannot write a scratch file");
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = f.readAll();
    // An existing empty file becomes a non-null empty array, so callers can tell it apart from a
    // missing file, which gives null.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

} // namespace FuzzSupport
