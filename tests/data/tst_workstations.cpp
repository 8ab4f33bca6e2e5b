/*
 * Tests how two workstations sharing one catalogue work together: posting over a record the other
 * changed or deleted, seeing the other's changes live, pruning the shared change log, refusing a
 * file catalogued twice, a run skipping records changed elsewhere, losing and regaining the
 * server, and keeping disc numbers unique. Each test builds a TwoWorkstations fixture, then drives
 * the table objects of both data modules and checks the stored rows through a plain connection of
 * its own. Qt runs every test once for each global data row that Backends::addRows adds, and init
 * prepares the backend before each test.
 */
#include "data/ChangeFeed.h"
#include "data/DataModule.h"
#include "gridtools/GridTools.h"
#include "platform/OrdnixError.h"
#include "support/Backends.h"
#include "support/PlainConnection.h"

#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One catalogue and two workstations on it, each with a data module of its own.
class TwoWorkstations
{
public:
    // Members are built in declaration order (directory, catalogue, plain connection, then a and
    // b), so the catalogue exists before either module. The Media rows are inserted before
    // DataModuleCreate, so both modules open on the same two records, a.mp3 at row 0 and b.mp3 at
    // row 1, which the tests rely on. Teardown runs in reverse, so the temporary directory
    // outlives the modules.
    TwoWorkstations()
    {
        m_plain.exec(QStringLiteral("INSERT INTO Media (Dateipfad, Dateiname) VALUES ('file:///m/', 'a.mp3')"));
        m_plain.exec(QStringLiteral("INSERT INTO Media (Dateipfad, Dateiname) VALUES ('file:///m/', 'b.mp3')"));
        a.DataModuleCreate();
        b.DataModuleCreate();
    }
    QList<QVariantList> rows(const QString& sql) const { return m_plain.rows(sql); }
    // For single-value queries such as count(*) or MIN(nr); it reads the first column of the first
    // row.
    qlonglong number(const QString& sql) const { return m_plain.rows(sql).first().first().toLongLong(); }
    bool exec(const QString& sql) const { return m_plain.exec(sql); }
    const QString& location() const { return m_location; }

private:
    QTemporaryDir m_dir;
    // Initialised from m_dir, so it must stay declared after it; m_plain and the modules depend on
    // it in turn.
    QString m_location = Backends::newCatalogue(m_dir);
    PlainConnection m_plain{m_location};

public:
    DataModule a{m_location};
    DataModule b{m_location};
};

// Looks up the field's index by name and reads that row's value as text; a NULL comes back as an
// empty string.
QString text(TableObject* t, int row, const char* field)
{
    return t->valueAt(row, t->fieldIndex(QLatin1String(field))).toString();
}

// Collects Dateiname for every row in the order the table object holds them, so comparisons also
// check row order.
QStringList names(TableObject* t)
{
    QStringList out;
    for (int row = 0; row < t->recordCount(); ++row)
        out.append(text(t, row, "Dateiname"));
    return out;
}

} // namespace

