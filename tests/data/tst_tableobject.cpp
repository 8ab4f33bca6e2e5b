/*
 * Tests TableObject, a cursor over one catalogue table that is also a Qt item model. It covers
 * moves with bof and eof, the Browse, Edit and Insert states with append, edit, setValue, post,
 * cancel and deleteRecord, and locate by one or more fields. It also covers reading large tables
 * on demand, dates, long text and blobs, and signal batching under disableControls.
 * initTestCase_data runs every test once per row from Backends::addRows, and init prepares that
 * backend. Each test makes a Fixture that hands out opened TableObjects on its own connection. It
 * checks results through a separate PlainConnection that sees only committed rows, so a value seen
 * there proves a post reached the catalogue.
 */
#include "data/Catalogue.h"
#include "data/Schema.h"
#include "data/TableObject.h"
#include "platform/OrdnixError.h"
#include "support/Backends.h"
#include "support/PlainConnection.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <memory>

#include <time.h>

namespace {

// A fresh catalogue, the connection the table objects use and a plain one of the test's own that
// sees only what was committed.
class Fixture
{
public:
    // When the body runs, the members have already made the folder, the catalogue file, a unique
    // connection name and the plain connection, in declaration order; the body then opens the
    // named connection that the table objects share.
    Fixture() { Catalogue::connect(m_path, m_connection); }
    // The tables go first so that no TableObject still uses the connection when it is closed and
    // removed; removing a connection still in use makes Qt warn.
    ~Fixture()
    {
        m_tables.clear();
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }

    // Each call makes a new TableObject owned by the fixture; the reference stays valid for the
    // fixture's lifetime because the vector holds pointers. Passing open as false leaves the table
    // closed.
    TableObject& table(const QString& name, bool open = true)
    {
        auto t = std::make_unique<TableObject>(catalogueTable(name));
        t->setConnectionName(m_connection);
        if (open)
            t->open();
        m_tables.push_back(std::move(t));
        return *m_tables.back();
    }

    // Runs on the plain connection, outside the table objects, like another program changing the
    // catalogue.
    bool exec(const QString& sql, const QVariantList& values = {}) const { return m_plain.exec(sql, values); }
    // The committed rows as the plain connection sees them.
    QList<QVariantList> rows(const QString& sql) const { return m_plain.rows(sql); }
    // Takes the first column of each row as text; a NULL becomes an empty QString, which is how
    // the tests compare unset fields.
    QStringList column(const QString& sql) const
    {
        QStringList out;
        for (const QVariantList& row : rows(sql))
            out.append(row.first().toString());
        return out;
    }
    // The table name is pasted into the SQL, so it must be one of the catalogue's own table names.
    int count(const QString& table) const
    {
        return rows(QStringLiteral("SELECT count(*) FROM %1").arg(table)).first().first().toInt();
    }

    void addMedia(const QString& folder, const QString& name)
    {
        QVERIFY(exec(QStringLiteral("INSERT INTO Media (Dateipfad, Dateiname) VALUES (?, ?)"), {folder, name}));
    }

private:
    // Numbers connection names across fixtures, giving "tables-1", "tables-2" and so on, so two
    // fixtures never share a connection.
    static inline int s_count = 0;
    QTemporaryDir m_dir;
    // Relies on m_dir being declared first; the catalogue is made inside that temporary folder.
    QString m_path = Backends::newCatalogue(m_dir);
    QString m_connection = QStringLiteral("tables-") + QString::number(++s_count);
    // Declared after m_path, so it opens the file that newCatalogue has already made.
    PlainConnection m_plain{m_path};
    std::vector<std::unique_ptr<TableObject>> m_tables;
};

// Pads to two digits, for example name(7) gives "f07.mp3" and name(24) gives "f24.mp3", so text
// order equals numeric order for 0 to 99.
QString name(int i)
{
    return QStringLiteral("f%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
}

// Walks the table from the first row to the end the way the program's loops do.
QStringList walk(TableObject& t, const QString& field)
{
    // The guard stops after 999 rows, so a cursor that never reaches eof ends the test instead of
    // hanging it.
    QStringList seen;
    t.first();
    int guard = 0;
    while (!t.eof() && ++guard < 1000) {
        seen.append(t.value(field).toString());
        t.next();
    }
    return seen;
}

} // namespace

class TestTableObject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { Backends::addRows(); }
    void init() { ORDNIX_INIT_BACKEND(); }

    void initTestCase()
    {
        // The TZ variable is set next and tzset makes the C runtime apply it before any date is
        // converted.
        QStandardPaths::setTestModeEnabled(true);
        // Local time differs from UTC and has summer time, so a slip between the two shows.
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
    }

