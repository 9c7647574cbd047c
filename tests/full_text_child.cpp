// The child the full-text crash test kills: it brings the index of the catalogue in the
// given folder in step ("index"), or writes to the catalogue through the current category
// with the indexer listening ("write"). It prints "ready" when it starts its work and "done"
// when it has finished.

#include "base/catalogue/CategoryListModel.h"
#include "base/catalogue/CurrentCategory.h"
#include "base/platform/AppPath.h"
#include "base/search/SearchIndexer.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    AppPath::set(QString::fromLocal8Bit(argv[2]));
    SearchIndexer indexer(AppPath::file(QStringLiteral("Vantrelic.dat")));
    auto say = [](const char* word) {
        std::printf("%s\n", word);
        std::fflush(stdout);
    };
    QObject::connect(&indexer, &SearchIndexer::progress, &app, [&](const QString&, int percent) {
        if (percent < 0 && mode == QLatin1String("index")) {
            say("done");
            app.quit();
        }
    });
    CurrentCategory category;
    if (mode == QLatin1String("write")) {
        indexer.watch(&category);
        QTimer::singleShot(0, &app, [&] {
            say("ready");
            category.load(QStringLiteral("Games"));
            for (int i = 0; i < 40; ++i) {
                const CategoryResult added =
                    category.add(QStringLiteral("Новая %1").arg(i),
                                 QStringLiteral("Свежая пасхалка номер %1").arg(i));
                if (added)
                    category.rename(added.row, QStringLiteral("Новая %1").arg(i),
                                    QStringLiteral("Правленый секрет %1").arg(i));
                if (i % 3 == 0 && category.list()->rowCount() > 0)
                    category.remove(category.list()->rowId(0));
                QCoreApplication::processEvents();
            }
            say("done");
            app.quit();
        });
    } else {
        say("ready");
        indexer.checkCatalogue();
    }
    return app.exec();
}
