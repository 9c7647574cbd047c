// update_merge_child APPDIR SERVER
// Runs one whole check of the update window on "Программы" of APPDIR's catalogue against
// SERVER, answering Yes to the question, and ends when the window closes. The crash test
// kills it at chosen moments. Prints the boxes it was shown, one per line.
#include "base/platform/AppPath.h"
#include "base/update/UpdateMerge.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/update/frmUpdate.h"
#include "support/UpdateChild.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    AppPath::set(QString::fromLocal8Bit(argv[1]));
    UpdateChild child;
    if (!child.open(QStringLiteral("Programs"), QString::fromLocal8Bit(argv[2])))
        return 3;
    QPointer<frmUpdate> w = child.w;
    const Dialogs::ScriptedService& dialogs = child.dialogs;
    QObject::connect(w, &QObject::destroyed, &app, &QCoreApplication::quit);
    QTimer::singleShot(0, w, [w] { emit w->Command1->Click(); });
    // A check that ends with the window open (an error, no news) ends the run too.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (w && !w->checking() && !dialogs.messages.isEmpty())
            w->close();
    });
    poll.start(20);
    app.exec();
    // The scratch folder's removal runs on its own thread: let it finish before the end.
    UpdateMerge::waitForScratchRemovals();
    for (const auto& box : dialogs.messages)
        std::printf("%s\n", box.text.toUtf8().replace('\n', ' ').constData());
    return 0;
}