    void cursorMoves_data()
    {
        QTest::addColumn<QString>("moves");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("bof");
        QTest::addColumn<bool>("eof");

        // 25 rows, 0 … 24.
        QTest::newRow("opened") << QString() << 0 << true << false;
        // Moves are separated by spaces, and anything other than the four names goes to moveBy as
        // a number. The rows show that last sets eof and first sets bof, but landing on an end by
        // moveBy does not. "+10 +10 +4" reaches row 24 with eof false, while "+10 +10 +10" stops
        // at 24 with eof true. "next prior" returns to row 0 with bof false, but "prior" at row 0
        // sets bof.
        QTest::newRow("first") << QStringLiteral("last first") << 0 << true << false;
        QTest::newRow("next") << QStringLiteral("next") << 1 << false << false;
        QTest::newRow("prior at first row") << QStringLiteral("prior") << 0 << true << false;
        QTest::newRow("next prior") << QStringLiteral("next prior") << 0 << false << false;
        QTest::newRow("last") << QStringLiteral("last") << 24 << false << true;
        QTest::newRow("next at last row") << QStringLiteral("last prior next next") << 24 << false << true;
        QTest::newRow("prior from last") << QStringLiteral("last prior") << 23 << false << false;
        QTest::newRow("forward 10") << QStringLiteral("+10") << 10 << false << false;
        QTest::newRow("forward 10 three times") << QStringLiteral("+10 +10 +10") << 24 << false << true;
        QTest::newRow("back 10 from last") << QStringLiteral("last -10") << 14 << false << false;
        QTest::newRow("back 10 past the start") << QStringLiteral("+10 -10 -10") << 0 << true << false;
        QTest::newRow("forward to exactly the last") << QStringLiteral("+10 +10 +4") << 24 << false << false;
    }

    void cursorMoves()
    {
        QFETCH(QString, moves);
        QFETCH(int, row);
        QFETCH(bool, bof);
        QFETCH(bool, eof);

        Fixture db;
        for (int i = 0; i < 25; ++i)
            db.addMedia(QStringLiteral("file:///m/"), name(i));
        TableObject& t = db.table(QStringLiteral("Media"));
        // SkipEmptyParts makes the empty moves string of the "opened" row do nothing; toInt reads
        // "+10" as 10 and "-10" as -10.
        for (const QString& move : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (move == QLatin1String("first"))
                t.first();
            else if (move == QLatin1String("last"))
                t.last();
            else if (move == QLatin1String("next"))
                t.next();
            else if (move == QLatin1String("prior"))
                t.prior();
            else
                t.moveBy(move.toInt());
        }
        QCOMPARE(t.recNo(), row);
        // Checks that recNo and the current row's value agree, so the cursor and the data cannot
        // drift apart.
        QCOMPARE(t.value(QStringLiteral("Dateiname")).toString(), name(row));
        QCOMPARE(t.bof(), bof);
        QCOMPARE(t.eof(), eof);
    }

    void loopsVisitEveryRowOnce()
    {
        Fixture db;
        QStringList expected;
        for (int i = 0; i < 7; ++i) {
            db.addMedia(QStringLiteral("file:///m/"), name(i));
            expected.append(name(i));
        }
        TableObject& t = db.table(QStringLiteral("Media"));
        QCOMPARE(t.recordCount(), 7);
        QCOMPARE(walk(t, QStringLiteral("Dateiname")), expected);

        QStringList backwards;
        t.last();
        // The 100-entry cap guards against a bof that is never reached.
        while (!t.bof() && backwards.size() < 100) {
            backwards.append(t.value(QStringLiteral("Dateiname")).toString());
            t.prior();
        }
        std::reverse(backwards.begin(), backwards.end());
        QCOMPARE(backwards, expected);

        // Deleting while walking ends, and removes exactly the rows chosen.
        t.first();
        // deleteRecord moves no cursor by hand; the following row becomes current, so next is
        // called only for rows that are kept. mid(1, 2) takes the two digits, for example
        // "f04.mp3" gives 4, which is even and is deleted. That leaves f01, f03 and f05, and
        // deleting f06 as the last row ends the loop at eof.
        int guard = 0;
        while (!t.eof() && ++guard < 100) {
            const QString n = t.value(QStringLiteral("Dateiname")).toString();
            if (n.mid(1, 2).toInt() % 2 == 0)
                t.deleteRecord();
            else
                t.next();
        }
        QCOMPARE(db.column(QStringLiteral("SELECT Dateiname FROM Media ORDER BY rowid")),
                 (QStringList{name(1), name(3), name(5)}));
    }

    void emptyTable()
    {
        Fixture db;
        TableObject& t = db.table(QStringLiteral("Media"));
        QVERIFY(t.isEmpty());
        // An empty table has no current row, shown as recNo -1, with bof and eof both true.
        QCOMPARE(t.recNo(), -1);
        QVERIFY(t.bof() && t.eof());
        // Moves on an empty table must not throw or leave the empty state.
        t.next();
        t.moveBy(-10);
        t.last();
        QVERIFY(t.bof() && t.eof());
        QVERIFY(walk(t, QStringLiteral("Dateiname")).isEmpty());
        QVERIFY(!t.value(QStringLiteral("Dateiname")).isValid());
        // With no current row, starting an edit or a delete is an error rather than a no-op.
        QVERIFY_THROWS_EXCEPTION(OrdnixError, t.edit());
        QVERIFY_THROWS_EXCEPTION(OrdnixError, t.deleteRecord());

        // An append given up leaves the table as empty as before, loops included.
        t.append();
        // A pending appended row already counts, so the table is not empty until cancel removes
        // it.
        QVERIFY(!t.isEmpty());
        t.cancel();
        QVERIFY(t.isEmpty());
        QCOMPARE(t.recNo(), -1);
        QVERIFY(t.bof() && t.eof());
        // rowCount is the model's count, which includes a pending appended row; after the cancel
        // it is back to zero.
        QCOMPARE(t.rowCount(), 0);
    }

