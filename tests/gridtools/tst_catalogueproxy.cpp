/*
 * Checks CatalogueProxy, the grouping, filtering and sorting layer over GridModel, which in turn
 * wraps a CatalogueFixture table. Models builds the column objects, the model, the proxy and a
 * fatal QAbstractItemModelTester, and renders the proxy's rows as text. Several tests post single
 * record changes through TableObject and require the proxy to move, insert and remove rows one by
 * one, never with a reset or a layout change, and to end up exactly like a proxy arranged from
 * scratch. Other slots cover suspend and resume, the footer summaries, GridCollation ordering and
 * GridFilter patterns. initTestCase sets the German locale, which the number formats expected in
 * the footers depend on.
 */
#include "CatalogueFixture.h"

#include "gridtools/CatalogueModels.h"
#include "gridtools/GridCollation.h"
#include "gridtools/GridFilter.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

using Filters = QList<QPair<int, QString>>;

// Decodes UTF-8 literals, so names with umlauts such as "Ä3.jpg" compare equal to the model's
// text.
QStringList texts(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

using Kind = CatalogueProxy::RowKind;

// The grid's models over the fixture's table, checked by QAbstractItemModelTester on every change.
struct Models
{
    // Column objects are parented to columnOwner, which frees them.
    QList<GridColumnObject*> columns;
    std::unique_ptr<GridModel> model;
    std::unique_ptr<CatalogueProxy> proxy;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QObject columnOwner;

    // Each column gets its definition, the index of its field in the table and its position i. The
    // positions are what the column constants below refer to.
    Models(TableObject* table, const GridDef& def)
    {
        for (int i = 0; i < def.columns.size(); ++i)
            columns.append(
                new GridColumnObject(def.columns[i], table->fieldIndex(def.columns[i].field), i, &columnOwner));
        model = std::make_unique<GridModel>(table, columns);
        proxy = std::make_unique<CatalogueProxy>(model.get(), def);
        // In Fatal mode, any inconsistent model signal or index aborts the test at once.
        tester = std::make_unique<QAbstractItemModelTester>(proxy.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // columnOwner is declared last, so as a member it would be destroyed first. Resetting the
    // tester, proxy and model here keeps the column objects alive until everything that uses them
    // is gone.
    ~Models()
    {
        tester.reset();
        proxy.reset();
        model.reset();
    }

    // The shown rows as text: "G:" group rows, "F:" group footers with their count, data rows by name.
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < proxy->rowCount(); ++r) {
            switch (proxy->kind(r)) {
            case Kind::Group:
                // Group rows carry their caption in column 0, e.g. "Dateipfad : /a/".
                out.append(QStringLiteral("G:") + proxy->index(r, 0).data().toString());
                break;
            case Kind::GroupFooter:
                // Footer rows carry the name column's summary, e.g. "Anzahl: 3".
                out.append(QStringLiteral("F:") + proxy->index(r, 1).data().toString());
                break;
            case Kind::Data:
                out.append(proxy->index(r, 1).data().toString());
                break;
            }
        }
        return out;
    }

    // Finds a group row by the end of its caption, and returns -1 when no such group is shown.
    int groupRow(const QString& folder) const
    {
        for (int r = 0; r < proxy->rowCount(); ++r) {
            if (proxy->kind(r) == Kind::Group && proxy->index(r, 0).data().toString().endsWith(folder))
                return r;
        }
        return -1;
    }
};

// These follow the order of the fixture definition's columns, as built in Models.
constexpr int folderColumn = 0;
constexpr int nameColumn = 1;
constexpr int descriptionColumn = 2;
constexpr int sizeColumn = 3;

const CatalogueProxy::Keys byName = {{nameColumn, Qt::AscendingOrder}};
const CatalogueProxy::Keys byFolder = {{folderColumn, Qt::AscendingOrder}};

// One posted change per call; each post is what makes the proxy place the record again.
void rename(TableObject* table, int row, const char* field, const char* value)
{
    table->moveTo(row);
    table->setValue(QLatin1String(field), QString::fromUtf8(value));
    table->post();
}

} // namespace

class TestCatalogueProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void groupRowsFootersAndSummaries()
    {
        // The sizes add up to 1000+2500+1500+10+1000000 = 1005010, which the German locale prints
        // as "1.005.010".
        CatalogueFixture f({{"/b/", "b1.jpg", nullptr, 1000},
                            {"/a/", "a2.jpg", nullptr, 2500},
                            {"/a/", "a1.jpg", nullptr, 1500},
                            {"/c/", "c1.jpg", nullptr, 10},
                            {"/a/", "a3.jpg", nullptr, 1000000}});
        Models m(f.table(), CatalogueFixture::definition());
        m.proxy->setSortKeys(byName);
        m.proxy->setGroupKeys(byFolder);

        // Groups start collapsed; their footers show while they are expanded.
        QCOMPARE(m.rows(), texts({"G:Dateipfad : /a/", "G:Dateipfad : /b/", "G:Dateipfad : /c/"}));
        // With every group collapsed there are no data rows.
        QVERIFY(m.proxy->dataRows().isEmpty());
        m.proxy->setExpanded(m.groupRow(QStringLiteral("/a/")), true);
        QCOMPARE(m.rows(), texts({"G:Dateipfad : /a/", "a1.jpg", "a2.jpg", "a3.jpg", "F:Anzahl: 3", "G:Dateipfad : /b/",
                                  "G:Dateipfad : /c/"}));
        QCOMPARE(f.names(m.proxy->dataRows()), texts({"a1.jpg", "a2.jpg", "a3.jpg"}));
        // The footer row counts and adds up every row that passes the filter, collapsed or not.
        QCOMPARE(m.proxy->footerText(nameColumn), QStringLiteral("Anzahl: 5"));
        // The size column sums, the name column counts, and the folder column has no summary.
        QCOMPARE(m.proxy->footerText(sizeColumn), QStringLiteral("Summe: 1.005.010"));
        QCOMPARE(m.proxy->footerText(folderColumn), QString());
        // Only the names containing "a" remain: 2500+1500+1000000 gives "Summe: 1.004.000".
        m.proxy->setFilter(nameColumn, QStringLiteral("a"));
        QCOMPARE(m.proxy->footerText(sizeColumn), QStringLiteral("Summe: 1.004.000"));

        // Grouped by a column without group summaries: no footers.
        m.proxy->setFilter(nameColumn, QString());
        // Every description is empty, so one "(leer)" group holds all five rows.
        m.proxy->setGroupKeys({{descriptionColumn, Qt::AscendingOrder}});
        m.proxy->setAllExpanded(true);
        QCOMPARE(m.rows(), texts({"G:Beschreibung : (leer)", "a1.jpg", "a2.jpg", "a3.jpg", "b1.jpg", "c1.jpg"}));

        // Two levels: the inner groups inside the outer ones, each folder's footer after its rows.
        m.proxy->setGroupKeys({{descriptionColumn, Qt::AscendingOrder}, {folderColumn, Qt::DescendingOrder}});
        m.proxy->setAllExpanded(true);
        QCOMPARE(m.rows(),
                 texts({"G:Beschreibung : (leer)", "G:Dateipfad : /c/", "c1.jpg", "F:Anzahl: 1", "G:Dateipfad : /b/",
                        "b1.jpg", "F:Anzahl: 1", "G:Dateipfad : /a/", "a1.jpg", "a2.jpg", "a3.jpg", "F:Anzahl: 3"}));
        // Row 1 is the first inner group, so it is on level 2.
        QCOMPARE(m.proxy->level(1), 2);

        // Footers shown always stand under collapsed groups too.
        Models always(f.table(), CatalogueFixture::definition(GroupFooterMode::Always));
        always.proxy->setGroupKeys(byFolder);
        QCOMPARE(always.rows(), texts({"G:Dateipfad : /a/", "F:Anzahl: 3", "G:Dateipfad : /b/", "F:Anzahl: 1",
                                       "G:Dateipfad : /c/", "F:Anzahl: 1"}));
    }

    void shownRows_data()
    {
        // Each row gives the filters to set, the name order, whether to group by folder, which
        // folder group to collapse, and the names expected from dataRows.
        QTest::addColumn<Filters>("filters");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("collapsed");
        QTest::addColumn<QStringList>("expected");

        const Filters felge{{descriptionColumn, QStringLiteral("felge")}};
        // "Ä3.jpg" sorts between a1 and b1; the lowercase filter still matches "Felge".
        QTest::newRow("filter, umlaut sorted with its letter")
            << felge << Qt::AscendingOrder << false << QString() << texts({"a1.jpg", "Ä3.jpg", "b1.jpg"});
        QTest::newRow("filter, descending")
            << felge << Qt::DescendingOrder << false << QString() << texts({"b1.jpg", "Ä3.jpg", "a1.jpg"});
        // Of the three rows that match "felge", only b1 lies outside the collapsed /a/ group.
        QTest::newRow("grouped, a collapsed group left out")
            << felge << Qt::AscendingOrder << true << QStringLiteral("/a/") << texts({"b1.jpg"});
        // Groups stay ascending by folder while the names inside each group run descending.
        QTest::newRow("grouped, all open") << Filters{} << Qt::DescendingOrder << true << QString()
                                           << texts({"Ä3.jpg", "a2.jpg", "a1.jpg", "b2.jpg", "b1.jpg", "c1.jpg"});
        // "?" stands for exactly one character and case is ignored, so "Ä3.jpg" does not match
        // because of its "3".
        QTest::newRow("wildcards") << Filters{{nameColumn, QStringLiteral("?1.JPG")}} << Qt::AscendingOrder << false
                                   << QString() << texts({"a1.jpg", "b1.jpg", "c1.jpg"});
        // a2 is also "Spoiler" but lies in /a/; only c1 passes both filters.
        QTest::newRow("every filter must pass")
            << Filters{{descriptionColumn, QStringLiteral("Spoiler")}, {folderColumn, QStringLiteral("/c/")}}
            << Qt::AscendingOrder << false << QString() << texts({"c1.jpg"});
        QTest::newRow("nothing passes") << Filters{{descriptionColumn, QStringLiteral("xyz")}} << Qt::AscendingOrder
                                        << true << QString() << QStringList{};
    }

    void shownRows()
    {
        QFETCH(const Filters, filters);
        QFETCH(const Qt::SortOrder, order);
        QFETCH(const bool, grouped);
        QFETCH(const QString, collapsed);
        QFETCH(const QStringList, expected);
        CatalogueFixture f({{"/b/", "b1.jpg", "Felge"},
                            {"/a/", "Ä3.jpg", "felge hinten"},
                            {"/c/", "c1.jpg", "Spoiler"},
                            {"/a/", "a1.jpg", "Felge vorn"},
                            {"/b/", "b2.jpg"},
                            {"/a/", "a2.jpg", "Spoiler"}});
        Models m(f.table(), CatalogueFixture::definition());
        // Each filter is set on its own column, and all of them must pass.
        for (const auto& [column, text] : filters)
            m.proxy->setFilter(column, text);
        m.proxy->setSortKeys({{nameColumn, order}});
        if (grouped) {
            m.proxy->setGroupKeys(byFolder);
            m.proxy->setAllExpanded(true);
            if (!collapsed.isEmpty())
                m.proxy->setExpanded(m.groupRow(collapsed), false);
        }
        // dataRows lists source rows in shown order and leaves out collapsed groups; f.names maps
        // them back to file names.
        QCOMPARE(f.names(m.proxy->dataRows()), expected);
    }

    void changedRecordsMoveWithoutReset()
    {
        CatalogueFixture f({{"/a/", "a1.jpg"}, {"/a/", "a2.jpg"}, {"/b/", "b1.jpg"}, {"/c/", "c1.jpg"}});
        Models m(f.table(), CatalogueFixture::definition());
        m.proxy->setSortKeys(byName);
        m.proxy->setGroupKeys(byFolder);
        m.proxy->setAllExpanded(true);
        // These three spies check that single changes arrive as moves, with no resets and no
        // layout changes.
        QSignalSpy resets(m.proxy.get(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy layouts(m.proxy.get(), &QAbstractItemModel::layoutAboutToBeChanged);
        QSignalSpy moves(m.proxy.get(), &QAbstractItemModel::rowsMoved);

        // A new name moves the row within its group, and what points at it moves along.
        const QPersistentModelIndex a1 = m.proxy->index(m.proxy->rowOf(f.rowOf("a1.jpg")), nameColumn);
        rename(f.table(), f.rowOf("a1.jpg"), "Dateiname", "a9.jpg");
        QCOMPARE(m.rows(), texts({"G:Dateipfad : /a/", "a2.jpg", "a9.jpg", "F:Anzahl: 2", "G:Dateipfad : /b/", "b1.jpg",
                                  "F:Anzahl: 1", "G:Dateipfad : /c/", "c1.jpg", "F:Anzahl: 1"}));
        // The rename gives exactly one rowsMoved signal.
        QCOMPARE(moves.count(), 1);
        QCOMPARE(a1.data().toString(), QStringLiteral("a9.jpg"));

        // The last record of a folder moves elsewhere: its group goes; a new folder makes a group.
        rename(f.table(), f.rowOf("c1.jpg"), "Dateipfad", "/b/");
        rename(f.table(), f.rowOf("a2.jpg"), "Dateipfad", "/d/");
        QCOMPARE(m.rows(), texts({"G:Dateipfad : /a/", "a9.jpg", "F:Anzahl: 1", "G:Dateipfad : /b/", "b1.jpg", "c1.jpg",
                                  "F:Anzahl: 2", "G:Dateipfad : /d/"}));

        // A record being appended stands last until it is posted, then takes its place.
        TableObject* t = f.table();
        // The appended record has no place yet and is listed after every group.
        t->append();
        t->setValue(QStringLiteral("Dateipfad"), QStringLiteral("/b/"));
        t->setValue(QStringLiteral("Dateiname"), QStringLiteral("b0.jpg"));
        QCOMPARE(m.rows().last(), QStringLiteral("b0.jpg"));
        t->post();
        QCOMPARE(m.rows(), texts({"G:Dateipfad : /a/", "a9.jpg", "F:Anzahl: 1", "G:Dateipfad : /b/", "b0.jpg", "b1.jpg",
                                  "c1.jpg", "F:Anzahl: 3", "G:Dateipfad : /d/"}));
        // A cancelled new record goes again.
        t->append();
        // The 9 rows above plus the open new record make 10; cancelling removes it again.
        QCOMPARE(m.proxy->rowCount(), 10);
        t->cancel();
        QCOMPARE(m.proxy->rowCount(), 9);

        t->moveTo(f.rowOf("a9.jpg"));
        // Deleting a9 empties /a/, so its group and footer go.
        t->deleteRecord();
        QCOMPARE(m.rows(),
                 texts({"G:Dateipfad : /b/", "b0.jpg", "b1.jpg", "c1.jpg", "F:Anzahl: 3", "G:Dateipfad : /d/"}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(layouts.count(), 0);

        // Single places found one by one agree with a sort of everything.
        m.proxy->setAllExpanded(true);
        const QStringList placed = f.names(m.proxy->dataRows());
        m.proxy->setSortKeys({});
        m.proxy->setSortKeys(byName);
        QCOMPARE(f.names(m.proxy->dataRows()), placed);
    }

    void changesWhileSuspendedArePlacedAtResume()
    {
        // Twelve records, and only 12.jpg has the description the filter looks for.
        CatalogueFixture f({{"/a/", "01.jpg"},
                            {"/a/", "02.jpg"},
                            {"/a/", "03.jpg"},
                            {"/a/", "04.jpg"},
                            {"/a/", "05.jpg"},
                            {"/a/", "06.jpg"},
                            {"/a/", "07.jpg"},
                            {"/a/", "08.jpg"},
                            {"/a/", "09.jpg"},
                            {"/a/", "10.jpg"},
                            {"/a/", "11.jpg"},
                            {"/a/", "12.jpg", "Felge"}});
        Models m(f.table(), CatalogueFixture::definition());
        m.proxy->setSortKeys({{nameColumn, Qt::DescendingOrder}});
        m.proxy->setFilter(descriptionColumn, QStringLiteral("Felge"));
        QCOMPARE(f.names(m.proxy->dataRows()), texts({"12.jpg"}));

        // As a replacement run does it: every odd record gets the filtered value, the one shown loses it.
        m.proxy->suspend();
        for (int i = 1; i <= 12; ++i) {
            // Pads to two digits so that i matches the fixture names "01.jpg" to "12.jpg".
            const int row = f.rowOf(QStringLiteral("%1.jpg").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData());
            // Odd records get "Felge"; even records, including 12, get "Spoiler".
            rename(f.table(), row, "Beschreibung", i % 2 ? "Felge" : "Spoiler");
        }
        QCOMPARE(f.names(m.proxy->dataRows()), texts({"12.jpg"}));
        // The row kept while suspended already shows its new value, even though that value no
        // longer passes the filter.
        QCOMPARE(m.proxy->index(0, descriptionColumn).data().toString(), QStringLiteral("Spoiler"));
        m.proxy->resume();
        // On resume the rows are filtered and sorted again: the six odd records, descending.
        QCOMPARE(f.names(m.proxy->dataRows()), texts({"11.jpg", "09.jpg", "07.jpg", "05.jpg", "03.jpg", "01.jpg"}));
    }

    void sortingEverythingAgreesWithTheCollation()
    {
        // Folders, descriptions and names with umlauts, case variants, repeats and empty values:
        // the rows sorted at once come in the order the collation gives them one by one.
        const char* folders[] = {"/Äpfel/", "/apfel/", "/Birne/", "/zwetschge/"};
        // The null entry gives records with an empty description.
        const char* descriptions[] = {nullptr, "Öl", "ol", "Ofen", "Straße", "Strasse"};
        const char* names[] = {"b.jpg", "Ä.jpg", "a.jpg", "A.jpg", "ß.jpg", "ss.jpg", "10.jpg", "9.jpg"};
        CatalogueFixture f({});
        // Repeats of a file, as a catalogue from before files were kept unique may hold them.
        f.data->execute(QStringLiteral("DROP INDEX Bilddaten_Datei_eindeutig"));
        // Folder i%4, name (i*5)%8 and description (i*7)%6 repeat every 24 records, so each of the
        // 24 combinations occurs 4 times.
        for (int i = 0; i < 96; ++i)
            f.add({folders[i % 4], names[(i * 5) % 8], descriptions[(i * 7) % 6]});
        Models m(f.table(), CatalogueFixture::definition());
        m.proxy->setSortKeys({{descriptionColumn, Qt::AscendingOrder}, {nameColumn, Qt::DescendingOrder}});
        m.proxy->setGroupKeys({{folderColumn, Qt::DescendingOrder}});
        m.proxy->setAllExpanded(true);

        QList<int> expected;
        for (int r = 0; r < f.table()->recordCount(); ++r)
            expected.append(r);
        // Reads the raw value of a field, not its display text.
        auto value = [&](int row, const char* field) {
            return f.table()->data(f.table()->index(row, f.table()->fieldIndex(QLatin1String(field))),
                                   TableObject::RawRole);
        };
        // Folder descending as the group key, then description ascending, then name descending.
        // stable_sort keeps fully equal rows in source order, and the proxy has to keep that order
        // too.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            if (const int c = GridCollation::compare(value(a, "Dateipfad"), value(b, "Dateipfad")))
                return c > 0;
            if (const int c = GridCollation::compare(value(a, "Beschreibung"), value(b, "Beschreibung")))
                return c < 0;
            return GridCollation::compare(value(a, "Dateiname"), value(b, "Dateiname")) > 0;
        });
        QCOMPARE(m.proxy->dataRows(), expected);
    }

    void postedRecordTakesItsPlace_data()
    {
        // name picks the record to change (empty means a new record), field is the field to set
        // and value its new content.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        auto text = [](const char* s) { return QVariant(QString::fromUtf8(s)); };
        QTest::newRow("within its group") << "a1.jpg"
                                          << "Dateiname" << text("a9.jpg");
        QTest::newRow("to another open group") << "a1.jpg"
                                               << "Dateipfad" << text("/b/");
        // /c/ is collapsed after arranging, so the record disappears from view.
        QTest::newRow("into a collapsed group") << "a2.jpg"
                                                << "Dateipfad" << text("/c/");
        QTest::newRow("out of a collapsed group") << "c1.jpg"
                                                  << "Dateipfad" << text("/a/");
        // b1 stops matching "Felge" and leaves the shown rows.
        QTest::newRow("leaves the filter") << "b1.jpg"
                                           << "Beschreibung" << text("Spoiler");
        // b3 starts as "Spoiler" and is filtered out until it matches.
        QTest::newRow("enters the filter") << "b3.jpg"
                                           << "Beschreibung" << text("Felge neu");
        QTest::newRow("leaves the filter from a collapsed group") << "c2.jpg"
                                                                  << "Beschreibung" << text("Spoiler");
        // Nothing moves; only the size summaries change.
        QTest::newRow("only its size") << "b2.jpg"
                                       << "Groesse" << QVariant(5000.0);
        // d1 is alone in /d/, so moving it removes that group.
        QTest::newRow("last of its group") << "d1.jpg"
                                           << "Dateipfad" << text("/b/");
        // /e/ is a new group and starts collapsed, as in a fresh arrangement.
        QTest::newRow("into a new group") << "a3.jpg"
                                          << "Dateipfad" << text("/e/");
        // The empty name takes the append branch; the folder value given here is set on the new
        // record.
        QTest::newRow("a new record") << ""
                                      << "Dateipfad" << text("/b/");
        QTest::newRow("an umlaut beside its letter") << "b2.jpg"
                                                     << "Dateiname" << text("Ä0.jpg");
    }

    // A posted record finds its place by itself; afterwards the grid shows what a grid arranged
    // from scratch shows, and every group row and footer whose count changed was repainted.
    void postedRecordTakesItsPlace()
    {
        QFETCH(const QString, name);
        QFETCH(const QString, field);
        QFETCH(const QVariant, value);
        CatalogueFixture f({{"/b/", "b1.jpg", "Felge", 10},
                            {"/a/", "a2.jpg", "Felge", 20},
                            {"/c/", "c1.jpg", "Felge", 30},
                            {"/a/", "a1.jpg", "Felge", 40},
                            {"/b/", "b2.jpg", "Felge", 50},
                            {"/d/", "d1.jpg", "Felge", 60},
                            {"/a/", "a3.jpg", "Felge", 70},
                            {"/b/", "b3.jpg", "Spoiler", 80},
                            {"/c/", "c2.jpg", "Felge", 90}});
        // Sorts by name, groups by folder, filters on "Felge" and opens every group except /c/.
        auto arrange = [](Models& m) {
            m.proxy->setSortKeys(byName);
            m.proxy->setGroupKeys(byFolder);
            m.proxy->setFilter(descriptionColumn, QStringLiteral("Felge"));
            // A group that appears later starts collapsed, as /c/ is.
            for (const char* folder : {"/a/", "/b/", "/d/"})
                m.proxy->setExpanded(m.groupRow(QLatin1String(folder)), true);
        };
        // Always mode gives every group a footer, collapsed ones included, so each count change
        // can be checked.
        Models m(f.table(), CatalogueFixture::definition(GroupFooterMode::Always));
        arrange(m);
        // Maps each group caption to the text of its footer. A footer belongs to the group row
        // above it.
        auto footers = [&m] {
            QHash<QString, QString> out; // group row text: its footer's text
            QString group;
            for (const QString& row : m.rows()) {
                if (row.startsWith(QLatin1String("G:")))
                    group = row;
                else if (row.startsWith(QLatin1String("F:")))
                    out.insert(group, row);
            }
            return out;
        };
        const QHash<QString, QString> before = footers();
        // b3 is "Spoiler" and is filtered out, so the sum is 10+20+30+40+50+60+70+90 = 370.
        QCOMPARE(m.proxy->footerText(sizeColumn), QStringLiteral("Summe: 370")); // kept, and changed with the post
        QSignalSpy layouts(m.proxy.get(), &QAbstractItemModel::layoutAboutToBeChanged);
        QSignalSpy resets(m.proxy.get(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy repaints(m.proxy.get(), &QAbstractItemModel::dataChanged);

        TableObject* t = f.table();
        if (name.isEmpty()) {
            // Appended, it stands last; posted, it takes its place.
            t->append();
            t->setValue(QStringLiteral("Dateiname"), QStringLiteral("b0.jpg"));
            t->setValue(QStringLiteral("Beschreibung"), QStringLiteral("Felge"));
            t->setValue(QStringLiteral("Groesse"), 5.0);
        } else {
            t->moveTo(f.rowOf(name.toUtf8().constData()));
        }
        t->setValue(field, value);
        t->post();

        // A second Models, arranged in the same way, serves as the expected result.
        Models fresh(f.table(), CatalogueFixture::definition(GroupFooterMode::Always));
        arrange(fresh);
        QCOMPARE(m.rows(), fresh.rows());
        QCOMPARE(m.proxy->footerText(sizeColumn), fresh.proxy->footerText(sizeColumn));
        QCOMPARE(m.proxy->dataRows(), fresh.proxy->dataRows());
        // The proxy may only have moved, inserted and removed rows, never reset or relaid them
        // out.
        QCOMPARE(layouts.count(), 0);
        QCOMPARE(resets.count(), 0);
        const QHash<QString, QString> after = footers();
        // A footer whose text differs from before, including one that did not exist before, must
        // lie inside some dataChanged range.
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (before.value(it.key()) == it.value())
                continue;
            int footerRow = -1;
            const QStringList rows = m.rows();
            // group tracks the last group row seen, so each footer is matched to the group right
            // above it.
            for (int r = 0, group = -1; r < rows.size(); ++r) {
                if (rows[r].startsWith(QLatin1String("G:")))
                    group = r;
                else if (rows[r].startsWith(QLatin1String("F:")) && rows[group] == it.key())
                    footerRow = r;
            }
            const bool repainted = std::any_of(repaints.begin(), repaints.end(), [&](const QList<QVariant>& args) {
                const auto topLeft = args[0].value<QModelIndex>();
                const auto bottomRight = args[1].value<QModelIndex>();
                // Only the row range is checked, not the columns.
                return topLeft.row() <= footerRow && footerRow <= bottomRight.row();
            });
            QVERIFY2(repainted, qPrintable(it.key()));
        }
    }

    // Two group levels, some groups collapsed, a filter: a run of posts, each checked against a
    // grid arranged from scratch.
    void postsAgreeWithAFreshArrangementUnderTwoLevels()
    {
        CatalogueFixture f({});
        const char* folders[] = {"/a/", "/b/", "/c/"};
        const char* descriptions[] = {"Felge", "Felge vorn", "Spoiler"};
        for (int i = 0; i < 24; ++i) {
            // (i*37)%24 runs through 0..23 once, since 37 and 24 share no factor. The names
            // 100..123 are therefore distinct, e.g. i=1 gives "113.jpg".
            const QByteArray name = QByteArray::number(100 + i * 37 % 24) + ".jpg";
            // Every third record is "Felge"; the others alternate between "Felge" and "Felge vorn"
            // in blocks of three. "Spoiler" appears only through later changes.
            f.add({folders[i % 3], name.constData(), descriptions[i % 3 == 2 ? 0 : (i / 3) % 2], double(i + 1)});
        }
        // Outer level: description descending; inner level: folder ascending.
        const CatalogueProxy::Keys groups = {{descriptionColumn, Qt::DescendingOrder},
                                             {folderColumn, Qt::AscendingOrder}};
        auto arrange = [&](Models& m) {
            m.proxy->setSortKeys(byName);
            m.proxy->setGroupKeys(groups);
            // Every name made here or in the loop begins with a three-digit number from 100 to
            // 129, so it contains "1".
            m.proxy->setFilter(nameColumn, QStringLiteral("1"));
            m.proxy->setAllExpanded(true);
            // The second outer group stays collapsed.
            for (int r = 0, outer = 0; r < m.proxy->rowCount(); ++r) {
                // Only level-1 groups are counted, and the second of them is collapsed.
                if (m.proxy->kind(r) == Kind::Group && m.proxy->level(r) == 1 && ++outer == 2)
                    m.proxy->setExpanded(r, false);
            }
        };
        Models m(f.table(), CatalogueFixture::definition(GroupFooterMode::Always));
        arrange(m);
        QVERIFY(!m.proxy->footerText(sizeColumn).isEmpty());
        TableObject* t = f.table();
        quint32 seed = 7;
        // A linear congruential generator with a fixed seed, so each run makes the same 40
        // changes. The unsigned arithmetic wraps modulo 2^32, and the high bits modulo n give
        // 0..n-1.
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        for (int step = 0; step < 40; ++step) {
            t->moveTo(next(t->recordCount()));
            switch (next(4)) {
            case 0:
                t->setValue(QStringLiteral("Dateipfad"), QString::fromUtf8(folders[next(3)]));
                break;
            case 1:
                t->setValue(QStringLiteral("Beschreibung"), QString::fromUtf8(descriptions[next(3)]));
                break;
            case 2:
                // Names stay unique: the catalogue holds a file once.
                t->setValue(QStringLiteral("Dateiname"), QStringLiteral("%1-%2.jpg").arg(100 + next(30)).arg(step));
                break;
            default:
                t->setValue(QStringLiteral("Groesse"), double(next(1000)));
                break;
            }
            t->post();
            // A fresh grid opens and closes the same groups; new groups start collapsed in both.
            Models fresh(f.table(), CatalogueFixture::definition(GroupFooterMode::Always));
            fresh.proxy->setSortKeys(byName);
            fresh.proxy->setGroupKeys(groups);
            fresh.proxy->setFilter(nameColumn, QStringLiteral("1"));
            // Each group open in m opens the first still-collapsed group in fresh with the same
            // caption. Walking in shown order pairs up inner groups with equal captions under
            // different outer groups in turn.
            for (int r = 0; r < m.proxy->rowCount(); ++r) {
                if (m.proxy->kind(r) == Kind::Group && m.proxy->isExpanded(r)) {
                    const QString text = m.proxy->index(r, 0).data().toString();
                    for (int g = 0; g < fresh.proxy->rowCount(); ++g) {
                        if (fresh.proxy->kind(g) == Kind::Group && !fresh.proxy->isExpanded(g) &&
                            fresh.proxy->index(g, 0).data().toString() == text) {
                            fresh.proxy->setExpanded(g, true);
                            break;
                        }
                    }
                }
            }
            QCOMPARE(m.rows(), fresh.rows());
            QCOMPARE(m.proxy->footerText(sizeColumn), fresh.proxy->footerText(sizeColumn));
            for (int r = 0; r < m.proxy->rowCount(); ++r) {
                // Group and footer rows have a negative source row and are skipped. For data rows,
                // rowOf must invert sourceRow.
                if (const int source = m.proxy->sourceRow(r); source >= 0)
                    QCOMPARE(m.proxy->rowOf(source), r);
            }
        }
    }

    void collation_data()
    {
        QTest::addColumn<QVariant>("left");
        QTest::addColumn<QVariant>("right");
        QTest::addColumn<int>("expected");
        auto text = [](const char* s) { return QVariant(QString::fromUtf8(s)); };
        // Ä compares as A first, so "Ärger" follows "Apfel" because of r against p.
        QTest::newRow("umlaut beside its letter") << text("Ärger") << text("Apfel") << 1;
        QTest::newRow("umlaut before the next letter") << text("Äpfel") << text("Birne") << -1;
        // The accent decides only when the letters are otherwise equal.
        QTest::newRow("accent decides only among equals") << text("Äpfel") << text("Apfel") << 1;
        QTest::newRow("ß as ss") << text("Straße") << text("Strasse") << 1;
        // ß counts as "ss", and "ss" comes before "st".
        QTest::newRow("ß before st") << text("Maße") << text("Mast") << -1;
        QTest::newRow("case ignored") << text("apfel") << text("Birne") << -1;
        QTest::newRow("case decides among equals") << text("apfel") << text("Apfel") << 1;
        QTest::newRow("caron") << text("Škoda") << text("Seat") << 1;
        QTest::newRow("shorter first") << text("Ofen") << text("Ofenrohr") << -1;
        QTest::newRow("equal") << text("Öl") << text("Öl") << 0;
        QTest::newRow("empty value first") << QVariant() << text("A") << -1;
        QTest::newRow("numbers by value") << QVariant(qlonglong(9)) << QVariant(qlonglong(10)) << -1;
        // Digits in text compare character by character, while numbers compare by value.
        QTest::newRow("text digits by letter") << text("9") << text("10") << 1;
        // A number sorts before any text, whatever its value.
        QTest::newRow("number before text") << QVariant(2.5) << text("1") << -1;
    }

    void collation()
    {
        QFETCH(const QVariant, left);
        QFETCH(const QVariant, right);
        QFETCH(const int, expected);
        QCOMPARE(GridCollation::compare(left, right), expected);
        // The reversed comparison must give the negated result.
        QCOMPARE(GridCollation::compare(right, left), -expected);
    }

    void filterRules_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("passes");
        // Without wildcards, the filter matches any part of the value, ignoring case.
        QTest::newRow("part of the value") << "Felge"
                                           << "Alufelge 18 Zoll" << true;
        QTest::newRow("case ignored") << "felge"
                                      << "FELGE" << true;
        QTest::newRow("missing") << "Felge"
                                 << "Spoiler" << false;
        // An empty filter lets every value through, the empty value included.
        QTest::newRow("empty passes all") << ""
                                          << "" << true;
        // With "*" or "?", the pattern must match the whole value, still ignoring case.
        QTest::newRow("star: the whole value") << "*.jpg"
                                               << "a.JPG" << true;
        QTest::newRow("star: no part match") << "*.jpg"
                                             << "a.jpg.bak" << false;
        QTest::newRow("question mark: one character") << "a?c"
                                                      << "abc" << true;
        QTest::newRow("question mark: not two") << "a?c"
                                                << "abbc" << false;
        // Other pattern characters such as parentheses and brackets match only themselves.
        QTest::newRow("other pattern characters are plain") << "(1)*"
                                                            << "(1) Felge" << true;
        QTest::newRow("brackets are plain") << "[x]"
                                            << "a[x]b" << true;
    }

    void filterRules()
    {
        QFETCH(const QString, filter);
        QFETCH(const QString, value);
        QFETCH(const bool, passes);
        // Builds the filter from its text and tests one value.
        QCOMPARE(GridFilter(filter).matches(value), passes);
    }
};

QTEST_MAIN(TestCatalogueProxy)
#include "tst_catalogueproxy.moc"
