/*
 * Runs the picture-import commands end to end through a test window. Each test calls picturesIn to
 * fill a folder with three generated pictures, queues the answers the faked dialogs will give, and
 * triggers a command action by name. It then checks the grid, the scan state, the thumbnails, the
 * gallery page and daten.txt. WindowFixture supplies the window, the data module, a temporary
 * directory and a record of every dialog shown, and windowIsBack checks the state each run must
 * restore. Every test runs once per backend row, and ORDNIX_INIT_BACKEND runs before each test.
 */
#include "PictureFixtures.h"
#include "gridtools/CatalogueGrid.h"
#include "images/ImagePage.h"
#include "platform/CodePage.h"
#include "support/Backends.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

using namespace PictureFixtures;

namespace {

// Writes b.jpg (red), a.jpg (blue) and c.png (green), each 320×240, into a Bilder/ subfolder of
// the fixture directory. It returns that folder with its trailing slash, so callers can append
// file names directly. The names are written out of alphabetical order, which lets a test see
// whether a.jpg is the first record.
QString picturesIn(WindowFixture& f)
{
    const QString folder = f.dir.path() + QStringLiteral("/Bilder/");
    QDir().mkpath(folder);
    const std::pair<const char*, QColor> pictures[] = {{"b.jpg", Qt::red}, {"a.jpg", Qt::blue}, {"c.png", Qt::green}};
    for (const auto& [name, colour] : pictures)
        write(folder + QLatin1String(name),
              encoded(filled(320, 240, colour), QFileInfo(QLatin1String(name)).suffix().toLatin1().constData()));
    return folder;
}

// What every run leaves behind, also a failed one: the window usable again.
void windowIsBack(WindowFixture& f)
{
    // Each check covers one piece of window state a run changes; recNo 0 means the first record is
    // current once the run is over.
    QVERIFY(f.window->imagePage->LMDProgress1->isHidden());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!f.data->MSBild->controlsDisabled());
    QCOMPARE(f.data->MSBild->state(), TableObject::State::Browse);
    QCOMPARE(f.data->MSBild->recNo(), 0);
}

} // namespace

class TestImageCommands : public QObject
{
    Q_OBJECT

private slots:
    // Adds global data rows, so QTest runs every test function once for each backend row that
    // Backends::addRows adds.
    void initTestCase_data() { Backends::addRows(); }
    // Test mode points QStandardPaths at test-only locations, so the runs leave the user's real
    // folders alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { ORDNIX_INIT_BACKEND(); }

