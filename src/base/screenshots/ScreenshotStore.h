#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The ScreenShots folder beside the program: the naming rule of attached pictures and the
// file operations on them. Files belong to an entry by name alone: every ordinary file whose
// name begins with the entry's name is one of its screenshots.
namespace ScreenshotStore {

// The folder with a trailing separator, as the program has always joined names to it.
QString folderPath();
// A file of the folder.
QString pathOf(const QString& fileName);

// The screenshot files of an entry, names only, sorted alphabetically with letter case
// ignored: the ordinary files whose names begin with the entry's name, letter case ignored.
// The name is taken literally; "*" and "?" in it are not wildcards.
QStringList filesOf(const QString& entryName);
// Whether the entry has at least one screenshot file, by the same rule. Answered from a
// listing of the folder kept until the folder changes.
bool hasScreenshots(const QString& entryName);
// Starts reading that listing in the background, so that the first entry shown after a load
// need not wait for a large folder to be read.
void prefetchListing();
// Whether the folder holds an ordinary file of exactly this name, letter case ignored.
bool contains(const QString& fileName);

// The extension an attached copy takes: the last three characters of the source path
// ("jpg"; a source ending in ".jpeg" gives "peg").
QString extensionOf(const QString& sourcePath);
// The first screenshot of an extension, and the further ones with a typed prefix.
QString firstFileName(const QString& entryName, const QString& extension);
QString prefixedFileName(const QString& entryName, const QString& prefix, const QString& extension);

// Whether a text can be (part of) one file name here: not empty, no "/" and no NUL, and not
// "." or "..", so that nothing lands outside the folder.
bool isUsableFileName(const QString& name);

// What reading a file as a picture gave.
enum class Picture {
    Readable,
    NotAPicture, // no picture the loader knows, or a damaged one
    TooLarge,    // a picture, but showing it would take more memory than the loader allows
};
// Reads the picture a file holds into image (when given).
Picture readPicture(const QString& path, QImage* image = nullptr);

// Copies a file into the folder under the given name, replacing a file of that name and
// creating the folder when it is missing. The source is read in full before the target is
// touched, and the target is replaced in one step. On failure the reason is put in error.
bool copyInto(const QString& sourcePath, const QString& fileName, QString* error = nullptr);

// Removes a file of the folder. False when it could not be removed (already gone included).
bool remove(const QString& fileName, QString* error = nullptr);

// Messages of the screenshot commands.
inline const QString kPrefixPrompt = QStringLiteral("Пожалуйста введите префикс скриншота");
inline const QString kBadEntryName =
    QStringLiteral("Имя этой записи нельзя использовать как имя файла скриншота.");
inline const QString kBadPrefix =
    QStringLiteral("Префикс скриншота не может содержать символ \"/\".");
inline const QString kBadExtension =
    QStringLiteral("Не удалось определить расширение файла изображения:\n");
inline const QString kSourceMissing = QStringLiteral("Файл не найден:\n");
inline const QString kNotAPicture = QStringLiteral("Выбранный файл не является изображением:\n");
inline const QString kTooLarge = QStringLiteral("Изображение слишком большое для просмотра:\n");
inline const QString kCopyFailed = QStringLiteral("Не удалось скопировать скриншот:\n");
inline const QString kCannotShow = QStringLiteral("Не удалось открыть скриншот:\n");
inline const QString kCannotDelete = QStringLiteral("Не удалось удалить скриншот:\n");

} // namespace ScreenshotStore
