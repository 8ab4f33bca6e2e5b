/*
 * Drives the application's long runs (picture import, gallery writing, resolution measuring, make
 * deriving, replacing, media and disc scans, folder-tree import) over ten generated items, stops
 * each one partway, and checks what remains. The gallery-page writer is first checked on its own:
 * its entries go into one in-memory buffer per page, and the run is cut after a given count. The
 * stop test builds a window fixture and seeds pictures or music files on disk. It hooks the
 * progress bar's valueChanged signal so that at 30 % it clicks another button, then stops by Esc
 * or the cancel button. Afterwards it checks the label, records, thumbnails and gallery pages
 * against the number of items finished.
 */
#include "../images/PictureFixtures.h"
#include "app/commands/EditEntryAction.h"
#include "discs/DiscPage.h"
#include "gridtools/CatalogueGrid.h"
#include "images/GalleryWriter.h"
#include "images/ImagePage.h"
#include "media/MediaPage.h"
#include "platform/FileUrl.h"
#include "support/Backends.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <map>
#include <memory>

using namespace PictureFixtures;
using namespace Qt::StringLiterals;

namespace {

// Kinds of long run the stop test can start; the data rows store them as int and the test casts
// back with Kind(kind).
enum Kind
{
    Import,
    Gallery,
    Resolution,
    Derive,
    Replace,
    MediaScan,
    DiscScan,
    Tree,
};

// Ten items per run: the pictures, music files and records each run goes over, and the total in
// every expected label such as "4 von 10".
constexpr int itemCount = 10;

// Creates the parent folders first, since the music folder and the second picture folder don't
// exist yet; a failed open ends only this helper through QVERIFY.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// bild01.jpg … bild10.jpg in the folder; with a second folder, the last five go there.
void makePictures(const QString& folder, const QString& second = {})
{
    // Names are padded to two digits, so i = 7 gives bild07.jpg. The hue i * 30 (30 to 300) gives
    // each picture its own colour. itemCount / 2 is 5, so with a second folder bild06 to bild10 go
    // there.
    for (int i = 1; i <= itemCount; ++i) {
        const QString target = !second.isEmpty() && i > itemCount / 2 ? second : folder;
        writeFile(target + QStringLiteral("bild%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                  encoded(filled(64, 48, QColor::fromHsv(i * 30, 200, 200)), "jpg"));
    }
}

// Reads one field of every record the table object holds, in row order, as text, so whole columns
// can be compared row by row with expected values.
QStringList column(TableObject* t, const char* field)
{
    QStringList values;
    for (int row = 0; row < t->recordCount(); ++row)
        values.append(t->valueAt(row, t->fieldIndex(QLatin1String(field))).toString());
    return values;
}

// How many picture blocks a gallery page holds, and whether it ends as a whole page does.
std::pair<int, bool> pageState(const QString& path)
{
    // A file that can't be opened gives {-1, false}, which matches no expected state. Counting
    // "Byte</DIV>" counts the picture blocks, and the page must end with the footer followed by
    // CRLF exactly.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {-1, false};
    const QByteArray html = file.readAll();
    return {int(html.count("Byte</DIV>")), html.endsWith("</DIV></BODY></HTML>\r\n")};
}

} // namespace

class TestLongRun : public QObject
{
    Q_OBJECT

private slots:
    // Global data rows from Backends::addRows make QtTest run every test function once per row;
    // init runs before each of those runs.
    void initTestCase_data() { Backends::addRows(); }
    // Test mode makes QStandardPaths report test-only locations, so the runs keep away from the
    // user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { ORDNIX_INIT_BACKEND(); }

    // A run stopped by its button or Esc ends after the item at hand: what was posted stays,
    // the rest is untouched, nothing half-made remains, and the label tells how far it came.
    // A gallery run cut short ends the page it writes with the footer of a last page, also when
    // the cut falls just after a page was completed; a whole run gets no extra footer.
    void cutGalleryEndsItsLastPage_data()
    {
        // cutAfter is how many entries are added before the cut; footers holds the number of
        // closing footers expected on each page written, in page order.
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<QList<int>>("footers"); // per page written
        // Five entries per page: a cut after 4 stays inside page 1. After 5, page 1 is full, and
        // the cut still yields a second page with its own footer. After 7, the cut falls inside
        // page 2. After 10, both pages are full and nothing is left.
        QTest::newRow("inside the first page") << 4 << QList<int>{1};
        QTest::newRow("just after a page") << 5 << QList<int>{1, 1};
        QTest::newRow("inside the second page") << 7 << QList<int>{1, 1};
        QTest::newRow("nothing left to cut") << 10 << QList<int>{1, 1};
    }

    void cutGalleryEndsItsLastPage()
    {
        QFETCH(int, cutAfter);
        QFETCH(QList<int>, footers);
        std::map<int, QByteArray> pages;
        // The writer factory hands each page number its own buffer in the map, so pages collects
        // the HTML per page, and std::map keeps the pages in page order for the comparison.
        GalleryPages run(QString(), {u"Galerie"_s, u"65"_s, u"Arial"_s}, 5, [&pages](int page) {
            auto buffer = std::make_unique<QBuffer>(&pages[page]);
            buffer->open(QIODevice::WriteOnly);
            return buffer;
        });
        // The run is told that 10 entries are coming, more than every row but the last adds before
        // the cut.
        run.setEntryCount(itemCount);
        for (int i = 1; i <= cutAfter; ++i) {
            GallerySlots entry;
            entry.FileName = u"bild%1.jpg"_s.arg(i);
            run.addEntry(GalleryVariant::Scan, entry);
        }
        run.cutShort();
        run.close();

        QList<int> found;
        // Each page must hold exactly one footer and end with it, so a page closed twice or left
        // open fails here.
        for (const auto& [page, html] : pages) {
            found.append(int(html.count("</DIV></BODY></HTML>")));
            QVERIFY(html.endsWith("</DIV></BODY></HTML>\r\n"));
        }
        QCOMPARE(found, footers);
        // The last page written is the last in its own page bar: its Next leads nowhere.
        const QByteArray& last = pages.rbegin()->second;
        // With two pages written, this looks for "image_3.htm", a link to a page past the last
        // one.
        const QByteArray beyond = "image_" + QByteArray::number(int(pages.size()) + 1) + ".htm";
        QVERIFY(!last.contains(beyond));
    }

    void stopsAfterTheCurrentItem_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("byEsc");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("label");

        // LMDProgress1 is the bar on the image page; media and disc scans watch their own bars.
        // done is how many items each kind must finish before stopping: 3 for measuring and
        // deriving, 4 for the others.
        const QString bild = QStringLiteral("LMDProgress1");
        QTest::newRow("Bilder einlesen, Esc")
            << int(Import) << true << bild << 4 << QStringLiteral("Einlesen abgebrochen: 4 von 10 Bildern eingelesen");
        QTest::newRow("Bilder einlesen, Knopf")
            << int(Import) << false << bild << 4 << QStringLiteral("Einlesen abgebrochen: 4 von 10 Bildern eingelesen");
        QTest::newRow("Browser") << int(Gallery) << false << bild << 4
                                 << QStringLiteral("Anzeige im Browser abgebrochen: 4 von 10 Datensätzen geschrieben");
        QTest::newRow("Auflösung") << int(Resolution) << true << bild << 3
                                   << QStringLiteral("Bildauflösung berechnen abgebrochen: 3 von 10 Bildern gemessen");
        QTest::newRow("Ableiten") << int(Derive) << false << bild << 3
                                  << QStringLiteral("Ableiten abgebrochen: 3 von 10 Datensätzen geprüft");
        QTest::newRow("Ersetzen") << int(Replace) << true << bild << 4
                                  << QStringLiteral("Ersetzen abgebrochen: 4 von 10 Datensätzen bearbeitet");
        QTest::newRow("Medien") << int(MediaScan) << false << QStringLiteral("LMDProgress2") << 4
                                << QStringLiteral("Scan abgebrochen: 4 von 10 Mediensätzen eingelesen");
        QTest::newRow("Disc") << int(DiscScan) << true << QStringLiteral("LMDProgress3") << 4
                              << QStringLiteral("Scan abgebrochen: 4 von 10 Mediensätzen eingelesen");
        QTest::newRow("Ordnerbaum")
            << int(Tree) << false << bild << 4
            << QStringLiteral(
                   "Ordnerbaum abgebrochen: 4 von 10 Bildern eingelesen (1 Ordner, 4 neue Bilder, 0 Fehler)");
    }

    void stopsAfterTheCurrentItem()
    {
        QFETCH(int, kind);
        QFETCH(bool, byEsc);
        QFETCH(QString, bar);
        QFETCH(int, done);
        QFETCH(QString, label);

        // The catalogue gets a Typen row "bild" and a media type "*.mp3" before the window opens;
        // the deriving run is expected to set the make "bild", and the scans read mp3 files.
        WindowFixture f([](DataModule& d) {
            d.MSTypen->append();
            d.MSTypen->setValue(QStringLiteral("Typen"), QStringLiteral("bild"));
            d.MSTypen->post();
            d.MSMediaTyp->append();
            d.MSMediaTyp->setValue(QStringLiteral("Dateityp"), QStringLiteral("*.mp3"));
            d.MSMediaTyp->post();
        });
        f.window->show();
        ImagePage* page = f.window->imagePage;
        const QString folder = f.dir.path() + QStringLiteral("/Bilder/");
        const QString second = f.dir.path() + QStringLiteral("/Bilder/zweiter/");
        makePictures(folder, kind == Tree ? second : QString());
        // Gallery pages land in the configured temporary folder, or in the default temporary path
        // when none is configured.
        const QString temp =
            f.context.values.TempFolder.isEmpty() ? f.context.paths.tempFolder : f.context.values.TempFolder;
        TableObject* bildTable = f.data->MSBild;

        // Kinds that work on records get them from a whole import first.
        if (kind == Gallery || kind == Resolution || kind == Derive || kind == Replace) {
            f.dialogs.fileAnswers.enqueue({folder + QStringLiteral("bild01.jpg")});
            f.action("OhneVorschauffnenalleDatenstze1")->trigger();
            QCOMPARE(bildTable->recordCount(), itemCount);
        }
        if (kind == MediaScan || kind == DiscScan) {
            for (int i = 1; i <= itemCount; ++i)
                writeFile(f.dir.path() + QStringLiteral("/Musik/lied%1.mp3").arg(i, 2, 10, QLatin1Char('0')), "x");
        }

        // The user stops the run once its bar shows 30 %, after trying other input first.
        auto* progress = f.window->findChild<QProgressBar*>(bar);
        QVERIFY(progress);
        QPushButton* button = progress->parentWidget()->findChild<QPushButton*>(QStringLiteral("btnAbbrechen"));
        QVERIFY(button);
        QVERIFY(button->isHidden());
        // The right area before the run, compared afterwards to show that the SpeedButton1 click
        // made during the run had no effect.
        const auto viewsBefore = page->rightArea();
        bool stopped = false;
        bool buttonShown = false;
        // stopped limits the handler to one stop, so later value changes are ignored. buttonShown
        // records whether the cancel button was visible and enabled while the run was still going.
        QObject::connect(progress, &QProgressBar::valueChanged, progress, [&](int value) {
            if (stopped || value < 30)
                return;
            stopped = true;
            buttonShown = button->isVisible() && button->isEnabled();
            QTest::mouseClick(page->SpeedButton1, Qt::LeftButton);
            if (byEsc)
                QTest::keyClick(f.window.get(), Qt::Key_Escape);
            else
                QTest::mouseClick(button, Qt::LeftButton);
        });

        // Each case starts its run through the command a user would pick; file and folder requests
        // are answered from the queues filled just before.
        switch (Kind(kind)) {
        case Import:
            f.dialogs.fileAnswers.enqueue({folder + QStringLiteral("bild01.jpg")});
            f.action("OhneVorschauffnenalleDatenstze1")->trigger();
            break;
        case Gallery: {
            CatalogueGrid* grid = page->cxGrid1;
            grid->setMultiSelect(true);
            grid->view()->selectAll();
            QCOMPARE(grid->selectedRows().size(), itemCount);
            f.action("SelektierteDatenstzeimIEanzeigen2")->trigger();
            break;
        }
        case Resolution:
            f.action("Bildauflsungberechnen1")->trigger();
            break;
        case Derive:
            f.action("AutomarkeausDateinameableiten1")->trigger();
            break;
        case Replace:
            f.window->commands()->editEntry(QStringLiteral("dxBarEdit3"))->confirmText(QStringLiteral("Neu"));
            break;
        case MediaScan:
            f.dialogs.folderAnswers.enqueue(f.dir.path() + QStringLiteral("/Musik"));
            f.data->MSMediaTyp->first();
            f.action("AlleMediendatenladen1")->trigger();
            break;
        case DiscScan:
            f.dialogs.folderAnswers.enqueue(f.dir.path() + QStringLiteral("/Musik"));
            f.action("dxBarButton12")->trigger();
            break;
        case Tree:
            f.dialogs.folderAnswers.enqueue(folder);
            f.action("actOrdnerbaumEinscannen")->trigger();
            break;
        }
        // The checks rely on the trigger returning only after the run has ended, so the stop must
        // already have happened.
        QVERIFY(f.dialogs.errors.isEmpty());
        QVERIFY(stopped);
        QVERIFY(buttonShown);

        // The window is back; the other input of the run was dropped, not kept for later.
        QVERIFY(button->isHidden());
        QVERIFY(!QApplication::overrideCursor());
        // Pending events are delivered before comparing the right area, so any input held back
        // during the run would take effect now.
        QCoreApplication::processEvents();
        QCOMPARE(page->rightArea(), viewsBefore);

        // Media and disc scans report in Label41 on the media page; every other kind reports in
        // lblLaufergebnis on the image page.
        const QString labelName =
            kind == MediaScan || kind == DiscScan ? QStringLiteral("Label41") : QStringLiteral("lblLaufergebnis");
        QWidget* labelPage = kind == MediaScan || kind == DiscScan ? static_cast<QWidget*>(f.window->mediaPage)
                                                                   : static_cast<QWidget*>(page);
        auto* shown = labelPage->findChild<QLabel*>(labelName);
        QVERIFY(shown);
        QCOMPARE(shown->text(), label);

        // Stored file names, used by the import and tree checks.
        const QStringList names = column(bildTable, "Dateiname");
        switch (Kind(kind)) {
        case Import:
        case Tree: {
            // Every record has its thumbnail; the pictures after the stop have neither.
            QCOMPARE(bildTable->recordCount(), done);
            for (int i = 1; i <= itemCount; ++i) {
                const QString name = QStringLiteral("bild%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
                // With done = 4, bild04.jpg has a record and a TN_ thumbnail in the first folder,
                // while bild05.jpg has neither.
                QCOMPARE(names.contains(name), i <= done);
                QCOMPARE(QFile::exists(folder + QStringLiteral("thumbnail/TN_") + name), i <= done);
            }
            // The import is expected to leave a gallery page with one block per imported picture,
            // closed as a whole page; the tree run must never have reached the second folder.
            if (kind == Import)
                QCOMPARE(pageState(temp + QStringLiteral("image_1.htm")), std::make_pair(done, true));
            else
                QVERIFY(!QFile::exists(second + QStringLiteral("thumbnail")));
            break;
        }
        case Gallery:
            QVERIFY(f.shell.opened.isEmpty());
            QCOMPARE(pageState(temp + QStringLiteral("image_1.htm")), std::make_pair(done, true));
            break;
        case Resolution: {
            const QStringList resolutions = column(bildTable, "Aufloesung");
            // Rows before the stop carry the measured size of the 64 x 48 pictures, with its
            // leading space; later rows stay empty.
            for (int row = 0; row < itemCount; ++row)
                QCOMPARE(resolutions[row], row < done ? QStringLiteral(" 64 x 48") : QString());
            break;
        }
        case Derive: {
            const QStringList makes = column(bildTable, "Automarke");
            for (int row = 0; row < itemCount; ++row)
                QCOMPARE(makes[row], row < done ? QStringLiteral("bild") : QString());
            break;
        }
        case Replace:
            QCOMPARE(column(bildTable, "Beschreibung").count(QStringLiteral("Neu")), done);
            break;
        case MediaScan:
            QCOMPARE(f.data->MSMedia->recordCount(), done);
            break;
        case DiscScan:
            // The disc row stays with the files read so far.
            QCOMPARE(f.data->MSarchiv00->recordCount(), 1);
            QCOMPARE(column(f.data->MSarchiv01, "Liednr"), QStringList({u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
            QCOMPARE(f.window->discPage->findChild<QLabel*>(QStringLiteral("lblLaufergebnis"))->text(), label);
            break;
        }
    }
};

QTEST_MAIN(TestLongRun)
#include "tst_longrun.moc"
