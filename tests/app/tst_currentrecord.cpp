/*
 * Checks that a grid's focused row, its row indicator, its selection, the detail editor and the
 * navigator all stay on the table's current record after each user action. Each data row names a
 * grid and a script of steps. oneRecordThroughout seeds the tables through fill, shows and
 * activates the window, and runs each step as real mouse and key events or as calls on the grid.
 * After every step the check lambda compares what the view shows with the record at
 * table->recNo(). GridInfo ties a grid's object name to its page and to the field whose value
 * names a record.
 */
#include "app/MainWindow.h"
#include "gridtools/CatalogueDelegate.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/CatalogueModels.h"
#include "gridtools/NavigatorBar.h"
#include "images/ImagePage.h"
#include "platform/FileUrl.h"
#include "support/Backends.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>

// The record the user sees highlighted, the row indicator, the detail editors and the record the
// navigator and the preview act on are one and the same, whatever the grid does to its rows.
namespace {

// name is the grid's object name, and page is the tab index of cxPageControl1 that shows the grid.
struct GridInfo
{
    const char* name;
    int page;
    const char* keyField; // the field that names a record in the checks
};

const GridInfo grids[] = {
    {"cxGrid1", 0, "Dateiname"}, {"cxGrid2", 1, "Name"},     {"cxGrid3", 1, "Titel"},
    {"cxGrid4", 2, "Dateiname"}, {"cxGrid5", 2, "Dateityp"},
};

// An unknown name falls back to the first entry, cxGrid1.
const GridInfo& infoOf(const QString& grid)
{
    for (const GridInfo& g : grids) {
        if (grid == QLatin1String(g.name))
            return g;
    }
    return grids[0];
}

// For example, i = 7 gives bild07.jpg and i = 2 gives Aqua.jpg, so there is no bild02.jpg and
// table position 3 holds bild03.jpg.
QString pictureName(int i)
{
    // Aqua third in table order, the others numbered.
    return i == 2 ? QStringLiteral("Aqua.jpg") : QStringLiteral("bild%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
}

// Seeds four tables and leaves each cursor on its first record. Picture files and their TN_
// thumbnails are written too, under the folder stored in Dateipfad, so the image page has files to
// load.
void fill(DataModule& d, const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/thumbnail"));
    TableObject* t = d.MSBild;
    for (int i = 0; i < 24; ++i) {
        const QString name = pictureName(i);
        QImage picture(64, 48, QImage::Format_RGB32);
        // Each picture gets its own hue, i * 15, running from 0 to 345.
        picture.fill(QColor::fromHsv(i * 15, 200, 200));
        picture.save(folder + QLatin1Char('/') + name, "JPG");
        picture.scaled(32, 24).save(folder + QStringLiteral("/thumbnail/TN_") + name, "JPG");
        t->append();
        t->setValue(QStringLiteral("Dateipfad"), folderToFileUrl(folder));
        t->setValue(QStringLiteral("Dateiname"), name);
        t->setValue(QStringLiteral("Thumbname"), QString(QStringLiteral("TN_") + name));
        // Audi goes to each i divisible by 3 (bild00, bild03, bild06 and so on, 8 records) and BMW
        // to the other 16, Aqua.jpg among them, so grouping by Automarke gives two groups.
        t->setValue(QStringLiteral("Automarke"), i % 3 == 0 ? QStringLiteral("Audi") : QStringLiteral("BMW"));
        t->post();
    }
    t->first();

    TableObject* discs = d.MSarchiv00;
    TableObject* tracks = d.MSarchiv01;
    for (int i = 0; i < 6; ++i) {
        discs->append();
        discs->setValue(QStringLiteral("Name"), QStringLiteral("CD %1").arg(i));
        discs->setValue(QStringLiteral("Medium"), i % 2 ? QStringLiteral("CD") : QStringLiteral("DVD"));
        discs->post();
    }
    discs->first();
    for (int i = 0; i < 6; ++i) {
        tracks->append();
        tracks->setValue(QStringLiteral("Titel"), QStringLiteral("Lied %1").arg(i));
        // Liednr runs from 6 down to 1, against insertion order, so sorting by Liednr reverses the
        // rows.
        tracks->setValue(QStringLiteral("Liednr"), 6 - i);
        tracks->post();
    }
    tracks->first();

    TableObject* media = d.MSMedia;
    for (int i = 0; i < 12; ++i) {
        media->append();
        media->setValue(QStringLiteral("Dateipfad"), folderToFileUrl(folder));
        // The names run from film00.avi to film11.avi, with Dateityp avi for odd numbers and mpg
        // for even ones.
        media->setValue(QStringLiteral("Dateiname"), QStringLiteral("film%1.avi").arg(i, 2, 10, QLatin1Char('0')));
        media->setValue(QStringLiteral("Dateityp"), i % 2 ? QStringLiteral("avi") : QStringLiteral("mpg"));
        media->post();
    }
    media->first();
}

} // namespace

class TestCurrentRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { Backends::addRows(); }
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { ORDNIX_INIT_BACKEND(); }

