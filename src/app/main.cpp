#include "app/ApplicationSetup.h"
#include "app/MainWindow.h"
#include "app/QtDialogs.h"
#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "platform/Context.h"
#include "platform/OrdnixError.h"
#include "platform/SystemLocale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

// The command line, the same with and without a window.
struct Options
{
    QCommandLineOption database{QStringLiteral("database"),
                                QStringLiteral("Öffnet den Katalog <ORT>: eine Datei oder eine Server-Datenbank "
                                               "(postgresql://benutzer@server/datenbank)."),
                                QStringLiteral("ORT")};
    QCommandLineOption create{
        QStringLiteral("create-catalogue"),
        QStringLiteral("Legt einen neuen Katalog in <ORT> an (neue Datei oder leere Server-Datenbank) und endet."),
        QStringLiteral("ORT")};

    void addTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(QStringLiteral("Katalog für Bilder, CDs/DVDs und Mediendateien"));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(database);
        parser.addOption(create);
    }
};

// Making a catalogue, the help text and the version need no window, so that they also run on a
// server without a display.
bool needsNoWindow(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--create-catalogue") || arg == "--help" || arg == "--help-all" || arg == "-h" ||
            arg == "-?" || arg == "--version" || arg == "-v")
            return true;
    }
    return false;
}

int runWithoutWindow(int argc, char* argv[])
{
    presetGermanSystemLocale();
    QCoreApplication app(argc, argv);
    setUpCoreApplication(app);
    QCommandLineParser parser;
    const Options options;
    options.addTo(parser);
    parser.process(app); // ends the program after the help text or the version
    const QString location = parser.value(options.create);
    try {
        Catalogue::create(Catalogue::isServerLocation(location) ? location : QFileInfo(location).absoluteFilePath());
    } catch (const OrdnixError& error) {
        std::fprintf(stderr, "%s\n", error.message().toLocal8Bit().constData());
        return 1;
    }
    std::printf(
        "%s\n",
        QStringLiteral("Der Katalog %1 ist angelegt.").arg(Catalogue::displayName(location)).toLocal8Bit().constData());
    return 0;
}

int fail(const QString& message)
{
    QMessageBox::critical(nullptr, QStringLiteral("Ordnix"), message);
    return 1;
}

// Opens the catalogue, making the standard one on the first start (one named on the command line
// must exist), and asks for a password when the server wants one that libpq's sources lack.
void openCatalogue(DataModule& data, const Paths& paths)
{
    if (paths.database == Paths::defaultDatabase() && !QFileInfo::exists(paths.database))
        Catalogue::create(paths.database);
    for (int attempt = 0;; ++attempt) {
        try {
            data.DataModuleCreate();
            return;
        } catch (const Catalogue::PasswordNeeded& refused) {
            // Asked for this session only: the password goes to libpq and is stored nowhere.
            bool ok = false;
            const QString password = QInputDialog::getText(
                nullptr, QStringLiteral("Ordnix – Anmeldung"),
                QStringLiteral("%1\n\nKennwort für den Katalog %2:")
                    .arg(attempt == 0 ? QStringLiteral("Der Server verlangt ein Kennwort.") : refused.message(),
                         Catalogue::displayName(paths.database)),
                QLineEdit::Password, QString(), &ok);
            if (!ok)
                throw;
            qputenv("PGPASSWORD", password.toUtf8());
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (needsNoWindow(argc, argv))
        return runWithoutWindow(argc, argv);
    presetGermanSystemLocale();
    QApplication app(argc, argv);
    setUpApplication(app);

    QCommandLineParser parser;
    const Options options;
    options.addTo(parser);
    parser.process(app);

    AppContext context;
    context.paths = Paths::standard(parser.value(options.database));
    QtDialogs dialogs;
    DesktopShellOpener shell;
    SystemClock clock;
    CdromDriveDoor driveDoor;
    context.dialogs = &dialogs;
    context.shell = &shell;
    context.clock = &clock;
    context.driveDoor = &driveDoor;
    CommandGuard::setReporter(&dialogs);

    // Without --database the catalogue opened last is used again; the ordnix-cli never does this.
    QSettings settings;
    const QString last = settings.value(QStringLiteral("Katalog/zuletzt")).toString();
    const bool useLast = !context.paths.databaseGiven && !last.isEmpty() && last != context.paths.database;
    if (useLast)
        context.paths.database = last;

    auto data = std::make_unique<DataModule>(context.paths.database);
    try {
        try {
            openCatalogue(*data, context.paths);
        } catch (const OrdnixError& error) {
            if (!useLast)
                throw;
            // A laptop away from its server still starts: on the standard catalogue.
            fail(QStringLiteral("%1\n\nOrdnix öffnet stattdessen den Standardkatalog.").arg(error.message()));
            context.paths.database = Paths::defaultDatabase();
            data = std::make_unique<DataModule>(context.paths.database);
            openCatalogue(*data, context.paths);
        }
    } catch (const OrdnixError& error) {
        return fail(error.message());
    }
    // Kept without a password, which Ordnix never stores.
    settings.setValue(QStringLiteral("Katalog/zuletzt"),
                      Catalogue::isServerLocation(context.paths.database)
                          ? QUrl(context.paths.database).toString(QUrl::RemovePassword)
                          : context.paths.database);

    // "Katalog öffnen…": the program starts anew on the chosen catalogue, which becomes the last one.
    context.reopen = [](const QString& location) {
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("--database"), location}))
            throw OrdnixError(QStringLiteral("Ordnix kann nicht neu gestartet werden, um den Katalog %1 zu öffnen.")
                                  .arg(Catalogue::displayName(location)));
        QCoreApplication::quit();
    };
    MainWindow window(data.get(), &context);
    dialogs.setParent(&window);
    window.showMaximized();
    const int result = app.exec();
    CommandGuard::run([&] { data->DataModuleDestroy(); });
    CommandGuard::setReporter(nullptr);
    return result;
}
