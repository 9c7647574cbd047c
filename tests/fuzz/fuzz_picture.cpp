// Pictures as the screenshot store reads them: arbitrary bytes as a .jpg, .gif, .bmp or .png
// file (or the ".peg" a copied .jpeg gets). A picture within the loader's memory limit or a
// refusal (not a picture, too large), never a crash, and never one allocation past that limit
// (the fuzzing run and the replay both cap it).
//
// Input: a byte choosing the extension, then the file.

#include "FuzzInput.h"

#include "base/screenshots/ScreenshotStore.h"

#include <QGuiApplication>
#include <QHash>
#include <QImageReader>

#include <bit>

namespace {

// The decoders are Qt's and the system's, built without coverage instrumentation, so libFuzzer
// would see nothing of what an input reaches in them. What the reader tells of a file (its
// format, the size in its header, the error) goes to libFuzzer as extra coverage instead, so
// that inputs reaching new outcomes are kept and mutated further.
#ifdef __clang__
__attribute__((section("__libfuzzer_extra_counters")))
#endif
std::uint8_t outcomes[4096];

void note(std::uint32_t feature) {
    std::uint8_t& counter = outcomes[feature % std::size(outcomes)];
    if (counter < 255)
        ++counter;
}

int sizeClass(int n) {
    return n <= 0 ? 0 : std::bit_width(unsigned(n));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The image plugins (JPEG, GIF) are found through the application object, as in the
    // program.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_picture";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const extensions[] = {"jpg", "gif", "bmp", "png", "peg", "JPG"};
    FuzzInput in(data, size);
    const std::size_t choice = in.byte() % std::size(extensions);
    const QString path =
        FuzzSupport::scratchFolder() + QStringLiteral("/shot.") + QLatin1String(extensions[choice]);
    FuzzSupport::writeFile(path, in.rest());

    QImage image;
    const ScreenshotStore::Picture result = ScreenshotStore::readPicture(path, &image);
    if (result == ScreenshotStore::Picture::Readable) {
        FUZZ_CHECK(!image.isNull(), "a readable picture came back empty");
        FUZZ_CHECK(image.sizeInBytes() <= qint64(QImageReader::allocationLimit()) * 1024 * 1024,
                   "a picture took more memory than the loader allows");
    }

    QImageReader header(path);
    const QSize declared = header.size();
    const std::uint32_t format = std::uint32_t(qHash(header.format()));
    note(format * 31 + std::uint32_t(choice));
    note(format * 7 + std::uint32_t(header.error()) * 3 + std::uint32_t(result));
    note(format * 131 +
         std::uint32_t(sizeClass(declared.width()) * 37 + sizeClass(declared.height())));
    note(std::uint32_t(image.format()) * 17 + std::uint32_t(image.depth()));
    return 0;
}