    void oneRecordThroughout_data();
    void oneRecordThroughout();
};

void TestCurrentRecord::oneRecordThroughout_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QStringList>("steps");
    auto row = [](const char* name, const char* grid, const char* steps) {
        // Steps are split on semicolons here; within a step the loop takes the first word as the
        // verb, the second as its argument and the rest as its value.
        QTest::newRow(name) << QString::fromLatin1(grid) << QString::fromUtf8(steps).split(QLatin1Char(';'));
    };
    // Steps: click N (the N-th shown row, from 0), clickName X, detail FIELD VALUE (the detail
    // editor), cell FIELD VALUE (the grid's in-place editor on the current row), nav BUTTON (the
    // navigator), key KEY, filter COLUMN TEXT, group COLUMN, ungroup COLUMN, sort COLUMN, toggle N
    // (double click on a group row), collapseAll, expandAll, expect X (the current record), open FIELD
    // VALUE (an in-place editor left open), value RECORD FIELD VALUE (a stored value), last X
    // (the record in the last row).
    row("post re-sorts, then a click", "cxGrid1",
        "clickName Aqua.jpg;detail FeinGrobDaten Feindaten;click 4;expect bild04.jpg;nav Delete;expect bild05.jpg");
    row("post re-sorts through the navigator", "cxGrid1",
        "clickName Aqua.jpg;detail FeinGrobDaten Feindaten;nav Post;expect Aqua.jpg;click 0;nav Delete");
    // click 3 lands on bild03.jpg because Aqua.jpg holds position 2. The expect step then checks
    // that the edited record is still current after the cell edit.
    row("in-place edit re-sorts", "cxGrid1",
        "click 3;cell FeinGrobDaten Feindaten;expect bild03.jpg;click 5;nav Delete");
    row("in-place editor closed by a click", "cxGrid1",
        "clickName Aqua.jpg;open FeinGrobDaten Feindaten;click 4;expect bild04.jpg;value Aqua.jpg FeinGrobDaten "
        "Feindaten;"
        "last Aqua.jpg;nav Delete");
    row("key move after an edit", "cxGrid1", "clickName Aqua.jpg;detail FeinGrobDaten Grobdaten;key Down;nav Delete");
    // bild05.jpg does not contain bild1, so the filter hides the current record before the delete.
    // The last step's value is empty.
    row("filter hides the current record", "cxGrid1", "click 5;filter Dateiname bild1;nav Delete;filter Dateiname ");
    row("filter keeps the current record", "cxGrid1", "clickName bild12.jpg;filter Dateiname bild1;expect bild12.jpg");
    // bild1 keeps only bild10.jpg to bild19.jpg, so the first shown record is bild10.jpg and Last
    // must reach bild19.jpg rather than the table's last record.
    row("navigator keeps to the filtered rows", "cxGrid1",
        "filter Dateiname bild1;expect bild10.jpg;nav Next;nav Last;expect bild19.jpg;nav Prior;nav First;nav Delete");
    row("group, collapse and expand", "cxGrid1",
        "click 7;group Automarke;expect bild07.jpg;toggle 0;toggle 0;collapseAll;expandAll;click 3;nav Delete");
    row("collapse the group of the record", "cxGrid1", "clickName bild04.jpg;group Automarke;collapseAll;nav Delete");
    // bild04.jpg (i = 4) starts in the BMW group. Choosing Audi in the detail editor gives it the
    // other group's key, and the following click must still land on the row it aims at.
    row("post re-groups", "cxGrid1", "click 1;group Automarke;clickName bild04.jpg;detail Automarke Audi;click 2");
    row("scan while grouped", "cxGrid1", "group Automarke;expandAll;clickName bild05.jpg;scan;click 2;nav Delete");
    row("resolution run in a sorted grid", "cxGrid1", "sort Dateiname;click 6;resolution;click 3;nav Delete");
    // Clicking the radio button named in the step, with the confirmation queued as yes, must leave
    // the media table empty.
    row("clean-up empties the grid", "cxGrid4", "click 3;cleanup cxRadioGroup1Item3");
    row("navigator moves in a sorted grid", "cxGrid1", "sort Dateiname;click 3;nav Next;nav Next;nav Last;nav Delete");
    row("discs: sort, post, delete", "cxGrid2", "sort Bezeichnung;click 2;cell Bezeichnung Zulu;click 0;nav Delete");
    row("disc contents follow their disc", "cxGrid3", "sort Liednr;click 1;cell Liednr 9;click 2;nav Delete");
    row("media: group and delete", "cxGrid4", "group cxGrid4DBTableView1Dateityp;expandAll;click 4;nav Delete");
    row("file types re-sort", "cxGrid5", "click 0;cell Beschreibung2 zzz;click 2;nav Delete");
}

