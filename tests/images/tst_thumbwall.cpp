/*
 * Tests the thumbnail wall that can stand in for the image grid: the toggle action and its place
 * in the stored layout, a wall order that follows the grid's sort, filter and grouping, clicks and
 * keys that move the current record as the grid does, a selection that feeds the gallery export,
 * and thumbnail loading with placeholders. Every test catalogues the same six records, whose
 * thumbnails are present, absent, unnamed or not a picture. wallNames processes pending events
 * first, because the wall picks up grid changes only on the next event-loop turn.
 */
#include "PictureFixtures.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/CatalogueModels.h"
#include "images/ImagePage.h"
#include "images/ThumbLoader.h"
#include "images/ThumbWall.h"
#include "platform/FileUrl.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

using namespace PictureFixtures;
using namespace Qt::StringLiterals;

namespace {

// Splits on single spaces; none of the names used contain one.
QStringList list(const char* names)
{
    return QString::fromUtf8(names).split(u' ');
}

// One catalogue record; yellow marks a thumbnail file whose content is not an image.
struct Record
{
    const char* name;
    const char* marke; // Automarke
    const char* thumb; // Thumbname; "" for none
    QColor colour;     // of the thumbnail file; invalid: no file
};

// Catalogued in this order, each picture with a grey file of its name; the thumbnail of "d" is not there, "e" has none,
// that of "f" is no picture at all.
const Record records[] = {
    {"c.jpg", "Opel", "TN_c.jpg", Qt::red},
    {"a.jpg", "Audi", "TN_a.jpg", Qt::green},
    {"ä2.jpg", "Opel", "TN_ä2.jpg", Qt::blue},
    {"d.jpg", "Audi", "TN_d.jpg", QColor()},
    {"e.jpg", "BMW", "", QColor()},
    {"f.jpg", "BMW", "TN_f.jpg", Qt::yellow},
};

// Every picture is written as a 64 x 48 grey png; its thumbnail is a text file for yellow, a 32 x
// 24 jpeg for other valid colours, and no file at all for an invalid colour.
std::function<void(DataModule&)> catalogue(const QString& dir)
{
    return [dir](DataModule& d) {
        const QString folder = dir + QStringLiteral("/Bilder/");
        QDir().mkpath(folder + QStringLiteral("thumbnail"));
        for (const Record& r : records) {
            const QString thumb = QString::fromUtf8(r.thumb);
            // Yellow is tested first because it is also a valid colour and would otherwise get a
            // real image.
            if (r.colour == QColor(Qt::yellow))
                write(folder + QStringLiteral("thumbnail/") + thumb, "kein Bild");
            else if (r.colour.isValid())
                write(folder + QStringLiteral("thumbnail/") + thumb, encoded(filled(32, 24, r.colour), "jpeg"));
            write(folder + QString::fromUtf8(r.name), encoded(filled(64, 48, Qt::gray), "png"));
            TableObject* t = d.MSBild;
            t->append();
            t->setValue(QStringLiteral("Dateipfad"), folderToFileUrl(folder));
            t->setValue(QStringLiteral("Dateiname"), QString::fromUtf8(r.name));
            t->setValue(QStringLiteral("Thumbname"), thumb);
            t->setValue(QStringLiteral("Automarke"), QString::fromUtf8(r.marke));
            t->post();
        }
    };
}

// Reads the display text of every wall item in wall order.
QStringList wallNames(ThumbWall* wall)
{
    QCoreApplication::processEvents(); // the wall follows the grid's changes on the next turn
    QStringList names;
    for (int p = 0; p < wall->model()->rowCount(); ++p)
        names.append(wall->model()->index(p, 0).data().toString());
    return names;
}

// Reads Dateiname by source row straight from the table, so the answer does not depend on the
// grid's sort.
QString nameAt(WindowFixture& f, int sourceRow)
{
    TableObject* t = f.data->MSBild;
    return t->valueAt(sourceRow, t->fieldIndex(QStringLiteral("Dateiname"))).toString();
}

// Item centre in viewport coordinates, for clicks sent to wall->viewport().
QPoint centreOf(ThumbWall* wall, int position)
{
    return wall->visualRect(wall->model()->index(position, 0)).center();
}

} // namespace

