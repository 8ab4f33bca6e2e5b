/*
 * Runs the picture commands of the command line. bilder-einlesen reads one folder through
 * ImportRun, or with --rekursiv a whole tree through TreeImport, and aufloesung measures every
 * picture record through ResolutionRun. Each command opens the catalogue and arms Ctrl+C handling
 * with Console::catchInterrupt. It then drives its run through hooks that report progress and
 * watch for an interrupt, and afterwards prints every skipped entry to the error stream and a
 * summary line. A cancel, skip or failure ends in Fault.
 */
#include "cli/PictureCommands.h"

#include "cli/Console.h"
#include "data/DataModule.h"
#include "data/TableObject.h"
#include "images/ImportRun.h"
#include "images/ResolutionRun.h"
#include "images/TreeImport.h"
#include "platform/Folders.h"
#include "platform/OrdnixError.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Thrown from a run's progress hook when Ctrl+C was pressed: the run stops before its next
// record, and everything posted stays.
struct Interrupted
{
};

} // namespace

QString ImageScanCommand::summary() const
{
    return QStringLiteral("Nimmt jedes Bild des Ordners, das der Katalog noch nicht kennt, mit Vorschaubild auf "
                          "(wie „Ohne Vorschau einscannen - alle Datensätze“). Schreibt keine Galerieseiten. "
                          "Mit --rekursiv auch jeden Ordner darunter (wie „Ordnerbaum einscannen…“); "
                          "Rückgabewert 1, wenn ein Bild oder Ordner nicht eingelesen werden konnte.");
}

QList<QCommandLineOption> ImageScanCommand::options() const
{
    return {QCommandLineOption(QStringLiteral("rekursiv"),
                               QStringLiteral("Liest auch jeden Ordner unterhalb von ORDNER ein, Ordner für Ordner; "
                                              "„thumbnail“-Ordner und Schleifen über Verknüpfungen werden "
                                              "übersprungen."))};
}

// Scans root and every folder below it with TreeImport, which keeps its own counts of pictures,
// skips and failures in an Outcome; this method only supplies the hooks, prints the outcome and
// maps it to the exit code.
int ImageScanCommand::scanTree(const QCommandLineParser& parser, const QString& root)
{
    auto data = openCatalogue(parser);

    // Gallery pages and list files of the run go into a folder of its own, never the window's.
    QTemporaryDir work;
    if (!work.isValid())
        throw OrdnixError(QStringLiteral("Es kann kein temporärer Ordner angelegt werden: %1").arg(work.errorString()));
    ProgramValues values;
    values.TempFolder = work.path() + QLatin1Char('/');

    Console::catchInterrupt();
    TreeImport::Outcome outcome;
    {
        // The total is known only once the tree is gone through: the share comes as a percentage.
        Progress progress(QStringLiteral("bilder-einlesen"), QStringLiteral("Bilder"), 0);
        qint64 reached = 0;
        TreeImport::Hooks hooks;
        // reached only counts the calls, so the bar moves on each report while the share comes
        // from the percent TreeImport passes; a call with 40 shows 40 of 100.
        hooks.progress = [&](int percent) { progress.updateShare(reached++, percent, 100); };
        // Unlike the single-folder run, the tree run is stopped by polling this flag rather than
        // by an exception, so TreeImport ends its own work and sets outcome.cancelled.
        hooks.cancelled = [] { return Console::interrupted(); };
        TreeImport run(data->MSBild, values, hooks);
        outcome = run.run(root);
        if (!outcome.cancelled)
            progress.updateShare(outcome.pictures, 100, 100);
    }
    // Every line, not only the first few: a log of a batch run must be complete.
    for (const QString& line : std::as_const(outcome.skipped))
        Console::printError(QStringLiteral("ordnix-cli bilder-einlesen: %1").arg(line));
    for (const QString& line : std::as_const(outcome.failures))
        Console::printError(QStringLiteral("ordnix-cli bilder-einlesen: %1").arg(line));
    Console::print(TreeImport::summary(outcome) + QLatin1Char('.'));
    // A cancel, a skip or a failure gives Fault, so a batch script sees that not every picture was
    // taken in.
    return outcome.cancelled || !outcome.skipped.isEmpty() || !outcome.failures.isEmpty() ? Fault : Success;
}

