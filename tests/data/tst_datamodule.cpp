/*
 * Checks DataModule, which opens fourteen table objects with their data sources, ties the disc
 * contents table to the current disc, and posts pending edits when it is closed. Each test makes a
 * Fixture catalogue, seeds rows through its plain connection, calls DataModuleCreate and then
 * compares what the table objects show with what the plain connection reads back.
 * initTestCase_data repeats every test for each backend, and init skips the tests that need a
 * catalogue file of their own when the backend is a server. The last tests cover the SQLite
 * write-ahead log through LogCheckpointer and HeldFiles.
 */
#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "data/LogCheckpointer.h"
#include "platform/HeldFiles.h"
#include "platform/OrdnixError.h"
#include "support/Backends.h"
#include "support/PlainConnection.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A fresh catalogue with a plain connection of the test's own, which sees only committed rows.
class Fixture
{
public:
    const QString& path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    bool exec(const QString& sql) const { return m_plain.exec(sql); }
    QList<QVariantList> rows(const QString& sql) const { return m_plain.rows(sql); }

private:
    // Member order matters: m_dir exists before m_path is made inside it, and m_path before
    // m_plain opens it; destruction runs backwards, closing the plain connection before the folder
    // is removed.
    QTemporaryDir m_dir;
    // newCatalogue makes a catalogue for the current backend inside m_dir and gives back its
    // location.
    QString m_path = Backends::newCatalogue(m_dir);
    PlainConnection m_plain{m_path};
};

// valueAt reads by row index, so the list follows the table's row order from row 0 to
// recordCount() - 1.
QStringList titles(TableObject* t)
{
    QStringList out;
    for (int row = 0; row < t->recordCount(); ++row)
        out.append(t->valueAt(row, t->fieldIndex(QStringLiteral("Titel"))).toString());
    return out;
}

// Every row the contents table holds belongs to the current disc.
bool followsCurrentDisc(const DataModule& dm)
{
    // An invalid recnr means no current disc; then any contents row is a mismatch, so only an
    // empty contents table passes.
    const QVariant disc = dm.MSarchiv00->value(QStringLiteral("recnr"));
    const int link = dm.MSarchiv01->fieldIndex(QStringLiteral("fortlfnr"));
    for (int row = 0; row < dm.MSarchiv01->recordCount(); ++row) {
        // Every contents row's fortlfnr must equal the current disc's recnr.
        if (!disc.isValid() || dm.MSarchiv01->valueAt(row, link) != disc) {
            qWarning() << "row" << row << "of disc" << dm.MSarchiv01->valueAt(row, link) << "under disc" << disc;
            return false;
        }
    }
    return true;
}

} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT

