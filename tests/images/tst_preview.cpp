/*
 * Tests the picture preview of the image page: how a catalogued folder URL becomes picture and
 * thumbnail paths, which triggers refresh the status line, thumbnail and large picture, how the
 * zoom and info actions switch the right-hand area, how a resolution run fills Aufloesung, and how
 * selected records become a list file plus paged HTML files. Each test builds a WindowFixture from
 * a callback that writes picture files into a temporary directory and appends MSBild records in
 * order. The fixture collects error dialogs, messages and shell opens, and the tests assert on
 * those collections afterwards. Tests that need the form's activation call showWindow before
 * acting.
 */
#include "PictureFixtures.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/NavigatorBar.h"
#include "images/ImagePage.h"
#include "images/Preview.h"
#include "images/SelectionGallery.h"
#include "platform/FileUrl.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace PictureFixtures;
using namespace Qt::StringLiterals;

namespace {

// One catalogue entry for the catalogue helper; the catalogued name and the file written to disk
// are kept apart, so a record can point at a file of another letter case or at no file at all.
struct Picture
{
    const char* name;     // as catalogued
    const char* fileName; // on disk; nullptr: missing
    // Fill colour of both the picture and its thumbnail, so colourOf can tell which record a label
    // shows.
    QColor colour;
    // Pixel size of the written picture, which is what a stored resolution must report, e.g. {50,
    // 20} is stored as " 50 x 20".
    QSize size;
};

// Three pictures of different colour and size, each with its thumbnail; "c.jpg" is catalogued
// with another letter case than its file "c.JPG".
const Picture threePictures[] = {
    {"a.jpg", "a.jpg", Qt::red, {40, 30}},
    {"b.jpg", "b.jpg", Qt::green, {50, 20}},
    {"c.jpg", "c.JPG", Qt::blue, {60, 40}},
};

// Appends and posts one MSBild record; Dateipfad holds the folder as a file URL, Automarke is
// fixed, and the description defaults to "Front", which ends the status lines checked below.
void addRecord(DataModule& d, const QString& folder, const QString& name, const QString& thumb,
               const QString& description = QStringLiteral("Front"))
{
    TableObject* t = d.MSBild;
    t->append();
    t->setValue(QStringLiteral("Dateipfad"), folderToFileUrl(folder));
    t->setValue(QStringLiteral("Dateiname"), name);
    t->setValue(QStringLiteral("Thumbname"), thumb);
    t->setValue(QStringLiteral("Automarke"), QStringLiteral("Audi"));
    t->setValue(QStringLiteral("Beschreibung"), description);
    t->post();
}

// Writes the pictures (and thumbnails) into dir/Bilder/ and catalogues them in this order.
std::function<void(DataModule&)> catalogue(const QString& dir, QList<Picture> pictures)
{
    // Folder and pictures are captured by value, so the callback stays valid after catalogue has
    // returned.
    return [dir, pictures](DataModule& d) {
        const QString folder = dir + QStringLiteral("/Bilder/");
        // One mkpath creates both Bilder/ and its thumbnail subfolder before any file is written
        // into them.
        QDir().mkpath(folder + QStringLiteral("thumbnail"));
        for (const Picture& p : pictures) {
            // completeBaseName drops only the last suffix and comes from the catalogued name, not
            // the disk name: "c.jpg" gives "c", so the thumbnail is "TN_c.jpg" even though the
            // picture file is "c.JPG".
            const QString stem = QFileInfo(QLatin1String(p.name)).completeBaseName();
            const QString thumb = QStringLiteral("TN_") + stem + QStringLiteral(".jpg");
            // With a null fileName neither picture nor thumbnail is written, yet the record is
            // still catalogued below, giving a record whose files are absent.
            if (p.fileName) {
                // The picture's content is written in png format whatever its extension says, at
                // the size from the entry.
                write(folder + QLatin1String(p.fileName),
                      encoded(filled(p.size.width(), p.size.height(), p.colour), "png"));
                // Every thumbnail is 16 x 12, so only its colour tells the records apart.
                write(folder + QStringLiteral("thumbnail/") + thumb, encoded(filled(16, 12, p.colour), "jpeg"));
            }
            // The record carries the catalogued name, so for "c.jpg" the catalogue and the disk
            // differ in letter case.
            addRecord(d, folder, QLatin1String(p.name), thumb);
        }
    };
}

// 'r', 'g' or 'b' for the colour a label shows, '-' for none.
char colourOf(const QLabel* label)
{
    // A label with no pixmap yields a null image, reported as '-'.
    const QImage image = label->pixmap().toImage();
    if (image.isNull())
        return '-';
    // Only the centre pixel is sampled, and the thresholds are loose so that colours shifted by
    // JPEG encoding still match; any other colour gives '?', which no test expects.
    const QRgb p = image.pixel(image.width() / 2, image.height() / 2);
    if (qRed(p) > 200 && qGreen(p) < 100)
        return 'r';
    if (qGreen(p) > 200 && qRed(p) < 100)
        return 'g';
    if (qBlue(p) > 200)
        return 'b';
    return '?';
}

// Shows the window and waits until it is exposed, then makes the first record current and runs the
// form's activation by hand, so each test starts on row 0 with activation done.
void showWindow(WindowFixture& f)
{
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QTest::qWait(20); // the first activation
    // Row 0 is made current before FormActivate, so the activation runs with the first record
    // current.
    f.data->MSBild->first();
    f.window->FormActivate();
}

// Finds the column by its header caption rather than a fixed index; when no caption matches it
// returns an invalid index.
QModelIndex cell(ImagePage* page, int row, const QString& caption)
{
    QAbstractItemModel* model = page->cxGrid1->view()->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() == caption)
            return model->index(row, c);
    }
    return {};
}

