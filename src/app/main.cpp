#include "app/Startup.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // One style for every control of every window, chosen once before any window exists.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The program ends only through its own exit paths; a closed splash must not end it
    // before the main window is up.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!GlobalMain::ChooseAppPath(QCoreApplication::applicationDirPath()))
        return 1;
    GlobalMain::Main();
    return app.exec();
}
