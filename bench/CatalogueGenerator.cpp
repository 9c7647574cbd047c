/*
 * Builds deterministic benchmark data: entry names drawn from word pools, texts joined from stock
 * phrases, a catalogue file filled through SQLite, and empty screenshot files named after entries.
 * makeNames takes candidates from joinWords and keeps one only when its case-folded form is new,
 * numbering a name on its first clash. generate lets CreateCatalogue make the file, then fills
 * each table in one transaction with makeNames rows and a makeText text seeded per row. All
 * randomness comes from mt19937 engines seeded from the caller's seed, so equal seeds give equal
 * output.
 */
#include "CatalogueGenerator.h"

#include "base/catalogue/CatalogueStore.h"
#include "base/catalogue/CategoryListModel.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <random>
#include <sqlite3.h>

namespace {

// Counted in QString units. joinWords and the numbering in makeNames keep every name at or below
// this length.
constexpr int kMaxName = 50;

const QStringList kLatinWords = {
    "Half-Life", "Doom",        "Quake",      "Windows",    "Office",
    "Excel",     "Word",        "Photoshop",  "Firefox",    "Opera",
    "Winamp",    "Total",       "Commander",  "Need",       "for",
    "Speed",     "Grand",       "Theft",      "Auto",       "Counter-Strike",
    "Tetris",    "Minesweeper", "Solitaire",  "Calculator", "Paint",
    "Notepad",   "Media",       "Player",     "Studio",     "Pro",
    "Ultimate",  "Deluxe",      "Edition",    "Gold",       "Classic",
    "Online",    "Racing",      "Manager",    "Explorer",   "Defender",
    "Empire",    "Legends",     "Warcraft",   "Heroes",     "Magic",
    "Pinball",   "Space",       "Cadet",      "Flight",     "Simulator",
    "Commando",  "Street",      "Fighter",    "Mortal",     "Kombat",
    "Prince",    "of",          "Persia",     "Sim",        "City",
    "Unreal",    "Tournament",  "Diablo",     "StarCraft",  "Fallout",
    "Outlook",   "Access",      "PowerPoint", "Visual",     "Basic",
    "Nokia",     "Siemens",     "Motorola",   "Samsung",    "Galaxy",
    "Matrix",    "Reloaded",    "Avatar",     "Shrek",      "Toy",
    "Story",     "Google",      "Earth",      "Maps",       "YouTube",
    "Skype",     "ICQ",         "Miranda",    "WinRAR",     "7-Zip",
};

const QStringList kCyrillicWords = {
    "Пасьянс",       "Косынка",   "Сапёр",         "Блокнот",     "Калькулятор", "Касперский",
    "Антивирус",     "Аська",     "Проигрыватель", "Космические", "Рейнджеры",   "Дальнобойщики",
    "Бумер",         "Штурмовик", "Корсары",       "Проклятые",   "Земли",       "Аллоды",
    "Вангеры",       "Периметр",  "Сталкер",       "Тени",        "Чернобыля",   "Мор",
    "Утопия",        "Блицкриг",  "Демиурги",      "Ёжик",        "в",           "тумане",
    "Ночной",        "Дозор",     "Дневной",       "Брат",        "Операция",    "Ы",
    "Ирония",        "судьбы",    "Кин-дза-дза",   "Холодильник", "Стиральная",  "машина",
    "Микроволновка", "Телевизор", "Пульт",         "Яндекс",      "Почта",       "Карты",
    "Проводник",     "Панель",    "управления",    "Диспетчер",   "задач",       "Редактор",
    "реестра",       "Часы",      "Будильник",     "Секретный",   "уровень",     "Сундук",
    "Лабиринт",      "Шахматы",   "Шашки",         "Морской",     "бой",         "Змейка",
    "Гонки",         "Танчики",   "Колобок",       "Ну,",         "погоди!",     "Жёлтый",
    "Чебурашка",     "Смешарики", "Богатыри",      "Илья",        "Муромец",     "Добрыня",
};

const QStringList kSuffixes = {
    "2",  "3",  "4",     "II", "III", "XP",  "2000", "2003", "2007", "98",
    "95", "ME", "Vista", "7",  "1.0", "2.5", "5.1",  "Gold", "Plus", "Lite",
};

const QStringList kPhrases = {
    "Запустите программу и откройте меню \"Справка\".",
    "Удерживая Ctrl и Shift, щёлкните по логотипу три раза.",
    "В главном меню наберите на клавиатуре слово",
    "На экране появится список разработчиков с их фотографиями.",
    "Откроется секретный уровень, в котором можно найти сундук.",
    "Нажмите F1, затем быстро Alt+F4, пока окно не закрылось.",
    "В поле поиска введите код и нажмите Enter.",
    "Пасхалка работает только в первой версии.",
    "Type the code at the title screen and press Enter.",
    "Hold Shift while clicking the About button.",
    "A hidden credits screen will scroll with music.",
    "Works in the English and Russian releases alike.",
    "Если всё сделано правильно, заиграет весёлая мелодия.",
    "В настройках выберите пункт \"О программе\" и подождите минуту.",
    "Персонаж станцует, а на стене появится надпись.",
    "Код: IDDQD, затем IDKFA.",
};

// Draws every word of a name from one pool, so a name never mixes scripts. It takes one to four
// words and, one time in three, a suffix that is added only when it still fits.
QString joinWords(std::mt19937& rng) {
    const bool cyrillic = rng() % 2 == 0;
    const QStringList& pool = cyrillic ? kCyrillicWords : kLatinWords;
    const int words = 1 + int(rng() % 4);
    QString name;
    for (int i = 0; i < words; ++i) {
        const QString& w = pool.at(int(rng() % pool.size()));
        // The extra 1 counts a space even before the first word. The loop stops at the first word
        // that would overflow instead of skipping it, so the drawn word count is only an upper
        // bound.
        if (name.size() + 1 + w.size() > kMaxName)
            break;
        if (!name.isEmpty())
            name += QLatin1Char(' ');
        name += w;
    }
    if (rng() % 3 == 0) {
        const QString& s = kSuffixes.at(int(rng() % kSuffixes.size()));
        if (name.size() + 1 + s.size() <= kMaxName)
            name += QLatin1Char(' ') + s;
    }
    return name;
}

} // namespace

