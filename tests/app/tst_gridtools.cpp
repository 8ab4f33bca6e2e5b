/*
 * Tests the catalogue grids' bulk tools against a real database: replacing a column's text in
 * every shown row, adding a typed value to a lookup list when the value is new, and deriving a
 * field from a file's folder or name. Each test seeds rows through WindowFixture and arranges the
 * grid by sort, filter, selection or grouping. It then runs a command or an edit and checks what a
 * separate Probe connection sees. Probe adds triggers that log each updated file name into a table
 * "hits", in write order. It can also make a table refuse one chosen row, so the error paths are
 * checked as well.
 */
#include "app/MainWindow.h"
#include "app/commands/CommandTable.h"
#include "app/commands/EditEntryAction.h"
#include "data/DataModule.h"
#include "data/TableObject.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/CatalogueModels.h"
#include "gridtools/LookupCombo.h"
#include "images/ImagePage.h"
#include "media/MediaPage.h"
#include "support/Backends.h"
#include "support/WindowFixture.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QUuid>

namespace {

// A list of texts from literals.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    // Each literal is read as UTF-8.
    for (const char* item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

// Appends and posts one MSBild row. The four other text fields get "alt", the value the tests
// compare against to see that a row was left alone.
void addPicture(DataModule& d, const QString& folder, const QString& name, const QString& description)
{
    TableObject* t = d.MSBild;
    t->append();
    t->setValue(QStringLiteral("Dateipfad"), folder);
    t->setValue(QStringLiteral("Dateiname"), name);
    t->setValue(QStringLiteral("Beschreibung"), description);
    for (const char* field : {"Automarke", "Sonstiges", "Sonstiges1", "Produktgruppe"})
        t->setValue(QLatin1String(field), QStringLiteral("alt"));
    t->post();
}

// Like addPicture, for MSMedia: apart from folder and name, the text fields hold "alt".
void addMedia(DataModule& d, const QString& folder, const QString& name)
{
    TableObject* t = d.MSMedia;
    t->append();
    t->setValue(QStringLiteral("Dateipfad"), folder);
    t->setValue(QStringLiteral("Dateiname"), name);
    for (const char* field : {"Beschreibung", "Sonstiges", "Sonstiges1"})
        t->setValue(QLatin1String(field), QStringLiteral("alt"));
    t->post();
}

// An entry of a lookup list; an invalid value leaves the key field empty (the list "Typen" then
// gets a description, so that the row is not empty).
void addEntry(TableObject* list, const QString& field, const QVariant& value)
{
    list->append();
    if (value.isValid())
        list->setValue(field, value);
    else
        list->setValue(QStringLiteral("Bezeichnung"), QStringLiteral("leer"));
    list->post();
    // After each post the list is left on its first record.
    list->first();
}

// Ten pictures p01…p10 in the folders /a/ (4), /b/ (3), /c/ (3), of which p02, p05 and p09 are
// described as "Felge"; six media files m01…m06, the even ones in /rock/.
void tenPictures(DataModule& d)
{
    for (int i = 1; i <= 10; ++i) {
        // i 1…4 gives /a/, 5…7 gives /b/ and 8…10 gives /c/, so /b/ holds p05, p06 and p07.
        const QString folder = i <= 4 ? QStringLiteral("/a/") : i <= 7 ? QStringLiteral("/b/") : QStringLiteral("/c/");
        const bool rim = i == 2 || i == 5 || i == 9;
        // Field width 2 with fill '0' gives p01…p10, so name order matches number order.
        addPicture(d, folder, QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')),
                   rim ? QStringLiteral("Felge") : QStringLiteral("alt"));
    }
    // i % 2 == 0 puts m02, m04 and m06 in /rock/; the "m0%1" pattern holds only for single digits.
    for (int i = 1; i <= 6; ++i)
        addMedia(d, i % 2 == 0 ? QStringLiteral("/rock/") : QStringLiteral("/jazz/"), QStringLiteral("m0%1").arg(i));
    // Both catalogues are left on their first record.
    d.MSBild->first();
    d.MSMedia->first();
}

// A second connection to the catalogue, as another program would open it: reads what was really
// stored, and records every updated row of the two catalogues in the table "hits".
struct Probe
{
    // A fresh UUID makes each probe's connection name unique in QSqlDatabase's registry of named
    // connections.
    QString name = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    explicit Probe(const QString& path)
    {
        Catalogue::openConnection(path, name);
        // hits() orders by rowid, so the server table needs a serial rowid. The other branch
        // relies on the implicit rowid that SQLite tables carry.
        if (Backends::onServer()) {
            exec("CREATE TABLE hits (rowid serial, name text)");
            exec("CREATE FUNCTION hit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "INSERT INTO hits (name) VALUES (NEW.dateiname); RETURN NULL; END $$");
            // Both catalogue tables log into the same hits table, so a test sees one ordered list
            // whichever table it writes.
            exec("CREATE TRIGGER hitBild AFTER UPDATE ON bilddaten FOR EACH ROW EXECUTE FUNCTION hit()");
            exec("CREATE TRIGGER hitMedia AFTER UPDATE ON media FOR EACH ROW EXECUTE FUNCTION hit()");
        } else {
            exec("CREATE TABLE hits (name TEXT)");
            exec("CREATE TRIGGER hitBild AFTER UPDATE ON Bilddaten BEGIN INSERT INTO hits VALUES (NEW.Dateiname); END");
            exec("CREATE TRIGGER hitMedia AFTER UPDATE ON Media BEGIN INSERT INTO hits VALUES (NEW.Dateiname); END");
        }
    }
    // database(name, false) fetches the connection without opening it again just to close it.
    ~Probe()
    {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }

    // Makes the table refuse a row: event INSERT or UPDATE, row NEW or OLD, whose field holds value.
    void refuse(const char* event, const char* table, const char* row, const char* field, const char* value) const
    {
        // Example: refuse("UPDATE", "Bilddaten", "OLD", "Dateiname", "p04") builds the condition
        // OLD.Dateiname = 'p04'. A BEFORE UPDATE trigger then raises 'gesperrt' for p04 only, and
        // all other rows still update.
        const QString when =
            QStringLiteral("%1.%2 = '%3'").arg(QLatin1String(row), QLatin1String(field), QLatin1String(value));
        if (Backends::onServer()) {
            // The function and the trigger are both named refuse, so on one database this can be
            // called once; a second call would fail in exec.
            exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "RAISE EXCEPTION 'gesperrt'; END $$");
            exec(qPrintable(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW WHEN (%3) "
                                           "EXECUTE FUNCTION refuse()")
                                .arg(QLatin1String(event), QLatin1String(table), when)));
        } else {
            exec(qPrintable(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 WHEN %3 "
                                           "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END")
                                .arg(QLatin1String(event), QLatin1String(table), when)));
        }
    }

