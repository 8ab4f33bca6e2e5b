/*
 * Entry point of the command-line tool. It sets up the Qt application with a German locale and
 * looks only at the first argument. Help and version are answered here. Otherwise the remaining
 * arguments go to the command whose name matches, and no arguments or an unknown name end with the
 * usage error code.
 */
#include "cli/Commands.h"
#include "cli/Console.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Builds the help text from each command's syntax and summary, in the order cliCommands returns
// them.
QString overview(const std::vector<std::unique_ptr<Command>>& commands)
{
    QString text = QStringLiteral("Aufruf: ordnix-cli BEFEHL [Optionen] [Angaben]\n\n"
                                  "Arbeitet ohne Fenster mit dem Ordnix-Katalog.\n\nBefehle:\n");
    for (const auto& command : commands) {
        text += QStringLiteral("  %1\n      %2\n").arg(command->syntax(), command->summary());
    }
    text += QStringLiteral("\nJeder Befehl nimmt --database ORT (sonst der Standardkatalog) und --help.\n"
                           "Rückgabewert: 0 erfolgreich, 1 Fehler, 2 falscher Aufruf.");
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Ordnix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORDNIX_VERSION));
    // Qt's own German translations are installed only when the file loads from Qt's translations
    // folder; otherwise Qt's messages stay untranslated.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);

    const auto commands = cliCommands();
    // mid(1) drops the program name; takeFirst below then leaves only the command's options and
    // positional arguments for Command::run.
    QStringList arguments = app.arguments().mid(1);
    // Called with no command at all, the overview goes to the error stream with UsageError, unlike
    // an asked-for --help, which prints to standard output with Success.
    if (arguments.isEmpty()) {
        Console::printError(overview(commands));
        return Command::UsageError;
    }
    const QString first = arguments.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("hilfe")) {
        Console::print(overview(commands));
        return Command::Success;
    }
    if (first == QLatin1String("--version")) {
        Console::print(QStringLiteral("ordnix-cli " ORDNIX_VERSION));
        return Command::Success;
    }
    for (const auto& command : commands) {
        if (command->name() == first)
            return command->run(arguments);
    }
    Console::printError(QStringLiteral("ordnix-cli: Unbekannter Befehl „%1“. Übersicht: ordnix-cli --help").arg(first));
    return Command::UsageError;
}