void TestCurrentRecord::oneRecordThroughout()
{
    QFETCH(QString, grid);
    QFETCH(QStringList, steps);
    QTemporaryDir pictures;
    const QString folder = pictures.path();
    // fill writes its pictures into a temporary directory that is removed when the test function
    // returns.
    WindowFixture f([&](DataModule& d) { fill(d, folder); });
    const GridInfo& info = infoOf(grid);
    f.window->cxPageControl1->setCurrentIndex(info.page);
    // The window is shown and made active before any step, because clicks are sent to the window
    // handle and keys need focus.
    f.window->resize(1400, 1000);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));

    auto* g = f.window->findChild<CatalogueGrid*>(grid);
    QVERIFY(g);
    QTableView* view = g->view();
    CatalogueProxy* proxy = g->proxy();
    TableObject* table = g->table();
    ImagePage* images = f.window->findChild<ImagePage*>();
    const int key = table->fieldIndex(QLatin1String(info.keyField));
    // Names are read by source row. A negative row, as from an invalid index, gives an empty name.
    auto nameAt = [&](int sourceRow) { return sourceRow < 0 ? QString() : table->valueAt(sourceRow, key).toString(); };
    // A data row shows its record; a group row stands for the first record in it.
    auto recordOfRow = [&](int row) -> QString {
        if (row < 0)
            return {};
        return nameAt(proxy->kind(row) == CatalogueProxy::RowKind::Data ? proxy->sourceRow(row)
                                                                        : proxy->firstRecordOf(row));
    };
    // An empty table has no current record; check compares that case as the empty name.
    auto current = [&] { return table->isEmpty() ? QString() : nameAt(table->recNo()); };
    // Only data rows are searched, so a record that is filtered out or inside a collapsed group
    // gives -1.
    auto rowShowing = [&](const QString& name) {
        for (int r = 0; r < proxy->rowCount(); ++r) {
            if (proxy->kind(r) == CatalogueProxy::RowKind::Data && nameAt(proxy->sourceRow(r)) == name)
                return r;
        }
        return -1;
    };
    auto click = [&](int row, bool doubleClick = false) {
        const QModelIndex index = proxy->index(row, 1);
        view->doItemsLayout(); // the scroll range after rows came or went
        view->scrollTo(index);
        // Through the window, as the platform delivers it: focus moves and an open editor closes.
        QWindow* window = f.window->windowHandle();
        // The cell centre is mapped from the viewport into window coordinates, because the events
        // go to the window and not to the view.
        const QPoint at = view->viewport()->mapTo(f.window.get(), view->visualRect(index).center());
        if (doubleClick)
            QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents(); // what waits for the button to be let go
    };
    auto navigator = [&]() -> NavigatorBar* {
        // cxGrid1 is navigated through the image page's abcNavPanel2; every other grid uses its
        // own navigatorBar.
        return grid == QLatin1String("cxGrid1") ? images->abcNavPanel2 : g->navigatorBar();
    };

    // The one record: focused row, row indicator, selection, detail editor and the table's cursor.
    auto check = [&](const QString& step) {
        // QVERIFY2 inside this lambda returns only from the lambda, which is why the step loop
        // asks currentTestFailed after each call.
        const QString record = current();
        const QString focused = recordOfRow(view->currentIndex().row());
        QStringList marked;
        // A row carries the indicator when its vertical header text is not empty. The list must
        // then be exactly the current record, a group row counting as its first record.
        for (int r = 0; r < proxy->rowCount(); ++r) {
            if (!proxy->headerData(r, Qt::Vertical).toString().isEmpty())
                marked.append(recordOfRow(r));
        }
        QStringList selected;
        for (int r : g->selectedRows())
            selected.append(nameAt(r));
        const QString where = QStringLiteral("after „%1“").arg(step);
        QVERIFY2(focused == record,
                 qPrintable(where + QStringLiteral(": focused %1, current %2").arg(focused, record)));
        // With no focused row, as after deleting the last shown record, no row may carry the
        // indicator.
        if (focused.isEmpty())
            QVERIFY2(marked.isEmpty(),
                     qPrintable(where + QStringLiteral(": indicator on ") + marked.join(QLatin1Char(','))));
        else
            QVERIFY2(
                marked == QStringList{record},
                qPrintable(where +
                           QStringLiteral(": indicator on %1, current %2").arg(marked.join(QLatin1Char(',')), record)));
        // The selection is checked only when the focused row is a data row, since a group row has
        // no source row of its own.
        if (proxy->kind(view->currentIndex().row()) == CatalogueProxy::RowKind::Data && !record.isEmpty())
            QVERIFY2(
                selected.contains(record),
                qPrintable(where +
                           QStringLiteral(": selected %1, current %2").arg(selected.join(QLatin1Char(',')), record)));
        // On cxGrid1's page the Dateiname detail editor must show the current record's name.
        if (grid == QLatin1String("cxGrid1")) {
            auto* edit = f.window->findChild<QLineEdit*>(QStringLiteral("cxDBTextEditDateiname"));
            QVERIFY2(edit->text() == record, qPrintable(where + QStringLiteral(": editor %1").arg(edit->text())));
        }
    };

    check(QStringLiteral("start"));
    for (const QString& step : std::as_const(steps)) {
        // "filter Dateiname " splits into filter, Dateiname and an empty word, so value is the
        // empty string.
        const QStringList words = step.split(QLatin1Char(' '));
        const QString verb = words.value(0);
        const QString arg = words.value(1);
        const QString value = words.mid(2).join(QLatin1Char(' '));
        if (verb == QLatin1String("click") || verb == QLatin1String("clickName")) {
            // A hidden record gives -1 from rowShowing, which fails the range check below.
            const int row = verb == QLatin1String("click") ? arg.toInt() : rowShowing(arg);
            QVERIFY2(row >= 0 && row < proxy->rowCount(), qPrintable(step));
            // The record is named before the click, because the click can close an editor and
            // re-sort. After that, the same row can show another record.
            const QString aimed = recordOfRow(row);
            click(row);
            QCOMPARE(current(), aimed);
            // The image page's status summary must also name the clicked record.
            if (grid == QLatin1String("cxGrid1"))
                QVERIFY2(images->statusSummary->text().contains(aimed), qPrintable(images->statusSummary->text()));
        } else if (verb == QLatin1String("detail")) {
            // The detail field is looked up by object name, first as a plain combo box and then as
            // a lookup combo box.
            auto* combo = f.window->findChild<QComboBox*>(QStringLiteral("cxDBComboBox") + arg);
            if (!combo)
                combo = f.window->findChild<QComboBox*>(QStringLiteral("cxDBLookupComboBox") + arg);
            QVERIFY2(combo, qPrintable(step));
            // A value not in the list is typed as edit text instead. activated is emitted by hand,
            // since QComboBox emits it only on user interaction, not when code sets the index.
            const int index = combo->findText(value);
            if (index >= 0)
                combo->setCurrentIndex(index);
            else
                combo->setEditText(value);
            emit combo->activated(combo->currentIndex());
        } else if (verb == QLatin1String("cell") || verb == QLatin1String("open")) {
            GridColumnObject* column = g->column(arg);
            QVERIFY2(column, qPrintable(step));
            // The editor opens on the current row, so a preceding click chooses the record to
            // edit.
            const QModelIndex index = proxy->index(view->currentIndex().row(), column->position());
            view->edit(index);
            QWidget* editor = view->indexWidget(index);
            // When the view reports no index widget for the cell, the focus widget is taken as the
            // open editor.
            if (!editor)
                editor = QApplication::focusWidget();
            QVERIFY2(editor, qPrintable(step));
            // A combo editor takes the value as an item when it is listed and as edit text
            // otherwise. A line edit, the editor itself or one inside it, takes the value as text.
            if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->findText(value) >= 0)
                combo->setCurrentIndex(combo->findText(value));
            else if (combo)
                combo->setEditText(value);
            else if (auto* line = qobject_cast<QLineEdit*>(editor))
                line->setText(value);
            else if (auto* line = editor->findChild<QLineEdit*>())
                line->setText(value);
            // "open": the editor stays open and the next click closes it.
            if (verb == QLatin1String("cell")) {
                // commitData before closeEditor hands the value to the model before the editor
                // goes, as a finished edit does.
                auto* delegate = static_cast<QAbstractItemDelegate*>(view->itemDelegate());
                emit delegate->commitData(editor);
                emit delegate->closeEditor(editor);
            }
        } else if (verb == QLatin1String("nav")) {
            static const QHash<QString, NavButton> buttons = {
                {QStringLiteral("Delete"), NavButton::Delete}, {QStringLiteral("Post"), NavButton::Post},
                {QStringLiteral("Next"), NavButton::Next},     {QStringLiteral("Last"), NavButton::Last},
                {QStringLiteral("First"), NavButton::First},   {QStringLiteral("Prior"), NavButton::Prior},
            };
            // Name and count are taken before the click so a delete can be checked: one record
            // fewer, no row showing it and no row storing it.
            const QString before = current();
            const int count = table->recordCount();
            QToolButton* button = navigator()->button(buttons.value(arg));
            // A missing or disabled button fails the step instead of being clicked to no effect.
            QVERIFY2(button && button->isEnabled(), qPrintable(step));
            QTest::mouseClick(button, Qt::LeftButton);
            if (arg == QLatin1String("Delete")) {
                QCOMPARE(table->recordCount(), count - 1);
                QCOMPARE(rowShowing(before), -1);
                for (int r = 0; r < table->recordCount(); ++r)
                    QVERIFY2(nameAt(r) != before, qPrintable(before));
            }
        } else if (verb == QLatin1String("key")) {
            view->setFocus();
            // Any argument other than Down sends Up.
            QTest::keyClick(view, arg == QLatin1String("Down") ? Qt::Key_Down : Qt::Key_Up);
        } else if (verb == QLatin1String("filter")) {
            g->setFilterText(arg, value);
        } else if (verb == QLatin1String("group")) {
            g->groupBy(arg);
        } else if (verb == QLatin1String("ungroup")) {
            g->ungroup(arg);
        } else if (verb == QLatin1String("sort")) {
            g->setSortKeys({{arg, Qt::AscendingOrder}});
        } else if (verb == QLatin1String("toggle")) {
            // The row must be a group row, and the double click goes through the same window path
            // as every other click.
            QCOMPARE(proxy->kind(arg.toInt()), CatalogueProxy::RowKind::Group);
            click(arg.toInt(), true);
        } else if (verb == QLatin1String("collapseAll") || verb == QLatin1String("expandAll")) {
            g->setAllExpanded(verb == QLatin1String("expandAll"));
        } else if (verb == QLatin1String("scan")) {
            // Three new pictures in a folder of their own.
            const QString more = folder + QStringLiteral("/neu/");
            QDir().mkpath(more);
            for (const char* name : {"x1.jpg", "x2.jpg", "x3.jpg"}) {
                QImage picture(40, 30, QImage::Format_RGB32);
                picture.fill(Qt::darkGreen);
                picture.save(more + QLatin1String(name), "JPG");
            }
            // The queued answer picks x1.jpg. Its row must show unless groups are set, where it
            // can lie in a group that is not expanded.
            f.dialogs.fileAnswers.enqueue({more + QStringLiteral("x1.jpg")});
            f.action("newopen")->trigger();
            QVERIFY(rowShowing(QStringLiteral("x1.jpg")) >= 0 || !proxy->groupKeys().isEmpty());
        } else if (verb == QLatin1String("resolution")) {
            f.action("Bildauflsungberechnen1")->trigger();
        } else if (verb == QLatin1String("cleanup")) {
            f.dialogs.confirmAnswers.enqueue(true);
            auto* choice = f.window->findChild<QAbstractButton*>(arg);
            QVERIFY2(choice, qPrintable(step));
            choice->click();
            QCOMPARE(table->recordCount(), 0);
        } else if (verb == QLatin1String("value")) {
            // words[1] names the record, words[2] the field, and all later words form the expected
            // value, so values may contain spaces.
            const QString field = words.value(2);
            const int at = [&] {
                for (int r = 0; r < table->recordCount(); ++r) {
                    if (nameAt(r) == arg)
                        return r;
                }
                return -1;
            }();
            QVERIFY2(at >= 0, qPrintable(step));
            QCOMPARE(table->valueAt(at, table->fieldIndex(field)).toString(), words.mid(3).join(QLatin1Char(' ')));
        } else if (verb == QLatin1String("last")) {
            // The bottom row's record is compared, with a group row counting as its first record.
            QCOMPARE(recordOfRow(proxy->rowCount() - 1), arg);
        } else if (verb == QLatin1String("expect")) {
            QCOMPARE(current(), arg);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        check(step);
        // A failed check inside the lambda does not leave this function, so the loop stops here
        // before later steps run on a failed state.
        if (QTest::currentTestFailed())
            return;
    }
    // No step may have raised an error dialog.
    QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestCurrentRecord)
#include "tst_currentrecord.moc"
