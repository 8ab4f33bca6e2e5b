/*
 * Drives the main window through WindowFixture to check disc scanning and the disc toolbar
 * commands. A test queues a folder answer on the fixture's dialogs, triggers an action, then reads
 * back MSarchiv00 (one row per disc) and MSarchiv01 (the current disc's files), together with
 * progress, labels and button states. Each slot builds its own fixture and temporary folder.
 * initTestCase_data adds the Backends rows, so every slot runs once per row, and init runs
 * ORDNIX_INIT_BACKEND before each slot. Some tests fill the tables through DiscRecords directly,
 * with a fixed date and a stubbed volume-label lookup, so they do not scan a folder.
 */
#include "data/DataModule.h"
#include "discs/DiscPage.h"
#include "discs/DiscRecords.h"
#include "gridtools/CatalogueGrid.h"
#include "media/MediaPage.h"
#include "platform/FileUrl.h"
#include "platform/VolumeLabel.h"
#include "support/Backends.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// Creates each name as an empty file below root. Nothing is written: opening for writing only
// brings the file into existence.
void makeFiles(const QString& root, const QStringList& names)
{
    for (const QString& name : names) {
        const QString path = root + QLatin1Char('/') + name;
        // Creates the parent folder first, so a nested name such as "Sub/beta.mp3" can be opened.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    }
}

// Queues the folder the scan's folder dialog will return, then triggers dxBarButton12. The answer
// has to be queued before the trigger, because the action asks for the folder while it runs.
void scanDisc(WindowFixture& f, const QString& folder)
{
    f.dialogs.folderAnswers.enqueue(folder);
    f.action("dxBarButton12")->trigger();
}

// The current disc's files as "Liednr|folder below the root|Titel".
QStringList discFiles(DataModule& d, const QString& root)
{
    // Turns the root into the same URL form stored in Dateipfad, so the root prefix can be cut
    // off. A file lying directly in the root then gives an empty middle part, e.g. "1||a;b.mp3".
    const QString rootUrl = folderToFileUrl(root);
    TableObject* t = d.MSarchiv01;
    QStringList out;
    // Walks every row of MSarchiv01. After the disc table moves, this holds only that disc's
    // files, and sameDiscTwiceGivesTwoDiscs relies on this.
    for (int row = 0; row < t->recordCount(); ++row) {
        const QString url = t->valueAt(row, t->fieldIndex(QStringLiteral("Dateipfad"))).toString();
        out.append(t->valueAt(row, t->fieldIndex(QStringLiteral("Liednr"))).toString() + QLatin1Char('|') +
                   (url.startsWith(rootUrl) ? url.mid(rootUrl.size()) : url) + QLatin1Char('|') +
                   t->valueAt(row, t->fieldIndex(QStringLiteral("Titel"))).toString());
    }
    return out;
}

// Includes a nested folder and a name containing ';', so the scan must keep the separator inside
// the title, as in "1||a;b.mp3".
const QStringList discTree = {QStringLiteral("Zeta.mp3"), QStringLiteral("alpha.mp3"), QStringLiteral("Sub/beta.mp3"),
                              QStringLiteral("a;b.mp3")};
// Sorted by full name with letters in either case alike: "a;b" before "alpha", "Sub/…" before "Zeta".
const QStringList discTreeTracks = {QStringLiteral("1||a;b.mp3"), QStringLiteral("2||alpha.mp3"),
                                    QStringLiteral("3|Sub/|beta.mp3"), QStringLiteral("4||Zeta.mp3")};

} // namespace

class TestDiscScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { Backends::addRows(); }
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { ORDNIX_INIT_BACKEND(); }

    void scanMakesOneDiscWithItsFilesNumbered()
    {
        WindowFixture f;
        QTemporaryDir disc;
        makeFiles(disc.path(), discTree);
        // Starts on MediaFilesPage, so that the switch to DiscsPage checked at the end can be
        // seen.
        f.window->cxPageControl1->setCurrentIndex(MainWindow::MediaFilesPage);
        f.dialogs.folderAnswers.enqueue(disc.path());
        f.action("dxBarLargeButton4")->trigger(); // the toolbar twin of the context-menu entry
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(QLatin1Char('\n'))));

        TableObject* discs = f.data->MSarchiv00;
        QCOMPARE(discs->recordCount(), 1);
        QCOMPARE(discs->recNo(), 0);
        // The disc name is the volume label of the file sorted first, "a;b.mp3", as
        // discIsNamedAfterTheFirstFilesVolume checks.
        QCOMPARE(discs->value(QStringLiteral("Name")).toString(),
                 volumeLabel(disc.filePath(QStringLiteral("a;b.mp3"))));
        QCOMPARE(discs->value(QStringLiteral("Medium")).toString(), QStringLiteral("CD"));
        QCOMPARE(discs->value(QStringLiteral("Anzahl")).toString(), QStringLiteral("1 von 1"));
        QCOMPARE(discs->value(QStringLiteral("Datum")).toDateTime(), QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
        // The disc gets a positive recnr key; later tests compare these keys across discs.
        QVERIFY(discs->value(QStringLiteral("recnr")).toLongLong() > 0);
        QCOMPARE(discFiles(*f.data, disc.path()), discTreeTracks);
        // countRows counts the whole table, not just the current disc, so 4 here means no other
        // file rows were written.
        QCOMPARE(f.data->countRows(QStringLiteral("Archiv01")), 4);

        DiscPage* page = f.window->discPage;
        // The progress bar ends at 100, and the disc grid and the media page both show the 4
        // scanned files.
        QCOMPARE(page->LMDProgress3->value(), 100);
        QCOMPARE(page->cxGrid3->view()->model()->rowCount(), 4);
        QCOMPARE(f.window->mediaPage->Label41->text(), QStringLiteral("4 Mediensätze eingelesen"));
        QCOMPARE(f.window->mediaPage->ListBox2->count(), 4);
        QCOMPARE(f.window->cxPageControl1->currentIndex(), int(MainWindow::DiscsPage));
        // Expected enabled state of each large toolbar action once a disc exists and is current.
        const std::pair<const char*, bool> buttons[] = {{"dxBarLargeButton1", true},  {"dxBarLargeButton2", false},
                                                        {"dxBarLargeButton3", false}, {"dxBarLargeButton4", true},
                                                        {"dxBarLargeButton5", true},  {"dxBarLargeButton6", false}};
        for (const auto& [name, enabled] : buttons)
            QVERIFY2(f.action(name)->isEnabled() == enabled, name);
        // No override cursor may remain after the scan.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void sameDiscTwiceGivesTwoDiscs()
    {
        WindowFixture f;
        QTemporaryDir disc;
        makeFiles(disc.path(), discTree);
        scanDisc(f, disc.path());
        scanDisc(f, disc.path());

        TableObject* discs = f.data->MSarchiv00;
        QCOMPARE(discs->recordCount(), 2);
        QCOMPARE(discs->recNo(), 1); // the new disc stays current
        QCOMPARE(f.data->countRows(QStringLiteral("Archiv01")), 8);
        const int recnr = discs->fieldIndex(QStringLiteral("recnr"));
        // Scanning the same folder again makes a new disc with its own key, not a reuse of the
        // first one.
        QVERIFY(discs->valueAt(0, recnr) != discs->valueAt(1, recnr));
        // Each disc, made current in turn, lists the same four numbered tracks.
        for (int row : {0, 1}) {
            discs->moveTo(row);
            QCOMPARE(discFiles(*f.data, disc.path()), discTreeTracks);
        }
    }

    void folderWithoutFilesMakesNoDisc()
    {
        WindowFixture f;
        QTemporaryDir disc;
        // The folder holds only empty nested folders, so the scan finds no files.
        QVERIFY(QDir().mkpath(disc.filePath(QStringLiteral("leer/leerer"))));
        scanDisc(f, disc.path());
        QCOMPARE(f.data->MSarchiv00->recordCount(), 0);
        // The label and progress are still set when nothing was read.
        QCOMPARE(f.window->mediaPage->Label41->text(), QStringLiteral("0 Mediensätze eingelesen"));
        QCOMPARE(f.window->discPage->LMDProgress3->value(), 100);
    }

    void discIsNamedAfterTheFirstFilesVolume()
    {
        WindowFixture f;
        QStringList asked;
        // Fills the disc and track tables with a fixed date. The lambda stands in for the volume
        // lookup and records every path it is asked about.
        DiscRecords records(f.data->MSarchiv00, f.data->MSarchiv01, QDate(2025, 1, 2), [&](const QString& path) {
            asked.append(path);
            return QStringLiteral("FERIEN_CD");
        });
        records.add(QStringLiteral("/cd/a/eins.mp3;10"));
        records.add(QStringLiteral("/cd/zwei.mp3;20"));
        // The lookup runs only once, for the first file, with the text after ';' removed.
        QCOMPARE(asked, QStringList{QStringLiteral("/cd/a/eins.mp3")});
        QCOMPARE(f.data->MSarchiv00->value(QStringLiteral("Name")).toString(), QStringLiteral("FERIEN_CD"));
        // tracks() counts every added file, 2 here.
        QCOMPARE(records.tracks(), 2);
    }

    void playbackHandsTheExactText()
    {
        // The fixture runs this callback on the data module, so the tables are filled before the
        // playback action is used.
        WindowFixture f([](DataModule& d) {
            DiscRecords records(d.MSarchiv00, d.MSarchiv01, QDate(2025, 1, 2),
                                [](const QString&) { return QString(); });
            records.add(QStringLiteral("/musik/erstes.mp3;1"));
            records.add(QStringLiteral("/musik/Track #2.mp3;1"));
            // Makes the second track current; playback must take this row, not the first.
            d.MSarchiv01->moveTo(1);
        });
        f.action("dxBarButton14")->trigger();
        // The file URL is handed over with '#' and the space as they stand.
        QCOMPARE(f.shell.opened, QStringList{QStringLiteral("file:///musik/Track #2.mp3")});
        // Playing does not move the current track.
        QCOMPARE(f.data->MSarchiv01->recNo(), 1);
    }

    // With no track current, playback opens nothing and reports no error.
    void playbackWithoutFileDoesNothing()
    {
        WindowFixture f;
        f.action("dxBarButton14")->trigger();
        QVERIFY(f.shell.opened.isEmpty());
        QVERIFY(f.dialogs.errors.isEmpty());
    }

    void doorCommandsMoveTheDoor()
    {
        WindowFixture f;
        f.action("dxBarButton15")->trigger();
        f.action("dxBarButton16")->trigger();
        // dxBarButton15 opens the door and dxBarButton16 closes it, recorded in this order.
        QCOMPARE(f.driveDoor.moves, (QStringList{QStringLiteral("open"), QStringLiteral("close")}));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(f.dialogs.errors.isEmpty() && f.dialogs.messages.isEmpty());
        // Door commands do not create a disc.
        QCOMPARE(f.data->MSarchiv00->recordCount(), 0);
    }
};

QTEST_MAIN(TestDiscScan)
#include "tst_discscan.moc"
