// update_merge_child APPDIR SERVER
// Runs one whole check of the update window on "Программы" of APPDIR's catalogue against
// SERVER, answering Yes to the question, and ends when the window closes. The crash test
// kills it at chosen moments. Prints the boxes it was shown, one per line.
#include "app/AppPath.h"
#include "app/Shell.h"
#include "catalogue/CurrentCategory.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedService.h"
#include "ui/Dialogs.h"
#include "ui/VistaButton.h"
#include "update/frmUpdate.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    AppPath::set(QString::fromLocal8Bit(argv[1]));
    Dialogs::ScriptedService dialogs;
    dialogs.answers = {Dialogs::Answer::Yes, Dialogs::Answer::Ok, Dialogs::Answer::No};
    Dialogs::setService(&dialogs);
    Shell::RecordingLauncher launcher;
    Shell::setLauncher(&launcher);

    CurrentCategory category;
    if (!category.load(QStringLiteral("Programs")))
        return 3;
    QPointer<frmUpdate> w = new frmUpdate(nullptr, category);
    w->show();
    w->cmbServer->setEditText(QString::fromLocal8Bit(argv[2]));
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
    for (const auto& box : dialogs.messages)
        std::printf("%s\n", box.text.toUtf8().replace('\n', ' ').constData());
    return 0;
}