    // Any failure aborts the whole run with qFatal, printing the statement and the driver's error.
    void exec(const char* sql) const
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        if (!q.exec(QLatin1String(sql)))
            qFatal("%s: %s", sql, qPrintable(q.lastError().text()));
    }
    // Returns the first column of every result row. An empty result gives an empty list, which
    // callers using value(0) turn into an empty string or 0.
    QVariantList column(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        QVariantList out;
        while (q.next())
            out.append(q.value(0));
        return out;
    }
    // The rows updated since the last call, in the order they were written.
    QStringList hits() const
    {
        QStringList out;
        // The rows come in rowid order, which is the order the triggers fired.
        for (const QVariant& v : column(QStringLiteral("SELECT name FROM hits ORDER BY rowid")))
            out.append(v.toString());
        // Clearing after the read is what makes the next call start from an empty log.
        exec("DELETE FROM hits");
        return out;
    }
    QString stored(const QString& table, const QString& name, const QString& field) const
    {
        // The name is inserted as a quoted literal, so it must hold no single quote. A missing row
        // yields an empty string.
        return column(QStringLiteral("SELECT %1 FROM %2 WHERE Dateiname = '%3'").arg(field, table, name))
            .value(0)
            .toString();
    }
    // The default condition TRUE counts every row of the table.
    int count(const QString& table, const QString& where = QStringLiteral("TRUE")) const
    {
        return column(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).value(0).toInt();
    }
};

// The texts a grid column shows in its data rows, top to bottom.
QStringList shownTexts(CatalogueGrid* grid, const QString& column)
{
    // Keeps only rows of kind Data, so group header rows add nothing to the list.
    CatalogueProxy* proxy = grid->proxy();
    // The column's position, not its name, indexes the proxy's columns; media columns must be
    // passed with their prefix.
    const int position = grid->column(column)->position();
    QStringList out;
    for (int r = 0; r < proxy->rowCount(); ++r) {
        if (proxy->kind(r) == CatalogueProxy::RowKind::Data)
            out.append(proxy->index(r, position).data().toString());
    }
    return out;
}

// Types a value into a grid cell's drop-down editor and confirms it, as the grid's delegate does
// when the editor closes.
void typeIntoCell(CatalogueGrid* grid, int sourceRow, const QString& column, const QString& text)
{
    QTableView* view = grid->view();
    // sourceRow is a row of the underlying table. rowOf maps it to the proxy row the view shows,
    // so sorting or filtering does not change which record is edited.
    const QModelIndex index = view->model()->index(grid->proxy()->rowOf(sourceRow), grid->column(column)->position());
    QAbstractItemDelegate* delegate = view->itemDelegate();
    // The unique_ptr deletes the editor when the helper returns.
    std::unique_ptr<QWidget> editor(delegate->createEditor(view->viewport(), QStyleOptionViewItem(), index));
    auto* combo = qobject_cast<LookupCombo*>(editor.get());
    // QVERIFY returns from this helper only, and the calling test goes on after a failure here.
    QVERIFY(combo);
    // setEditorData, then setEditText, then setModelData is the order in which a delegate sees
    // editing start, text typed and the editor close. setModelData is where the text reaches the
    // model.
    delegate->setEditorData(combo, index);
    combo->setEditText(text);
    delegate->setModelData(combo, view->model(), index);
}

