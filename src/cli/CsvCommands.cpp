/*
 * Implements the CSV export and import commands. Both take the table from --tabelle through
 * csvTableName, report a missing or unknown table as a usage error, make the file path absolute,
 * and watch for Ctrl+C. Each runs its work inside a scoped Progress, so the bar is cleared before
 * the closing summary is printed. Export reads through a CliConnection of its own, while import
 * goes through the data module and CsvTableAccess.
 */
#include "cli/CsvCommands.h"

#include "cli/CliCatalogue.h"
#include "cli/Console.h"
#include "data/CsvDump.h"
#include "data/CsvTable.h"
#include "data/DataModule.h"
#include "data/Schema.h"
#include "data/TableObject.h"

#include <QFileInfo>

namespace {

// The table the --tabelle option names; empty after a usage error has been reported.
QString tableFrom(const QCommandLineParser& parser, QString* problem)
{
    const QString given = parser.value(QStringLiteral("tabelle"));
    if (given.isEmpty()) {
        *problem = QStringLiteral("--tabelle fehlt (%1).").arg(csvTableNames());
        return {};
    }
    const QString table = csvTableName(given);
    // problem is set only for an unknown name; callers test the returned name for emptiness.
    if (table.isEmpty())
        *problem = QStringLiteral("Die Tabelle „%1“ gibt es nicht. Möglich sind: %2.").arg(given, csvTableNames());
    return table;
}

} // namespace

QString ExportCommand::summary() const
{
    return QStringLiteral("Schreibt jedes Feld jeder Zeile einer Tabelle unter seinem Feldnamen in eine CSV-Datei "
                          "(UTF-8, „;“ als Trennzeichen, Bilder als Base64).");
}

int ExportCommand::execute(const QCommandLineParser& parser, const QStringList& positional)
{
    QString problem;
    const QString tableName = tableFrom(parser, &problem);
    if (tableName.isEmpty())
        return usageError(problem);
    // An absolute path makes the messages name the full file.
    const QString path = QFileInfo(positional[0]).absoluteFilePath();

    const CliConnection connection(parser.value(QStringLiteral("database")));
    Console::catchInterrupt();
    int written = 0;
    bool stopped = false;
    {
        // The block ends the Progress before the result line, so its destructor clears the bar
        // first.
        Progress progress(QStringLiteral("export"), QStringLiteral("Zeilen"), 0);
        written = CsvTable::dumpTable(connection.database(), catalogueTable(tableName), path,
                                      [&progress, &stopped](int done, int total) {
                                          // The total is known only inside the callback, so it is
                                          // set again on each call.
                                          progress.setTotal(total);
                                          progress.update(done);
                                          // An interrupt after the last row does not count as
                                          // stopping, since done then equals total; returning
                                          // false asks dumpTable to stop.
                                          stopped = done < total && Console::interrupted();
                                          return !stopped;
                                      });
    }
    if (stopped) {
        Console::printError(QStringLiteral("ordnix-cli export: abgebrochen; „%1“ wurde nicht geschrieben.").arg(path));
        return Fault;
    }
    Console::print(
        QStringLiteral("%1 Zeilen der Tabelle „%2“ nach „%3“ geschrieben.").arg(written).arg(tableName, path));
    return Success;
}

QString ImportCommand::summary() const
{
    return QStringLiteral(
        "Liest eine CSV-Datei in eine Tabelle. Die erste Zeile nennt die Spalten (Feldname oder Spaltenüberschrift); "
        "eine Zeile, deren Paar aus Dateipfad und Dateiname schon erfasst ist, ändert diesen Datensatz in den "
        "vorhandenen Spalten. Fehlerhafte Zeilen werden mit ihrer Nummer gemeldet und übersprungen.");
}

int ImportCommand::execute(const QCommandLineParser& parser, const QStringList& positional)
{
    QString problem;
    const QString tableName = tableFrom(parser, &problem);
    if (tableName.isEmpty())
        return usageError(problem);
    const QString path = QFileInfo(positional[0]).absoluteFilePath();

    auto data = openCatalogue(parser);
    CsvTableAccess access(*data, tableName);
    Console::catchInterrupt();
    CsvTable::ImportOutcome outcome;
    {
        Progress progress(QStringLiteral("import"), QStringLiteral("Zeilen"), 0);
        qint64 rows = 0;
        CsvTable::Import::Hooks hooks;
        hooks.problem = [](const QString& message) { Console::printError(message); };
        hooks.step = [&](qint64 bytes, qint64 total) {
            // Each step counts one row, while the share of the bar follows the bytes of the file
            // read so far.
            progress.updateShare(++rows, bytes, total);
            return !Console::interrupted();
        };
        // The captions come from the settings table, so the header row can name columns by their
        // captions as well as by field names.
        CsvTable::Import import(access.table(), CsvTable::settingsCaptions(data->MSVariablen, tableName), hooks);
        outcome = import.run(path);
    }
    QString summary = QStringLiteral("%1 Zeilen in die Tabelle „%2“ aufgenommen, %3 geändert, %4 übersprungen.")
                          .arg(outcome.added)
                          .arg(tableName)
                          .arg(outcome.updated)
                          .arg(outcome.failed);
    if (outcome.cancelled)
        summary += QStringLiteral(" Abgebrochen; der Rest der Datei wurde nicht gelesen.");
    Console::print(summary);
    // Any skipped row or a cancelled run makes the exit code Fault, though the rows already taken
    // stay in the table.
    return outcome.failed > 0 || outcome.cancelled ? Fault : Success;
}
