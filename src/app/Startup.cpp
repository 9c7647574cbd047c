/*
 * Sets up the program's start: Qt's Russian texts, the folder that holds the program's files, and
 * the first window. LoadQtTranslations installs Qt's own Russian catalogue and, above it, a small
 * translator that only changes the OK button. ChooseAppPath takes a writable folder through
 * AppPath or ends the program with a message. Main finds the catalogue through AppPath, so it
 * depends on the folder chosen there. It creates a missing catalogue, writes the version texts
 * into the shared state, and then opens either the splash, which hands over to ShowMainWindow, or
 * the main window directly.
 */
#include "app/Startup.h"

#include "base/catalogue/CatalogueStore.h"
#include "base/platform/APIandFunc.h"
#include "base/platform/AppExit.h"
#include "base/platform/AppPath.h"
#include "base/platform/GlobalMain.h"
#include "base/settings/INI.h"
#include "gui/main/frmMain.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/windows/frmLogo.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Qt's Russian catalogue leaves the OK button in Latin letters; Russian boxes say "ОК".
class RussianOk : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Any text other than OK in the QPlatformTheme context gets an empty answer, which Qt treats
    // as no translation, so it goes on to the qtbase catalogue.
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(sourceText, "OK") == 0)
            return QStringLiteral("ОК");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

bool LoadQtTranslations() {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    // The application owns the translator once it is installed; one that fails to load is never
    // installed and is deleted here.
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (!qt->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    // Installed last, so asked first.
    QCoreApplication::installTranslator(new RussianOk(QCoreApplication::instance()));
    return true;
}

namespace GlobalMain {

bool ChooseAppPath(const QString& programFolder) {
    if (AppPath::choose(programFolder))
        return true;
    MsgBox(QStringLiteral("Папка программы закрыта для записи, а папку для её файлов создать "
                          "не удалось:") +
               QChar(13) + QDir::toNativeSeparators(AppPath::userDataFolder()),
           Dialogs::Icon::Critical, Dialogs::Buttons::Ok, kAppTitle);
    AppExit::EndProgram(1);
    return false;
}

void Main() {
    const QString dbPath = AppPath::file(QStringLiteral("Vantrelic.dat"));
    // A missing catalogue is replaced by a new, empty one; if creating it throws, the error is
    // shown and the program ends.
    if (!FileExists(dbPath)) {
        MsgBox(QStringLiteral("Главний файл программы не найден!") + QChar(13) +
                   QStringLiteral(
                       "       Создан новый, Вы можете загрузить базу с сервера обновлений!"),
               Dialogs::Icon::Exclamation, Dialogs::Buttons::Ok, kAppTitle);
        try {
            CreateCatalogue(dbPath);
        } catch (const CatalogueError& e) {
            MsgBox(e.description(), Dialogs::Icon::Critical, Dialogs::Buttons::Ok, kAppTitle);
            AppExit::EndProgram(1);
            return;
        }
    }

    State& s = state();
    s.AppVersion =
        QString::number(kVersionMajor) + QLatin1Char('.') + QString::number(kVersionMinor);
    s.AppVersionFull = s.AppVersion + QLatin1Char('.') + QString::number(kVersionRevision);

    // Text that is neither a boolean word nor a number keeps the default: the splash shows.
    const bool splash =
        INI::ToFlag(ReadIni(QStringLiteral("SplashScreen"), QStringLiteral("True")), true);
    if (splash) {
        auto* logo = new frmLogo;
        logo->setAttribute(Qt::WA_DeleteOnClose);
        // The main window is built only once the splash emits handedOver; both windows delete
        // themselves when closed.
        QObject::connect(logo, &frmLogo::handedOver, &ShowMainWindow);
        logo->show();
    } else {
        ShowMainWindow();
    }
}

void ShowMainWindow() {
    auto* main = new frmMain;
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->showThenLoad();
}

} // namespace GlobalMain
