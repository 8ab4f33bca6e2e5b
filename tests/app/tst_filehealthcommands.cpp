/*
 * Exercises the main window's file-health commands against real files: the missing-file check,
 * removal of missing records, the folder-moved command, fingerprints and the duplicate view. Each
 * test creates files in a QTemporaryDir and seeds catalogue rows that point at them by file URL
 * through a WindowFixture. It then triggers actions by object name and checks record fields, the
 * LongRun summary label, grid filters and groups, and the dialogs the fixture recorded. Answers
 * for list, folder and confirmation dialogs must be queued on the fixture before triggering the
 * action that asks for them.
 */
#include "app/MainWindow.h"
#include "data/DataModule.h"
#include "data/TableObject.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/CatalogueModels.h"
#include "gridtools/LongRun.h"
#include "images/ImagePage.h"
#include "media/MediaPage.h"
#include "platform/FileUrl.h"
#include "platform/Fingerprint.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTabWidget>
#include <QTest>

namespace {

// Appends one MSMedia row with folder URL, file name and description, and posts it. The new row
// stays current afterwards, so callers such as withStatus and add can set further fields and post
// again.
void addMedia(DataModule& d, const QString& folderUrl, const QString& name, const QString& description = {})
{
    TableObject* media = d.MSMedia;
    media->append();
    media->setValue(QStringLiteral("Dateipfad"), folderUrl);
    media->setValue(QStringLiteral("Dateiname"), name);
    media->setValue(QStringLiteral("Beschreibung"), description);
    media->post();
}

// Moves the table's cursor to the first row with the given Dateiname. When there is no match it
// returns a placeholder rather than an empty string, so a removed record cannot be confused with a
// record whose status is empty. Callers may read other fields of the located row afterwards.
QString statusOf(TableObject* t, const QString& name)
{
    if (!t->locate(QStringLiteral("Dateiname"), {name}))
        return QStringLiteral("(kein Datensatz)");
    return t->value(QStringLiteral("Dateistatus")).toString();
}

} // namespace

