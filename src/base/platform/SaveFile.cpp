#include "base/platform/SaveFile.h"

#include "base/platform/SystemError.h"

#include <QSaveFile>

namespace SaveFile {

bool replace(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // Unbuffered, and every write checked: through Qt's write buffer, a write that a full
    // disk cuts short is reported as complete, and the cut file would replace the old one.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qint64 done = 0;
    while (ok && done < bytes.size()) {
        // A short write is followed by one more, which fails with the system's reason.
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += qMax<qint64>(n, 0);
    }
    ok = ok && file.commit();
    if (!ok) {
        if (error)
            *error = fileErrorText(file);
        file.cancelWriting();
    }
    return ok;
}

} // namespace SaveFile