    // Covers the four commands: with or without the preview dialog, each importing either the
    // whole folder or only the picked pictures.
    void commandsImportPictures_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("withPreview");
        QTest::addColumn<bool>("onlyPicked");
        QTest::newRow("mit Vorschau, alle") << QStringLiteral("newopen") << true << false;
        QTest::newRow("mit Vorschau, selektierte") << QStringLiteral("ffnenselektierteDatenstze1") << true << true;
        QTest::newRow("ohne Vorschau, alle") << QStringLiteral("OhneVorschauffnenalleDatenstze1") << false << false;
        QTest::newRow("ohne Vorschau, selektierte")
            << QStringLiteral("OhneVorschauffnenselektierteDatenstze1") << false << true;
    }

    void commandsImportPictures()
    {
        QFETCH(QString, command);
        QFETCH(bool, withPreview);
        QFETCH(bool, onlyPicked);
        WindowFixture f;
        const QString folder = picturesIn(f);
        // The file dialog answers with c.png and a.jpg, in that order. The picked-only commands
        // must turn exactly these two into records and list them sorted in daten.txt.
        f.dialogs.fileAnswers.enqueue({folder + QStringLiteral("c.png"), folder + QStringLiteral("a.jpg")});

        f.window->commands()->action(command)->trigger();

        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(QLatin1Char('\n'))));
        // Only the preview commands open a dialog, titled ImagePage::openDialogTitle(); the others
        // record no title at all.
        QCOMPARE(f.dialogs.titles, withPreview ? QStringList{ImagePage::openDialogTitle()} : QStringList());
        ImagePage* page = f.window->imagePage;
        QCOMPARE(page->cxGrid1->view()->model()->rowCount(), onlyPicked ? 2 : 3);
        // GallerySource is 1 when only picked pictures are imported and 0 when the whole folder
        // is.
        QCOMPARE(page->scan.GallerySource, onlyPicked ? 1 : 0);
        QCOMPARE(page->scan.PictureFolder, folder);
        // The thumbnail name is TN_ plus the stem plus .jpg, here TN_a.jpg inside the folder's
        // thumbnail subfolder.
        QVERIFY(QFile::exists(folder + QStringLiteral("thumbnail/TN_a.jpg")));
        // The preview shows the first record's thumbnail (a.jpg, blue), not the last one made.
        const QImage shown = page->Image1->pixmap().toImage();
        QVERIFY(!shown.isNull());
        // Tests the centre pixel of the blue picture with a threshold of 200, which leaves room
        // for JPEG loss and scaling.
        QVERIFY(qBlue(shown.pixel(shown.width() / 2, shown.height() / 2)) > 200);
        QVERIFY(QFile::exists(f.context.values.TempFolder + QStringLiteral("image_1.htm")));
        QFile list(f.context.values.TempFolder + QStringLiteral("daten.txt"));
        if (onlyPicked) {
            QVERIFY(list.open(QIODevice::ReadOnly));
            // Names are in sorted order, and each line ends in CRLF.
            QCOMPARE(list.readAll(), QByteArray("a.jpg\r\nc.png\r\n"));
            QCOMPARE(page->ListBox1->count(), 2);
        } else {
            // Importing the whole folder writes no daten.txt.
            QVERIFY(!list.exists());
        }
        windowIsBack(f);
    }

    void cancelledDialogChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* name : {"newopen", "ffnenselektierteDatenstze1", "OhneVorschauffnenalleDatenstze1",
                                 "OhneVorschauffnenselektierteDatenstze1"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // No file answer is queued, which the test uses as a cancelled dialog. No record may be added,
    // and neither daten.txt nor the gallery page may appear.
    void cancelledDialogChangesNothing()
    {
        QFETCH(QString, command);
        WindowFixture f;
        picturesIn(f);
        f.window->commands()->action(command)->trigger();
        QCOMPARE(f.data->MSBild->recordCount(), 0);
        // TempFolder stays empty if the run never set it; in that case the fixture's default temp
        // path is checked instead.
        const QString temp =
            f.context.values.TempFolder.isEmpty() ? f.context.paths.tempFolder : f.context.values.TempFolder;
        QVERIFY(!QFile::exists(temp + QStringLiteral("daten.txt")));
        QVERIFY(!QFile::exists(temp + QStringLiteral("image_1.htm")));
        QVERIFY(f.dialogs.errors.isEmpty());
    }

    // Damaged pictures do not stop the scan; one message at its end names them (at most 20),
    // and "Liste speichern…" saves all of them.
    void passedOverPicturesAreReportedAtTheEnd_data()
    {
        // damaged is the number of unreadable files added beside the three good pictures; saveList
        // is the answer given to the message's save action.
        QTest::addColumn<int>("damaged");
        QTest::addColumn<bool>("saveList");
        QTest::newRow("none: no message") << 0 << false;
        QTest::newRow("one, list not saved") << 1 << false;
        QTest::newRow("23, list saved") << 23 << true;
    }

    void passedOverPicturesAreReportedAtTheEnd()
    {
        QFETCH(int, damaged);
        QFETCH(bool, saveList);
        WindowFixture f;
        const QString folder = picturesIn(f);
        QStringList names;
        for (int i = 1; i <= damaged; ++i) {
            // Names are zero-padded to two digits (kaputt01.jpg … kaputt23.jpg), so their sort
            // order follows their number and names[i] matches the i-th entry of the message.
            names.append(QStringLiteral("kaputt%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            // Plain text under a .jpg name, so it cannot be decoded as a picture.
            write(folder + names.last(), "kein Bild");
        }
        const QString listFile = f.dir.path() + QStringLiteral("/liste.txt");
        // The queues are consumed in order: the file dialog picks a.jpg, the message's action gets
        // saveList, and the save dialog gets listFile.
        f.dialogs.fileAnswers.enqueue({folder + QStringLiteral("a.jpg")});
        f.dialogs.actionAnswers.enqueue(saveList);
        f.dialogs.saveAnswers.enqueue(listFile);

        f.window->commands()->action(QStringLiteral("OhneVorschauffnenalleDatenstze1"))->trigger();

        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(QLatin1Char('\n'))));
        // The damaged files get no record, so only the three good pictures remain.
        QCOMPARE(f.window->imagePage->cxGrid1->view()->model()->rowCount(), 3);
        windowIsBack(f);
        // With no damaged file there is no message at all.
        QCOMPARE(f.dialogs.messages.size(), damaged ? 1 : 0);
        QCOMPARE(QFile::exists(listFile), saveList);
        if (!damaged)
            return;
        QCOMPARE(f.dialogs.actions, QStringList{QStringLiteral("actListeSpeichern Liste speichern…")});
        const QString message = f.dialogs.messages.first();
        QVERIFY2(message.startsWith(damaged == 1
                                        ? QStringLiteral("1 Bild konnte nicht importiert werden:")
                                        : QStringLiteral("%1 Bilder konnten nicht importiert werden:").arg(damaged)),
                 qPrintable(message));
        // Only the first 20 names appear in the message. With 23 damaged files, the last three are
        // summed up as "… und 3 weitere".
        for (int i = 0; i < damaged; ++i) {
            const QString line =
                QStringLiteral("\n%1 – Das Bild „%2%1“ kann nicht gelesen werden").arg(names[i], folder);
            QCOMPARE(message.contains(line), i < 20);
        }
        QCOMPARE(message.contains(QStringLiteral("… und 3 weitere")), damaged == 23);
        if (!saveList)
            return;
        QFile file(listFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved file lists every damaged picture, not only the 20 shown, one per line as the
        // name, a tab and the reason.
        const QStringList lines = CodePage::decodeListFile(file.readAll());
        QCOMPARE(lines.size(), damaged);
        for (int i = 0; i < damaged; ++i)
            QVERIFY2(lines[i].startsWith(names[i] + QStringLiteral("\tDas Bild „") + folder + names[i]),
                     qPrintable(lines[i]));
    }

    // A folder whose thumbnails cannot be written gets them in the cache, and the preview and
    // the gallery pages find them there.
    void thumbnailsOfAnUnwritableFolderComeFromTheCache()
    {
        WindowFixture f;
        const QString folder = picturesIn(f);
        // A plain file named thumbnail takes the place of the folder the thumbnails would go into.
        write(folder + QStringLiteral("thumbnail"), "kein Ordner");
        f.dialogs.fileAnswers.enqueue({folder + QStringLiteral("a.jpg")});

        f.window->commands()->action(QStringLiteral("newopen"))->trigger();

        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(QLatin1Char('\n'))));
        QVERIFY(f.dialogs.messages.isEmpty());
        QCOMPARE(f.data->MSBild->recordCount(), 3);
        const QImage shown = f.window->imagePage->Image1->pixmap().toImage();
        QVERIFY(!shown.isNull());
        QVERIFY(qBlue(shown.pixel(shown.width() / 2, shown.height() / 2)) > 200);
        QFile page(f.context.values.TempFolder + QStringLiteral("image_1.htm"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        // Each of the three picture blocks loads its thumbnail from the cache, so the cache path
        // appears exactly three times.
        const QByteArray cacheLink = QByteArray("src=\"file://") + QFile::encodeName(f.context.paths.thumbnailCache);
        QCOMPARE(page.readAll().count(cacheLink), 3);
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets and the override cursor need.
QTEST_MAIN(TestImageCommands)
#include "tst_imagecommands.moc"
