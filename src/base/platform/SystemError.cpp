#include "base/platform/SystemError.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>

namespace {

struct Reason {
    int errnum;
    const char* english; // how Qt words it, whatever the locale
    const char* russian;
};

const Reason kReasons[] = {
    {ENOSPC, "No space left on device", "на диске нет свободного места"},
    {EDQUOT, "Disk quota exceeded", "превышена дисковая квота"},
    {EACCES, "Permission denied", "нет прав доступа"},
    {EPERM, "Operation not permitted", "операция не разрешена"},
    {EROFS, "Read-only file system", "диск доступен только для чтения"},
    {ENOTDIR, "Not a directory", "в пути есть файл там, где должна быть папка"},
    {EISDIR, "Is a directory", "это папка, а не файл"},
    {EFBIG, "File too large", "файл слишком большой"},
    {EIO, "Input/output error", "ошибка ввода-вывода"},
    {ENOENT, "No such file or directory", "нет такого файла или папки"},
};

} // namespace

QString systemErrorText(int errnum) {
    for (const Reason& r : kReasons)
        if (r.errnum == errnum)
            return QString::fromUtf8(r.russian);
    return QString::fromLocal8Bit(std::strerror(errnum));
}

QString fileErrorText(const QFileDevice& file) {
    // Qt gives a failed system call's reason as text only, in English or in the system's
    // words; the error number behind it may be gone by now.
    const QString reason = file.errorString();
    for (const Reason& r : kReasons)
        if (reason == QLatin1String(r.english) ||
            reason == QString::fromLocal8Bit(std::strerror(r.errnum)))
            return QString::fromUtf8(r.russian);
    return reason;
}
