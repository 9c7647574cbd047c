// The catalogue as any SQLite tool may leave it: rows of any rowid, names and texts of any
// bytes (or not text at all) in a file of the plain schema. Loading a category never fails
// on such a file and lists every row of it, sorted; a search by a name's start finds the first
// name with that start; deleting a listed entry removes that row and no other.
//
// Input: three bytes (the listed entry searched for, how much of its name, the entry
// deleted), then rows: a flags byte (bit 4: a table other than Programs, low bits its
// number; bits 5-6: Name as text, blob, integer or NULL; bit 7: a rowid of 8 bytes rather
// than 1), the rowid, a length byte and the Name's bytes, a length byte and the Ref's bytes.

#include "FuzzInput.h"

#include "base/catalogue/Categories.h"
#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/AppPath.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstring>

namespace {

const QString kPrograms = QStringLiteral("Programs");

QString folder() {
    static const QString f = [] {
        const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/catalogue");
        QDir().mkpath(path);
        AppPath::set(path);
        return path;
    }();
    return f;
}

qint64 count(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* st = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// Writes the rows of the input into a fresh file of the plain schema.
sqlite3* writeCatalogue(const QString& path, FuzzInput& in) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        std::abort();
    QByteArray schema = "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; BEGIN;";
    for (const char* table : kCreationOrder)
        schema += QByteArray("CREATE TABLE ") + table + " (Name TEXT(50), Ref TEXT);";
    FUZZ_CHECK(sqlite3_exec(db, schema.constData(), nullptr, nullptr, nullptr) == SQLITE_OK,
               "the plain schema was not written");

    for (int rows = 0; rows < 200; ++rows) {
        const std::uint8_t flags = in.byte();
        const QByteArray rowidBytes = in.bytes((flags & 0x80) ? 8 : 1);
        if (rowidBytes.isEmpty())
            break;
        qint64 rowid = 0;
        if (rowidBytes.size() == 8)
            std::memcpy(&rowid, rowidBytes.constData(), 8);
        else
            rowid = qint8(rowidBytes.at(0));
        const QByteArray name = in.bytes(in.byte() % 64);
        const QByteArray text = in.bytes(in.byte());
        const char* table =
            (flags & 0x10) ? kCreationOrder[(flags & 0x0F) % kCreationOrder.size()] : "Programs";
        sqlite3_stmt* st = nullptr;
        const QByteArray sql =
            QByteArray("INSERT OR REPLACE INTO ") + table + " (rowid, Name, Ref) VALUES (?, ?, ?)";
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, rowid);
        switch ((flags >> 5) & 3) {
        case 0:
            sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            break;
        case 1:
            sqlite3_bind_blob(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            break;
        case 2:
            sqlite3_bind_int64(st, 2, qint64(name.size()) * 1000 - rowid);
            break;
        default:
            sqlite3_bind_null(st, 2);
            break;
        }
        sqlite3_bind_text(st, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    FUZZ_CHECK(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK,
               "the rows were not written");
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t searched = in.byte();
    const std::uint8_t prefix = in.byte();
    const std::uint8_t deleted = in.byte();
    const QString path = folder() + QStringLiteral("/Vantrelic.dat");
    sqlite3* db = writeCatalogue(path, in);
    const qint64 stored = count(db, "SELECT count(*) FROM Programs");

    {
        CurrentCategory c;
        const CategoryResult loaded = c.load(kPrograms);
        FUZZ_CHECK(loaded.ok(), "a file of the plain schema did not load");
        const CategoryListModel& list = *c.list();
        FUZZ_CHECK(list.count() == stored, "the list does not hold every row");
        for (int i = 0; i < list.count(); ++i) {
            if (i > 0)
                FUZZ_CHECK(CategoryListModel::compareNames(list.name(i - 1), list.name(i)) <= 0,
                           "the list is not sorted");
            // -1 is the list's mark for "no row"; a row stored under it is not addressed.
            if (list.rowId(i) != -1)
                FUZZ_CHECK(list.rowOf(list.rowId(i)) >= 0, "a listed row cannot be found");
        }

        if (list.count() > 0) {
            const int at = searched % list.count();
            const QString start = list.name(at).left(prefix % 8);
            const int found = list.findFirstWithPrefix(start);
            FUZZ_CHECK(found >= 0 && found <= at, "the search missed a name with that start");
            FUZZ_CHECK(CategoryListModel::startsWithFolded(list.name(found), start),
                       "the search found a name without that start");
            FUZZ_CHECK(found == 0 ||
                           !CategoryListModel::startsWithFolded(list.name(found - 1), start),
                       "the search did not find the first name with that start");

            const int gone = deleted % list.count();
            const qint64 row = list.rowId(gone);
            if (row != -1) {
                const CategoryResult removed = c.remove(row);
                if (!removed.ok())
                    std::fprintf(stderr, "row %lld: %s\n", static_cast<long long>(row),
                                 removed.description.toLocal8Bit().constData());
                FUZZ_CHECK(removed.ok(), "a listed entry could not be deleted");
                FUZZ_CHECK(count(db, "SELECT count(*) FROM Programs") == stored - 1,
                           "the delete did not remove exactly one row");
                FUZZ_CHECK(count(db, "SELECT count(*) FROM Programs WHERE rowid = " +
                                         QByteArray::number(row)) == 0,
                           "the delete removed another row");
                FUZZ_CHECK(list.count() == stored - 1, "the list did not lose the entry");
            }
        }
    }
    sqlite3_close(db);
    return 0;
}
