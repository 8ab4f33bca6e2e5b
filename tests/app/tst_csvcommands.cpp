/*
 * Tests the CSV export and import of the media table through the main window. WindowFixture builds
 * the window on seeded data, and the answers queued in f.dialogs take the place of the user's file
 * choices. Each test then compares the written file, the reported messages or the table's records.
 * addMedia seeds records, and contents reads a written file back for a byte-exact comparison.
 */
#include "app/SetupPage.h"
#include "data/TableObject.h"
#include "gridtools/CatalogueGrid.h"
#include "media/MediaPage.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {

// Appends and posts one media record. Every record gets the same creation time and the same
// Freifeld1 text, so the export test can check how the time is written and that the Freifeld1
// value appears in no column.
void addMedia(TableObject* media, const char* folder, const char* name, const char* type, const QString& description,
              double size)
{
    media->append();
    media->setValue(QStringLiteral("Dateipfad"), QLatin1String(folder));
    media->setValue(QStringLiteral("Dateiname"), QLatin1String(name));
    media->setValue(QStringLiteral("Dateityp"), QLatin1String(type));
    media->setValue(QStringLiteral("Beschreibung"), description);
    media->setValue(QStringLiteral("Groesse"), size);
    media->setValue(QStringLiteral("Erstelldatum"), QDateTime(QDate(2022, 5, 6), QTime(7, 8, 9)));
    media->setValue(QStringLiteral("Freifeld1"), QStringLiteral("verborgen"));
    media->post();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, which fails the comparison against the
    // expected bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCsvCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The rows as the grid has them: filtered, grouped and sorted, collapsed groups included,
    // the shown columns under their captions.
    void exportWritesWhatTheGridShows()
    {
        WindowFixture f([](DataModule& d) {
            addMedia(d.MSMedia, "file:///b/", "z.ogg", "ogg", QString(), 10);
            addMedia(d.MSMedia, "file:///a/", "x.mp3", "mp3", QStringLiteral("eins"), 1.5);
            addMedia(d.MSMedia, "file:///a/", "y.mp3", "mp3", QStringLiteral("zwei; \"drei\""), 2048);
            addMedia(d.MSMedia, "file:///c/", "w.wav", "wav", QStringLiteral("weg"), 5);
        });
        CatalogueGrid* grid = f.window->mediaPage->cxGrid4;
        const QString p = QStringLiteral("cxGrid4DBTableView1");
        grid->setFilterText(p + QLatin1String("Beschreibung"), QStringLiteral("e")); // not z.ogg
        grid->setGroupKeys({{p + QLatin1String("Dateipfad"), Qt::AscendingOrder}});
        grid->setSortKeys({{p + QLatin1String("Dateiname"), Qt::DescendingOrder}});
        // With every group collapsed no row is visible, yet the export still has to write all
        // three filtered records.
        grid->setAllExpanded(false);
        QCOMPARE(grid->visibleRows(), QList<int>());

        // The context menu's aboutToShow is emitted first, as when a user opens the menu before
        // choosing the export.
        emit grid->contextMenu()->aboutToShow();
        const QString path = f.dir.filePath(QStringLiteral("medien.csv"));
        f.dialogs.saveAnswers.enqueue(path);
        f.action("actCsvExport")->trigger();
        QCOMPARE(f.dialogs.errors, QStringList());
        QCOMPARE(f.dialogs.suggestedNames, QStringList{QStringLiteral("Media.csv")});

        // In the expected bytes, fields are separated by semicolons and lines end in CRLF. The
        // header holds the column captions. A field holding a semicolon or quotes is quoted, with
        // its inner quotes doubled. 1.5 is written as 1,5, and columns without a value stay empty.
        QCOMPARE(contents(path),
                 QByteArray("\xEF\xBB\xBF"
                            "Dateipfad;Dateiname;Dateityp;Beschreibung;Sonstiges;Sonstiges1;"
                            "Größe (byte);Erstelldatum;Status\r\n"
                            "file:///a/;y.mp3;mp3;\"zwei; \"\"drei\"\"\";;;2048;06.05.2022 07:08:09;\r\n"
                            "file:///a/;x.mp3;mp3;eins;;;1,5;06.05.2022 07:08:09;\r\n"
                            "file:///c/;w.wav;wav;weg;;;5;06.05.2022 07:08:09;\r\n"));
        QVERIFY(f.window->statusBar()->currentMessage().contains(QStringLiteral("3 Zeilen")));
        // Nothing may be handed to the shell to open after the export.
        QCOMPARE(f.shell.opened, QStringList());
    }

    void exportCancelledWritesNothing()
    {
        // No save answer is queued, so the export gets no file name and must end without an error
        // and without writing any CSV.
        WindowFixture f;
        f.action("actCsvExport")->trigger();
        QCOMPARE(f.dialogs.errors, QStringList());
        QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("*.csv")}), QStringList());
    }

    // Columns by caption, rows reported and skipped, and the grid shows what went in.
    void importFromTheSetupPage()
    {
        WindowFixture f(
            [](DataModule& d) { addMedia(d.MSMedia, "file:///a/", "x.mp3", "mp3", QStringLiteral("alt"), 1); });
        const QString path = f.dir.filePath(QStringLiteral("neu.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Columns are matched by caption, so Größe (byte) feeds Groesse. x.mp3 meets the existing
        // record, v.mp3 carries the word zwei as its size, and u.mp3 is new.
        file.write("Dateipfad;Dateiname;Größe (byte);Beschreibung\r\n"
                   "file:///a/;x.mp3;7;neu\r\n"
                   "file:///a/;v.mp3;zwei;\r\n"
                   "file:///a/;u.mp3;3;\r\n");
        file.close();

        QComboBox* tables = f.window->setupPage->cbCsvTabelle;
        tables->setCurrentIndex(tables->findData(QStringLiteral("Media")));
        f.dialogs.fileAnswers.enqueue({path});
        f.window->setupPage->btnCsvImport->click();

        QCOMPARE(f.dialogs.errors, QStringList());
        QCOMPARE(f.dialogs.messages.size(), 1);
        const QString message = f.dialogs.messages.first();
        QVERIFY2(
            message.contains(QStringLiteral("1 Zeilen in die Tabelle „Media“ aufgenommen, 1 geändert, 1 übersprungen")),
            qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Zeile 3:")), qPrintable(message));
        TableObject* media = f.data->MSMedia;
        // Two records remain: the changed x.mp3 with size 7 and description neu, and the added
        // u.mp3.
        QCOMPARE(media->recordCount(), 2);
        QCOMPARE(media->valueAt(0, media->fieldIndex(QStringLiteral("Groesse"))).toDouble(), 7.0);
        QCOMPARE(media->valueAt(0, media->fieldIndex(QStringLiteral("Beschreibung"))).toString(),
                 QStringLiteral("neu"));
        QCOMPARE(f.window->mediaPage->cxGrid4->filteredRows().size(), 2);
    }
};

QTEST_MAIN(TestCsvCommands)
#include "tst_csvcommands.moc"