namespace CatalogueGenerator {

// Loops until count distinct names exist; a count of zero or less returns an empty list.
// Uniqueness is judged on CategoryListModel::fold, so names differing only in letter case count as
// one.
QStringList makeNames(int count, quint32 seed) {
    std::mt19937 rng(seed);
    QStringList names;
    names.reserve(count);
    QSet<QString> seen;
    seen.reserve(count);
    while (names.size() < count) {
        QString name = joinWords(rng);
        // Most combinations repeat long before 100,000 names: a number keeps them apart,
        // as real catalogues number the parts of a series.
        if (seen.contains(CategoryListModel::fold(name))) {
            // The number is 0 to 99999. The name is cut so that name and number fit kMaxName: a
            // 48-character name with " 123" keeps 46 characters, giving 50.
            const QString number = QLatin1Char(' ') + QString::number(rng() % 100000);
            name = name.left(kMaxName - number.size()) + number;
        }
        const QString key = CategoryListModel::fold(name);
        // A numbered name can still clash. It is then dropped and a fresh candidate is drawn,
        // which keeps the rng sequence the same from run to run.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        names << name;
    }
    return names;
}

QString makeText(quint32 seed) {
    std::mt19937 rng(seed);
    // Aims at 200 to 499 characters. Whole phrases are appended until the target is reached, so a
    // text overshoots by up to one phrase and its separator.
    const int target = 200 + int(rng() % 300);
    QString text;
    while (text.size() < target) {
        if (!text.isEmpty())
            text += rng() % 4 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" ");
        text += kPhrases.at(int(rng() % kPhrases.size()));
    }
    return text;
}

