// The update server's list with the records it names, taken into a category as the update
// window takes them: whatever the bytes, the merge never fails its batch (a record the
// catalogue cannot hold is refused, not stored), every entry stored holds its record's whole
// text, and each name asked for is added, refused or not fetched, once.
//
// Input: two bytes of list length, the list file's bytes, then for each of the first three
// new names two bytes of length and the record's bytes.

#include "FuzzInput.h"

#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/AppPath.h"
#include "base/update/UpdateMerge.h"
#include "base/update/UpdateServer.h"

#include <QDir>
#include <QFile>

namespace {

const QString kTable = QStringLiteral("Programs");
constexpr int kRecords = 3;
// The catalogue is made anew after so many inputs, so that it stays small.
constexpr int kInputsPerCatalogue = 200;

int length(FuzzInput& in) {
    return (in.byte() << 8) | in.byte();
}

CurrentCategory& category() {
    static CurrentCategory* current = nullptr;
    static int inputs = 0;
    if (!current || ++inputs % kInputsPerCatalogue == 0) {
        const QString folder = FuzzSupport::scratchFolder();
        AppPath::set(folder);
        QFile::remove(folder + QStringLiteral("/Vantrelic.dat"));
        CreateCatalogue(folder + QStringLiteral("/Vantrelic.dat"));
        if (!current)
            current = new CurrentCategory;
        FUZZ_CHECK(current->load(kTable).ok(), "the fresh catalogue does not load");
    }
    return *current;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const QByteArray listBytes = in.bytes(std::size_t(length(in)));
    const UpdateServer::NameList list = UpdateServer::parseList(listBytes);
    FUZZ_CHECK(!list.notAList || list.names.isEmpty(), "names taken from what is no list");

    CurrentCategory& current = category();
    const QString base = FuzzSupport::scratchFolder() + QStringLiteral("/base");
    QDir(base).removeRecursively();
    QDir().mkpath(base);
    const QStringList wanted = UpdateMerge::newNames(list.names, current).mid(0, kRecords);
    QList<QByteArray> records;
    for (const QString& name : wanted) {
        const QByteArray record = in.bytes(std::size_t(length(in)));
        records << record;
        FuzzSupport::writeFile(base + QLatin1Char('/') + name, record);

        QString text;
        const auto problem = UpdateServer::decodeRecord(record, &text);
        FUZZ_CHECK((problem == UpdateServer::RecordProblem::None) ==
                       (!text.isEmpty() && !text.contains(QChar(0))),
                   "a record taken with an empty text or a NUL, or refused without one");
    }

    const int before = current.list()->count();
    const UpdateMerge::Outcome outcome =
        UpdateMerge::merge(current, base, UpdateMerge::scratchFiles(base), wanted);
    FUZZ_CHECK(outcome.store.ok(),
               qPrintable(QStringLiteral("a failed batch: ") + outcome.store.description));
    FUZZ_CHECK(outcome.added + outcome.refused + outcome.notFetched == int(wanted.size()),
               "a name neither added, refused nor missing");
    FUZZ_CHECK(current.list()->count() == before + outcome.added, "the list missed an entry");

    // Each stored entry holds its record's whole text.
    for (int i = 0; i < wanted.size(); ++i) {
        QString expected;
        if (UpdateServer::decodeRecord(records.at(i), &expected) !=
            UpdateServer::RecordProblem::None)
            continue;
        const CategoryListModel& names = *current.list();
        int row = -1;
        for (int r = names.count() - 1; r >= 0 && row < 0; --r)
            if (names.name(r) == wanted.at(i))
                row = r;
        FUZZ_CHECK(row >= 0, "a good record was not added");
        QString stored;
        FUZZ_CHECK(current.view(names.rowId(row), &stored).ok(), "an added entry cannot be read");
        FUZZ_CHECK(stored == expected, "an entry does not hold its record's text");
    }
    return 0;
}