// Qt Test runs initTestCase first, then each private slot in declaration order; every test builds
// its own fixture and temporary files.
class TestFileHealthCommands : public QObject
{
    Q_OBJECT

private slots:
    // Redirects QStandardPaths to test locations so the window's settings and data do not touch
    // the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A file on a drive that is not mounted is offline, not missing; only the missing one of
    // this host can be removed, after a question naming the count.
    void missingOfflineAndRemoval()
    {
        // Only da.mp3 and the oddly named file are created; weg.mp3 never exists, which makes it
        // the one expected to be missing.
        QTemporaryDir files;
        QVERIFY(QFile(files.filePath(QStringLiteral("da.mp3"))).open(QIODevice::WriteOnly));
        // The semicolon, hash, percent and umlaut in the folder name, and the newline in the file
        // name, test that file URLs are encoded and decoded consistently.
        QVERIFY(QDir(files.path()).mkdir(QStringLiteral("x;#% ü")));
        QVERIFY(QFile(files.filePath(QStringLiteral("x;#% ü/Lied\n2.mp3"))).open(QIODevice::WriteOnly));
        const QString here = folderToFileUrl(files.path() + QLatin1Char('/'));
        const QString odd = folderToFileUrl(files.path() + QStringLiteral("/x;#% ü/"));
        // This mount point is never created, and the test expects its record to come out "offline"
        // rather than "fehlt".
        const QString unplugged = QStringLiteral("file:///mnt/ordnix-nicht-eingesteckt/Musik/");
        WindowFixture f([&](DataModule& d) {
            addMedia(d, here, QStringLiteral("da.mp3"));
            addMedia(d, here, QStringLiteral("weg.mp3"), QStringLiteral("bleibt bis zur Frage"));
            addMedia(d, odd, QStringLiteral("Lied\n2.mp3"));
            addMedia(d, unplugged, QStringLiteral("fern.mp3"));
        });
        f.window->cxPageControl1->setCurrentIndex(MainWindow::MediaFilesPage);
        TableObject* media = f.data->MSMedia;

        f.action("actFehlendeDateienPruefen")->trigger();
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(QLatin1Char('\n'))));
        QCOMPARE(statusOf(media, QStringLiteral("da.mp3")), QStringLiteral("vorhanden"));
        QCOMPARE(statusOf(media, QStringLiteral("Lied\n2.mp3")), QStringLiteral("vorhanden"));
        QCOMPARE(statusOf(media, QStringLiteral("weg.mp3")), QStringLiteral("fehlt"));
        QCOMPARE(statusOf(media, QStringLiteral("fern.mp3")), QStringLiteral("offline"));
        // statusOf just left the cursor on fern.mp3, so this reads that record's host; the check
        // stamps it with this machine's host name.
        QCOMPARE(media->value(QStringLiteral("StatusRechner")).toString(), QSysInfo::machineHostName());
        // Two files exist (da.mp3, Lied\n2.mp3), one is missing and one is offline; all four
        // statuses started empty, so all four count as changed.
        QCOMPARE(LongRun::runLabel(f.window->mediaPage)->text(),
                 QStringLiteral("Prüfung: 2 vorhanden, 1 fehlt, 1 offline (4 geändert)"));
        // The status is a column like any other: the grid filters by it.
        CatalogueGrid* grid = f.window->mediaPage->cxGrid4;
        // Filter columns are addressed by the grid column's object name; the empty text at 85
        // clears the filter again.
        grid->setFilterText(QStringLiteral("cxGrid4DBTableView1Dateistatus"), QStringLiteral("offline"));
        QCOMPARE(grid->filteredRows().size(), 1);
        grid->setFilterText(QStringLiteral("cxGrid4DBTableView1Dateistatus"), QString());

        // A second check finds nothing to write.
        f.action("actFehlendeDateienPruefen")->trigger();
        // Statuses are already stored from the first run, so nothing is rewritten.
        QVERIFY(LongRun::runLabel(f.window->mediaPage)->text().endsWith(QStringLiteral("(0 geändert)")));

        // Declining leaves all four rows. The question counts only weg.mp3, because the offline
        // record is not treated as missing.
        f.dialogs.confirmAnswers.enqueue(false);
        f.action("actFehlendeEntfernen")->trigger();
        QCOMPARE(f.dialogs.confirmations.last(),
                 QStringLiteral("1 Datensatz, dessen Datei fehlt, aus dem Katalog entfernen?"));
        QCOMPARE(f.data->countRows(QStringLiteral("Media")), 4);

        // Accepting deletes only the missing record; the offline one survives.
        f.dialogs.confirmAnswers.enqueue(true);
        f.action("actFehlendeEntfernen")->trigger();
        QCOMPARE(f.data->countRows(QStringLiteral("Media")), 3);
        QCOMPARE(statusOf(media, QStringLiteral("weg.mp3")), QStringLiteral("(kein Datensatz)"));
        QCOMPARE(statusOf(media, QStringLiteral("fern.mp3")), QStringLiteral("offline"));
    }

    // A status another workstation stored shows as "ungeprüft" here, in the cells, the filter and
    // the groups alike; its "fehlt" is not this host's to remove.
    void otherHostsStatusesAreUncheckedHere()
    {
        QTemporaryDir files;
        const QString here = folderToFileUrl(files.path() + QLatin1Char('/'));
        // addMedia has already posted the row; the status and host are set on that still-current
        // row and posted a second time.
        const auto withStatus = [&](DataModule& d, const QString& name, const QString& status, const QString& host) {
            addMedia(d, here, name);
            d.MSMedia->setValue(QStringLiteral("Dateistatus"), status);
            d.MSMedia->setValue(QStringLiteral("StatusRechner"), host);
            d.MSMedia->post();
        };
        WindowFixture f([&](DataModule& d) {
            // Two rows carry another host's status, one carries this host's, and one has never
            // been checked.
            withStatus(d, QStringLiteral("fremd.mp3"), QStringLiteral("fehlt"), QStringLiteral("anderer-rechner"));
            withStatus(d, QStringLiteral("fremd-offline.mp3"), QStringLiteral("offline"), QStringLiteral("anderer"));
            withStatus(d, QStringLiteral("hier.mp3"), QStringLiteral("offline"), QSysInfo::machineHostName());
            addMedia(d, here, QStringLiteral("nie.mp3"));
        });
        f.window->cxPageControl1->setCurrentIndex(MainWindow::MediaFilesPage);
        CatalogueGrid* grid = f.window->mediaPage->cxGrid4;
        TableObject* media = f.data->MSMedia;
        const QString column = QStringLiteral("cxGrid4DBTableView1Dateistatus");
        // Reads the text the grid model shows for a record. It assumes that grid rows line up with
        // the table's recNo, which holds here because no filter or grouping is active yet.
        const auto shown = [&](const QString& name) {
            media->locate(QStringLiteral("Dateiname"), {name});
            const int position = grid->column(column)->position();
            return grid->gridModel()->index(media->recNo(), position).data().toString();
        };
        // Both foreign statuses display as "ungeprüft" whatever was stored, this host's status is
        // shown as stored, and an unchecked record shows empty.
        QCOMPARE(shown(QStringLiteral("fremd.mp3")), QStringLiteral("ungeprüft"));
        QCOMPARE(shown(QStringLiteral("fremd-offline.mp3")), QStringLiteral("ungeprüft"));
        QCOMPARE(shown(QStringLiteral("hier.mp3")), QStringLiteral("offline"));
        QCOMPARE(shown(QStringLiteral("nie.mp3")), QString());

        grid->setFilterText(column, QStringLiteral("ungeprüft"));
        // Filtering goes by the displayed text: the two foreign rows match "ungeprüft", and the
        // stored "fehlt" of fremd.mp3 matches nothing.
        QCOMPARE(grid->filteredRows().size(), 2);
        grid->setFilterText(column, QStringLiteral("fehlt"));
        QCOMPARE(grid->filteredRows().size(), 0);
        grid->setFilterText(column, QString());
        // Grouping uses the displayed text as well. Group header rows are told apart from data
        // rows by RowKindRole, and the ascending order puts the empty group first.
        grid->setGroupKeys({{column, Qt::AscendingOrder}});
        QStringList groups;
        for (int row = 0; row < grid->proxy()->rowCount(); ++row) {
            const QModelIndex index = grid->proxy()->index(row, 0);
            if (index.data(CatalogueProxy::RowKindRole).toInt() == int(CatalogueProxy::RowKind::Group))
                groups.append(index.data().toString());
        }
        QCOMPARE(groups, (QStringList{QStringLiteral("Status : (leer)"), QStringLiteral("Status : offline"),
                                      QStringLiteral("Status : ungeprüft")}));

        // With no missing record of this host, no confirmation is asked; a single message is shown
        // instead and all four rows remain.
        f.action("actFehlendeEntfernen")->trigger();
        QVERIFY(f.dialogs.confirmations.isEmpty());
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.data->countRows(QStringLiteral("Media")), 4);
    }

    // A folder moved outside the program: its records follow, sub-folders included; a record the
    // new place already has takes the user's fields; a file renamed on the way is not found.
    void movedFolder()
    {
        QTemporaryDir files;
        const QString neu = files.filePath(QStringLiteral("neu"));
        QVERIFY(QDir(neu).mkpath(QStringLiteral("sub")));
        const auto put = [&](const QString& path) {
            QFile file(neu + QLatin1Char('/') + path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Every file gets four bytes, matching the Groesse of 4.0 that add gives each record.
            file.write("1234");
        };
        put(QStringLiteral("eins.mp3"));
        put(QStringLiteral("sub/zwei.mp3"));
        // This file stands for drei.mp3 after a rename, so the record for drei.mp3 finds nothing
        // at the new place.
        put(QStringLiteral("drei umbenannt.mp3"));
        put(QStringLiteral("vier.mp3"));
        // The alt folder is never created, so every record under alt or alt/sub points at a
        // missing file.
        const QString alt = folderToFileUrl(files.filePath(QStringLiteral("alt")));
        const QString altSub = folderToFileUrl(files.filePath(QStringLiteral("alt/sub")));
        const QString neuUrl = folderToFileUrl(neu);
        const auto add = [](DataModule& d, const QString& folder, const QString& name, const QString& text) {
            addMedia(d, folder, name, text);
            d.MSMedia->setValue(QStringLiteral("Groesse"), 4.0);
            d.MSMedia->post();
        };
        WindowFixture f([&](DataModule& d) {
            add(d, alt, QStringLiteral("eins.mp3"), QStringLiteral("erstes Lied"));
            add(d, altSub, QStringLiteral("zwei.mp3"), QStringLiteral("zweites Lied"));
            add(d, alt, QStringLiteral("drei.mp3"), QStringLiteral("drittes Lied"));
            add(d, alt, QStringLiteral("vier.mp3"), QStringLiteral("viertes Lied"));
            // vier.mp3 already has a row at the new place, with an empty description, so the moved
            // record must be merged into it.
            add(d, neuUrl, QStringLiteral("vier.mp3"), QString()); // a scan of the new place got there first
        });
        f.window->cxPageControl1->setCurrentIndex(MainWindow::MediaFilesPage);
        TableObject* media = f.data->MSMedia;
        // Making eins.mp3 current means its folder, alt, is the one preselected in the list
        // (listCurrents 0).
        QVERIFY(media->locate(QStringLiteral("Dateiname"), {QStringLiteral("eins.mp3")}));

        // The old folder is picked among the catalogued folders with missing files, the current
        // record's first chosen; new inside old is refused with a message, and nothing moves.
        f.dialogs.listAnswers.enqueue(fileUrlToPath(alt));
        f.dialogs.folderAnswers.enqueue(files.filePath(QStringLiteral("alt/innen")));
        f.action("actOrdnerVerschoben")->trigger();
        // Both folders holding records with missing files are offered, alt before alt/sub.
        QCOMPARE(f.dialogs.lists.last(), (QStringList{fileUrlToPath(alt), fileUrlToPath(altSub)}));
        QCOMPARE(f.dialogs.listCurrents.last(), 0);
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY(media->locate(QStringLiteral("Dateiname"), {QStringLiteral("eins.mp3")}));
        QCOMPARE(media->value(QStringLiteral("Dateipfad")).toString(), alt);

        // Nothing chosen, nothing asked further.
        f.action("actOrdnerVerschoben")->trigger();
        QCOMPARE(f.dialogs.titles.size(), 3);

        f.dialogs.listAnswers.enqueue(fileUrlToPath(alt));
        f.dialogs.folderAnswers.enqueue(neu);
        f.action("actOrdnerVerschoben")->trigger();
        // Still one error, so the valid move raised none.
        QCOMPARE(f.dialogs.errors.size(), 1);
        // eins.mp3 and sub/zwei.mp3 moved, vier.mp3 merged, and drei.mp3 was not found under its
        // old name.
        QCOMPARE(LongRun::runLabel(f.window->mediaPage)->text(),
                 QStringLiteral("Ordner verschoben: 2 verschoben, 1 zusammengeführt, 1 nicht gefunden"));
        // Scans every row rather than using locate, so a duplicate left behind by a merge would
        // show as a second entry.
        const auto where = [&](const QString& name) {
            QStringList places;
            for (int row = 0; row < media->recordCount(); ++row) {
                if (media->valueAt(row, media->fieldIndex(QStringLiteral("Dateiname"))).toString() == name)
                    places.append(media->valueAt(row, media->fieldIndex(QStringLiteral("Dateipfad"))).toString() +
                                  QLatin1Char('|') +
                                  media->valueAt(row, media->fieldIndex(QStringLiteral("Beschreibung"))).toString());
            }
            return places;
        };
        QCOMPARE(where(QStringLiteral("eins.mp3")), QStringList{neuUrl + QStringLiteral("|erstes Lied")});
        QCOMPARE(where(QStringLiteral("zwei.mp3")),
                 QStringList{folderToFileUrl(neu + QStringLiteral("/sub")) + QStringLiteral("|zweites Lied")});
        QCOMPARE(where(QStringLiteral("drei.mp3")), QStringList{alt + QStringLiteral("|drittes Lied")});
        // One row remains for vier.mp3, at the new folder, and it carries the old record's
        // description.
        QCOMPARE(where(QStringLiteral("vier.mp3")), QStringList{neuUrl + QStringLiteral("|viertes Lied")});
        // Only the renamed file's folder is left to offer.
        f.action("actOrdnerVerschoben")->trigger();
        QCOMPARE(f.dialogs.lists.last(), QStringList{fileUrlToPath(alt)});
    }

    // A moved tree: its pictures find their thumbnails again in the new folder's "thumbnail" sub-folder; one
    // that is not there is made from the picture.
    void movedPicturesKeepOrGetThumbnails()
    {
        QTemporaryDir files;
        // The target sits one level below neu, mirroring alt/2024 under the old tree.
        const QString neu = files.filePath(QStringLiteral("neu/2024/"));
        QVERIFY(QDir().mkpath(neu + QStringLiteral("thumbnail")));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(neu + QStringLiteral("a.jpg")));
        QVERIFY(picture.save(neu + QStringLiteral("b.jpg")));
        // TN_a.jpg holds text, not an image; its bytes are checked later to show that an existing
        // thumbnail is kept, not regenerated.
        QFile kept(neu + QStringLiteral("thumbnail/TN_a.jpg"));
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("mitgenommen") > 0);
        kept.close();
        const QString alt = folderToFileUrl(files.filePath(QStringLiteral("alt/2024/")));
        WindowFixture f([&](DataModule& d) {
            for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}) {
                d.MSBild->append();
                d.MSBild->setValue(QStringLiteral("Dateipfad"), alt);
                d.MSBild->setValue(QStringLiteral("Dateiname"), name);
                d.MSBild->setValue(QStringLiteral("Thumbname"), QString(QStringLiteral("TN_") + name));
                d.MSBild->post();
            }
        });
        f.window->cxPageControl1->setCurrentIndex(MainWindow::ImagesPage);
        // The tree's top folder holds no records itself, but it is gone too: it is offered as well.
        f.dialogs.listAnswers.enqueue(files.filePath(QStringLiteral("alt/")));
        f.dialogs.folderAnswers.enqueue(files.filePath(QStringLiteral("neu")));
        f.action("actOrdnerVerschoben")->trigger();
        // The list holds the record-less top folder first, then the record folder itself.
        QCOMPARE(f.dialogs.lists.last(), (QStringList{files.filePath(QStringLiteral("alt/")), fileUrlToPath(alt)}));
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(QLatin1Char('\n'))));
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.messages.join(QLatin1Char('\n'))));
        QCOMPARE(LongRun::runLabel(f.window->imagePage)->text(),
                 QStringLiteral("Ordner verschoben: 2 verschoben, 0 zusammengeführt, 0 nicht gefunden"));
        // Reopened after the move to confirm the kept thumbnail's content did not change.
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("mitgenommen"));
        // TN_b.jpg had no thumbnail, so one is made from the blue picture; its centre pixel must
        // be strongly blue.
        const QImage made(neu + QStringLiteral("thumbnail/TN_b.jpg"));
        QVERIFY(!made.isNull());
        QVERIFY(qBlue(made.pixel(made.width() / 2, made.height() / 2)) > 200);
        TableObject* bild = f.data->MSBild;
        QVERIFY(bild->locate(QStringLiteral("Dateiname"), {QStringLiteral("b.jpg")}));
        // Besides the new path, the moved record keeps its thumbnail name and is marked as
        // present.
        QCOMPARE(bild->value(QStringLiteral("Dateipfad")).toString(), folderToFileUrl(neu));
        QCOMPARE(bild->value(QStringLiteral("Thumbname")).toString(), QStringLiteral("TN_b.jpg"));
        QCOMPARE(bild->value(QStringLiteral("Dateistatus")).toString(), QStringLiteral("vorhanden"));
    }

    // Older records get their fingerprints; copies in different folders then show as one group.
    void fingerprintsAndDuplicates()
    {
        QTemporaryDir files;
        QVERIFY(QDir(files.path()).mkpath(QStringLiteral("A")) && QDir(files.path()).mkpath(QStringLiteral("B")));
        const auto put = [&](const QString& path, const QByteArray& bytes) {
            QFile file(files.filePath(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // lied.mp3 and kopie.mp3 share identical bytes in different folders; anders.mp3 differs,
        // and weg.mp3 is never written.
        put(QStringLiteral("A/lied.mp3"), QByteArray("gleicher Inhalt"));
        put(QStringLiteral("B/kopie.mp3"), QByteArray("gleicher Inhalt"));
        put(QStringLiteral("B/anders.mp3"), QByteArray("anderer Inhalt"));
        const QString a = folderToFileUrl(files.filePath(QStringLiteral("A")));
        const QString b = folderToFileUrl(files.filePath(QStringLiteral("B")));
        WindowFixture f([&](DataModule& d) {
            addMedia(d, a, QStringLiteral("lied.mp3"));
            addMedia(d, b, QStringLiteral("kopie.mp3"));
            addMedia(d, b, QStringLiteral("anders.mp3"));
            addMedia(d, b, QStringLiteral("weg.mp3"));
        });
        f.window->cxPageControl1->setCurrentIndex(MainWindow::MediaFilesPage);
        TableObject* media = f.data->MSMedia;
        CatalogueGrid* grid = f.window->mediaPage->cxGrid4;

        f.action("actDoppelteAnzeigen")->trigger();
        // Before any fingerprints exist, the duplicate view only shows a message.
        QCOMPARE(f.dialogs.messages.size(), 1); // nothing to show before the fingerprints exist

        f.action("actPruefsummen")->trigger();
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(QLatin1Char('\n'))));
        // Three files are read; weg.mp3 cannot be read because it does not exist.
        QCOMPARE(LongRun::runLabel(f.window->mediaPage)->text(),
                 QStringLiteral("Prüfsummen: 3 berechnet, 1 Dateien nicht lesbar"));
        QVERIFY(media->locate(QStringLiteral("Dateiname"), {QStringLiteral("kopie.mp3")}));
        // Identical content gives the same fingerprint hex as fingerprintFile computes directly
        // for the other copy.
        QCOMPARE(media->value(QStringLiteral("Pruefsumme")).toString(),
                 fingerprintFile(files.filePath(QStringLiteral("A/lied.mp3"))).hex);

        f.action("actDoppelteAnzeigen")->trigger();
        QStringList shown;
        // filteredRows returns table row indices, so names are read through valueAt on the media
        // table.
        for (int row : grid->filteredRows())
            shown.append(media->valueAt(row, media->fieldIndex(QStringLiteral("Dateiname"))).toString());
        // Sorted because the test does not depend on the order of the filtered rows.
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("kopie.mp3"), QStringLiteral("lied.mp3")}));
        // The duplicate view also groups by the Doppelt column, so the copies appear as one group.
        QCOMPARE(grid->groupKeys().size(), 1);
        QCOMPARE(grid->groupKeys().first().column, QStringLiteral("cxGrid4DBTableView1Doppelt"));

        // A second run has nothing left to read but the unreadable file.
        f.action("actPruefsummen")->trigger();
        // Records that already have a fingerprint are skipped; the unreadable file is tried again
        // and counted again.
        QCOMPARE(LongRun::runLabel(f.window->mediaPage)->text(),
                 QStringLiteral("Prüfsummen: 0 berechnet, 1 Dateien nicht lesbar"));
    }
};

// QTEST_MAIN supplies main() with a QApplication. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestFileHealthCommands)
#include "tst_filehealthcommands.moc"