    void appendEditPostCancelDelete()
    {
        Fixture db;
        TableObject& t = db.table(QStringLiteral("Media"));

        t.append();
        QCOMPARE(t.state(), TableObject::State::Insert);
        t.setValue(QStringLiteral("Dateipfad"), QStringLiteral("file:///musik/"));
        t.setValue(QStringLiteral("Dateiname"), QStringLiteral("lied.mp3"));
        t.setValue(QStringLiteral("Groesse"), 4711.0);
        // The plain connection sees only committed rows, so zero here shows that setValue on an
        // insert writes nothing yet.
        QCOMPARE(db.count(QStringLiteral("Media")), 0); // nothing is written before the post
        t.post();
        QCOMPARE(t.state(), TableObject::State::Browse);
        // Committed at once: another connection sees it.
        QCOMPARE(db.rows(QStringLiteral("SELECT Dateipfad, Dateiname, Groesse FROM Media")),
                 (QList<QVariantList>{{QStringLiteral("file:///musik/"), QStringLiteral("lied.mp3"), 4711.0}}));

        t.edit();
        t.setValue(QStringLiteral("Beschreibung"), QStringLiteral("neu"));
        QCOMPARE(t.value(QStringLiteral("Beschreibung")).toString(), QStringLiteral("neu"));
        // Before the post the table shows the new value while the catalogue still holds NULL,
        // which column reports as an empty string.
        QCOMPARE(db.column(QStringLiteral("SELECT Beschreibung FROM Media")), QStringList{QString()});
        t.post();
        QCOMPARE(db.column(QStringLiteral("SELECT Beschreibung FROM Media")), QStringList{QStringLiteral("neu")});

        // setValue alone starts the edit; cancel throws the change away.
        t.setValue(QStringLiteral("Beschreibung"), QStringLiteral("verworfen"));
        // A setValue in Browse state switches to Edit by itself.
        QCOMPARE(t.state(), TableObject::State::Edit);
        t.cancel();
        QCOMPARE(t.value(QStringLiteral("Beschreibung")).toString(), QStringLiteral("neu"));
        QCOMPARE(db.column(QStringLiteral("SELECT Beschreibung FROM Media")), QStringList{QStringLiteral("neu")});

        // Cancelling an append removes the new row again.
        t.append();
        // Once a field is set, the pending row shows as a second model row until cancel removes
        // it.
        t.setValue(QStringLiteral("Dateiname"), QStringLiteral("weg.mp3"));
        QCOMPARE(t.rowCount(), 2);
        t.cancel();
        QCOMPARE(t.rowCount(), 1);
        // recordCount and rowCount agree again once the pending row is gone.
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.value(QStringLiteral("Dateiname")).toString(), QStringLiteral("lied.mp3"));
        QCOMPARE(db.count(QStringLiteral("Media")), 1);