private slots:
    // Backends::addRows adds one global data row per backend, so Qt Test runs each test once for
    // every backend.
    void initTestCase_data() { Backends::addRows(); }
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        ORDNIX_INIT_BACKEND();
        const QByteArray test = QTest::currentTestFunction();
        // These three need a local file: a missing path that must not be created, the SQLite log
        // beside the file, and the sqlite3 tool opening the file.
        if (Backends::onServer() &&
            (test == "missingCatalogueIsNotCreated" || test == "theLogIsCopiedBackWhilePosting" ||
             test == "postsSurviveAnotherProgramWhileASecondModuleOpens"))
            QSKIP("a catalogue file of its own");
    }

    // Records the order in which DataModuleCreate activates the tables and checks each table's
    // name, data source and first row.
    void opensEveryTableInOrderUnderItsNames()
    {
        Fixture db;
        DataModule dm(db.path());
        QCOMPARE(dm.objectName(), QStringLiteral("DataM1"));
        QStringList opened;
        for (TableObject* t : dm.tables())
            connect(t, &TableObject::activeChanged, this, [&opened, t](bool active) {
                if (active)
                    opened.append(t->objectName());
            });
        dm.DataModuleCreate();

        // Pairs of table object name and data source name in opening order; lookups are by exact
        // name, so the spellings here must match as written.
        const QList<std::pair<const char*, const char*>> expected = {
            {"MSBild", "DSBild"},
            {"MSTypen", "DSTypen"},
            {"MSProduktbildvariante", "DSProduktbildvariante"},
            {"MSProduktbezeichnung", "DSProduktbezeichnung"},
            {"MSSonstiges", "DSSonstiges"},
            {"MSSpezialProdukt", "DSSpezialProdukt"},
            {"MSVariablen", "DSVAriablen"},
            {"MScdmedium", "DScdmedium"},
            {"MScdrubrik", "DScdrubrik"},
            {"MScdlagerort", "DSlagerort"},
            {"MSarchiv00", "DSarchiv00"},
            {"MSarchiv01", "DSarchiv01"},
            {"MSMedia", "DSMedia"},
            {"MSMediaTyp", "DSMediaTyp"},
        };
        QStringList order;
        for (const auto& [object, source] : expected) {
            const QString objectName = QLatin1String(object);
            order.append(objectName);
            TableObject* table = dm.table(objectName);
            QVERIFY2(table, object);
            QVERIFY2(table->isActive(), object);
            DataSource* ds = dm.dataSource(QLatin1String(source));
            QVERIFY2(ds, source);
            // Each data source must be bound to its own table.
            QCOMPARE(ds->dataSet(), table);
        }
        QCOMPARE(opened, order);
        QCOMPARE(dm.MSVariablen->tableName(), QStringLiteral("Variablen"));
        QCOMPARE(dm.DSVAriablen->dataSet(), dm.MSVariablen);
        QCOMPARE(dm.MScdlagerort->tableName(), QStringLiteral("cdlagerort"));

        // Each opens on its first row.
        QCOMPARE(dm.MSVariablen->recNo(), 0);
        QCOMPARE(dm.MSVariablen->value(QStringLiteral("Wert")).toString(), QStringLiteral("Bildergalerie"));
        QCOMPARE(dm.MScdmedium->value(QStringLiteral("Medium")).toString(), QStringLiteral("CD"));
        QCOMPARE(dm.MSMediaTyp->value(QStringLiteral("Dateityp")).toString(), QStringLiteral("*.mp3"));
        // Bilddaten starts empty, so MSBild is empty and at end of file.
        QVERIFY(dm.MSBild->isEmpty() && dm.MSBild->eof());

        dm.DataModuleDestroy();
        // After DataModuleDestroy no table is still active.
        for (TableObject* t : dm.tables())
            QVERIFY(!t->isActive());
    }

    // A catalogue path whose folder does not exist is reported with the path; neither the folder
    // nor the file is made, and no table is left active.
    void missingCatalogueIsNotCreated()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("fehlt/media.db"));
        DataModule dm(path);
        try {
            dm.DataModuleCreate();
            QFAIL("opened a missing catalogue");
        } catch (const OrdnixError& error) {
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        }
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("fehlt"))));
        for (TableObject* t : dm.tables())
            QVERIFY(!t->isActive());
    }

    void contentsFollowTheCurrentDisc()
    {
        Fixture db;
        // Discs are inserted as 7 A, 3 B, 12 C; the module shows them in that order, not sorted by
        // recnr.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO archiv00 (recnr, Name) VALUES (7, 'A'), (3, 'B'), (12, 'C')")));
        // Contents link by fortlfnr: a1 and a2 (7) belong to A, b1 and b2 (3) to B, none to C, and
        // fremd (99) to no disc. The recnr values cross the disc numbers, so linking on recnr
        // would show other titles.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Archiv01 (fortlfnr, recnr, Titel) VALUES "
                                       "(3, 7, 'b1'), (7, 3, 'a1'), (7, 3, 'a2'), (3, 1, 'b2'), (99, 7, 'fremd')")));
        DataModule dm(db.path());
        dm.DataModuleCreate();

        // Opened on the first disc; the detail's fortlfnr, not its recnr, is the link.
        QCOMPARE(dm.MSarchiv00->value(QStringLiteral("Name")).toString(), QStringLiteral("A"));
        QCOMPARE(titles(dm.MSarchiv01), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
        QCOMPARE(dm.MSarchiv01->recNo(), 0);

        // next moves to B and then to C, the order the discs were inserted.
        dm.MSarchiv00->next();
        QCOMPARE(titles(dm.MSarchiv01), (QStringList{QStringLiteral("b1"), QStringLiteral("b2")}));
        dm.MSarchiv00->next();
        // C has no contents, so the contents table is empty and at both bof and eof.
        QVERIFY(dm.MSarchiv01->isEmpty());
        QVERIFY(dm.MSarchiv01->eof() && dm.MSarchiv01->bof());
        // locate finds A by name, and the contents switch back to A's titles.
        QVERIFY(dm.MSarchiv00->locate(QStringLiteral("Name"), {QStringLiteral("A")}));
        QCOMPARE(titles(dm.MSarchiv01), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));

        // A content row appended under disc B gets B's number before anything else is written.
        dm.MSarchiv00->moveTo(1);
        dm.MSarchiv01->append();
        // fortlfnr is already 3 right after append, before any value is set.
        QCOMPARE(dm.MSarchiv01->value(QStringLiteral("fortlfnr")).toLongLong(), 3);
        dm.MSarchiv01->setValue(QStringLiteral("Titel"), QStringLiteral("b3"));
        dm.MSarchiv01->setValue(QStringLiteral("Liednr"), 3);
        // The plain connection sees the posted row with fortlfnr 3.
        dm.MSarchiv01->post();
        QCOMPARE(db.rows(QStringLiteral("SELECT fortlfnr FROM Archiv01 WHERE Titel = 'b3'")),
                 QList<QVariantList>{{3LL}});
        QCOMPARE(titles(dm.MSarchiv01),
                 (QStringList{QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")}));
        // Back on A the contents show only a1 and a2, not b3.
        dm.MSarchiv00->first();
        QCOMPARE(titles(dm.MSarchiv01), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));

        // A pending content edit is posted before the contents follow another disc.
        dm.MSarchiv01->setValue(QStringLiteral("Interpret"), QStringLiteral("getippt"));
        dm.MSarchiv00->next();
        QCOMPARE(db.rows(QStringLiteral("SELECT Titel FROM Archiv01 WHERE Interpret = 'getippt'")),
                 QList<QVariantList>{{QStringLiteral("a1")}});
        // After the move the contents follow disc B.
        QVERIFY(followsCurrentDisc(dm));
    }

    // Imitates a disc scan: append a disc, post it to get its recnr, then append its files, which
    // must take that recnr as fortlfnr.
    void newDiscGetsItsOwnContents()
    {
        Fixture db;
        QVERIFY(db.exec(QStringLiteral("INSERT INTO archiv00 (recnr, Name) VALUES (1, 'A')")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Archiv01 (fortlfnr, Titel) VALUES (1, 'a1')")));
        DataModule dm(db.path());
        dm.DataModuleCreate();

        // The disc scan: a new disc row without a number, then its files.
        dm.MSarchiv00->append();
        QVERIFY(dm.MSarchiv01->isEmpty()); // a disc being entered has no contents yet
        dm.MSarchiv00->setValue(QStringLiteral("Name"), QStringLiteral("URLAUB_2023"));
        dm.MSarchiv00->setValue(QStringLiteral("Medium"), QStringLiteral("CD"));
        dm.MSarchiv00->post();
        // recnr is filled in by posting; it must differ from disc A's 1.
        const QVariant number = dm.MSarchiv00->value(QStringLiteral("recnr"));
        QVERIFY(number.isValid());
        QVERIFY(number.toLongLong() != 1);
        QVERIFY(dm.MSarchiv01->isEmpty());
        for (const char* title : {"x.jpg", "y.jpg"}) {
            dm.MSarchiv01->append();
            dm.MSarchiv01->setValue(QStringLiteral("Titel"), QLatin1String(title));
            dm.MSarchiv01->post();
        }
        // Both new rows carry the new disc's recnr as fortlfnr, while a1 keeps 1.
        QCOMPARE(db.rows(QStringLiteral("SELECT fortlfnr, Titel FROM Archiv01 ORDER BY rowid")),
                 (QList<QVariantList>{{1LL, QStringLiteral("a1")},
                                      {number.toLongLong(), QStringLiteral("x.jpg")},
                                      {number.toLongLong(), QStringLiteral("y.jpg")}}));
        QVERIFY(followsCurrentDisc(dm));
    }

    // The contents must track whichever disc ends up current after a cancel, a delete or a
    // re-read.
    void contentsStayWithTheDiscShown()
    {
        Fixture db;
        QVERIFY(db.exec(QStringLiteral("INSERT INTO archiv00 (recnr, Name) VALUES (1, 'A'), (2, 'B')")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Archiv01 (fortlfnr, Titel) VALUES (1, 'a1'), (2, 'b1')")));
        DataModule dm(db.path());
        dm.DataModuleCreate();
        QCOMPARE(titles(dm.MSarchiv01), QStringList{QStringLiteral("a1")});

        // A disc row begun and given up: the cursor lands on a disc, and the contents are that disc's.
        dm.MSarchiv00->append();
        // Cancelling the unposted disc leaves an existing disc current.
        dm.MSarchiv00->cancel();
        QVERIFY(followsCurrentDisc(dm));
        dm.MSarchiv01->append();
        dm.MSarchiv01->setValue(QStringLiteral("Titel"), QStringLiteral("neu"));
        dm.MSarchiv01->post();
        // The new row is stored under the disc that is current after the cancel.
        QCOMPARE(db.rows(QStringLiteral("SELECT fortlfnr FROM Archiv01 WHERE Titel = 'neu'")),
                 QList<QVariantList>{{dm.MSarchiv00->value(QStringLiteral("recnr"))}});

        // Deleting the current disc moves the contents on to the next current one.
        dm.MSarchiv00->first();
        // Deleting A makes B current, and the contents move with it.
        dm.MSarchiv00->deleteRecord();
        QCOMPARE(dm.MSarchiv00->value(QStringLiteral("Name")).toString(), QStringLiteral("B"));
        QVERIFY(followsCurrentDisc(dm));
        // B has at least b1, so its contents are not empty.
        QVERIFY(!dm.MSarchiv01->isEmpty());

        // A content row begun but left empty counts as unchanged: moving on drops it.
        dm.MSarchiv01->append();
        // An appended row with no value set is not modified.
        QVERIFY(!dm.MSarchiv01->isModified());
        dm.MSarchiv01->first();
        // Three rows: a1, b1 and neu; disc A's contents stay in Archiv01 after its delete, and the
        // empty append was not stored.
        QCOMPARE(db.rows(QStringLiteral("SELECT count(*) FROM Archiv01")).first().first().toInt(), 3);

        // Discs removed by a statement and re-read: the contents follow the re-read table.
        dm.execute(QStringLiteral("DELETE FROM archiv00"));
        dm.MSarchiv00->refresh();
        QVERIFY(dm.MSarchiv00->isEmpty());
        QVERIFY(dm.MSarchiv01->isEmpty());
    }

    // With no discs at all, contents rows are not shown, neither the one with fortlfnr 1 nor the
    // one with NULL.
    void emptyDiscTableGivesEmptyContents()
    {
        Fixture db;
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Archiv01 (fortlfnr, Titel) VALUES (1, 'a1'), (NULL, 'ohne')")));
        DataModule dm(db.path());
        dm.DataModuleCreate();
        QVERIFY(dm.MSarchiv00->isEmpty());
        QVERIFY(dm.MSarchiv01->isEmpty());
        QVERIFY(dm.MSarchiv01->eof());
    }

    // Leaves three unposted changes, an edit on Media, one on Variablen and a new Bilddaten row,
    // and expects all three stored once the module closes.
    void destroyPostsPendingEdits()
    {
        Fixture db;
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Media (Dateiname) VALUES ('a.mp3')")));
        {
            DataModule dm(db.path());
            dm.DataModuleCreate();
            dm.MSMedia->setValue(QStringLiteral("Beschreibung"), QStringLiteral("nicht verlieren"));
            dm.MSVariablen->setValue(QStringLiteral("Wert"), QStringLiteral("Meine Galerie"));
            dm.MSBild->append();
            dm.MSBild->setValue(QStringLiteral("Dateiname"), QStringLiteral("neu.jpg"));
            dm.DataModuleDestroy();
            // DataModuleDestroy also closes the module's database connection.
            QVERIFY(!dm.database().isOpen());
        }
        QCOMPARE(db.rows(QStringLiteral("SELECT Beschreibung FROM Media")),
                 QList<QVariantList>{{QStringLiteral("nicht verlieren")}});
        QCOMPARE(db.rows(QStringLiteral("SELECT Wert FROM Variablen")),
                 QList<QVariantList>{{QStringLiteral("Meine Galerie")}});
        QCOMPARE(db.rows(QStringLiteral("SELECT Dateiname FROM Bilddaten")),
                 QList<QVariantList>{{QStringLiteral("neu.jpg")}});

        // The destructor alone does the same.
        {
            DataModule dm(db.path());
            dm.DataModuleCreate();
            dm.MSMedia->setValue(QStringLiteral("Beschreibung"), QStringLiteral("beim Beenden"));
        }
        // The change was stored by the destructor without a DataModuleDestroy call.
        QCOMPARE(db.rows(QStringLiteral("SELECT Beschreibung FROM Media")),
                 QList<QVariantList>{{QStringLiteral("beim Beenden")}});
    }

    void theLogIsCopiedBackWhilePosting()
    {
        Fixture db;
        // Size before any posting, to compare once the log has been copied into the database file.
        const qint64 before = QFileInfo(db.path()).size();
        // Enough rows for the log to pass the point where copying starts a few times over.
        const int count = 3000;
        {
            DataModule dm(db.path());
            dm.DataModuleCreate();
            TableObject* media = dm.MSMedia;
            for (int i = 0; i < count; ++i) {
                media->append();
                media->setValue(QStringLiteral("Dateipfad"), QStringLiteral("file:///m/"));
                media->setValue(QStringLiteral("Dateiname"), QStringLiteral("datei%1.mp3").arg(i));
                media->post();
            }
            // The copy runs aside; the database file itself grows while the module is open.
            QTRY_VERIFY(QFileInfo(db.path()).size() > before);
            dm.DataModuleDestroy();
        }
        // All 3000 posted rows are in the file after the module closes.
        QCOMPARE(db.rows(QStringLiteral("SELECT COUNT(*) FROM Media")).first().first().toInt(), count);

        // The copying thread itself, on a connection of the test's own.
        QSqlDatabase own = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("own"));
        // A raw QSQLITE connection outside DataModule drives LogCheckpointer directly.
        own.setDatabaseName(db.path());
        QVERIFY(own.open());
        {
            // start gives a null pointer when it cannot begin; the unique_ptr destroys the
            // checkpointer at the end of this block, before the connection is closed below.
            const std::unique_ptr<LogCheckpointer> checkpointer = LogCheckpointer::start(own, db.path());
            QVERIFY(checkpointer);
            QSqlQuery q(own);
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO Media (Dateipfad, Dateiname) VALUES ('file:///n/', ?)")));
            for (int i = 0; i < count; ++i) {
                q.addBindValue(QStringLiteral("n%1.mp3").arg(i));
                QVERIFY(q.exec());
            }
            // At least one copy must be done while the rows go in on this connection.
            QTRY_VERIFY(checkpointer->copiesDone() > 0);
        }
        own.close();
        // The handle in own is dropped before removeDatabase, so no handle is left on that name.
        own = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("own"));
        // 2 * count, that is 3000 rows from the module plus 3000 from the direct connection.
        QCOMPARE(db.rows(QStringLiteral("SELECT COUNT(*) FROM Media")).first().first().toInt(), 2 * count);
    }

    // Another program that opens and closes the catalogue while this process holds it must find it
    // in use: it may not take the write-ahead log as abandoned and remove it with rows still to come.
    void postsSurviveAnotherProgramWhileASecondModuleOpens()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("needs the sqlite3 tool");
        Fixture db;
        DataModule first(db.path());
        first.DataModuleCreate();
        // While the module is open, this process holds the -wal file.
        QVERIFY(HeldFiles::isHeld(db.path() + QLatin1String("-wal")));
        const auto add = [&first](const QString& name) {
            first.MSMedia->append();
            first.MSMedia->setValue(QStringLiteral("Dateipfad"), QStringLiteral("file:///m/"));
            first.MSMedia->setValue(QStringLiteral("Dateiname"), name);
            first.MSMedia->post();
        };
        add(QStringLiteral("vorher.mp3"));
        {
            // Opening the same file a second time looks at it without dropping the first's locks.
            DataModule second(db.path());
            second.DataModuleCreate();
            QProcess other;
            // An outside sqlite3 process opens, reads and closes the file while both modules are
            // open; it must exit with code 0.
            other.start(QStringLiteral("sqlite3"), {db.path(), QStringLiteral("SELECT COUNT(*) FROM Media;")});
            QVERIFY(other.waitForFinished(10000));
            QCOMPARE(other.exitCode(), 0);
        }
        // A row posted after the second module and the tool have gone must still be stored.
        add(QStringLiteral("danach.mp3"));
        first.DataModuleDestroy();
        // After DataModuleDestroy this process no longer holds the database file.
        QVERIFY(!HeldFiles::isHeld(db.path()));
        // Both rows are in the file, the one from before and the one from after the other program
        // ran.
        QCOMPARE(db.rows(QStringLiteral("SELECT Dateiname FROM Media ORDER BY Dateiname")),
                 (QList<QVariantList>{{QStringLiteral("danach.mp3")}, {QStringLiteral("vorher.mp3")}}));
    }

    void executeRunsOnTheModulesConnection()
    {
        Fixture db;
        DataModule dm(db.path());
        dm.DataModuleCreate();
        // execute returns the number of rows affected: the 3 seeded media kinds.
        QCOMPARE(dm.execute(QStringLiteral("DELETE FROM cdmedium")), 3);
        QCOMPARE(db.rows(QStringLiteral("SELECT count(*) FROM cdmedium")).first().first().toInt(), 0);
        // The table object keeps its old rows until refresh re-reads them.
        dm.MScdmedium->refresh();
        QVERIFY(dm.MScdmedium->isEmpty());
        // A statement on a table that does not exist makes execute throw OrdnixError.
        QVERIFY_THROWS_EXCEPTION(OrdnixError, dm.execute(QStringLiteral("DELETE FROM gibtsnicht")));
    }
};

// QTEST_GUILESS_MAIN makes a QCoreApplication, so these tests also run without a display.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
