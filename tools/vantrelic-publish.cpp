// vantrelic-publish CATALOGUE OUTDIR [TABLE...]
// Writes the update server's folder for a catalogue: OUTDIR/vt_upd/<Table>/spisok.txt and
// OUTDIR/vt_upd/<Table>/base/<name>, for every table or the tables named. Serve OUTDIR with
// any web server and give its address to the update window.
#include "base/update/Publisher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace {

void print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
}

// A name as a line of the report: control characters (the reason it may have been skipped)
// shown as escapes rather than sent to the terminal.
QString shown(const QString& name) {
    QString out;
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.first().startsWith(QLatin1Char('-'))) {
        print(stderr, QStringLiteral(
                          "Использование: vantrelic-publish КАТАЛОГ ПАПКА [РАЗДЕЛ...]\n"
                          "Пишет ПАПКА/vt_upd/<раздел>/spisok.txt и ПАПКА/vt_upd/<раздел>/base/"
                          "<имя> для всех разделов каталога или названных (Games, Programs...).\n"
                          "Папку ПАПКА раздаёт любой веб-сервер; его адрес вводится в окне "
                          "обновления.\n"));
        return 2;
    }

    // Progress only where someone watches: on a terminal, a line rewritten in place.
    const bool terminal = ::isatty(STDERR_FILENO);
    QElapsedTimer sinceShown;
    sinceShown.start();
    QString shownTable;
    auto progress = [&](const QString& table, qint64 done, qint64 total) {
        if (!terminal)
            return;
        const bool finished = done == total;
        if (!finished && table == shownTable && sinceShown.elapsed() < 200)
            return;
        shownTable = table;
        sinceShown.restart();
        print(stderr, QStringLiteral("\r%1: %2 из %3").arg(table).arg(done).arg(total));
        if (finished)
            print(stderr, QStringLiteral("\n"));
    };

    const Publisher::Result result =
        Publisher::publish(args.at(0), args.at(1), args.mid(2), progress);
    for (const Publisher::Skipped& s : result.skipped)
        print(stderr,
              QStringLiteral("Пропущено %1/%2: %3\n").arg(s.table, shown(s.name), s.reason));
    for (auto it = result.entries.cbegin(); it != result.entries.cend(); ++it)
        print(stdout, QStringLiteral("%1: опубликовано записей: %2\n").arg(it.key()).arg(*it));
    if (!result.ok) {
        print(stderr, QStringLiteral("Ошибка: ") + result.error + QLatin1Char('\n'));
        return result.unknownTable ? 2 : 1;
    }
    return 0;
}
