// The catalogue side of bench/health: "Ordner verschoben…" and "Doppelte Dateien anzeigen" run as
// the user runs them, through the main window's commands on a catalogue made for the purpose.

#include "CatalogueRuns.h"

#include "app/MainWindow.h"
#include "app/commands/CommandTable.h"
#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "data/FileHealthData.h"
#include "data/TableObject.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/LongRun.h"
#include "media/MediaPage.h"
#include "platform/Clock.h"
#include "platform/CommandGuard.h"
#include "platform/Context.h"
#include "platform/FileUrl.h"
#include "platform/Fingerprint.h"
#include "platform/ShellOpener.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTabWidget>
#include <QTableView>

#include <cstdio>

namespace {

// Folder names carry a four-digit zero-padded index, so folderName(7) is "ordner_0007" and names
// sort in index order up to 9999.
QString folderName(int i)
{
    return QStringLiteral("ordner_%1").arg(i, 4, 10, QLatin1Char('0'));
}

// File names carry a six-digit zero-padded index; callers pass f * files + i, so a name never
// repeats across folders: fileName(42) is "datei_000042.mp3".
QString fileName(int i)
{
    return QStringLiteral("datei_%1.mp3").arg(i, 6, 10, QLatin1Char('0'));
}

// Answers the two questions of "Ordner verschoben…"; says everything else on standard error.
class BenchDialogs final : public Dialogs
{
public:
    // Every confirmation is answered yes, so the command never waits on a question.
    bool confirm(const QString&) override { return true; }
    void message(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    QStringList openPictures(const QString&, const QString&) override { return {}; }
    QStringList openFiles(const QString&) override { return {}; }
    // Returns oldFolder only when it is among the offered entries, matched exactly, and an empty
    // string otherwise.
    QString chooseFromList(const QString&, const QStringList& entries, int) override
    {
        return entries.contains(oldFolder) ? oldFolder : QString();
    }
    // The chosen folder is always newFolder, whatever the title.
    QString chooseFolder(const QString&) override { return newFolder; }
    QString chooseFont(const QString& family, int) override { return family; }
    void about() override {}
    // Each reported error is counted; relocate and duplicates fail when the count is above zero.
    void showError(const QString& text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        ++errors;
    }

    // Set by relocate as root + "/alt/"; because of the exact match in chooseFromList, the
    // trailing slash must be kept.
    QString oldFolder;
    QString newFolder;
    int errors = 0;
};

// The main window on the catalogue, its media page shown.
struct Window
{
    // Paths are taken inside work, but the database entry is replaced by the given file and marked
    // as given.
    Window(const QString& database, const QString& work)
        : data(database)
    {
        context.paths = Paths::inside(work);
        context.paths.database = database;
        context.paths.databaseGiven = true;
        context.dialogs = &dialogs;
        context.shell = &shell;
        context.clock = &clock;
        // The dialogs also become CommandGuard's reporter, so what the guard reports arrives in
        // showError and counts in errors.
        CommandGuard::setReporter(&dialogs);
        // The data module must be created before MainWindow is built on it.
        data.DataModuleCreate();
        window = std::make_unique<MainWindow>(&data, &context);
        window->resize(1600, 1000);
        window->show();
        window->cxPageControl1->setCurrentIndex(MainWindow::MediaFilesPage);
        // Twenty rounds of event processing let the show and the page change settle before
        // anything is timed.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    // The order is the reverse of the constructor: the window goes before the data it was built
    // on, and the reporter is cleared before dialogs is destroyed.
    ~Window()
    {
        window.reset();
        data.DataModuleDestroy();
        CommandGuard::setReporter(nullptr);
    }

    // Milliseconds from the command to the grid painted.
    double run(const char* action)
    {
        // The timer starts before the trigger, so the command's own work is inside the
        // measurement.
        QElapsedTimer timer;
        timer.start();
        window->commands()->action(QLatin1String(action))->trigger();
        QCoreApplication::processEvents();
        // A synchronous repaint of the grid's viewport puts painting inside the time; 2 500 000 ns
        // elapsed return as 2.5 ms.
        window->mediaPage->cxGrid4->view()->viewport()->repaint();
        return double(timer.nsecsElapsed()) / 1e6;
    }

    // Declared before context and window: members are built in declaration order, and the context
    // holds pointers to these three.
    BenchDialogs dialogs;
    DesktopShellOpener shell;
    SystemClock clock;
    AppContext context;
    DataModule data;
    std::unique_ptr<MainWindow> window;
};

// Media records of count files, all posted in one commit (making them is not what is timed).
void fill(const QString& database, int count, const std::function<void(TableObject*, int)>& record)
{
    Catalogue::create(database);
    // A separate data module is used and destroyed before returning, so the timed run opens the
    // file afresh.
    DataModule data(database);
    data.DataModuleCreate();
    {
        // The batch ends at the closing brace, after the last post and before DataModuleDestroy.
        PostBatch batch(data.database());
        for (int i = 0; i < count; ++i) {
            data.MSMedia->append();
            record(data.MSMedia, i);
            data.MSMedia->post();
        }
    }
    data.DataModuleDestroy();
}

} // namespace

// Returns 1 as soon as a folder or an empty file can't be made, before any record is written.
int CatalogueRuns::makeRelocation(const QString& database, const QString& root, int folders, int files)
{
    // The records name ROOT/alt/…, the files lie in ROOT/neu/…: the tree was renamed.
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QStringLiteral("/neu/") + folderName(f) + QLatin1Char('/');
        if (!QDir().mkpath(folder))
            return 1;
        for (int i = 0; i < files; ++i) {
            // With 100 files per folder, folder 2's sixth file is datei_000205.mp3.
            QFile file(folder + fileName(f * files + i));
            if (!file.open(QIODevice::WriteOnly))
                return 1;
        }
    }
    // i / files picks the folder, so record 205 at 100 files per folder names ordner_0002 below
    // alt, the same name the file has below neu.
    fill(database, folders * files, [&](TableObject* t, int i) {
        t->setValue(QStringLiteral("Dateipfad"),
                    folderToFileUrl(root + QStringLiteral("/alt/") + folderName(i / files) + QLatin1Char('/')));
        t->setValue(QStringLiteral("Dateiname"), fileName(i));
        t->setValue(QStringLiteral("Dateityp"), QStringLiteral("mp3"));
        // Size 0 matches the empty files created above.
        t->setValue(QStringLiteral("Groesse"), 0.0);
        t->setValue(QStringLiteral("Beschreibung"), QStringLiteral("Lied %1").arg(i));
    });
    return 0;
}

int CatalogueRuns::relocate(int argc, char** argv, const QString& database, const QString& root)
{
    // The application is made here and not in main, because main calls this before it builds a
    // QCoreApplication.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Window w(database, root + QStringLiteral("/work"));
    w.dialogs.oldFolder = root + QStringLiteral("/alt/");
    w.dialogs.newFolder = root + QStringLiteral("/neu");
    // The count is taken before the command runs; the label is checked against it afterwards.
    const int records = w.data.MSMedia->recordCount();
    const double ms = w.run("actOrdnerVerschoben");
    const QString label = LongRun::runLabel(w.window->mediaPage)->text();
    std::fprintf(stderr, "bench_health: %s\n", qPrintable(label));
    // With 5000 records, success needs a label beginning "Ordner verschoben: 5000 verschoben" and
    // no reported error.
    if (!label.startsWith(QStringLiteral("Ordner verschoben: %1 verschoben").arg(records)) || w.dialogs.errors)
        return 1;
    std::printf("relocate_records=%d\n", records);
    std::printf("relocate_seconds=%.3f\n", ms / 1000);
    // 5000 records in 2500 ms are 2.5 s, printed as 2000.0 records a second.
    std::printf("relocate_records_per_s=%.1f\n", records / (ms / 1000));
    return 0;
}

int CatalogueRuns::makeDuplicates(const QString& database, int count, int folders)
{
    // One file in twenty has a copy elsewhere; the others are unique.
    fill(database, count, [&](TableObject* t, int i) {
        // Records go to folders round-robin by i % folders.
        t->setValue(QStringLiteral("Dateipfad"),
                    QStringLiteral("file:///home/anna/Musik/%1/").arg(folderName(i % folders)));
        t->setValue(QStringLiteral("Dateiname"), fileName(i));
        t->setValue(QStringLiteral("Dateityp"), QStringLiteral("mp3"));
        // Records 1, 21, 41, … take the content of 0, 20, 40, …, so 100 records give 5 pairs with
        // equal fingerprints.
        const int content = i % 20 == 1 ? i - 1 : i;
        // The fingerprint is of the number's decimal text, not of any file.
        t->setValue(QStringLiteral("Pruefsumme"), fingerprint(QByteArray::number(content)));
    });
    return 0;
}

int CatalogueRuns::duplicates(int argc, char** argv, const QString& database, const QString& work)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Window w(database, work);
    const double ms = w.run("actDoppelteAnzeigen");
    // The count is of the grid's rows left after the command's filter; zero rows fail the run.
    const int shown = int(w.window->mediaPage->cxGrid4->filteredRows().size());
    std::fprintf(stderr, "bench_health: %s\n", qPrintable(LongRun::runLabel(w.window->mediaPage)->text()));
    if (shown == 0 || w.dialogs.errors)
        return 1;
    std::printf("duplicates_records=%d\n", w.data.MSMedia->recordCount());
    std::printf("duplicates_shown=%d\n", shown);
    std::printf("duplicates_ms=%.1f\n", ms);
    return 0;
}