// Reads the stored Aufloesung of a table row directly, independent of the grid's order; a null
// field gives an empty string.
QString aufloesung(WindowFixture& f, int row)
{
    TableObject* t = f.data->MSBild;
    return t->valueAt(row, t->fieldIndex(QStringLiteral("Aufloesung"))).toString();
}

// All collected error texts on separate lines, used as the failure message of QVERIFY2.
QString errors(const WindowFixture& f)
{
    return f.dialogs.errors.join(QLatin1Char('\n'));
}

// A file that cannot be opened reads as empty, so a missing file and an empty file compare the
// same.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points the standard locations at test-only folders, so the run stays away from the
    // user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each row maps a Dateipfad URL and Thumbname to the expected paths: a local URL loses its
    // scheme, a UNC URL under a known mount becomes the mount path, an unknown host stays as a
    // //host path, and an empty Thumbname leaves the bare thumbnail folder. The doubled slash
    // comes from the folder's trailing slash followed by "/thumbnail/".
    void previewPathsAndStatusLine_data()
    {
        QTest::addColumn<QString>("dateipfad");
        QTest::addColumn<QString>("thumbname");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("thumbnail");
        QTest::newRow("lokal") << u"file:///home/anna/Bilder/"_s << u"TN_a.jpg"_s << u"/home/anna/Bilder/a.jpg"_s
                               << u"/home/anna/Bilder//thumbnail/TN_a.jpg"_s;
        QTest::newRow("Netzwerk, eingehängt") << u"file:////server/share/Bilder/"_s << u"TN_a.jpg"_s
                                              << u"/mnt/nas/Bilder/a.jpg"_s << u"/mnt/nas/Bilder//thumbnail/TN_a.jpg"_s;
        QTest::newRow("Netzwerk, fremd") << u"file:////other/share/Bilder/"_s << u"TN_a.jpg"_s
                                         << u"//other/share/Bilder/a.jpg"_s
                                         << u"//other/share/Bilder//thumbnail/TN_a.jpg"_s;
        QTest::newRow("leerer Thumbname") << u"file:///home/anna/Bilder/"_s << u""_s << u"/home/anna/Bilder/a.jpg"_s
                                          << u"/home/anna/Bilder//thumbnail/"_s;
    }

    void previewPathsAndStatusLine()
    {
        QFETCH(QString, dateipfad);
        QFETCH(QString, thumbname);
        // Only //server/share is mounted, at /mnt/nas; that is why the second row resolves to a
        // local path and the third keeps its host.
        const MountTable mounts({{QStringLiteral("/mnt/nas"), QStringLiteral("//server/share")}});
        const Preview::Paths paths = Preview::BuildPreviewPaths(dateipfad, QStringLiteral("a.jpg"), thumbname, mounts);
        QTEST(paths.picture, "picture");
        QTEST(paths.thumbnail, "thumbnail");

        // This half does not depend on the data row: the status line joins Dateipfad as stored
        // with the file name, then the resolution, Automarke and Beschreibung, separated by "**".
        WindowFixture f([&](DataModule& d) {
            addRecord(d, QStringLiteral("C:/Bilder/"), QStringLiteral("x.jpg"), QString());
            // Dateipfad is overwritten after addRecord with an unusual URL, so the expected line
            // shows the field copied verbatim, not normalised.
            d.MSBild->setValue(QStringLiteral("Dateipfad"), QStringLiteral("file://C:/Bilder/"));
            // resolutionText({800, 600}) gives " 800 x 600" with its leading space, which is why
            // the expected line has "** 800 x 600**".
            d.MSBild->setValue(QStringLiteral("Aufloesung"), Preview::resolutionText({800, 600}));
            d.MSBild->post();
        });
        QCOMPARE(Preview::statusLine(f.data->MSBild),
                 QStringLiteral("file://C:/Bilder/x.jpg** 800 x 600**Audi**Front"));
    }

    // Which steps a trigger runs: the status line and thumbnail always follow the record the
    // trigger made current; the large picture is read only while it is shown; Previous stores
    // the resolution of the record it moved to. Keyboard moves show nothing.
    void triggers_data()
    {
        // Columns: the trigger, whether the zoom is on first, the starting row, the row whose
        // status line and thumbnail must appear, the large picture's colour, and what row 1's
        // Aufloesung holds afterwards.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("shownRow"); // whose status line and thumbnail
        QTest::addColumn<char>("large");
        QTest::addColumn<QString>("stored"); // Aufloesung of row 1 afterwards
        // A cell click on row 1 in the details view shows green b.jpg's status and thumbnail but
        // no large picture.
        QTest::newRow("Zellklick, Details") << u"click"_s << false << 0 << 1 << '-' << u""_s;
        QTest::newRow("Zellklick, Zoom") << u"click"_s << true << 0 << 1 << 'g' << u""_s;
        // Editing makes row 1 current and refreshes status and thumbnail, while the large picture
        // keeps row 0's red.
        QTest::newRow("Bearbeiten, Zoom") << u"edit"_s << true << 0 << 1 << 'r' << u""_s;
        // The Down key moves the record from 0 to 1, but status line and thumbnail still show row
        // 0.
        QTest::newRow("Taste, Zoom") << u"key"_s << true << 0 << 0 << 'r' << u""_s;
        QTest::newRow("Next, Details") << u"next"_s << false << 0 << 1 << '-' << u""_s;
        QTest::newRow("Next, Zoom") << u"next"_s << true << 0 << 1 << 'g' << u""_s;
        // Previous from row 2 lands on row 1 and stores b.jpg's 50 x 20 size there, whether or not
        // the zoom is on.
        QTest::newRow("Previous, Details") << u"prior"_s << false << 2 << 1 << '-' << u" 50 x 20"_s;
        QTest::newRow("Previous, Zoom") << u"prior"_s << true << 2 << 1 << 'g' << u" 50 x 20"_s;
        // Last reaches c.jpg, whose file is c.JPG; the blue large picture shows the file is found
        // despite the letter case.
        QTest::newRow("Last, Zoom, Endung anders geschrieben") << u"last"_s << true << 0 << 2 << 'b' << u""_s;
        // Jump Back from row 2 shows row 0 here.
        QTest::newRow("Jump Back, Details") << u"jumpBack"_s << false << 2 << 0 << '-' << u""_s;
    }

    void triggers()
    {
        QFETCH(QString, action);
        QFETCH(bool, zoomed);
        QFETCH(int, start);
        QFETCH(int, shownRow);
        QFETCH(char, large);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        // Copies the three fixture pictures into the catalogue in their array order.
        WindowFixture f(catalogue(dir.path(), {std::begin(threePictures), std::end(threePictures)}));
        showWindow(f);
        ImagePage* page = f.window->imagePage;
        QTableView* view = page->cxGrid1->view();
        // The start row is set on the table directly, not through a trigger under test.
        f.data->MSBild->moveTo(start);
        if (zoomed)
            f.action("dxBarLargeButton2")->trigger();
        QCOMPARE(f.context.values.ZoomActive, zoomed);

        // Click and edit both act on row 1's Beschreibung cell; the key and navigator cases reach
        // their row by moving instead.
        const QModelIndex target = cell(page, 1, QStringLiteral("Beschreibung"));
        if (action == QLatin1String("click")) {
            // visualRect is in viewport coordinates, which is what a click on the viewport
            // expects.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(target).center());
        } else if (action == QLatin1String("edit")) {
            view->setCurrentIndex(target);
            view->edit(target);
        } else if (action == QLatin1String("key")) {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Down);
            // Confirms the key really moved the record, so an unchanged status line is the
            // keyboard rule and not a failed move.
            QCOMPARE(f.data->MSBild->recNo(), start + 1);
        } else {
            // Any action name not listed here falls through to Jump Back.
            const NavButton button = action == QLatin1String("next")    ? NavButton::Next
                                     : action == QLatin1String("prior") ? NavButton::Prior
                                     : action == QLatin1String("last")  ? NavButton::Last
                                                                        : NavButton::JumpBack;
            page->abcNavPanel2->button(button)->click();
        }

        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(errors(f)));
        // Indexed by row: threePictures is red, green, blue in that order.
        const char colours[] = {'r', 'g', 'b'};
        const QString name = QLatin1String(threePictures[shownRow].name);
        // The status line must contain the catalogued name followed by "**", so row 2 matches
        // "c.jpg" rather than "c.JPG".
        QVERIFY2(page->statusSummary->text().contains(QStringLiteral("/Bilder/") + name + QStringLiteral("**")),
                 qPrintable(page->statusSummary->text()));
        QCOMPARE(colourOf(page->Image1), colours[shownRow]);
        QCOMPARE(colourOf(page->Image2), large);
        // Only row 1 may receive a stored resolution; rows 0 and 2 stay empty in every case, so
        // Previous stores on the record it moved to and nowhere else.
        QCOMPARE(aufloesung(f, 1), stored);
        QCOMPARE(aufloesung(f, 0), QString());
        QCOMPARE(aufloesung(f, 2), QString());
    }

    void failingPictures()
    {
        QTemporaryDir dir;
        // The middle record has no files, and the third is written with the same letter case as
        // catalogued.
        WindowFixture f(catalogue(dir.path(), {{"a.jpg", "a.jpg", Qt::red, {40, 30}},
                                               {"fehlt.jpg", nullptr, Qt::red, {1, 1}},
                                               {"c.jpg", "c.jpg", Qt::blue, {60, 40}}}));
        showWindow(f);
        ImagePage* page = f.window->imagePage;

        // Previous onto a record without picture: the status line shows it, nothing is stored.
        f.data->MSBild->moveTo(2);
        // Previous from row 2 onto the missing picture gives exactly one error naming it, yet the
        // status line still follows and no resolution is stored.
        page->abcNavPanel2->button(NavButton::Prior)->click();
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors.first().contains(QStringLiteral("fehlt.jpg")), qPrintable(errors(f)));
        QVERIFY(page->statusSummary->text().contains(QStringLiteral("fehlt.jpg**")));
        QCOMPARE(aufloesung(f, 1), QString());

        // A zoom that fails has switched the views but leaves the flag off and the cursor back.
        f.dialogs.errors.clear();
        // Zooming onto the same missing picture switches to the picture area but leaves ZoomActive
        // off and no override cursor behind.
        f.action("dxBarLargeButton2")->trigger();
        QCOMPARE(f.dialogs.errors.size(), 1);
        QCOMPARE(page->rightArea(), ImagePage::RightArea::Picture);
        QVERIFY(!f.context.values.ZoomActive);
        QVERIFY(!QApplication::overrideCursor());

        // An empty Thumbname names the thumbnail folder itself, which is no picture.
        f.dialogs.errors.clear();
        f.data->MSBild->moveTo(0);
        // With Thumbname emptied, row 0's thumbnail path ends at the thumbnail folder itself.
        f.data->MSBild->setValue(QStringLiteral("Thumbname"), QString());
        f.data->MSBild->post();
        // Moving to row 2 first makes First a real move back onto row 0, which reads that
        // thumbnail path and reports one error naming the path ending in "/thumbnail/".
        f.data->MSBild->moveTo(2);
        page->abcNavPanel2->button(NavButton::First)->click();
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors.first().contains(QStringLiteral("/thumbnail/“")), qPrintable(errors(f)));
    }

    // Commands in order: zoom (toolbar), thumb (click on Image1), large (click on Image2),
    // info (toolbar), activate (the main window's activation).
    void viewStates_data()
    {
        // Commands are space-separated; the area is Picture, Languages or Details. Rows show that
        // a thumbnail click after zoom returns to Details and clears the flag, a large-picture
        // click without zoom does nothing, info after zoom shows Languages, and activation keeps
        // the picture area but clears the flag, so the next zoom only sets the flag again.
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QString>("area");
        QTest::addColumn<bool>("zoomActive");
        QTest::newRow("Zoom") << u"zoom"_s << u"Picture"_s << true;
        QTest::newRow("Zoom, Zoom") << u"zoom thumb"_s << u"Details"_s << false;
        QTest::newRow("Zoom, Klick, Zoom") << u"thumb large zoom"_s << u"Picture"_s << true;
        QTest::newRow("Klick ohne Zoom") << u"large"_s << u"Details"_s << false;
        QTest::newRow("Zoom, Info") << u"zoom info"_s << u"Languages"_s << false;
        QTest::newRow("Zoom, Info, Info") << u"zoom info info"_s << u"Details"_s << false;
        QTest::newRow("Info, Zoom, Zoom") << u"info zoom zoom"_s << u"Details"_s << false;
        QTest::newRow("Zoom, Aktivierung") << u"zoom activate"_s << u"Picture"_s << false;
        QTest::newRow("Zoom, Aktivierung, Zoom") << u"zoom activate zoom"_s << u"Picture"_s << true;
        QTest::newRow("Zoom, Aktivierung, Zoom, Zoom") << u"zoom activate zoom zoom"_s << u"Details"_s << false;
    }

    void viewStates()
    {
        QFETCH(QString, commands);
        QFETCH(QString, area);
        QFETCH(bool, zoomActive);
        QTemporaryDir dir;
        WindowFixture f(catalogue(dir.path(), {std::begin(threePictures), std::end(threePictures)}));
        showWindow(f);
        ImagePage* page = f.window->imagePage;
        // Any word other than the four listed runs the form's activation.
        for (const QString& command : commands.split(QLatin1Char(' '))) {
            if (command == QLatin1String("zoom"))
                f.action("dxBarLargeButton2")->trigger();
            else if (command == QLatin1String("thumb"))
                QTest::mouseClick(page->Image1, Qt::LeftButton);
            else if (command == QLatin1String("large"))
                QTest::mouseClick(page->Image2, Qt::LeftButton);
            else if (command == QLatin1String("info"))
                f.action("dxBarLargeButton3")->trigger();
            else
                f.window->FormActivate();
        }
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(errors(f)));
        // Any area text other than Picture or Languages is expected as Details.
        const ImagePage::RightArea expected = area == QLatin1String("Picture")     ? ImagePage::RightArea::Picture
                                              : area == QLatin1String("Languages") ? ImagePage::RightArea::Languages
                                                                                   : ImagePage::RightArea::Details;
        QCOMPARE(page->rightArea(), expected);
        QCOMPARE(f.context.values.ZoomActive, zoomActive);
        // Whenever the zoom has just opened, the large picture is the current record's.
        if (zoomActive)
            QCOMPARE(colourOf(page->Image2), 'r');
    }

    // A 2400 x 1600 picture in a 1400 x 1000 window must be scaled to the panel and rescaled
    // whenever the window is resized.
    void largePictureFollowsThePanel()
    {
        QTemporaryDir dir;
        const Picture big[] = {{"gross.jpg", "gross.jpg", Qt::red, {2400, 1600}}};
        WindowFixture f(catalogue(dir.path(), {std::begin(big), std::end(big)}));
        f.window->resize(1400, 1000);
        showWindow(f);
        ImagePage* page = f.window->imagePage;
        f.action("dxBarLargeButton2")->trigger();
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(errors(f)));
        // Fits means non-empty, inside Panel1's contents rect and touching at least one side; e.g.
        // a 3:2 picture in a 900 x 900 box fits at 900 x 600, with width equal and height inside.
        auto fits = [page] {
            const QSize shown = page->Image2->pixmap().size();
            const QSize box = page->Panel1->contentsRect().size();
            return !shown.isEmpty() && shown.width() <= box.width() && shown.height() <= box.height() &&
                   (shown.width() == box.width() || shown.height() == box.height());
        };
        QVERIFY(fits());
        const QSize before = page->Image2->pixmap().size();

        f.window->resize(1000, 700);
        // QTRY_VERIFY keeps processing events until the resize has reached the picture, then the
        // new size must fit again and still be the red picture.
        QTRY_VERIFY(page->Image2->pixmap().size() != before);
        QVERIFY(fits());
        QCOMPARE(colourOf(page->Image2), 'r');
        f.window->resize(1400, 1000);
        // Growing back must give exactly the earlier size, so the shown size depends on the panel
        // alone.
        QTRY_COMPARE(page->Image2->pixmap().size(), before);
    }

    // The large picture is decoded no larger than it can be shown; the resolution Previous stores
    // is still the picture's own.
    void largePictureKeepsItsFullSize()
    {
        QTemporaryDir dir;
        // Record 0 is 4000 x 3000 red and record 1 a small green one; the zoom is switched on at
        // record 1 and Previous moves onto the large one.
        const Picture pictures[] = {{"gross.jpg", "gross.jpg", Qt::red, {4000, 3000}},
                                    {"klein.jpg", "klein.jpg", Qt::green, {40, 30}}};
        WindowFixture f(catalogue(dir.path(), {std::begin(pictures), std::end(pictures)}));
        showWindow(f);
        ImagePage* page = f.window->imagePage;
        f.data->MSBild->moveTo(1);
        f.action("dxBarLargeButton2")->trigger();
        page->abcNavPanel2->button(NavButton::Prior)->click();
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(errors(f)));
        QCOMPARE(colourOf(page->Image2), 'r');
        // The shown pixmap is narrower than 2000 pixels, yet the stored value is the full 4000 x
        // 3000, so it cannot come from the pixmap.
        QVERIFY(page->Image2->pixmap().width() < 2000);
        QCOMPARE(aufloesung(f, 0), u" 4000 x 3000"_s);
    }

    void resolutionRun_data()
    {
        // Columns: whether each of the first pictures has its file, the Aufloesung expected per
        // row, the name the end message must list, and the current row after the run.
        QTest::addColumn<QList<bool>>("present");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("skipped"); // the picture named in the end message
        QTest::addColumn<int>("currentAfter");
        QTest::newRow("alle lesbar") << QList<bool>{true, true, true}
                                     << QStringList{u" 40 x 30"_s, u" 50 x 20"_s, u" 60 x 40"_s} << QString() << 0;
        // A picture that cannot be measured keeps its record as it was; the run goes on.
        QTest::newRow("zweites fehlt") << QList<bool>{true, false, true}
                                       << QStringList{u" 40 x 30"_s, u""_s, u" 60 x 40"_s} << u"b.jpg"_s << 0;
        // With no records at all the run shows no message and the table reports recNo -1.
        QTest::newRow("leer") << QList<bool>{} << QStringList{} << QString() << -1;
    }

    void resolutionRun()
    {
        QFETCH(QList<bool>, present);
        QFETCH(QStringList, expected);
        QFETCH(QString, skipped);
        QFETCH(int, currentAfter);
        QTemporaryDir dir;
        QList<Picture> pictures;
        // Takes as many pictures from threePictures as present has entries and drops the file of
        // each absent one.
        for (qsizetype i = 0; i < present.size(); ++i) {
            Picture p = threePictures[i];
            if (!present[i])
                p.fileName = nullptr;
            pictures.append(p);
        }
        WindowFixture f(catalogue(dir.path(), pictures));
        ImagePage* page = f.window->imagePage;
        // The window is never shown here; the status line before the run must equal the one after
        // it.
        const QString statusBefore = page->statusSummary->text();
        // Starting on the last record makes a return to row 0 after the run a real change.
        f.data->MSBild->last();

        f.action("Bildauflsungberechnen1")->trigger();

        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(errors(f)));
        // A message appears only when a picture was skipped; it opens with the count sentence and
        // lists each skipped picture on its own line, followed by " – " and the reason.
        QCOMPARE(f.dialogs.messages.size(), skipped.isEmpty() ? 0 : 1);
        if (!skipped.isEmpty()) {
            const QString& message = f.dialogs.messages.first();
            QVERIFY2(message.startsWith(u"Von 1 Bild konnte die Auflösung nicht ermittelt werden:"_s),
                     qPrintable(message));
            QVERIFY2(message.contains(u"\n"_s + skipped + u" – Das Bild „"_s), qPrintable(message));
        }
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(aufloesung(f, int(i)), expected[i]);
        QCOMPARE(f.data->MSBild->recNo(), currentAfter);
        QCOMPARE(page->statusSummary->text(), statusBefore);
        // The window is usable again, also after a failure.
        QVERIFY(page->LMDProgress1->isHidden());
        QCOMPARE(page->LMDProgress1->value(), 0);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!f.data->MSBild->controlsDisabled());
        QVERIFY(page->cxGrid1->view()->updatesEnabled());
    }

    void listLines_data()
    {
        QTest::addColumn<QVariantList>("fields"); // Dateipfad, Dateiname, Beschreibung, Groesse, Aufloesung, Thumbname
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("blockValues"); // LinkFolder, FileName, Description, Size, Resolution, ThumbName
        const QVariant null;
        QTest::newRow("lokal")
            << QVariantList{u"file:///home/anna/Bilder/"_s,
                            u"a.jpg"_s,
                            u"Front"_s,
                            512.0,
                            u" 800 x 600"_s,
                            u"TN_a.jpg"_s}
            << u"/home/anna/Bilder/a.jpg;Front#512\u00A7 800 x 600%TN_a.jpg"_s
            << QStringList{
                   u"file:///home/anna/Bilder/"_s, u"a.jpg"_s, u"Front"_s, u"512"_s, u" 800 x 600"_s, u"TN_a.jpg"_s};
        QTest::newRow("Netzwerk")
            << QVariantList{u"file:////server/share/Bilder/"_s, u"a.jpg"_s, u"Front"_s, 7.0, u" 1 x 1"_s, u"TN_a.jpg"_s}
            << u"file:////server/share/Bilder/a.jpg;Front#7\u00A7 1 x 1%TN_a.jpg"_s
            << QStringList{
                   u"file:////server/share/Bilder/"_s, u"a.jpg"_s, u"Front"_s, u"7"_s, u" 1 x 1"_s, u"TN_a.jpg"_s};
        // Null description, size and resolution are written as "leer", "0" and "0", and parse back
        // as those texts.
        QTest::newRow("leere Felder") << QVariantList{u"file:///B/"_s, u"a.JPG"_s, null, null, null, u"TN_a.jpg"_s}
                                      << u"/B/a.JPG;leer#0\u00A70%TN_a.jpg"_s
                                      << QStringList{u"file:///B/"_s, u"a.JPG"_s, u"leer"_s,
                                                     u"0"_s,          u"0"_s,     u"TN_a.jpg"_s};
        // Separator characters inside values are escaped: "%" as %25, ";" as %3B, "#" as %23 and
        // "§" as %A7, so each value parses back unchanged.
        QTest::newRow("Trennzeichen im Text")
            << QVariantList{u"file:///B/50% Rabatt/"_s,
                            u"a;1.jpg"_s,
                            u"50% grau #2 \u00A73 / x"_s,
                            10.0,
                            u"1%"_s,
                            u"TN_%.jpg"_s}
            << u"/B/50%25 Rabatt/a%3B1.jpg;50%25 grau %232 %A73 / x#10\u00A71%25%TN_%25.jpg"_s
            << QStringList{u"file:///B/50% Rabatt/"_s,
                           u"a;1.jpg"_s,
                           u"50% grau #2 \u00A73 / x"_s,
                           u"10"_s,
                           u"1%"_s,
                           u"TN_%.jpg"_s};
        // A thumbnail name starting with "A7" would read as an escaped "§" after the "%"
        // separator; its first letter is therefore written as %41, giving "%%417.jpg".
        QTest::newRow("Vorschaubild beginnt mit Hexziffern")
            << QVariantList{u"file:///B/"_s, u"a.jpg"_s, u"x"_s, 1.0, u"2"_s, u"A7.jpg"_s}
            << u"/B/a.jpg;x#1\u00A72%%417.jpg"_s
            << QStringList{u"file:///B/"_s, u"a.jpg"_s, u"x"_s, u"1"_s, u"2"_s, u"A7.jpg"_s};
        QTest::newRow("Pfad und Namen leer") << QVariantList{null, null, u"x"_s, 1.0, u"2"_s, null} << u";x#1\u00A72%"_s
                                             << QStringList{u"file://"_s, u""_s, u"x"_s, u"1"_s, u"2"_s, u""_s};
        QTest::newRow("ohne file://") << QVariantList{u"/home/anna/"_s, u"a.jpg"_s, u"x"_s, 1.0, u"2"_s, u"t.jpg"_s}
                                      << u"nna/a.jpg;x#1\u00A72%t.jpg"_s
                                      << QStringList{u"file://nna/"_s, u"a.jpg"_s, u"x"_s, u"1"_s, u"2"_s, u"t.jpg"_s};
    }

    void listLines()
    {
        QFETCH(QVariantList, fields);
        QFETCH(QStringList, blockValues);
        // Writes the line from the six fields, then parses it and compares the six parsed slots
        // with blockValues.
        const QString line =
            SelectionGallery::listLine({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
        QTEST(line, "line");
        const GallerySlots parsed = SelectionGallery::ParseListLine(line);
        QCOMPARE((QStringList{parsed.LinkFolder, parsed.FileName, parsed.Description, parsed.SizeText,
                              parsed.ResolutionText, parsed.ThumbName}),
                 blockValues);
        // In every row the thumbnail folder parses equal to the link folder and TypeText equal to
        // Ext.
        QCOMPARE(parsed.ThumbFolder, parsed.LinkFolder);
        QCOMPARE(parsed.TypeText, parsed.Ext);
    }

    // 12 selected records from two folders, 5 to a page: three pages in the order of their lines,
    // each block linked to its own folder, and page 1 opened.
    void selectedRecordsInTheBrowser()
    {
        QTemporaryDir dir;
        const QString first = dir.path() + QStringLiteral("/Bilder/Audi/");
        const QString second = dir.path() + QStringLiteral("/Bilder/BMW/");
        WindowFixture f([&](DataModule& d) {
            // Records are appended from p11 down to p00, odd numbers in the second folder, so
            // catalogue order differs from the sorted order of the lines.
            for (int i = 11; i >= 0; --i)
                addRecord(d, i % 2 ? second : first, QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                          QStringLiteral("TN_p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            // Row 12 is the one record left out of the selection.
            addRecord(d, first, QStringLiteral("nicht_selektiert.jpg"), QString());
        });
        ImagePage* page = f.window->imagePage;
        page->cxGrid1->setMultiSelect(true);
        QTableView* view = page->cxGrid1->view();
        f.data->MSBild->last();
        view->clearSelection();
        // Rows 0 to 11 are selected whole; row 12 stays unselected.
        for (int row = 0; row < 12; ++row)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);

        f.action("SelektierteDatenstzeimIEanzeigen2")->trigger();

        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(errors(f)));
        const QString temp = f.context.values.TempFolder;
        QCOMPARE(f.shell.opened, QStringList{temp + QStringLiteral("image_1.htm")});
        // Each of the 12 lines ends in "\r\n", so splitting on '\n' gives 13 parts, the last one
        // empty.
        const QList<QByteArray> list = readAll(temp + QStringLiteral("daten.txt")).split('\n');
        QCOMPARE(list.size(), 13);
        // The first line is p00 in the first folder even though it was catalogued last: the lines
        // are sorted.
        QCOMPARE(list.first(), (first + u"p00.jpg;Front#0\u00A70%TN_p00.jpg\r"_s).toLatin1());
        QCOMPARE(page->ListBox1->count(), 12);
        QCOMPARE(page->scan.GallerySource, 2);

        // Five blocks to a page: 12 entries give 5, 5 and 2.
        const QList<int> blocks{5, 5, 2};
        int entry = 0;
        for (int p = 1; p <= 3; ++p) {
            const QByteArray html = readAll(temp + QStringLiteral("image_%1.htm").arg(p));
            QCOMPARE(int(html.count("<div align=\"center\">")), blocks[p - 1]);
            for (int k = 0; k < blocks[p - 1]; ++k, ++entry) {
                // Sorted by their lines: the six of the first folder, then the six of the second.
                const QString folder = entry < 6 ? first : second;
                // Entries 0 to 5 are the even numbers of the first folder and 6 to 11 the odd
                // numbers of the second; e.g. entry 7 gives 2 * (7 - 6) + 1 = 3, that is p03.
                const int number = entry < 6 ? 2 * entry : 2 * (entry - 6) + 1;
                const QByteArray link =
                    (u"<a href=\"file://"_s + folder + QStringLiteral("p%1.jpg\"").arg(number, 2, 10, QLatin1Char('0')))
                        .toUtf8();
                QVERIFY2(html.contains(link), link.constData());
            }
            // Only page 1 begins with the "<HTML><HEAD>" header.
            QCOMPARE(html.startsWith("<HTML><HEAD>"), p == 1);
        }
        QVERIFY(!QFile::exists(temp + QStringLiteral("image_4.htm")));
        // Page 3 carries a link back to page 2, and no fourth page is written.
        QVERIFY(readAll(temp + QStringLiteral("image_3.htm")).contains("<A HREF=\"image_2.htm\"><FONT"));
        QCOMPARE(f.data->MSBild->recNo(), 0);
        QVERIFY(page->LMDProgress1->isHidden());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!f.data->MSBild->controlsDisabled());
    }

    void browserWithoutSelectionOrAfterFailure()
    {
        QTemporaryDir dir;
        WindowFixture f([&](DataModule& d) {
            // Seven records in one folder, all with the same thumbnail name "t".
            for (int i = 0; i < 7; ++i)
                addRecord(d, dir.path() + QStringLiteral("/B/"), QStringLiteral("p%1.jpg").arg(i), QStringLiteral("t"));
        });
        ImagePage* page = f.window->imagePage;
        page->cxGrid1->view()->clearSelection();
        f.action("SelektierteDatenstzeimIEanzeigen2")->trigger();
        const QString temp = f.context.values.TempFolder;
        // With nothing selected the list file is empty, page 1 is just its header with one line
        // break, and it is still opened.
        QCOMPARE(readAll(temp + QStringLiteral("daten.txt")), QByteArray());
        QVERIFY(readAll(temp + QStringLiteral("image_1.htm")).startsWith("<HTML><HEAD>"));
        QCOMPARE(readAll(temp + QStringLiteral("image_1.htm")).count('\n'), 1);
        QCOMPARE(f.shell.opened.size(), 1);

        // Page 2 cannot be made: the error is shown, page 1 is opened all the same.
        QDir().mkpath(temp + QStringLiteral("image_2.htm"));
        page->cxGrid1->setMultiSelect(true);
        // Selecting all seven records needs two pages, so page 2 must be written.
        page->cxGrid1->view()->selectAll();
        f.action("SelektierteDatenstzeimIEanzeigen2")->trigger();
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors.first().contains(QStringLiteral("image_2.htm")), qPrintable(errors(f)));
        // The error names image_2.htm, yet page 1 is opened as well and holds its five blocks.
        QCOMPARE(f.shell.opened.size(), 2);
        QCOMPARE(int(readAll(temp + QStringLiteral("image_1.htm")).count("<div align=\"center\">")), 5);
        QVERIFY(page->LMDProgress1->isHidden());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!f.data->MSBild->controlsDisabled());
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
