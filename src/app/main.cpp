#include "app/Startup.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/InterfaceStyle.h"

#include <QApplication>

#include <cstdio>

namespace {

// VANTRELIC_UNATTENDED=1 is for a run with nobody at the screen (the check of a built
// package): a box that only informs, with an OK button alone, is written to standard error
// and taken as read. Every other dialog shows as usual, so the switch decides nothing for
// the user.
class UnattendedDialogs : public Dialogs::QtService {
public:
    Dialogs::Answer message(QWidget* owner, const Dialogs::MessageBox& box) override {
        if (box.buttons != Dialogs::Buttons::Ok)
            return QtService::message(owner, box);
        QString text = box.text;
        text.replace(QChar(13), QLatin1Char('\n'));
        std::fprintf(stderr, "%s: %s\n", box.title.toUtf8().constData(), text.toUtf8().constData());
        return Dialogs::Answer::Ok;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Ties the windows to the installed desktop entry, so the desktop shows its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.vantrelic"));
    // Standard buttons and dialogs speak Russian like the rest of the program.
    LoadQtTranslations();
    // One style for every control of every window, chosen once before any window exists.
    QApplication::setStyle(CreateInterfaceStyle());
    // The program ends only through its own exit paths; a closed splash must not end it
    // before the main window is up.
    QApplication::setQuitOnLastWindowClosed(false);
    static UnattendedDialogs unattended;
    if (qEnvironmentVariable("VANTRELIC_UNATTENDED") == QLatin1String("1"))
        Dialogs::setService(&unattended);
    if (!GlobalMain::ChooseAppPath(QCoreApplication::applicationDirPath()))
        return 1;
    GlobalMain::Main();
    return app.exec();
}