        // Deleting the only row commits at once and leaves the table empty.
        t.deleteRecord();
        QVERIFY(t.isEmpty());
        QCOMPARE(db.count(QStringLiteral("Media")), 0);
    }

    void movingSettlesThePendingRecord_data()
    {
        // Each row combines a pending append or edit, whether a field was typed into, and the move
        // that must settle it.
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("move");

        QTest::newRow("changed edit, next") << false << true << QStringLiteral("next");
        QTest::newRow("changed edit, prior") << false << true << QStringLiteral("prior");
        QTest::newRow("changed edit, locate") << false << true << QStringLiteral("locate");
        QTest::newRow("changed edit, refresh") << false << true << QStringLiteral("refresh");
        QTest::newRow("unchanged edit, next") << false << false << QStringLiteral("next");
        QTest::newRow("changed append, first") << true << true << QStringLiteral("first");
        QTest::newRow("changed append, row click") << true << true << QStringLiteral("moveTo");
        QTest::newRow("unchanged append, first") << true << false << QStringLiteral("first");
        QTest::newRow("unchanged append, last") << true << false << QStringLiteral("last");
    }

    // Only a changed append adds a row: an unchanged appended row is dropped, a changed edit is
    // posted, and an unchanged edit writes nothing. For example, append plus modify gives 3 + 1 =
    // 4 rows, and every other row of data keeps 3.
    void movingSettlesThePendingRecord()
    {
        QFETCH(bool, append);
        QFETCH(bool, modify);
        QFETCH(QString, move);

        Fixture db;
        for (int i = 0; i < 3; ++i)
            db.addMedia(QStringLiteral("file:///m/"), name(i));
        TableObject& t = db.table(QStringLiteral("Media"));
        // Starting on row 1 gives next, prior and the click on row 0 a real row to move to.
        t.moveTo(1);
        if (append)
            t.append();
        else
            t.edit();
        if (modify)
            t.setValue(QStringLiteral("Beschreibung"), QStringLiteral("getippt"));

        if (move == QLatin1String("next"))
            t.next();
        else if (move == QLatin1String("prior"))
            t.prior();
        else if (move == QLatin1String("first"))
            t.first();
        else if (move == QLatin1String("last"))
            t.last();
        else if (move == QLatin1String("moveTo"))
            t.moveTo(0);
        else if (move == QLatin1String("refresh"))
            t.refresh();
        else
            QVERIFY(t.locate(QStringLiteral("Dateipfad;Dateiname"), {QStringLiteral("file:///m/"), name(0)}));

        QCOMPARE(t.state(), TableObject::State::Browse);
        QCOMPARE(db.count(QStringLiteral("Media")), append && modify ? 4 : 3);
        // Checks that after settling, the table's count agrees with what was committed.
        QCOMPARE(t.recordCount(), db.count(QStringLiteral("Media")));
        const QStringList written =
            db.column(QStringLiteral("SELECT Beschreibung FROM Media WHERE Beschreibung IS NOT NULL"));
        QCOMPARE(written, modify ? QStringList{QStringLiteral("getippt")} : QStringList());
    }

    // A large table is read as its rows are asked for: what a row shows is what the catalogue
    // holds when it is first shown, far rows and searches included, and an edit of a row read
    // late posts against its real values.
    void rowsAreReadWhenAskedFor()
    {
        Fixture db;
        // 1100 rows, named without padding as "f0.mp3" to "f1099.mp3", with Groesse equal to the
        // row number.
        const int n = 1100;
        const QString folder = QStringLiteral("file:///m/viele/");
        // The recursive CTE counts from 0 while i is below n - 1, which gives n values 0 to 1099,
        // all inserted in one statement.
        QVERIFY(db.exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                                       "INSERT INTO Media (Dateipfad, Dateiname, Groesse) "
                                       "SELECT ?, 'f' || i || '.mp3', i FROM k")
                            .arg(n - 1),
                        {folder}));
        TableObject& t = db.table(QStringLiteral("Media"));
        QCOMPARE(t.recordCount(), n);
        const int name = t.fieldIndex(QStringLiteral("Dateiname"));
        const int size = t.fieldIndex(QStringLiteral("Groesse"));
        const int note = t.fieldIndex(QStringLiteral("Beschreibung"));

        // Changed by another program after the table opened, before anything showed the row.
        QVERIFY(db.exec(QStringLiteral("UPDATE Media SET Beschreibung = 'später' WHERE Dateiname = 'f1000.mp3'")));
        // Row 1000 shows a value written after the table opened, so its values were not read at
        // opening.
        QCOMPARE(t.valueAt(1000, note).toString(), QStringLiteral("später"));

        // Every row, read from the far end backwards, holds its own values.
        for (int row = n - 1; row >= 0; row -= 7) {
            // 1099 is a multiple of 7, so the loop visits 1099, 1092 and so on down to row 0,
            // reading far rows before near ones.
            QCOMPARE(t.valueAt(row, name).toString(), QStringLiteral("f%1.mp3").arg(row));
            QCOMPARE(t.valueAt(row, size).toDouble(), double(row));
        }
        // Locate finds rows that have not yet been read, by text and also by a number, with 555
        // matching the Groesse value; "f1100.mp3" does not exist.
        QVERIFY(t.locate(QStringLiteral("Dateipfad;Dateiname"), {folder, QStringLiteral("f777.mp3")}));
        QCOMPARE(t.recNo(), 777);
        QVERIFY(t.locate(QStringLiteral("Groesse"), {555}));
        QCOMPARE(t.recNo(), 555);
        QVERIFY(!t.locate(QStringLiteral("Dateiname"), {QStringLiteral("f1100.mp3")}));

        t.moveTo(900);
        // setValue by field index on a row read late starts an edit that posts against that row's
        // real values.
        t.setValue(note, QStringLiteral("bearbeitet"));
        t.post();
        QCOMPARE(db.column(QStringLiteral("SELECT Beschreibung FROM Media WHERE Dateiname = 'f900.mp3'")),
                 QStringList{QStringLiteral("bearbeitet")});
        QCOMPARE(t.valueAt(900, name).toString(), QStringLiteral("f900.mp3"));
        // Row 899 was never changed, so its Beschreibung reads back as a null QVariant.
        QCOMPARE(t.valueAt(899, note), QVariant());
    }

    void locateByFolderAndName()
    {
        Fixture db;
        // A catalogue from before files were kept unique may hold a file twice; it still opens.
        QVERIFY(db.exec(QStringLiteral("DROP INDEX Media_Datei_eindeutig")));
        const QString p1 = QStringLiteral("file:///m/a/");
        const QString p2 = QStringLiteral("file:///m/b/");
        db.addMedia(p1, QStringLiteral("x.mp3")); // 0
        db.addMedia(p1, QStringLiteral("y.mp3")); // 1
        db.addMedia(p2, QStringLiteral("x.mp3")); // 2
        db.addMedia(p1, QStringLiteral("x.mp3")); // 3, same key as row 0
        db.addMedia(p1, QStringLiteral("X.mp3")); // 4
        TableObject& t = db.table(QStringLiteral("Media"));
        const QString key = QStringLiteral("Dateipfad;Dateiname");
        auto at = [&](const QString& folder, const QString& file) {
            // Gives the row found, or -1 on a miss, so each check reads as one number.
            return t.locate(key, {folder, file}) ? t.recNo() : -1;
        };

        // Equal keys resolve to the row that comes first in table order.
        QCOMPARE(at(p1, QStringLiteral("x.mp3")), 0); // the first in table order
        QCOMPARE(at(p2, QStringLiteral("x.mp3")), 2);
        QCOMPARE(at(p1, QStringLiteral("X.mp3")), 4); // case counts
        t.moveTo(1);
        // The folder text differs only in case, which does not match.
        QCOMPARE(at(QStringLiteral("file:///M/a/"), QStringLiteral("x.mp3")), -1);
        QCOMPARE(t.recNo(), 1); // a miss leaves the cursor where it was
        // Only a whole value matches: "x" does not find "x.mp3".
        QCOMPARE(at(p1, QStringLiteral("x")), -1);

        // Rows appended after the first search are found, the first of equal keys still wins.
        t.append();
        // The two posted rows land at 5 and 6; the new p1/y.mp3 at 6 loses to the older row 1 with
        // the same key.
        t.setValue(QStringLiteral("Dateipfad"), p2);
        t.setValue(QStringLiteral("Dateiname"), QStringLiteral("neu.mp3"));
        t.post();
        t.append();
        t.setValue(QStringLiteral("Dateipfad"), p1);
        t.setValue(QStringLiteral("Dateiname"), QStringLiteral("y.mp3"));
        t.post();
        QCOMPARE(at(p2, QStringLiteral("neu.mp3")), 5);
        QCOMPARE(at(p1, QStringLiteral("y.mp3")), 1);

        // An appended row still pending is posted by the search and then found.
        t.append();
        // This row stays pending until the search posts it, at position 7.
        t.setValue(QStringLiteral("Dateipfad"), p2);
        t.setValue(QStringLiteral("Dateiname"), QStringLiteral("offen.mp3"));
        QCOMPARE(at(p2, QStringLiteral("offen.mp3")), 7);

        // After the key fields of a row changed, the old key leads to the next equal row.
        t.moveTo(0);
        // Row 0 is renamed; the old key p1/x.mp3 then leads to the duplicate at row 3, which
        // becomes the cursor.
        t.setValue(QStringLiteral("Dateiname"), QStringLiteral("umbenannt.mp3"));
        t.post();
        QCOMPARE(at(p1, QStringLiteral("umbenannt.mp3")), 0);
        QCOMPARE(at(p1, QStringLiteral("x.mp3")), 3);

        // After deletions the positions move up and deleted keys are gone.
        t.deleteRecord(); // row 3
        // The delete removed row 3, the cursor row. After it, p1/x.mp3 is gone and neu.mp3 moves
        // up from 5 to 4. Deleting row 0 then moves p2/x.mp3 to 1 and offen.mp3 to 5, where the
        // last search leaves the cursor.
        QCOMPARE(at(p1, QStringLiteral("x.mp3")), -1);
        QCOMPARE(at(p2, QStringLiteral("neu.mp3")), 4);
        t.moveTo(0);
        t.deleteRecord();
        QCOMPARE(at(p1, QStringLiteral("umbenannt.mp3")), -1);
        QCOMPARE(at(p2, QStringLiteral("x.mp3")), 1);
        QCOMPARE(at(p2, QStringLiteral("offen.mp3")), 5);
        QCOMPARE(t.value(QStringLiteral("Dateiname")).toString(), QStringLiteral("offen.mp3"));

        // Many rows posted after a search: the index grows and keeps finding old and new rows.
        const int before = t.recordCount();
        // Adds 300 rows after earlier searches; row i lands at before + i, alternating between the
        // two folders by parity.
        for (int i = 0; i < 300; ++i) {
            t.append();
            t.setValue(QStringLiteral("Dateipfad"), i % 2 ? p1 : p2);
            t.setValue(QStringLiteral("Dateiname"), QStringLiteral("n%1.mp3").arg(i));
            t.post();
        }
        // Checks every seventh new row, then old rows and an overload that takes the field list as
        // a QStringList.
        for (int i = 0; i < 300; i += 7)
            QCOMPARE(at(i % 2 ? p1 : p2, QStringLiteral("n%1.mp3").arg(i)), before + i);
        QCOMPARE(at(p2, QStringLiteral("x.mp3")), 1);
        QCOMPARE(at(p1, QStringLiteral("n1.mp3")), before + 1);
        QVERIFY(t.locate(QStringList{QStringLiteral("Dateiname")}, {QStringLiteral("n2.mp3")}));
        QCOMPARE(t.recNo(), before + 2);

        // Numbers as keys: the counter, given as a number or as its text.
        const qint64 counter = t.value(QStringLiteral("fortlfnr")).toLongLong();
        t.moveTo(0);
        // The counter is found whether given as a number or as its text; the negated value matches
        // nothing.
        QVERIFY(t.locate(QStringLiteral("fortlfnr"), {counter}));
        QCOMPARE(t.recNo(), before + 2);
        t.moveTo(0);
        QVERIFY(t.locate(QStringLiteral("fortlfnr"), {QString::number(counter)}));
        QCOMPARE(t.recNo(), before + 2);
        QVERIFY(!t.locate(QStringLiteral("fortlfnr"), {-counter}));

        // Giving fewer values than key fields, or naming a field the table lacks, throws instead
        // of returning false.
        QVERIFY_THROWS_EXCEPTION(OrdnixError, t.locate(key, {p1}));
        QVERIFY_THROWS_EXCEPTION(OrdnixError, t.locate(QStringLiteral("Dateipfad;Gibtsnicht"), {p1, p1}));
    }

    void counterIsAssignedAndReadOnly()
    {
        Fixture db;
        TableObject& t = db.table(QStringLiteral("Media"));
        QList<qlonglong> numbers;
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setValue(QStringLiteral("Dateiname"), name(i));
            // The counter has no value until the post assigns one.
            QVERIFY(!t.value(QStringLiteral("fortlfnr")).isValid());
            t.post();
            numbers.append(t.value(QStringLiteral("fortlfnr")).toLongLong());
        }
        QCOMPARE(db.rows(QStringLiteral("SELECT fortlfnr FROM Media ORDER BY rowid")),
                 (QList<QVariantList>{{numbers[0]}, {numbers[1]}, {numbers[2]}}));
        // Numbers start above zero and grow with each post.
        QVERIFY(numbers[0] > 0 && numbers[0] < numbers[1] && numbers[1] < numbers[2]);

        // Writing the counter throws, is refused in the model's flags, and leaves the table in
        // Browse with its value unchanged.
        QVERIFY_THROWS_EXCEPTION(OrdnixError, t.setValue(QStringLiteral("fortlfnr"), 99));
        const int column = t.fieldIndex(QStringLiteral("fortlfnr"));
        QVERIFY(!(t.flags(t.index(0, column)) & Qt::ItemIsEditable));
        QVERIFY(t.flags(t.index(0, t.fieldIndex(QStringLiteral("Dateiname")))) & Qt::ItemIsEditable);
        QCOMPARE(t.state(), TableObject::State::Browse);
        QCOMPARE(t.value(QStringLiteral("fortlfnr")).toLongLong(), numbers[2]);
    }

    void discNumberIsAssignedWhenLeftEmpty()
    {
        Fixture db;
        TableObject& discs = db.table(QStringLiteral("archiv00"));
        // Sets recnr only when a valid number is given, posts, and returns the recnr the table
        // shows afterwards.
        auto addDisc = [&](const QString& title, const QVariant& number) {
            discs.append();
            discs.setValue(QStringLiteral("Name"), title);
            if (number.isValid())
                discs.setValue(QStringLiteral("recnr"), number);
            discs.post();
            return discs.value(QStringLiteral("recnr"));
        };
        const QVariant a = addDisc(QStringLiteral("A"), {});
        const QVariant b = addDisc(QStringLiteral("B"), {});
        const QVariant typed = addDisc(QStringLiteral("C"), 40);
        const QVariant d = addDisc(QStringLiteral("D"), {});
        QVERIFY(a.isValid() && b.isValid() && d.isValid());
        QCOMPARE(typed.toLongLong(), 40);
        // A set of four values proves the assigned numbers differ from each other and from the
        // typed 40.
        const QSet<qlonglong> distinct{a.toLongLong(), b.toLongLong(), typed.toLongLong(), d.toLongLong()};
        QCOMPARE(distinct.size(), 4);
        QCOMPARE(db.rows(QStringLiteral("SELECT recnr FROM archiv00 ORDER BY rowid")),
                 (QList<QVariantList>{{a.toLongLong()}, {b.toLongLong()}, {40LL}, {d.toLongLong()}}));
    }

    void longTextIsKeptWhole()
    {
        Fixture db;
        TableObject& t = db.table(QStringLiteral("Bilddaten"));
        // 290 non-ASCII characters plus the 9 of "_Ende.jpg" give 299; the folder text is 409
        // characters long.
        const QString longName = QString(290, QChar(u'ä')) + QStringLiteral("_Ende.jpg");
        QCOMPARE(longName.size(), 299);
        const QString longFolder = QStringLiteral("file:///") + QString(400, QLatin1Char('d')) + QLatin1Char('/');
        t.append();
        t.setValue(QStringLiteral("Dateiname"), longName);
        t.setValue(QStringLiteral("Dateipfad"), longFolder);
        t.post();
        QCOMPARE(db.column(QStringLiteral("SELECT Dateiname FROM Bilddaten")), QStringList{longName});
        t.refresh();
        // After a refresh both fields read back whole, and locate still matches on them.
        QCOMPARE(t.value(QStringLiteral("Dateiname")).toString(), longName);
        QVERIFY(t.locate(QStringLiteral("Dateipfad;Dateiname"), {longFolder, longName}));
    }

    void datesRoundTripInLocalTime_data()
    {
        QTest::addColumn<QDateTime>("written");
        QTest::addColumn<QString>("stored");

        // Stored text is local time with milliseconds and no offset. A UTC value is stored in
        // local time, so 06:05 UTC in July, at UTC+2, becomes "08:05:00.000".
        QTest::newRow("winter") << QDateTime(QDate(2021, 1, 31), QTime(23, 59, 58, 7))
                                << QStringLiteral("2021-01-31T23:59:58.007");
        QTest::newRow("summer") << QDateTime(QDate(2023, 7, 14), QTime(8, 5, 0))
                                << QStringLiteral("2023-07-14T08:05:00.000");
        QTest::newRow("given in UTC") << QDateTime(QDate(2023, 7, 14), QTime(6, 5, 0), QTimeZone::utc())
                                      << QStringLiteral("2023-07-14T08:05:00.000");
        QTest::newRow("date only") << QDateTime(QDate(1999, 12, 31), QTime(0, 0))
                                   << QStringLiteral("1999-12-31T00:00:00.000");
    }

    void datesRoundTripInLocalTime()
    {
        QFETCH(QDateTime, written);
        QFETCH(QString, stored);
        // Checks that the zone is in effect, at 7200 seconds or two hours ahead in July; without
        // it, the stored texts above would not hold.
        QCOMPARE(QDateTime(QDate(2023, 7, 14), QTime(12, 0)).offsetFromUtc(), 7200);

        Fixture db;
        TableObject& t = db.table(QStringLiteral("Bilddaten"));
        t.append();
        t.setValue(QStringLiteral("Dateiname"), QStringLiteral("a.jpg"));
        t.setValue(QStringLiteral("letzteAenderung"), written);
        t.post();
        QCOMPARE(db.column(QStringLiteral("SELECT letzteAenderung FROM Bilddaten")), QStringList{stored});
        t.refresh();
        const QDateTime read = t.value(QStringLiteral("letzteAenderung")).toDateTime();
        // QDateTime compares by instant, so the time spec and the local time of day are checked as
        // well.
        QCOMPARE(read, written);
        QCOMPARE(read.timeSpec(), Qt::LocalTime);
        QCOMPARE(read.time(), written.toLocalTime().time());
    }

    void datesSortAsText()
    {
        Fixture db;
        TableObject& t = db.table(QStringLiteral("Media"));
        // Two values on the same day differ by one millisecond and must still sort in order.
        const QList<QDateTime> times = {
            QDateTime(QDate(2023, 10, 2), QTime(9, 0)),           QDateTime(QDate(2023, 1, 2), QTime(10, 0)),
            QDateTime(QDate(2023, 10, 2), QTime(8, 59, 59, 999)), QDateTime(QDate(1989, 5, 1), QTime(12, 0)),
            QDateTime(QDate(2024, 2, 29), QTime(0, 0)),
        };
        for (const QDateTime& time : times) {
            t.append();
            t.setValue(QStringLiteral("Erstelldatum"), time);
            t.post();
        }
        QList<QDateTime> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        QList<QDateTime> bySql;
        // The stored texts are fixed-width, from year down to milliseconds, so ORDER BY on the
        // text matches chronological order, for example "2023-10-02T08:59:59.999" before
        // "2023-10-02T09:00:00.000".
        for (const QString& text : db.column(QStringLiteral("SELECT Erstelldatum FROM Media ORDER BY Erstelldatum")))
            bySql.append(TableObject::parseStoredDateTime(text));
        QCOMPARE(bySql, sorted);
    }

    void blobRoundTrip()
    {
        Fixture db;
        TableObject& t = db.table(QStringLiteral("Bilddaten"));
        // 4 + 5000 + 4 = 5008 bytes with a long run of zero bytes and 0xFF bytes inside, so any
        // cut or text conversion would show in the compare.
        QByteArray picture("\xFF\xD8\xFF\xE0", 4);
        picture += QByteArray(5000, '\0') + QByteArray("\x01\x02\xFF\xD9", 4);
        t.append();
        t.setValue(QStringLiteral("Dateiname"), QStringLiteral("a.jpg"));
        t.setValue(QStringLiteral("chin"), picture);
        t.post();
        QCOMPARE(t.value(QStringLiteral("chin")).toByteArray(), picture);
        QCOMPARE(db.rows(QStringLiteral("SELECT chin FROM Bilddaten")).first().first().toByteArray(), picture);

        // Re-read from the file, then changing another field leaves the picture as it is.
        t.refresh();
        // A refresh reads the picture back from the catalogue.
        QCOMPARE(t.value(QStringLiteral("chin")).toByteArray(), picture);
        // setValue on another field starts an edit; the post must leave the picture as it was.
        t.setValue(QStringLiteral("Beschreibung"), QStringLiteral("mit Bild"));
        t.post();
        t.refresh();
        QCOMPARE(t.value(QStringLiteral("chin")).toByteArray(), picture);
        QCOMPARE(db.rows(QStringLiteral("SELECT chin FROM Bilddaten")).first().first().toByteArray(), picture);

        // Clearing it stores nothing.
        t.setValue(QStringLiteral("chin"), QVariant());
        // Setting a null QVariant stores SQL NULL, not an empty blob.
        t.post();
        QVERIFY(db.rows(QStringLiteral("SELECT chin FROM Bilddaten")).first().first().isNull());

        // Browsing more pictures than are kept in memory: each still shows its own.
        auto pictureOf = [](int i) -> QByteArray {
            return QByteArray("\xFF\xD8", 2) + QByteArray::number(i) + QByteArray(i, 'x');
        };
        // Rows 1 to 150 hold these pictures, and row 0 is the first row, whose picture was
        // cleared.
        for (int i = 1; i <= 150; ++i) {
            t.append();
            t.setValue(QStringLiteral("Dateiname"), QStringLiteral("b%1.jpg").arg(i));
            t.setValue(QStringLiteral("chin"), pictureOf(i));
            t.post();
        }
        t.refresh();
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 1; i <= 150; ++i) {
                // The second pass reads every row again after all the others have been read.
                t.moveTo(i);
                QCOMPARE(t.value(QStringLiteral("chin")).toByteArray(), pictureOf(i));
            }
        }
        t.moveTo(0);
        // Row 0 reads back empty after its picture was cleared.
        QVERIFY(t.value(QStringLiteral("chin")).toByteArray().isEmpty());
    }

    void disabledControlsSendOneResetAtTheEnd()
    {
        Fixture db;
        for (int i = 0; i < 3; ++i)
            db.addMedia(QStringLiteral("file:///m/"), name(i));
        TableObject& t = db.table(QStringLiteral("Media"));
        QSignalSpy inserted(&t, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&t, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&t, &QAbstractItemModel::dataChanged);
        QSignalSpy layout(&t, &QAbstractItemModel::layoutChanged);
        QSignalSpy reset(&t, &QAbstractItemModel::modelReset);

        t.disableControls();
        // Disabling twice needs two enables: after the first enableControls the table is still
        // disabled and no reset has been sent.
        t.disableControls(); // nested: only the outer enable counts
        for (int i = 3; i < 6; ++i) {
            t.append();
            t.setValue(QStringLiteral("Dateiname"), name(i));
            t.post();
        }
        t.first();
        t.setValue(QStringLiteral("Beschreibung"), QStringLiteral("geändert"));
        // Moving on posts the edit of the first row.
        t.next(); // posts
        t.deleteRecord();
        t.append();
        t.cancel();
        t.enableControls();
        QVERIFY(t.controlsDisabled());
        QCOMPARE(reset.size(), 0);
        t.enableControls();

        QCOMPARE(inserted.size(), 0);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(layout.size(), 0);
        QCOMPARE(reset.size(), 1);
        // 3 rows plus 3 appended, minus the one deleted, gives 5; the single reset carries all of
        // it and no row signal was sent.
        QCOMPARE(t.rowCount(), 5);
        QCOMPARE(db.count(QStringLiteral("Media")), 5);
        QCOMPARE(t.data(t.index(0, t.fieldIndex(QStringLiteral("Beschreibung")))).toString(),
                 QStringLiteral("geändert"));

        // Enabled again, row signals flow as before.
        t.append();
        // Once enabled again, a single append and cancel send their own insert and remove signals.
        QCOMPARE(inserted.size(), 1);
        t.cancel();
        QCOMPARE(removed.size(), 1);
    }

    void modelStaysConsistentWhileEditing()
    {
        Fixture db;
        for (int i = 0; i < 4; ++i)
            db.addMedia(QStringLiteral("file:///m/"), name(i));
        TableObject& t = db.table(QStringLiteral("Media"));
        // The tester checks each model signal and query against the model's rules; with QtTest
        // reporting, any break fails this test.
        QAbstractItemModelTester tester(&t, QAbstractItemModelTester::FailureReportingMode::QtTest);

        t.append();
        t.setValue(QStringLiteral("Dateiname"), QStringLiteral("neu.mp3"));
        // A pending appended row is visible in the model at row 4 before it is posted.
        QCOMPARE(t.data(t.index(4, t.fieldIndex(QStringLiteral("Dateiname")))).toString(), QStringLiteral("neu.mp3"));
        t.post();
        t.append();
        t.cancel();
        t.moveTo(1);
        t.setValue(QStringLiteral("Groesse"), QStringLiteral("1234"));
        // Text typed into the numeric Groesse field shows as typed until the cancel throws it
        // away.
        QCOMPARE(t.data(t.index(1, t.fieldIndex(QStringLiteral("Groesse")))).toString(), QStringLiteral("1234"));
        t.cancel();
        // setData through the model posts at once, as the plain connection shows.
        QVERIFY(t.setData(t.index(2, t.fieldIndex(QStringLiteral("Beschreibung"))), QStringLiteral("im Raster")));
        QCOMPARE(db.column(QStringLiteral("SELECT Beschreibung FROM Media WHERE Beschreibung IS NOT NULL")),
                 QStringList{QStringLiteral("im Raster")});
        t.deleteRecord();
        t.last();
        t.deleteRecord();
        t.refresh();
        t.disableControls();
        t.append();
        t.setValue(QStringLiteral("Dateiname"), QStringLiteral("still.mp3"));
        t.post();
        t.enableControls();
        t.close();
        t.open();
        // 4 rows, plus neu.mp3, minus row 2 and the last row, plus still.mp3, gives 4 after
        // reopening.
        QCOMPARE(t.rowCount(), 4);
    }

    void closePostsAPendingChange_data()
    {
        QTest::addColumn<bool>("append");
        QTest::newRow("edit") << false;
        QTest::newRow("append") << true;
    }

    void closePostsAPendingChange()
    {
        QFETCH(bool, append);
        Fixture db;
        db.addMedia(QStringLiteral("file:///m/"), name(0));
        TableObject& t = db.table(QStringLiteral("Media"));
        if (append)
            t.append();
        // Without append this setValue starts an edit of the existing row; with it, the text goes
        // into the new row.
        t.setValue(QStringLiteral("Beschreibung"), QStringLiteral("nicht verlieren"));
        // close must post the pending change before it deactivates the table.
        t.close();
        QVERIFY(!t.isActive());
        QCOMPARE(db.column(QStringLiteral("SELECT Beschreibung FROM Media ORDER BY rowid")).last(),
                 QStringLiteral("nicht verlieren"));
        QCOMPARE(db.count(QStringLiteral("Media")), append ? 2 : 1);
        // A closed table refuses cursor moves.
        QVERIFY_THROWS_EXCEPTION(OrdnixError, t.first());
    }
};

QTEST_GUILESS_MAIN(TestTableObject)
#include "tst_tableobject.moc"
