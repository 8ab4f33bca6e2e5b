/*
 * Implements two scan commands: one adds files of one type that the catalogue does not know to the
 * Media table, the other records a folder as a new disc in archiv00 with its files in archiv01.
 * Both check the folder, search for files on a worker thread while the main thread polls for
 * Ctrl+C, pass the list through a list file in a temporary folder of the run, and then hand each
 * line to a record step under a Progress. A cancelled search or record step ends the command with
 * exit code Fault.
 */
#include "cli/MediaCommands.h"

#include "cli/Console.h"
#include "data/DataModule.h"
#include "data/TableObject.h"
#include "discs/DiscRecords.h"
#include "media/MediaList.h"
#include "media/MediaRecords.h"
#include "media/MediaScan.h"
#include "platform/OrdnixError.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <exception>
#include <memory>

namespace {

QString existingFolder(const QString& given)
{
    const QFileInfo folder(given);
    // Existence is checked before the kind, and both messages give the absolute path.
    if (!folder.exists())
        throw OrdnixError(QStringLiteral("Der Ordner „%1“ existiert nicht.").arg(folder.absoluteFilePath()));
    if (!folder.isDir())
        throw OrdnixError(QStringLiteral("„%1“ ist kein Ordner.").arg(folder.absoluteFilePath()));
    return folder.absoluteFilePath();
}

// The list of the files found, in a folder of the run's own (never the window's temporary
// folder). The search runs aside so that Ctrl+C ends it early; then the list is empty.
QStringList listFiles(const QString& folder, const QString& mask, const QString& task)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw OrdnixError(QStringLiteral("Es kann kein temporärer Ordner angelegt werden: %1").arg(work.errorString()));
    Console::printError(QStringLiteral("%1: Suche in „%2“ …").arg(task, folder));
    QStringList found;
    // collect gets a pointer to this flag and reads it during the search.
    std::atomic<bool> stop = false;
    std::exception_ptr failure;
    // The lambda captures locals by reference; they outlive the thread because the loop below
    // waits until it has finished.
    std::unique_ptr<QThread> search(QThread::create([&] {
        try {
            found = MediaList::collect(folder, mask, &stop);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    search->start();
    // wait returns true once the thread has finished; until then the interrupt flag is checked
    // every 50 ms.
    while (!search->wait(QDeadlineTimer(50))) {
        if (Console::interrupted())
            stop.store(true);
    }
    if (failure)
        std::rethrow_exception(failure);
    // After Ctrl+C the list is dropped even when the search itself got to the end.
    if (Console::interrupted())
        return {};
    // The list goes through a file in the run's temporary folder, which QTemporaryDir removes when
    // work goes out of scope.
    MediaScan::throughListFile(work.filePath(MediaList::fileName()), found);
    return found;
}

// Runs the record step over the lines with a progress on standard error; Ctrl+C ends it after
// the current file.
MediaScan::Outcome makeRecords(const QString& task, const QStringList& lines,
                               const std::function<void(const QString&)>& record)
{
    Progress progress(task, QStringLiteral("Dateien"), lines.size());
    const MediaScan::Outcome outcome = MediaScan::makeRecords(
        lines, record,
        {[&progress](qsizetype index) { progress.update(index); }, [] { return Console::interrupted(); }});
    // Only a finished run fills the bar to the full count.
    if (!outcome.cancelled)
        progress.update(lines.size());
    return outcome;
}

} // namespace

QString MediaScanCommand::summary() const
{
    return QStringLiteral("Nimmt jede Datei des Typs unterhalb des Ordners, die der Katalog noch nicht kennt, in "
                          "die Tabelle Media auf (wie „Alle Medien einscannen“). Ein unbekannter Typ ist ein "
                          "falscher Aufruf (Rückgabewert 2).");
}

QList<QCommandLineOption> MediaScanCommand::options() const
{
    return {QCommandLineOption(QStringLiteral("typ"),
                               QStringLiteral("Der Dateityp aus der Liste der Dateitypen, als Muster (*.mp3) oder "
                                              "als Endung (mp3)."),
                               QStringLiteral("TYP"))};
}

int MediaScanCommand::execute(const QCommandLineParser& parser, const QStringList& positional)
{
    const QString given = parser.value(QStringLiteral("typ"));
    // A value of blanks only counts as missing.
    if (given.trimmed().isEmpty())
        return usageError(QStringLiteral("--typ fehlt."));
    // The catalogue is opened before the type is checked, since the list of file types lives in
    // it.
    auto data = openCatalogue(parser);
    const QString mask = MediaScan::typePattern(data->MSMediaTyp, given);
    if (mask.isEmpty())
        return usageError(
            QStringLiteral("Den Dateityp „%1“ gibt es in der Liste der Dateitypen nicht. Bekannt sind: %2")
                .arg(given, MediaScan::typePatterns(data->MSMediaTyp).join(QStringLiteral(", "))));
    const QString folder = existingFolder(positional[0]);

    Console::catchInterrupt();
    const QStringList lines = listFiles(folder, mask, name());
    if (Console::interrupted()) {
        Console::print(QStringLiteral("Abgebrochen während der Suche in „%1“; nichts aufgenommen.").arg(folder));
        return Fault;
    }
    MediaRecords records(data->MSMedia);
    int added = 0;
    const MediaScan::Outcome outcome = makeRecords(name(), lines, [&](const QString& line) {
        if (records.add(line))
            ++added;
    });
    // Files found again are counted apart: the new records are added + found and those already
    // known are done − added − found, e.g. done 10, added 3, found 2 gives 5 new, 2 of them found
    // again, 5 already in the catalogue.
    const int found = records.foundAgain();
    QString text = QStringLiteral("%1: %2 Dateien „%3“ gefunden, %4 neu aufgenommen%5, %6 schon im Katalog.")
                       .arg(folder)
                       .arg(lines.size())
                       .arg(mask)
                       .arg(added + found)
                       .arg(found > 0 ? QStringLiteral(", davon %1 wiedergefunden").arg(found) : QString())
                       .arg(outcome.done - added - found);
    if (outcome.cancelled)
        text += QStringLiteral(" Abgebrochen nach %1 von %2 Dateien.").arg(outcome.done).arg(lines.size());
    Console::print(text);
    return outcome.cancelled ? Fault : Success;
}

QString DiscScanCommand::summary() const
{
    return QStringLiteral("Nimmt den Ordner (eine eingelegte Disc) als neue Disc mit all ihren Dateien auf "
                          "(wie das Einlesen einer CD/DVD). Jeder Aufruf legt eine neue Disc an; ohne --name "
                          "heißt sie nach der Bezeichnung ihres Datenträgers. Ein Ordner ohne Dateien ist "
                          "ein Fehler.");
}

QList<QCommandLineOption> DiscScanCommand::options() const
{
    return {QCommandLineOption(QStringLiteral("name"),
                               QStringLiteral("Der Name der Disc statt der Bezeichnung des Datenträgers."),
                               QStringLiteral("NAME"))};
}

int DiscScanCommand::execute(const QCommandLineParser& parser, const QStringList& positional)
{
    // isSet tells "--name" with a blank value apart from no --name at all, so the former is a
    // usage error.
    const bool named = parser.isSet(QStringLiteral("name"));
    const QString discName = parser.value(QStringLiteral("name")).trimmed();
    if (named && discName.isEmpty())
        return usageError(QStringLiteral("--name braucht einen Namen."));
    // The folder is checked before the catalogue is opened.
    const QString folder = existingFolder(positional[0]);
    auto data = openCatalogue(parser);

    Console::catchInterrupt();
    // Every file of the disc counts, whatever the file types say.
    const QStringList lines = listFiles(folder, QStringLiteral("*.*"), name());
    if (Console::interrupted()) {
        Console::print(QStringLiteral("Abgebrochen während der Suche in „%1“; keine Disc angelegt.").arg(folder));
        return Fault;
    }
    // An empty folder throws, which run() turns into exit code Fault.
    if (lines.isEmpty())
        throw OrdnixError(
            QStringLiteral("Der Ordner „%1“ enthält keine Dateien; es wurde keine Disc angelegt.").arg(folder));
    DiscRecords::LabelReader label;
    // With --name, the label reader ignores the path and returns the given name.
    if (named)
        label = [discName](const QString&) { return discName; };
    // The disc is recorded with today's date.
    DiscRecords records(data->MSarchiv00, data->MSarchiv01, QDate::currentDate(), label);
    const MediaScan::Outcome outcome =
        makeRecords(name(), lines, [&records](const QString& line) { records.add(line); });
    // The new disc stays current.
    TableObject* discs = data->MSarchiv00;
    // Name and number are read from the current record of the disc table.
    QString text =
        QStringLiteral("Disc „%1“ (Nr. %2) mit %3 Dateien aus „%4“ angelegt.")
            .arg(discs->value(QStringLiteral("Name")).toString(), discs->value(QStringLiteral("recnr")).toString())
            .arg(records.tracks())
            .arg(folder);
    // A cancelled run keeps the disc with the files read so far but still returns Fault.
    if (outcome.cancelled)
        text += QStringLiteral(" Abgebrochen nach %1 von %2 Dateien; die Disc behält die gelesenen.")
                    .arg(records.tracks())
                    .arg(lines.size());
    Console::print(text);
    return outcome.cancelled ? Fault : Success;
}