// ORDNER is checked before the catalogue is opened, so a wrong path is reported without touching
// the database.
int ImageScanCommand::execute(const QCommandLineParser& parser, const QStringList& positional)
{
    const QFileInfo folder(positional[0]);
    if (!folder.exists())
        throw OrdnixError(QStringLiteral("Der Ordner „%1“ existiert nicht.").arg(folder.absoluteFilePath()));
    if (!folder.isDir())
        throw OrdnixError(QStringLiteral("„%1“ ist kein Ordner.").arg(folder.absoluteFilePath()));
    if (parser.isSet(QStringLiteral("rekursiv")))
        return scanTree(parser, folder.absoluteFilePath());

    auto data = openCatalogue(parser);
    TableObject* bild = data->MSBild;

    // The run keeps its list and page files in a folder of its own, never in the window's.
    QTemporaryDir work;
    if (!work.isValid())
        throw OrdnixError(QStringLiteral("Es kann kein temporärer Ordner angelegt werden: %1").arg(work.errorString()));
    ProgramValues values;
    values.TempFolder = work.path() + QLatin1Char('/');

    // ScanState tells ImportRun where to read: folder, file and picture folder all point at ORDNER
    // with a trailing slash, and its subfolder for thumbnails is created before the run starts.
    ScanState scan;
    scan.GallerySource = 0;
    scan.ThumbnailFolderName = QStringLiteral("thumbnail");
    scan.ChosenFolder = folder.absoluteFilePath() + QLatin1Char('/');
    scan.ChosenFile = scan.ChosenFolder;
    scan.PictureFolder = scan.ChosenFolder;
    ensureFolder(scan.PictureFolder + scan.ThumbnailFolderName);

    Console::catchInterrupt();
    const int before = bild->recordCount();
    int next = 0;     // the entry the run is on
    int finished = 0; // entries done: each has its record, new or found
    bool cancelled = false;
    QString failure;
    QList<SkippedPicture> skipped;
    int foundAgain = 0;
    {
        Progress progress(QStringLiteral("bilder-einlesen"), QStringLiteral("Bilder"), 0);
        ImportRun::Hooks hooks;
        // Called once per entry: finished takes the old value of next, so it is 0 on the first
        // call and stays one behind the entry now in work. The total is read again on each call
        // because the Progress began with 0 and scan.GalleryFileCount is read only while the run
        // goes.
        hooks.progress = [&](int) {
            if (Console::interrupted())
                throw Interrupted{};
            finished = next++;
            progress.setTotal(scan.GalleryFileCount);
            progress.update(finished);
        };
        // Also while the next picture decodes: nothing of it is written before its decoding ends.
        hooks.idle = [] {
            if (Console::interrupted())
                throw Interrupted{};
        };
        ImportRun run(bild, scan, values, values.ImagesPerPage, hooks);
        run.discardPages(); // the command line writes no gallery pages
        try {
            run.CreateHTML1(scan.ChosenFolder + QLatin1String("image_1.htm"));
            // Only a run that returns normally has finished all its entries, so finished jumps to
            // the full count here.
            finished = scan.GalleryFileCount;
            progress.update(finished);
        } catch (const Interrupted&) {
            cancelled = true;
        } catch (const OrdnixError& error) {
            failure = error.message();
        }
        skipped = run.skipped();
        foundAgain = run.foundAgain();
    }
    // Every picture passed over, not only the first few: a log of a batch run must be complete.
    for (const SkippedPicture& picture : std::as_const(skipped))
        Console::printError(QStringLiteral("ordnix-cli bilder-einlesen: %1%2: %3")
                                .arg(scan.ChosenFolder, picture.name, picture.reason));
    // Records found again count as taken in though they add no row: 100 records before, 103 after
    // and 1 found again give 4.
    const int added = bild->recordCount() - before + foundAgain;
    if (!failure.isEmpty())
        Console::printError(QStringLiteral("ordnix-cli bilder-einlesen: %1").arg(failure));
    const QString found = foundAgain > 0 ? QStringLiteral(", davon %1 wiedergefunden").arg(foundAgain) : QString();
    // The last figure is the pictures already catalogued: entries done minus added minus skipped,
    // never below 0; 10 done, 4 added and 2 skipped give 4.
    QString summary = QStringLiteral("%1: %2 Bilder, %3 neu aufgenommen%4, %5 schon im Katalog.")
                          .arg(scan.ChosenFolder)
                          .arg(scan.GalleryFileCount)
                          .arg(added)
                          .arg(found)
                          .arg(std::max(0, finished - added - int(skipped.size())));
    if (cancelled)
        summary += QStringLiteral(" Abgebrochen nach %1 Bildern.").arg(finished);
    else if (!failure.isEmpty())
        summary += QStringLiteral(" Der Lauf endete beim fehlerhaften Bild.");
    if (!skipped.isEmpty())
        summary += QStringLiteral(" Nicht eingelesen: %1.").arg(skipped.size());
    Console::print(summary);
    return cancelled || !failure.isEmpty() || !skipped.isEmpty() ? Fault : Success;
}

QString ResolutionCommand::summary() const
{
    return QStringLiteral("Trägt bei jedem Bilddatensatz die Pixelgröße seines Bildes in „Aufloesung“ ein "
                          "(wie „Bildauflösung berechnen“).");
}

int ResolutionCommand::execute(const QCommandLineParser& parser, const QStringList&)
{
    auto data = openCatalogue(parser);
    TableObject* bild = data->MSBild;
    const int count = bild->recordCount();
    if (count == 0) {
        Console::print(QStringLiteral("Der Katalog enthält keine Bilddatensätze."));
        return Success;
    }
    Console::catchInterrupt();
    int done = 0;
    bool cancelled = false;
    QList<SkippedPicture> skipped;
    {
        Progress progress(QStringLiteral("aufloesung"), QStringLiteral("Bilder"), count);
        // The hook throws Interrupted on Ctrl+C, which unwinds ResolutionRun before its next
        // record; otherwise it advances the bar against the record count read above.
        ResolutionRun run(bild, {[&](int) {
                              if (Console::interrupted())
                                  throw Interrupted{};
                              progress.update(++done);
                          }});
        try {
            run.run();
        } catch (const Interrupted&) {
            cancelled = true;
        } catch (const OrdnixError&) {
            --done; // the record that failed keeps its old value
            throw;
        }
        skipped = run.skipped();
    }
    for (const SkippedPicture& picture : std::as_const(skipped))
        Console::printError(QStringLiteral("ordnix-cli aufloesung: %1: %2").arg(picture.name, picture.reason));
    if (cancelled) {
        Console::print(QStringLiteral("Abgebrochen: %1 von %2 Bildern vermessen.").arg(done).arg(count));
        return Fault;
    }
    // The measured count is done minus the skipped pictures: 50 done with 3 skipped prints 47,
    // then "Nicht vermessen: 3." and Fault.
    Console::print(QStringLiteral("%1 Bilder vermessen.").arg(done - int(skipped.size())));
    if (!skipped.isEmpty()) {
        Console::print(QStringLiteral("Nicht vermessen: %1.").arg(skipped.size()));
        return Fault;
    }
    return Success;
}