// Every place a lookup list is offered that lacks the text: the drop-downs of all grid columns
// and detail editors bound to the list.
QStringList placesLacking(MainWindow* window, TableObject* list, const QString& text)
{
    // Returns the object names of lacking places. An empty list means every matching grid column
    // and detail editor offers the text.
    QStringList lacking;
    for (CatalogueGrid* grid : {window->imagePage->cxGrid1, window->mediaPage->cxGrid4}) {
        QTableView* view = grid->view();
        for (GridColumnObject* column : grid->columns()) {
            // Only columns whose lookup definition points at this very TableObject are checked.
            if (column->definition().lookup.list != list)
                continue;
            // Row 0 serves only to build an index in the column for the delegate.
            const QModelIndex index = view->model()->index(0, column->position());
            std::unique_ptr<QWidget> editor(
                view->itemDelegate()->createEditor(view->viewport(), QStyleOptionViewItem(), index));
            auto* combo = qobject_cast<LookupCombo*>(editor.get());
            // A column whose editor is not a LookupCombo counts as lacking too.
            if (!combo || !combo->listContains(text))
                lacking.append(column->objectName());
        }
    }
    // findChildren also reaches the detail editors outside the grids; they are matched by their
    // binding's list.
    for (LookupCombo* combo : window->findChildren<LookupCombo*>()) {
        if (combo->binding().list == list && !combo->listContains(text))
            lacking.append(combo->objectName());
    }
    return lacking;
}

void runCommand(WindowFixture& f, const char* action, int page)
{
    // The page is made current before the action is checked. A failed QVERIFY returns without
    // triggering the action.
    f.window->cxPageControl1->setCurrentIndex(page);
    QAction* a = f.action(action);
    QVERIFY(a);
    QVERIFY(a->isEnabled());
    a->trigger();
}

} // namespace

// Each private slot runs once for every global data row added in initTestCase_data, and init runs
// ORDNIX_INIT_BACKEND before each one.
class TestGridTools : public QObject
{
    Q_OBJECT