class TestThumbWall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The toggle is a checkable Ctrl+T action in the view menu; showing the wall hides the grid,
    // and a layout stored while the wall is shown brings the wall and the checked toggle back on
    // Restore.
    void toggleReplacesGridAndIsKeptWithLayout()
    {
        QTemporaryDir dir;
        WindowFixture f(catalogue(dir.path()));
        ImagePage* page = f.window->imagePage;
        QAction* toggle = f.action("actMiniaturansicht");
        QVERIFY(toggle && toggle->isCheckable() && !toggle->isChecked());
        QCOMPARE(toggle->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
        QVERIFY(f.window->findChild<QMenu*>(QStringLiteral("mnuAnsicht"))->actions().contains(toggle));
        QCOMPARE(page->findChild<ThumbWall*>(QStringLiteral("cxThumbWall")), page->cxThumbWall);

        toggle->trigger();
        QVERIFY(!page->cxThumbWall->isHidden());
        QVERIFY(page->cxGrid1->isHidden());
        f.action("Store1")->trigger();
        toggle->trigger();
        QVERIFY(page->cxThumbWall->isHidden());
        QVERIFY(!page->cxGrid1->isHidden());
        f.action("Restore1")->trigger();
        QVERIFY(toggle->isChecked());
        QVERIFY(!page->cxThumbWall->isHidden());
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(u'\n')));
    }

    void orderFollowsGrid_data()
    {
        // "ä2.jpg" sorts between "a.jpg" and "c.jpg", and "?.jpg" keeps only names with one
        // character before ".jpg", which drops "ä2.jpg".
        QTest::addColumn<QString>("sort");   // column, "-" first for descending; empty: as designed
        QTest::addColumn<QString>("filter"); // filter on Dateiname
        QTest::addColumn<QString>("group");  // grouping column
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("by name") << u"Dateiname"_s << u""_s << u""_s << list("a.jpg ä2.jpg c.jpg d.jpg e.jpg f.jpg");
        QTest::newRow("by name, descending")
            << u"-Dateiname"_s << u""_s << u""_s << list("f.jpg e.jpg d.jpg c.jpg ä2.jpg a.jpg");
        QTest::newRow("filtered") << u"Dateiname"_s << u"?.jpg"_s << u""_s << list("a.jpg c.jpg d.jpg e.jpg f.jpg");
        // Collapsed groups are shown too: the wall has no group rows to open.
        QTest::newRow("grouped") << u"Dateiname"_s << u""_s << u"Automarke"_s
                                 << list("a.jpg d.jpg e.jpg f.jpg ä2.jpg c.jpg");
        // Groups stay in ascending Automarke order while the names inside each group run
        // descending; the filter "jpg" keeps all six.
        QTest::newRow("grouped, filtered")
            << u"-Dateiname"_s << u"jpg"_s << u"Automarke"_s << list("d.jpg a.jpg f.jpg e.jpg c.jpg ä2.jpg");
    }

    void orderFollowsGrid()
    {
        QFETCH(QString, sort);
        QFETCH(QString, filter);
        QFETCH(QString, group);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        WindowFixture f(catalogue(dir.path()));
        ImagePage* page = f.window->imagePage;
        CatalogueGrid* grid = page->cxGrid1;
        f.action("actMiniaturansicht")->trigger();
        ThumbWall* wall = page->cxThumbWall;
        // All six records are on the wall before any sort, filter or grouping.
        QCOMPARE(wall->model()->rowCount(), 6);

        // Changed while the wall is shown, the wall follows at once.
        const bool descending = sort.startsWith(u'-');
        // A leading "-" picks descending order and is cut off to leave the column name.
        grid->setSortKeys({{descending ? sort.mid(1) : sort, descending ? Qt::DescendingOrder : Qt::AscendingOrder}});
        grid->setFilterText(QStringLiteral("Dateiname"), filter);
        if (!group.isEmpty())
            grid->groupBy(group);
        QCOMPARE(wallNames(wall), expected);

        // And a wall switched on later starts in the grid's order.
        f.action("actMiniaturansicht")->trigger();
        grid->setSortKeys({{QStringLiteral("Dateiname"), Qt::AscendingOrder}});
        grid->setFilterText(QStringLiteral("Dateiname"), QString());
        grid->ungroup(group);
        f.action("actMiniaturansicht")->trigger();
        QCOMPARE(wallNames(wall), list("a.jpg ä2.jpg c.jpg d.jpg e.jpg f.jpg"));
    }

    void clickIsGridClick()
    {
        QTemporaryDir dir;
        WindowFixture f(catalogue(dir.path()));
        f.window->resize(1200, 900);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        ImagePage* page = f.window->imagePage;
        CatalogueGrid* grid = page->cxGrid1;
        grid->setSortKeys({{QStringLiteral("Dateiname"), Qt::AscendingOrder}});
        f.data->MSBild->first();
        f.action("actMiniaturansicht")->trigger();
        ThumbWall* wall = page->cxThumbWall;
        // Sorted by name, position 2 on the wall is c.jpg.
        QCOMPARE(wallNames(wall).value(2), QStringLiteral("c.jpg"));

        // One click: the table's current record, the grid's current row (its indicator), the
        // status line and the thumbnail all show "c.jpg".
        QTest::mouseClick(wall->viewport(), Qt::LeftButton, {}, centreOf(wall, 2));
        // The clicked item maps back to the table's current record, and the grid's current row
        // maps through its proxy to that same source row.
        QCOMPARE(nameAt(f, f.data->MSBild->recNo()), QStringLiteral("c.jpg"));
        QCOMPARE(grid->proxy()->sourceRow(grid->view()->currentIndex().row()), f.data->MSBild->recNo());
        QVERIFY2(page->statusSummary->text().contains(QStringLiteral("/Bilder/c.jpg**")),
                 qPrintable(page->statusSummary->text()));
        QVERIFY(!page->Image1->pixmap().isNull());
        QCOMPARE(page->PreviewPicturePath, dir.path() + QStringLiteral("/Bilder/c.jpg"));

        // Keys move the record as in the grid; the preview follows the next click, not the key.
        const QString status = page->statusSummary->text();
        // Right moves to the next wall item while the status line stays as it was; Home and End
        // reach the first and last names.
        QTest::keyClick(wall, Qt::Key_Right);
        QCOMPARE(nameAt(f, f.data->MSBild->recNo()), QStringLiteral("d.jpg"));
        QCOMPARE(page->statusSummary->text(), status);
        QTest::keyClick(wall, Qt::Key_Home);
        QCOMPARE(nameAt(f, f.data->MSBild->recNo()), QStringLiteral("a.jpg"));
        QTest::keyClick(wall, Qt::Key_End);
        QCOMPARE(nameAt(f, f.data->MSBild->recNo()), QStringLiteral("f.jpg"));

        // A record made current elsewhere (the navigator) becomes the wall's current item.
        f.data->MSBild->moveTo(f.data->MSBild->recNo() == 1 ? 0 : 1);
        QCOMPARE(wall->wallModel()->sourceRow(wall->currentIndex().row()), f.data->MSBild->recNo());

        // A double-click zooms to the large picture of the clicked record.
        QTest::mouseClick(wall->viewport(), Qt::LeftButton, {}, centreOf(wall, 2));
        // mouseDClick sends the press and the double-click; the release completes the gesture,
        // after which the picture area shows c.jpg with ZoomActive set.
        QTest::mouseDClick(wall->viewport(), Qt::LeftButton, {}, centreOf(wall, 2));
        QTest::mouseRelease(wall->viewport(), Qt::LeftButton, {}, centreOf(wall, 2));
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(u'\n')));
        QCOMPARE(page->rightArea(), ImagePage::RightArea::Picture);
        QCOMPARE(nameAt(f, f.data->MSBild->recNo()), QStringLiteral("c.jpg"));
        QVERIFY(!page->Image2->pixmap().isNull());
        QVERIFY(f.context.values.ZoomActive);
    }

    void selectionFeedsGallery()
    {
        QTemporaryDir dir;
        WindowFixture f(catalogue(dir.path()));
        f.window->resize(1200, 900);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        ImagePage* page = f.window->imagePage;
        page->cxGrid1->setSortKeys({{QStringLiteral("Dateiname"), Qt::AscendingOrder}});
        f.action("actMiniaturansicht")->trigger();
        ThumbWall* wall = page->cxThumbWall;
        QCOMPARE(wallNames(wall).size(), 6);

        // Click a.jpg, Shift-click c.jpg, Ctrl-click ä2.jpg off again.
        QTest::mouseClick(wall->viewport(), Qt::LeftButton, {}, centreOf(wall, 0));
        QTest::mouseClick(wall->viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOf(wall, 2));
        QTest::mouseClick(wall->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(wall, 1));
        QStringList selected;
        // selectedImageRows yields source rows, which nameAt turns back into names.
        for (int row : page->selectedImageRows())
            selected.append(nameAt(f, row));
        QCOMPARE(selected, list("a.jpg c.jpg"));

        f.action("SelektierteDatenstzeimIEanzeigen2")->trigger();
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(u'\n')));
        QFile list(f.context.values.TempFolder + QStringLiteral("daten.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        // Two lines plus the empty part after the final line break make three.
        const QList<QByteArray> lines = list.readAll().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].contains("/Bilder/a.jpg;"));
        QVERIFY(lines[1].contains("/Bilder/c.jpg;"));

        // Switched back, the grid's own selection counts again.
        f.action("actMiniaturansicht")->trigger();
        // With the wall off, clearing the grid's selection empties selectedImageRows, so the
        // wall's earlier selection no longer counts.
        page->cxGrid1->view()->clearSelection();
        QVERIFY(page->selectedImageRows().isEmpty());
    }

    void missingThumbnailsShowPlaceholder()
    {
        QTemporaryDir dir;
        WindowFixture f(catalogue(dir.path()));
        f.window->resize(1200, 900);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        ImagePage* page = f.window->imagePage;
        page->cxGrid1->setSortKeys({{QStringLiteral("Dateiname"), Qt::AscendingOrder}});
        f.action("actMiniaturansicht")->trigger();
        ThumbWall* wall = page->cxThumbWall;
        QCOMPARE(wallNames(wall).size(), 6);

        // Before anything is read every box is grey; then each is its picture or the placeholder.
        // A point in the middle of the box, where a thumbnail is, and one to its side.
        auto boxPixel = [wall](const QImage& shot, int position, int dx = 0) {
            const QRect r = wall->visualRect(wall->model()->index(position, 0));
            return QColor(shot.pixel(r.center().x() + dx, r.top() + 65));
        };
        // With an empty wanted set, the first grab is taken before any thumbnail has been read.
        wall->loader()->setWanted({});
        const QImage before = wall->viewport()->grab().toImage();
        wall->repaint();
        // The repaint asks for the visible thumbnails, and waitForIdle returns once the loader has
        // finished reading them.
        wall->loader()->waitForIdle();
        const QImage after = wall->viewport()->grab().toImage();

        const QStringList names = wallNames(wall);
        for (int p = 0; p < names.size(); ++p) {
            // The loader's key comes from the item's folder and Thumbname roles.
            const QString key =
                ThumbLoader::key({wall->model()->index(p, 0).data(ThumbWallModel::FolderRole).toString(),
                                  wall->model()->index(p, 0).data(ThumbWallModel::ThumbnameRole).toString()});
            // Only a, c and ä2 have real thumbnail files; d has no file, e no name and f no image,
            // so all three are Missing.
            const bool present = names[p] == u"a.jpg" || names[p] == u"c.jpg" || names[p] == u"ä2.jpg";
            QCOMPARE(wall->loader()->state(key), present ? ThumbLoader::State::Ready : ThumbLoader::State::Missing);
            // After loading, no box keeps the unread grey of (200, 200, 200), a.jpg's centre is
            // green, and each missing box shows the (245, 245, 245) placeholder.
            QVERIFY2(boxPixel(after, p, 40) != QColor(200, 200, 200), qPrintable(names[p]));
            if (names[p] == u"a.jpg")
                QVERIFY(boxPixel(after, p).green() > 200 && boxPixel(after, p).red() < 80);
            if (!present)
                QCOMPARE(boxPixel(after, p, 40), QColor(245, 245, 245));
        }
        QCOMPARE(boxPixel(before, 0, 40), QColor(200, 200, 200));
        // Three thumbnails shown, matching the three Ready states.
        QCOMPARE(wall->thumbnailsShown(), 3);
        QVERIFY(f.dialogs.errors.isEmpty());
    }
};

QTEST_MAIN(TestThumbWall)
#include "tst_thumbwall.moc"
