#pragma once

#include <QByteArray>
#include <QString>

// Replacing a whole file safely: the bytes go to a temporary file beside it, which takes
// the file's place only once every byte is written, so a crash or a full disk leaves the old
// file (or none) and never half a new one.
namespace SaveFile {

// False when the file could not be written; error then holds the system's reason.
bool replace(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace SaveFile