    enum Arrange
    {
        // Ways the replace test arranges the grid. They travel through the test data as int and
        // are cast back in the switch.
        Filtered,
        SortedDown,
        TwoSelected,
        FilterOnTarget,
        CollapsedGroup,
        Empty,
        MediaFiltered,
    };

private slots:
    void initTestCase_data() { Backends::addRows(); }
    void init() { ORDNIX_INIT_BACKEND(); }
    void initTestCase()
    {
        // Test mode points QStandardPaths at separate test locations. Every test runs under a
        // German locale.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void replaceWritesEveryShownRowOnce_data()
    {
        QTest::addColumn<int>("arrange");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("written");

        const QString description = QStringLiteral("Beschreibung");
        // The filter /b/ leaves p05…p07 shown, so only those three may be written.
        QTest::newRow("filtered to 3 of 10") << int(Filtered) << QStringLiteral("dxBarEdit3") << description
                                             << QStringLiteral("Neu") << L({"p05", "p06", "p07"});
        // A descending sort must make the writes arrive p10 first, following the grid rather than
        // the table order.
        QTest::newRow("sorted other than the table")
            << int(SortedDown) << QStringLiteral("dxBarEdit3") << description << QStringLiteral("Neu")
            << L({"p10", "p09", "p08", "p07", "p06", "p05", "p04", "p03", "p02", "p01"});
        // Two selected rows must not narrow the replace; all ten are written.
        QTest::newRow("selection plays no part")
            << int(TwoSelected) << QStringLiteral("dxBarEdit6") << QStringLiteral("Sonstiges") << QStringLiteral("Neu")
            << L({"p01", "p02", "p03", "p04", "p05", "p06", "p07", "p08", "p09", "p10"});
        // The filter Felge shows p02, p05 and p09. Once they hold Spoiler they no longer match it.
        QTest::newRow("rows leave a filter on the target column")
            << int(FilterOnTarget) << QStringLiteral("dxBarEdit3") << description << QStringLiteral("Spoiler")
            << L({"p02", "p05", "p09"});
        // Grouped by folder with /b/ collapsed: 10 − 3 = 7 rows remain, and p05…p07 are skipped.
        QTest::newRow("collapsed group left out")
            << int(CollapsedGroup) << QStringLiteral("dxBarEdit4") << QStringLiteral("Produktgruppe")
            << QStringLiteral("Neu") << L({"p01", "p02", "p03", "p04", "p08", "p09", "p10"});
        // No name contains zzz, so nothing is shown and nothing may be written.
        QTest::newRow("empty view") << int(Empty) << QStringLiteral("dxBarEdit3") << description
                                    << QStringLiteral("Neu") << QStringList{};
        // Media column names carry the grid prefix, and /rock/ holds m02, m04 and m06.
        QTest::newRow("media grid") << int(MediaFiltered) << QStringLiteral("dxBarEdit9") << QStringLiteral("Sonstiges")
                                    << QStringLiteral("Neu") << L({"m02", "m04", "m06"});
    }

    void replaceWritesEveryShownRowOnce()
    {
        QFETCH(int, arrange);
        QFETCH(QString, entry);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, written);

        WindowFixture f(tenPictures);
        const bool media = arrange == MediaFiltered;
        CatalogueGrid* grid = media ? f.window->mediaPage->cxGrid4 : f.window->imagePage->cxGrid1;
        // Media grid columns are named with the prefix cxGrid4DBTableView1, image grid columns by
        // field alone.
        const QString prefix = media ? QStringLiteral("cxGrid4DBTableView1") : QString();
        const QString table = media ? QStringLiteral("Media") : QStringLiteral("Bilddaten");
        // Every arrangement starts from an ascending sort by name. The expected hit order is
        // therefore name order unless SortedDown replaces the sort.
        grid->setSortKeys({{prefix + QStringLiteral("Dateiname"), Qt::AscendingOrder}});
        switch (Arrange(arrange)) {
        case Filtered:
            grid->setFilterText(QStringLiteral("Dateipfad"), QStringLiteral("/b/"));
            break;
        case SortedDown:
            grid->setSortKeys({{QStringLiteral("Dateiname"), Qt::DescendingOrder}});
            break;
        case TwoSelected: {
            grid->setMultiSelect(true);
            // The selection is cleared, then view rows 1 and 3 are selected whole, giving exactly
            // two selected rows.
            grid->view()->selectionModel()->clear();
            QAbstractItemModel* model = grid->view()->model();
            for (int r : {1, 3})
                grid->view()->selectionModel()->select(model->index(r, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QCOMPARE(grid->selectedRows().size(), 2);
            break;
        }
        case FilterOnTarget:
            grid->setFilterText(QStringLiteral("Beschreibung"), QStringLiteral("Felge"));
            break;
        case CollapsedGroup: {
            grid->groupBy(QStringLiteral("Dateipfad"));
            grid->setAllExpanded(true);
            CatalogueProxy* proxy = grid->proxy();
            // r + 1 < rowCount keeps r + 1 in range. A group row counts as the /b/ group when the
            // record just below it is in /b/.
            for (int r = 0; r + 1 < proxy->rowCount(); ++r) {
                if (proxy->kind(r) == CatalogueProxy::RowKind::Group &&
                    grid->value(proxy->sourceRow(r + 1), QStringLiteral("Dateipfad")) == QStringLiteral("/b/"))
                    proxy->setExpanded(r, false);
            }
            QCOMPARE(grid->visibleRows().size(), 7);
            break;
        }
        case Empty:
            grid->setFilterText(QStringLiteral("Dateiname"), QStringLiteral("zzz"));
            break;
        case MediaFiltered:
            grid->setFilterText(prefix + QStringLiteral("Dateipfad"), QStringLiteral("/rock/"));
            break;
        }
        // Checks that the arrangement shows exactly as many rows as will be written, before
        // anything is written.
        QCOMPARE(grid->visibleRows().size(), written.size());

        // The probe's triggers exist only from here on, so hits logs nothing but the replace.
        Probe probe(f.context.paths.database);
        QStringList before;
        // The stored values of every row are recorded in table order, so rows outside the view can
        // be checked to keep them.
        const QVariantList names = probe.column(QStringLiteral("SELECT Dateiname FROM %1 ORDER BY rowid").arg(table));
        for (const QVariant& name : names)
            before.append(probe.stored(table, name.toString(), field));

        f.window->commands()->editEntry(entry)->confirmText(text);

        QCOMPARE(f.dialogs.errors, QStringList());
        // hits compares order too, so each shown row must be written exactly once and in the
        // grid's order.
        QCOMPARE(probe.hits(), written);
        for (int i = 0; i < names.size(); ++i) {
            const QString name = names[i].toString();
            // Written rows now hold the text, and every other row keeps its earlier value.
            QCOMPARE(probe.stored(table, name, field), written.contains(name) ? text : before[i]);
        }
        // The grid repaints again and shows the new values where the rows are still shown.
        QVERIFY(grid->view()->updatesEnabled());
        const QStringList shown = shownTexts(grid, prefix + field);
        const QStringList shownNames = shownTexts(grid, prefix + QStringLiteral("Dateiname"));
        // Shown rows are matched by name, because the view's order differs from table order.
        for (int i = 0; i < shown.size(); ++i)
            QCOMPARE(shown[i], written.contains(shownNames[i]) ? text : before[names.indexOf(shownNames[i])]);
        // In FilterOnTarget the three rewritten rows no longer match the filter Felge, so none
        // remain shown.
        if (arrange == FilterOnTarget)
            QCOMPARE(shown.size(), 0);
    }

    void replaceRunsOnlyForAChangedText()
    {
        WindowFixture f(tenPictures);
        Probe probe(f.context.paths.database);
        EditEntryAction* entry = f.window->commands()->editEntry(QStringLiteral("dxBarEdit3"));
        CatalogueGrid* grid = f.window->imagePage->cxGrid1;

        // With no filter, the first replace writes all ten rows.
        entry->confirmText(QStringLiteral("Neu"));
        QCOMPARE(probe.hits().size(), 10);
        // Confirming the same text again writes no row at all.
        entry->confirmText(QStringLiteral("Neu"));
        QCOMPARE(probe.hits().size(), 0);

        // An empty text empties the column.
        entry->confirmText(QString());
        QCOMPARE(probe.hits().size(), 10);
        // COALESCE counts NULL and '' alike, so the check holds whichever way the empty text is
        // stored.
        QCOMPARE(probe.count(QStringLiteral("Bilddaten"), QStringLiteral("COALESCE(Beschreibung, '') <> ''")), 0);
        QCOMPARE(shownTexts(grid, QStringLiteral("Beschreibung")), QStringList(10, QString()));
        QCOMPARE(f.dialogs.errors, QStringList());
    }

    void replaceEndingInADatabaseErrorKeepsWhatWasWritten()
    {
        WindowFixture f(tenPictures);
        Probe probe(f.context.paths.database);
        // Refusing the update of p04 makes the fourth write, in name order, fail.
        probe.refuse("UPDATE", "Bilddaten", "OLD", "Dateiname", "p04");
        CatalogueGrid* grid = f.window->imagePage->cxGrid1;
        // In ascending name order, p01…p03 are written before the refused p04.
        grid->setSortKeys({{QStringLiteral("Dateiname"), Qt::AscendingOrder}});

        f.window->commands()->editEntry(QStringLiteral("dxBarEdit3"))->confirmText(QStringLiteral("Neu"));

        // One error is reported, and p05…p10 after the refused row are not written.
        QCOMPARE(f.dialogs.errors.size(), 1);
        QCOMPARE(probe.hits(), (L({"p01", "p02", "p03"})));
        QCOMPARE(probe.stored(QStringLiteral("Bilddaten"), QStringLiteral("p04"), QStringLiteral("Beschreibung")),
                 QStringLiteral("alt"));
        // The grid and the table stay usable: no pending write of the refused value is left.
        TableObject* table = f.data->MSBild;
        QVERIFY(grid->view()->updatesEnabled());
        // Browse state shows the refused edit is not left open on the table.
        QCOMPARE(table->state(), TableObject::State::Browse);
        // Moving the cursor would post any pending edit. The error count staying at 1 below shows
        // none was pending.
        table->first();
        table->last();
        // Filtering on Neu finds exactly the three written rows, p01…p03.
        grid->setFilterText(QStringLiteral("Beschreibung"), QStringLiteral("Neu"));
        QCOMPARE(grid->visibleRows().size(), 3);
        QCOMPARE(f.dialogs.errors.size(), 1);
    }

    void typedValueGrowsItsList_data()
    {
        QTest::addColumn<bool>("media");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("listField");
        QTest::addColumn<int>("added");

        // Each row gives the grid, the column, the record field, the typed text, the list table,
        // its key field and how many list rows the edit adds.
        QTest::newRow("make in the image grid") << false << "Automarke"
                                                << "Automarke"
                                                << "Porsche"
                                                << "Typen"
                                                << "Typen" << 1;
        // Audi is seeded into Typen, so typing it adds no entry.
        QTest::newRow("make the list has") << false << "Automarke"
                                           << "Automarke"
                                           << "Audi"
                                           << "Typen"
                                           << "Typen" << 0;
        QTest::newRow("media Sonstiges") << true << "cxGrid4DBTableView1Sonstiges"
                                         << "Sonstiges"
                                         << "Opel"
                                         << "Typen"
                                         << "Typen" << 1;
        // Here the list table Spezialuniversalprodukt and its key field SpezialUniversalProdukt
        // differ in spelling.
        QTest::newRow("media Sonstiges1") << true << "cxGrid4DBTableView1Sonstiges1"
                                          << "Sonstiges1"
                                          << "Kombi"
                                          << "Spezialuniversalprodukt"
                                          << "SpezialUniversalProdukt" << 1;
        QTest::newRow("Produktgruppe") << false << "Produktgruppe"
                                       << "Produktgruppe"
                                       << "Felgen"
                                       << "Produktbezeichnung"
                                       << "Produktbez" << 1;
        // Sonstiges1 of the image grid draws on the list Sonstiges.
        QTest::newRow("hidden image column Sonstiges1") << false << "Sonstiges1"
                                                        << "Sonstiges1"
                                                        << "Chrom"
                                                        << "Sonstiges"
                                                        << "Sonstiges" << 1;
    }

    void typedValueGrowsItsList()
    {
        QFETCH(bool, media);
        QFETCH(QString, column);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, list);
        QFETCH(QString, listField);
        QFETCH(int, added);

        // Each list gets one seeded entry, so the count before the edit is known and the list is
        // not empty.
        WindowFixture f([](DataModule& d) {
            tenPictures(d);
            addEntry(d.MSTypen, QStringLiteral("Typen"), QStringLiteral("Audi"));
            addEntry(d.MSSpezialProdukt, QStringLiteral("SpezialUniversalProdukt"), QStringLiteral("A4"));
            addEntry(d.MSProduktbezeichnung, QStringLiteral("Produktbez"), QStringLiteral("Spiegel"));
            addEntry(d.MSSonstiges, QStringLiteral("Sonstiges"), QStringLiteral("matt"));
        });
        Probe probe(f.context.paths.database);
        const int before = probe.count(list);
        CatalogueGrid* grid = media ? f.window->mediaPage->cxGrid4 : f.window->imagePage->cxGrid1;
        const QString table = media ? QStringLiteral("Media") : QStringLiteral("Bilddaten");
        // Source row 2 is the third record, p03 or m03, in table order.
        const QString name = media ? QStringLiteral("m03") : QStringLiteral("p03");

        typeIntoCell(grid, 2, column, text);

        QCOMPARE(f.dialogs.errors, QStringList());
        QCOMPARE(probe.count(list), before + added);
        // Exactly one entry holds the text, so a text the list already has is not added twice.
        QCOMPARE(probe.count(list, QStringLiteral("%1 = '%2'").arg(listField, text)), 1);
        QCOMPARE(probe.stored(table, name, field), text);
        QCOMPARE(grid->value(2, column), QVariant(text));
        // Offered at once wherever the list is, also in the other catalogue.
        TableObject* lookup = grid->column(column)->definition().lookup.list;
        // Editors in both catalogues must offer the new value without reloading.
        QCOMPARE(placesLacking(f.window.get(), lookup, text), QStringList());
        // Only the key field of a new entry is filled.
        if (added) {
            QSqlQuery q(QSqlDatabase::database(probe.name, false));
            // The text is put into the SQL as a literal, so these texts hold no quote.
            QVERIFY(q.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = '%3'").arg(list, listField, text)));
            QVERIFY(q.next());
            for (int c = 0; c < q.record().count(); ++c) {
                const QString name = q.record().fieldName(c);
                // Field names are compared without case, since PostgreSQL folds unquoted names to
                // lower case. Fields that are not strings are skipped.
                if (name.compare(listField, Qt::CaseInsensitive) != 0 &&
                    q.value(c).metaType().id() == QMetaType::QString)
                    QVERIFY2(q.value(c).toString().isEmpty(), qPrintable(name));
            }
        }
    }

    void detailsEditorsGrowTheSonstigesList()
    {
        WindowFixture f([](DataModule& d) {
            tenPictures(d);
            addEntry(d.MSSonstiges, QStringLiteral("Sonstiges"), QStringLiteral("matt"));
        });
        Probe probe(f.context.paths.database);
        // Two detail editors bound to the same list Sonstiges.
        auto* second = f.window->findChild<LookupCombo*>(QStringLiteral("cxDBLookupComboBoxSonstiges1"));
        auto* first = f.window->findChild<LookupCombo*>(QStringLiteral("cxDBLookupComboBoxSonstiges"));
        QVERIFY(second && first);
        TableObject* pictures = f.data->MSBild;
        // Record 0 is p01, the picture the editors are bound to.
        QCOMPARE(pictures->recNo(), 0);

        // Clearing, typing and Return go through the line edit as keystrokes.
        second->lineEdit()->clear();
        QTest::keyClicks(second->lineEdit(), QStringLiteral("Glanz"));
        QTest::keyClick(second->lineEdit(), Qt::Key_Return);

        QCOMPARE(f.dialogs.errors, QStringList());
        // Sonstiges held only matt, so a count of 2 means Glanz was added once.
        QCOMPARE(probe.count(QStringLiteral("Sonstiges")), 2);
        QVERIFY(first->listContains(QStringLiteral("Glanz")));
        QCOMPARE(second->currentText(), QStringLiteral("Glanz"));
        // The record holds the value before it is posted; post() then writes it to p01.
        QCOMPARE(pictures->value(QStringLiteral("Sonstiges1")), QVariant(QStringLiteral("Glanz")));
        pictures->post();
        QCOMPARE(probe.stored(QStringLiteral("Bilddaten"), QStringLiteral("p01"), QStringLiteral("Sonstiges1")),
                 QStringLiteral("Glanz"));

        // The first editor now finds the text in the list and adds nothing.
        first->lineEdit()->clear();
        QTest::keyClicks(first->lineEdit(), QStringLiteral("Glanz"));
        QTest::keyClick(first->lineEdit(), Qt::Key_Return);
        pictures->post();
        // The count stays 2: the second editor found Glanz and added nothing.
        QCOMPARE(probe.count(QStringLiteral("Sonstiges")), 2);
        QCOMPARE(probe.stored(QStringLiteral("Bilddaten"), QStringLiteral("p01"), QStringLiteral("Sonstiges")),
                 QStringLiteral("Glanz"));
    }

    void refusedListValueLeavesNoHalfAddedRow()
    {
        WindowFixture f(tenPictures);
        Probe probe(f.context.paths.database);
        // Any insert into Typen whose key is Verboten is refused.
        probe.refuse("INSERT", "Typen", "NEW", "Typen", "Verboten");
        CatalogueGrid* grid = f.window->imagePage->cxGrid1;

        // Typen is empty at start, since tenPictures adds no list entries.
        typeIntoCell(grid, 0, QStringLiteral("Automarke"), QStringLiteral("Verboten"));
        QCOMPARE(f.dialogs.errors.size(), 1);
        QCOMPARE(f.data->MSTypen->state(), TableObject::State::Browse);
        // recordCount 0 shows the refused entry is not left in the list.
        QCOMPARE(f.data->MSTypen->recordCount(), 0);

        // The list takes the next value without the refused one coming back.
        typeIntoCell(grid, 1, QStringLiteral("Automarke"), QStringLiteral("Porsche"));
        QCOMPARE(f.dialogs.errors.size(), 1);
        // Only Porsche is stored, so the refused value was not written along with the next one.
        QCOMPARE(probe.column(QStringLiteral("SELECT Typen FROM Typen")), QVariantList{QStringLiteral("Porsche")});
        QCOMPARE(placesLacking(f.window.get(), f.data->MSTypen, QStringLiteral("Porsche")), QStringList());
    }

    void deriveTakesTheFirstEntryFound_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("entries"); // "-" stands for an empty entry
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        // fromName reads Automarke from the file name and fromFolder from the folder; the media
        // commands are dxBarButton4 and dxBarButton5.
        const QString fromName = QStringLiteral("AutomarkeausDateinameableiten1");
        const QString fromFolder = QStringLiteral("Aut1");
        // audi is tried first but is not in bmw_320.jpg, so bmw, the next entry, is taken.
        QTest::newRow("list order, not name order") << fromName << L({"audi", "bmw"}) << "file:///bilder/"
                                                    << "bmw_320.jpg"
                                                    << "bmw";
        // BMW does not match bmw_320 because matching is case-sensitive, so the field keeps alt.
        QTest::newRow("case-sensitive") << fromName << L({"BMW"}) << "file:///bilder/"
                                        << "bmw_320.jpg"
                                        << "alt";
        // BMW comes first and is found in "BMW M3", so the longer BMW M is never reached.
        QTest::newRow("earlier entry wins over a longer one")
            << fromFolder << L({"BMW", "BMW M"}) << "file:///bilder/BMW M3/"
            << "x.jpg"
            << "BMW";
        QTest::newRow("longer entry first") << fromFolder << L({"BMW M", "BMW"}) << "file:///bilder/BMW M3/"
                                            << "x.jpg"
                                            << "BMW M";
        // The empty entry at the front is skipped rather than matching every path.
        QTest::newRow("empty entry never matches") << fromFolder << L({"-", "audi"}) << "file:///audi/"
                                                   << "x.jpg"
                                                   << "audi";
        // bmw in the file name is not looked at by the folder command, and /audi/ matches no
        // entry.
        QTest::newRow("folder command ignores the name") << fromFolder << L({"bmw"}) << "file:///audi/"
                                                         << "bmw.jpg"
                                                         << "alt";
        // Jazz is in the name but not the folder, so dxBarButton4 takes Rock from the folder.
        QTest::newRow("media Sonstiges from the folder")
            << "dxBarButton4" << L({"Jazz", "Rock"}) << "file:///musik/Rock/"
            << "Jazz.mp3"
            << "Rock";
        // dxBarButton5 looks at the name, so Jazz wins even though Rock is listed first.
        QTest::newRow("media Sonstiges1 from the name")
            << "dxBarButton5" << L({"Rock", "Jazz"}) << "file:///musik/Rock/"
            << "Jazz.mp3"
            << "Jazz";
    }

    void deriveTakesTheFirstEntryFound()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, entries);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, expected);

        // In the data rows above, only the media commands start with dxBar.
        const bool media = command.startsWith(QLatin1String("dxBar"));
        WindowFixture f([&](DataModule& d) {
            for (const QString& entry : entries)
                addEntry(d.MSTypen, QStringLiteral("Typen"), entry == QLatin1String("-") ? QVariant() : entry);
            if (media)
                addMedia(d, folder, name);
            else
                addPicture(d, folder, name, QStringLiteral("alt"));
        });
        Probe probe(f.context.paths.database);
        runCommand(f, command.toLatin1().constData(), media ? MainWindow::MediaFilesPage : MainWindow::ImagesPage);

        QCOMPARE(f.dialogs.errors, QStringList());
        // dxBarButton5 writes Sonstiges1, dxBarButton4 writes Sonstiges, and the image commands
        // write Automarke.
        const QString field = command == QLatin1String("dxBarButton5") ? QStringLiteral("Sonstiges1")
                              : media                                  ? QStringLiteral("Sonstiges")
                                                                       : QStringLiteral("Automarke");
        QCOMPARE(probe.stored(media ? QStringLiteral("Media") : QStringLiteral("Bilddaten"), name, field), expected);
        // An expected alt means no match and no write. A match writes the single row once.
        QCOMPARE(probe.hits().size(), expected == QLatin1String("alt") ? 0 : 1);
    }

    void deriveCoversTheWholeTableAndRestoresTheWindow()
    {
        WindowFixture f([](DataModule& d) {
            addEntry(d.MSTypen, QStringLiteral("Typen"), QStringLiteral("bmw"));
            // Four of the five names contain bmw; audi_4.jpg does not.
            for (const char* name : {"bmw_1.jpg", "bmw_2.jpg", "bmw_3.jpg", "audi_4.jpg", "bmw_5.jpg"})
                addPicture(d, QStringLiteral("file:///bilder/"), QLatin1String(name), QStringLiteral("alt"));
        });
        Probe probe(f.context.paths.database);
        CatalogueGrid* grid = f.window->imagePage->cxGrid1;
        // A descending sort, a filter showing only bmw_2 and the cursor on record 3 form a window
        // state the command must see past and then restore.
        grid->setSortKeys({{QStringLiteral("Dateiname"), Qt::DescendingOrder}});
        grid->setFilterText(QStringLiteral("Dateiname"), QStringLiteral("bmw_2"));
        f.data->MSBild->moveTo(3);
        QProgressBar* bar = f.window->imagePage->LMDProgress1;
        QList<QPair<int, bool>> progress;
        // Records each progress value together with whether the bar was visible at that moment.
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) { progress.append({value, !bar->isHidden()}); });

        runCommand(f, "AutomarkeausDateinameableiten1", MainWindow::ImagesPage);

        QCOMPARE(f.dialogs.errors, QStringList());
        // All four bmw rows are written in table order, although the filter shows only one.
        QCOMPARE(probe.hits(), (L({"bmw_1.jpg", "bmw_2.jpg", "bmw_3.jpg", "bmw_5.jpg"})));
        QCOMPARE(probe.stored(QStringLiteral("Bilddaten"), QStringLiteral("audi_4.jpg"), QStringLiteral("Automarke")),
                 QStringLiteral("alt"));
        // Five records give steps of 100 / 5 = 20. The bar starts at 0 hidden, shows 20…100, then
        // returns to 0 hidden.
        QCOMPARE(progress, (QList<QPair<int, bool>>{
                               {0, false}, {20, true}, {40, true}, {60, true}, {80, true}, {100, true}, {0, false}}));
        // The cursor ends on record 0, not the record 3 it was moved to.
        QCOMPARE(f.data->MSBild->recNo(), 0);
        QVERIFY(!f.data->MSBild->controlsDisabled());
        QVERIFY(bar->isHidden());
        QVERIFY(!QApplication::overrideCursor());
        // The filter bmw_2 is still in force and shows the derived value.
        QCOMPARE(shownTexts(grid, QStringLiteral("Automarke")), QStringList{QStringLiteral("bmw")});
    }

    void deriveEndingInADatabaseErrorRestoresTheWindow()
    {
        WindowFixture f([](DataModule& d) {
            addEntry(d.MSTypen, QStringLiteral("Typen"), QStringLiteral("Rock"));
            for (const char* name : {"m1", "m2", "m3", "m4"})
                addMedia(d, QStringLiteral("file:///Rock/"), QLatin1String(name));
        });
        Probe probe(f.context.paths.database);
        // Refusing m3 makes the third update, in table order, fail.
        probe.refuse("UPDATE", "Media", "OLD", "Dateiname", "m3");
        QProgressBar* bar = f.window->mediaPage->LMDProgress2;

        runCommand(f, "dxBarButton4", MainWindow::MediaFilesPage);

        QCOMPARE(f.dialogs.errors.size(), 1);
        // m1 and m2 are written before the error, and m4 after it is not written.
        QCOMPARE(probe.hits(), (L({"m1", "m2"})));
        QCOMPARE(probe.stored(QStringLiteral("Media"), QStringLiteral("m4"), QStringLiteral("Sonstiges")),
                 QStringLiteral("alt"));
        TableObject* table = f.data->MSMedia;
        QVERIFY(!table->controlsDisabled());
        QVERIFY(bar->isHidden());
        // The bar is reset to 0 as well as hidden.
        QCOMPARE(bar->value(), 0);
        QVERIFY(!QApplication::overrideCursor());
        // The table stands on its first record with no refused value pending.
        QCOMPARE(table->state(), TableObject::State::Browse);
        QCOMPARE(table->recNo(), 0);
        // Moving to the last record raises no further error, so no refused edit was pending.
        table->last();
        QCOMPARE(f.dialogs.errors.size(), 1);
        // All four media rows are still shown.
        QCOMPARE(f.window->mediaPage->cxGrid4->visibleRows().size(), 4);
    }
};

// Creates the application object and runs every private slot of TestGridTools as a test.
QTEST_MAIN(TestGridTools)
#include "tst_gridtools.moc"