void generate(const QString& path, const QMap<QString, int>& rowsPerTable, quint32 seed,
              QStringList* namesOut) {
    // The open call has no SQLITE_OPEN_CREATE flag, so it relies on CreateCatalogue having made
    // the file. The handle is closed even when opening fails, since SQLite may return one on
    // error.
    CreateCatalogue(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw CatalogueError(error);
    }
    auto exec = [db](const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const QString error = QString::fromUtf8(message);
            sqlite3_free(message);
            throw CatalogueError(error);
        }
    };
    // If any step throws, the catch closes the connection with the transaction still open. SQLite
    // then rolls it back, so no partly filled tables are left.
    try {
        exec("BEGIN");
        quint32 tableSeed = seed;
        for (auto it = rowsPerTable.cbegin(); it != rowsPerTable.cend(); ++it) {
            // The pre-increment gives the first table seed+1. Tables run in QMap key order, so a
            // table's names depend on where its name sorts.
            const QStringList names = makeNames(it.value(), ++tableSeed);
            const QByteArray sql =
                "INSERT INTO \"" + it.key().toUtf8() + "\" (Name, Ref) VALUES (?1, ?2)";
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
                throw CatalogueError(QString::fromUtf8(sqlite3_errmsg(db)));
            for (int i = 0; i < names.size(); ++i) {
                const QByteArray name = names.at(i).toUtf8();
                // Each row gets its own text seed, with unsigned wraparound. For seed 1, the first
                // table (tableSeed 2) gives row 5 the seed 2*1000003+5 = 2000011.
                const QByteArray text = makeText(tableSeed * 1000003u + quint32(i)).toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, because name and text are
                // destroyed at the end of each iteration.
                sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) != SQLITE_DONE) {
                    const QString error = QString::fromUtf8(sqlite3_errmsg(db));
                    sqlite3_finalize(st);
                    throw CatalogueError(error);
                }
                // Rearms the same prepared statement for the next row. The new bindings then
                // replace the old ones.
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            // Names are appended only after their table's rows are inserted, so the list follows
            // table order and then insertion order.
            if (namesOut)
                *namesOut += names;
        }
        exec("COMMIT");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

int writeScreenshots(const QString& folder, const QStringList& entryNames, int fileCount,
                     quint32 seed) {
    // The folder is made before the empty-list check, so an empty entry list still leaves the
    // folder in place.
    if (!QDir().mkpath(folder))
        throw CatalogueError(QStringLiteral("cannot make ") + folder);
    if (entryNames.isEmpty())
        return 0;
    std::mt19937 rng(seed);
    QHash<QString, int> filesPerEntry;
    const QString base = folder + QLatin1Char('/');
    int written = 0;
    while (written < fileCount) {
        // Entries are picked with replacement, so one entry can be chosen several times.
        const QString& name = entryNames.at(int(rng() % quint32(entryNames.size())));
        const int files = 1 + int(rng() % 3);
        for (int i = 0; i < files && written < fileCount; ++i) {
            // The count per name persists across picks. A first pick of two files writes Name.jpg
            // and Name_2.jpg, and a later pick of the same name continues with Name_3.jpg.
            const int k = ++filesPerEntry[name];
            const QString file =
                k == 1 ? name + QStringLiteral(".jpg") : name + QStringLiteral("_%1.jpg").arg(k);
            QFile f(base + file);
            // Opening for writing creates the file, or empties an existing one. It closes when f
            // leaves scope, leaving a zero-byte file.
            if (!f.open(QIODevice::WriteOnly))
                throw CatalogueError(QStringLiteral("cannot write ") + f.fileName());
            ++written;
        }
    }
    return written;
}

} // namespace CatalogueGenerator