class TestWorkstations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { Backends::addRows(); }
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { ORDNIX_INIT_BACKEND(); }

    void postChecksWhatWasRead_data()
    {
        QTest::addColumn<QString>("other");      // what the second workstation does to record a.mp3
        QTest::addColumn<QString>("says");       // the first one's message; empty: its post goes through
        QTest::addColumn<QStringList>("stored"); // Beschreibung, Sonstiges afterwards

        // Both change Beschreibung, so a's post must be refused; Sonstiges stays NULL and reads
        // back as an empty string.
        QTest::newRow("same field changed")
            << QStringLiteral("Beschreibung") << QStringLiteral("an einem anderen Arbeitsplatz geändert")
            << QStringList{QStringLiteral("von B"), QString()};
        // Different fields do not conflict: a's post goes through and the row keeps both values.
        QTest::newRow("other field changed: both kept")
            << QStringLiteral("Sonstiges") << QString()
            << QStringList{QStringLiteral("von A"), QStringLiteral("von B")};
        // An empty stored list means the row is gone, because the lookup below finds no row.
        QTest::newRow("record deleted") << QStringLiteral("delete")
                                        << QStringLiteral("an einem anderen Arbeitsplatz gelöscht") << QStringList();
    }

    void postChecksWhatWasRead()
    {
        QFETCH(QString, other);
        QFETCH(QString, says);
        QFETCH(QStringList, stored);

        TwoWorkstations ws;
        TableObject* a = ws.a.MSMedia;
        TableObject* b = ws.b.MSMedia;
        // a edits its current record, a.mp3, without posting; b then changes or deletes that same
        // record and posts first.
        a->setValue(QStringLiteral("Beschreibung"), QStringLiteral("von A"));
        if (other == QLatin1String("delete"))
            b->deleteRecord();
        else
            b->setValue(other, QStringLiteral("von B"));
        b->post();

        // An empty expected message means a's post must not throw.
        if (says.isEmpty()) {
            a->post();
        } else {
            try {
                a->post();
                QFAIL("the post overwrote the other workstation's work");
            } catch (const ConflictError& error) {
                QVERIFY2(error.message().contains(says), qPrintable(error.message()));
                QVERIFY2(error.message().contains(QStringLiteral("„Media“")), qPrintable(error.message()));
                QVERIFY2(error.message().contains(QStringLiteral("a.mp3")), qPrintable(error.message()));
                // deleted() tells a record deleted elsewhere apart from one changed elsewhere.
                QCOMPARE(error.deleted(), other == QLatin1String("delete"));
            }
            // Nothing typed is lost.
            QCOMPARE(a->state(), TableObject::State::Edit);
            // After the refusal a is still in Edit with its typed value, so the user can decide
            // again.
            QCOMPARE(a->value(QStringLiteral("Beschreibung")).toString(), QStringLiteral("von A"));
        }
        const auto row = ws.rows(QStringLiteral("SELECT Beschreibung, Sonstiges FROM Media WHERE Dateiname = 'a.mp3'"));
        QStringList now;
        // row.value(0) yields an empty list when no row matched, so the deleted case compares an
        // empty list.
        for (const QVariant& v : row.value(0))
            now.append(v.toString());
        QCOMPARE(now, stored);

        if (!says.isEmpty()) {
            // Reading again keeps what was typed; the post then goes through as the user's decision.
            a->reread();
            // The reread takes the other workstation's state but still keeps a's pending value.
            QCOMPARE(a->value(QStringLiteral("Beschreibung")).toString(), QStringLiteral("von A"));
            a->post();
            QCOMPARE(ws.rows(QStringLiteral("SELECT count(*) FROM Media WHERE Beschreibung = 'von A'"))
                         .first()
                         .first()
                         .toInt(),
                     1);
            // In the deleted case this shows a's post put the record back: b's delete left one
            // row, and the total is 2 again.
            QCOMPARE(ws.rows(QStringLiteral("SELECT count(*) FROM Media")).first().first().toInt(), 2);
        }
    }

    void othersChangesAppearLive()
    {
        TwoWorkstations ws;
        TableObject* a = ws.a.MSMedia;
        TableObject* b = ws.b.MSMedia;
        // Live updates need a change feed; without one the polls below would time out.
        QVERIFY(ws.a.changeFeed());
        // a keeps b.mp3 in Edit while b adds, changes and deletes around it.
        a->moveTo(1); // b.mp3
        a->setValue(QStringLiteral("Beschreibung"), QStringLiteral("getippt"));

        // Added.
        b->append();
        b->setValue(QStringLiteral("Dateipfad"), QStringLiteral("file:///m/"));
        b->setValue(QStringLiteral("Dateiname"), QStringLiteral("c.mp3"));
        b->post();
        // QTRY polls for up to 2000 ms while running the event loop, giving a's change feed time
        // to deliver b's post.
        QTRY_COMPARE_WITH_TIMEOUT(
            names(a), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")}), 2000);
        // Changed, including another field of the record being edited here.
        b->first();
        // b changes a.mp3 and then b.mp3, the record a is editing, but in a field a has not
        // touched.
        b->setValue(QStringLiteral("Sonstiges"), QStringLiteral("neu"));
        b->post();
        b->next();
        b->setValue(QStringLiteral("Sonstiges"), QStringLiteral("auch neu"));
        b->post();
        QTRY_COMPARE_WITH_TIMEOUT(text(a, 0, "Sonstiges"), QStringLiteral("neu"), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(text(a, 1, "Sonstiges"), QStringLiteral("auch neu"), 2000);
        // Deleted, before the current record.
        b->first();
        b->deleteRecord();
        // With a.mp3 gone, b.mp3 moves from row 1 to row 0 in a's table.
        QTRY_COMPARE_WITH_TIMEOUT(names(a), (QStringList{QStringLiteral("b.mp3"), QStringLiteral("c.mp3")}), 2000);

        // The current record stayed, its pending edit untouched, and the post merges.
        QCOMPARE(a->state(), TableObject::State::Edit);
        QCOMPARE(a->value(QStringLiteral("Dateiname")).toString(), QStringLiteral("b.mp3"));
        QCOMPARE(a->value(QStringLiteral("Beschreibung")).toString(), QStringLiteral("getippt"));
        a->post();
        // The post merges: Beschreibung comes from a and Sonstiges from b's earlier post.
        QCOMPARE(ws.rows(QStringLiteral("SELECT Beschreibung, Sonstiges FROM Media WHERE Dateiname = 'b.mp3'")),
                 (QList<QVariantList>{{QStringLiteral("getippt"), QStringLiteral("auch neu")}}));

        // The current record deleted elsewhere, nothing pending: as after a local delete.
        QTRY_COMPARE_WITH_TIMEOUT(b->recordCount(), 2, 2000);
        b->moveTo(0);
        b->deleteRecord();
        QTRY_COMPARE_WITH_TIMEOUT(names(a), QStringList{QStringLiteral("c.mp3")}, 2000);
        QCOMPARE(a->recNo(), 0);
        // a's current record was deleted with nothing pending, so it lands on row 0, now c.mp3, in
        // Browse.
        QCOMPARE(a->state(), TableObject::State::Browse);
    }

    // The log is kept for every workstation that reads it until that one has read it, and no
    // longer than a day; one whose part of the log is gone reads the tables whole.
    void logIsPrunedBehindTheSlowestWorkstation()
    {
        TwoWorkstations ws;
        ChangeFeed* a = ws.a.changeFeed();
        ChangeFeed* b = ws.b.changeFeed();
        const QString readers = QStringLiteral("SELECT count(*) FROM ordnix_arbeitsplaetze");
        const QString oldest = QStringLiteral("SELECT MIN(nr) FROM ordnix_aenderungen");
        // Both data modules registered as readers when they were created.
        QCOMPARE(ws.number(readers), 2);
        auto add = [&ws](const QString& name) {
            ws.a.MSMedia->append();
            ws.a.MSMedia->setValue(QStringLiteral("Dateipfad"), QStringLiteral("file:///m/"));
            ws.a.MSMedia->setValue(QStringLiteral("Dateiname"), name);
            ws.a.MSMedia->post();
        };
        // Reading comes first, so the heartbeat reports the position after catching up.
        auto beat = [](ChangeFeed* feed) {
            feed->catchUp();
            feed->heartbeat();
        };

        // Workstation b has not read the three new entries yet: they stay.
        for (const char* name : {"c.mp3", "d.mp3", "e.mp3"})
            add(QLatin1String(name));
        beat(a);
        // Pruning keeps everything from the slowest reader's position on, including the entry at
        // that position itself; b has not moved, so its position is the oldest entry.
        QCOMPARE(ws.number(oldest), b->position());
        QCOMPARE(ws.number(QStringLiteral("SELECT count(*) FROM ordnix_aenderungen WHERE nr > %1").arg(b->position())),
                 3);
        // Read by both: only the last entry is left.
        beat(b);
        beat(a);
        QCOMPARE(b->position(), a->position());
        QCOMPARE(ws.number(oldest), a->position());
        QCOMPARE(ws.number(QStringLiteral("SELECT count(*) FROM ordnix_aenderungen")), 1);

        // Entries older than a day go even though b has not read them; b then reads the tables whole.
        add(QStringLiteral("f.mp3"));
        add(QStringLiteral("g.mp3"));
        // Ages every log entry past a day, so a's next beat drops them whatever b has read.
        QVERIFY(ws.exec(QStringLiteral("UPDATE ordnix_aenderungen SET zeit = '2000-01-01T00:00:00'")));
        beat(a);
        QCOMPARE(ws.number(oldest), a->position());
        // b has not caught up yet, so its table still lacks f.mp3.
        QVERIFY(!names(ws.b.MSMedia).contains(QStringLiteral("f.mp3")));
        // b's part of the log is gone, so this catch-up reloads the tables whole.
        b->catchUp();
        QCOMPARE(names(ws.b.MSMedia), names(ws.a.MSMedia));
        // 7 rows: a and b from the fixture, then c to g.
        QCOMPARE(ws.b.MSMedia->recordCount(), 7);

        // A workstation not seen for a while holds nothing back.
        b->heartbeat();
        QVERIFY(ws.exec(QStringLiteral("UPDATE ordnix_arbeitsplaetze SET gesehen = '2000-01-01T00:00:00'")));
        add(QStringLiteral("h.mp3"));
        beat(a);
        // a read h.mp3 and b did not, yet the oldest entry is a's position: b no longer holds the
        // log back.
        QVERIFY(a->position() > b->position());
        QCOMPARE(ws.number(oldest), a->position());
        QCOMPARE(ws.number(readers), 1); // b's entry aged out; its next beat enters it again
        b->heartbeat();
        QCOMPARE(ws.number(readers), 2);

        // A workstation that closes takes its entry with it.
        ws.b.DataModuleDestroy();
        QCOMPARE(ws.number(readers), 1);
    }

    void aFileIsCataloguedOnce()
    {
        TwoWorkstations ws;
        // Both workstations prepare the same path and file name before either posts.
        for (TableObject* t : {ws.a.MSBild, ws.b.MSBild}) {
            t->append();
            t->setValue(QStringLiteral("Dateipfad"), QStringLiteral("file:///bilder/"));
            t->setValue(QStringLiteral("Dateiname"), QStringLiteral("x.jpg"));
        }
        ws.a.MSBild->post();
        try {
            // a posted first, so b's post of the same file must be refused.
            ws.b.MSBild->post();
            QFAIL("a file was catalogued twice");
        } catch (const DuplicateFileError& refused) {
            QVERIFY2(refused.message().contains(QStringLiteral("x.jpg")), qPrintable(refused.message()));
            // A run takes the other's record as the file's and goes on.
            ws.b.MSBild->takeExisting(refused);
        }
        QCOMPARE(ws.b.MSBild->state(), TableObject::State::Browse);
        // After takeExisting, b's record is a's: same fortlfnr, Browse state, one record in b's
        // table and one row stored.
        QCOMPARE(ws.b.MSBild->value(QStringLiteral("fortlfnr")), ws.a.MSBild->value(QStringLiteral("fortlfnr")));
        QCOMPARE(ws.b.MSBild->recordCount(), 1);
        QCOMPARE(ws.rows(QStringLiteral("SELECT count(*) FROM Bilddaten")).first().first().toInt(), 1);
        // Paths longer than a server's index entry still are kept unique.
        const QString longFolder = QStringLiteral("file:///") + QString(3000, QLatin1Char('d')) + QLatin1Char('/');
        for (TableObject* t : {ws.a.MSBild, ws.b.MSBild}) {
            t->append();
            t->setValue(QStringLiteral("Dateipfad"), longFolder);
            t->setValue(QStringLiteral("Dateiname"), QStringLiteral("x.jpg"));
        }
        ws.a.MSBild->post();
        QVERIFY_THROWS_EXCEPTION(DuplicateFileError, ws.b.MSBild->post());
    }

    void runSkipsRecordsChangedElsewhere()
    {
        TwoWorkstations ws;
        // Both read the table first, so each holds the state before any of the pictures below.
        for (DataModule* dm : {&ws.a, &ws.b})
            dm->MSBild->reread();
        ws.a.MSTypen->append();
        ws.a.MSTypen->setValue(QStringLiteral("Typen"), QStringLiteral("BMW"));
        ws.a.MSTypen->post();
        // Pictures are added on a only, and only BMW_1.jpg is later changed on b.
        for (const char* name : {"BMW_1.jpg", "BMW_2.jpg", "Audi.jpg"}) {
            ws.a.MSBild->append();
            ws.a.MSBild->setValue(QStringLiteral("Dateiname"), QLatin1String(name));
            ws.a.MSBild->post();
        }
        // The other workstation classifies the first picture before this one's run reaches it.
        ws.b.MSBild->reread();
        // b sets Automarke on BMW_1.jpg and posts while a's copy of that record is out of date.
        QVERIFY(ws.b.MSBild->locate(QStringLiteral("Dateiname"), {QStringLiteral("BMW_1.jpg")}));
        ws.b.MSBild->setValue(QStringLiteral("Automarke"), QStringLiteral("von Hand"));
        ws.b.MSBild->post();

        try {
            Derive::run(ws.a.MSBild, QStringLiteral("Dateiname"), QStringLiteral("Automarke"), ws.a.MSTypen,
                        QStringLiteral("Typen"), nullptr);
            QFAIL("the skipped record went unreported");
        } catch (const OrdnixError& error) {
            // The run reports how many records it skipped, here the one changed on b.
            QVERIFY2(error.message().startsWith(QStringLiteral("1 Datensätze")), qPrintable(error.message()));
        }
        // The run filled BMW for BMW_2.jpg, left Audi.jpg NULL (shown as -) and did not overwrite
        // b's value on BMW_1.jpg.
        QCOMPARE(ws.rows(QStringLiteral("SELECT Dateiname, COALESCE(Automarke, '-') FROM Bilddaten ORDER BY rowid")),
                 (QList<QVariantList>{{QStringLiteral("BMW_1.jpg"), QStringLiteral("von Hand")},
                                      {QStringLiteral("BMW_2.jpg"), QStringLiteral("BMW")},
                                      {QStringLiteral("Audi.jpg"), QStringLiteral("-")}}));
        // Even though the run threw, a's table is left in Browse.
        QCOMPARE(ws.a.MSBild->state(), TableObject::State::Browse);
    }

    void serverLostInTheMiddleOfARun()
    {
        // Only a server backend can be stopped and restarted.
        if (!Backends::onServer())
            QSKIP("a server that can be stopped");
        TwoWorkstations ws;
        TableObject* t = ws.a.MSMedia;
        auto add = [t](int i) {
            t->append();
            t->setValue(QStringLiteral("Dateipfad"), QStringLiteral("file:///lauf/"));
            t->setValue(QStringLiteral("Dateiname"), QStringLiteral("f%1.mp3").arg(i));
            t->post();
        };
        for (int i = 0; i < 5; ++i)
            add(i);
        // Its destructor restarts the server on any way out of this test, including a failed
        // check, so later tests find it running.
        struct BackAgain
        {
            ~BackAgain()
            {
                if (!PgServer::shared()->isRunning())
                    PgServer::shared()->restart();
            }
        } backAgain;
        PgServer::shared()->stop();
        try {
            add(5);
            QFAIL("posted without a server");
        } catch (const OrdnixError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("Verbindung zum Server ist unterbrochen")),
                     qPrintable(error.message()));
        }
        // Nothing typed is lost, and the next command after the server is back connects anew.
        QCOMPARE(t->state(), TableObject::State::Insert);
        QCOMPARE(t->value(QStringLiteral("Dateiname")).toString(), QStringLiteral("f5.mp3"));
        QVERIFY(PgServer::shared()->restart());
        // The first command after the restart reconnects and posts the kept row f5.
        t->post();
        add(6);
        const PlainConnection after(ws.location());
        // 7 rows: f0 to f6, with f5 posted after the restart.
        QCOMPARE(after.rows(QStringLiteral("SELECT count(*) FROM Media WHERE Dateipfad = 'file:///lauf/'"))
                     .first()
                     .first()
                     .toInt(),
                 7);
        // The other workstation sees the rows once it listens again.
        QTRY_COMPARE_WITH_TIMEOUT(ws.b.MSMedia->recordCount(), 9, 5000);
    }

    void discNumbersAreNeverShared()
    {
        TwoWorkstations ws;
        QSet<qlonglong> numbers;
        for (int i = 0; i < 6; ++i) {
            // Even i posts on a and odd i on b, so the two alternate.
            TableObject* t = i % 2 ? ws.b.MSarchiv00 : ws.a.MSarchiv00;
            t->append();
            t->setValue(QStringLiteral("Name"), QStringLiteral("Disc %1").arg(i));
            t->post();
            numbers.insert(t->value(QStringLiteral("recnr")).toLongLong());
            // At i == 2, a deletes the record it just posted; the six posts must still get six
            // distinct numbers.
            if (i == 2)
                t->deleteRecord(); // the largest number so far: it is not handed out again
        }
        QCOMPARE(numbers.size(), 6);
    }
};

QTEST_MAIN(TestWorkstations)
#include "tst_workstations.moc"
