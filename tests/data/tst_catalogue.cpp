/*
 * Checks how Catalogue creates, opens, checks and upgrades catalogue databases, using
 * PlainConnection as an independent view of the tables and rows on disk. Each test builds its case
 * inside a QTemporaryDir, calls Catalogue::create or Catalogue::connect, and then checks the
 * thrown OrdnixError message, the report filled in by connect, and whether the stored file was
 * left as it was. Connections opened under a name live in an inner block, so no QSqlDatabase
 * handle is left when QSqlDatabase::removeDatabase drops that name. Tests that depend on the
 * backend set Backends::current() first and skip when Backends::unavailable() gives a reason.
 */
#include "data/Catalogue.h"
#include "data/Schema.h"
#include "data/TableObject.h"
#include "platform/OrdnixError.h"
#include "support/Backends.h"
#include "support/PlainConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Replaces a table by one made from its own definition with one change.
bool redefine(const PlainConnection& plain, const QString& table, const QString& from, const QString& to)
{
    // tableSql gives the table's stored CREATE statement, and the change is plain text
    // substitution, so from must match that stored text exactly, quotes and spacing included.
    QString sql = plain.tableSql(table);
    // Without this check an unmatched fragment would recreate the table unchanged, and the caller
    // would then test an intact table instead of the damaged one it asked for.
    if (!sql.contains(from)) {
        qWarning().noquote() << "not in definition:" << from << sql;
        return false;
    }
    // Every occurrence is replaced; an empty to deletes the fragment, which is how a column is
    // taken out of the definition.
    sql.replace(from, to);
    // The && stops at a failed DROP, so the CREATE never runs then. Rows in the table are lost
    // with the DROP; the callers here only need the table's shape.
    return plain.exec(QStringLiteral("DROP TABLE \"%1\"").arg(table)) && plain.exec(sql);
}

} // namespace

// Qt Test runs the private slots in declaration order; each slot with a _data companion runs once
// per row that companion adds, reading the row back with QFETCH.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test-specific locations, so the tests do not read or
    // write the user's real settings or data folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The path has two folder levels that do not exist yet, so the test also shows that create
    // makes the missing parent folders.
    void createMakesAConnectableCatalogueWithSeededRows()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("neu/unter/media.db"));
        Catalogue::create(path);
        QVERIFY(QFileInfo(path).isFile());
        // No file with the .neu suffix may be left beside the catalogue once create returns.
        QVERIFY(!QFileInfo::exists(path + QLatin1String(".neu")));

        {
            // The handle lives only inside this block, so it is gone before removeDatabase drops
            // the name below.
            QSqlDatabase db = Catalogue::connect(path, QStringLiteral("checked"));
            QVERIFY(db.isOpen());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("checked"));

        // PlainConnection reads the file apart from Catalogue, so the seeded values are checked as
        // they are stored.
        PlainConnection plain(path);
        // Indices 0 to 2 are Wert, HTMLBreite and HTMLSchriftart; indices 3 to 27 are the 25 label
        // columns a1 to d6, so row.last() is d6.
        const auto settings =
            plain.rows(QStringLiteral("SELECT Wert, HTMLBreite, HTMLSchriftart, a1, a2, a3, a4, a5, a6, b1, b2, b3, "
                                      "b4, b5, b6, b7, b8, c1, c2, c3, c4, c5, d1, d2, d3, d4, d5, d6 FROM Variablen"));
        // A fresh catalogue holds exactly one Variablen row.
        QCOMPARE(settings.size(), 1);
        const QVariantList& row = settings.first();
        QCOMPARE(row[0].toString(), QStringLiteral("Bildergalerie"));
        QCOMPARE(row[1].toInt(), 65);
        QCOMPARE(row[2].toString(), QStringLiteral("Times New Roman"));
        QCOMPARE(row[3].toString(), QStringLiteral("Automarke"));
        QCOMPARE(row.last().toString(), QStringLiteral("Freifeld3"));
        // Only the label columns from index 3 on must be non-empty; the first three are compared
        // by value above.
        for (int i = 3; i < row.size(); ++i)
            QVERIFY2(!row[i].toString().isEmpty(), qPrintable(QString::number(i)));

        const auto types = plain.rows(QStringLiteral("SELECT Dateityp, Beschreibung FROM MediaTyp ORDER BY rowid"));
        // The number of seeded file types is not fixed, only that there are at least two and that
        // the first, by rowid, is *.mp3.
        QVERIFY(types.size() >= 2);
        QCOMPARE(types.first().first().toString(), QStringLiteral("*.mp3"));
        for (const QVariantList& type : types) {
            QVERIFY(type[0].toString().startsWith(QLatin1String("*.")));
            // Each pattern starts with *. and has at most 7 characters; each description is
            // non-empty and at most 20 characters, the width that the MediaTyp definition used in
            // connectRejects gives Beschreibung.
            QVERIFY(type[0].toString().size() <= 7);
            QVERIFY(!type[1].toString().isEmpty() && type[1].toString().size() <= 20);
        }

        const auto media = plain.rows(QStringLiteral("SELECT Medium FROM cdmedium ORDER BY rowid"));
        QStringList names;
        for (const QVariantList& m : media)
            names.append(m.first().toString());
        // The media kinds are compared in rowid order, so the seeding order CD, DVD, Blu-ray is
        // part of what is checked.
        QCOMPARE(names, (QStringList{QStringLiteral("CD"), QStringLiteral("DVD"), QStringLiteral("Blu-ray")}));

        // Catalogues start without catalogue rows.
        for (const char* table : {"Bilddaten", "archiv00", "Archiv01", "Media", "Typen"})
            QCOMPARE(plain.rows(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).first().first(),
                     QVariant(0));
    }

    // A second create on the same path must throw instead of rebuilding the catalogue, and a row
    // added in between shows that nothing was reset.
    void createLeavesAnExistingCatalogueAlone()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("media.db"));
        Catalogue::create(path);
        {
            PlainConnection plain(path);
            // This row is the marker that the checks at the end look for.
            QVERIFY(plain.exec(QStringLiteral("INSERT INTO Media (Dateiname) VALUES ('bleibt.mp3')")));
        }
        // create on a path that already holds a catalogue throws OrdnixError.
        QVERIFY_THROWS_EXCEPTION(OrdnixError, Catalogue::create(path));

        // A plain file where the folder should be: the message names the place.
        const QString blocked = path + QLatin1String("/unter/media.db");
        // media.db is a regular file, so no folder can be made below it; the thrown message must
        // contain the full requested path.
        try {
            Catalogue::create(blocked);
            // Reached only if create did not throw, which fails the test.
            QFAIL("created a catalogue below a file");
        } catch (const OrdnixError& error) {
            QVERIFY2(error.message().contains(blocked), qPrintable(error.message()));
        }

        // After both failed create calls the marker row is still the only row in Media.
        PlainConnection plain(path);
        QCOMPARE(plain.rows(QStringLiteral("SELECT Dateiname FROM Media")).size(), 1);
        QVERIFY(!QFileInfo::exists(path + QLatin1String(".neu")));
    }

    // Each row names a case that connectRejects builds and a fragment that the error message from
    // connect must contain.
    void connectRejects_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("says");

        QTest::newRow("missing file") << QStringLiteral("missing") << QStringLiteral("gibt es nicht");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("Ordner");
        QTest::newRow("not a database") << QStringLiteral("garbage") << QStringLiteral("keine Katalogdatenbank");
        // An empty file and a database of unrelated tables are reported the same way, naming
        // Bilddaten as the missing table.
        QTest::newRow("empty file") << QStringLiteral("empty") << QStringLiteral("Tabelle „Bilddaten“ fehlt");
        QTest::newRow("another program's database")
            << QStringLiteral("foreign") << QStringLiteral("Tabelle „Bilddaten“ fehlt");
        QTest::newRow("table missing") << QStringLiteral("noTable") << QStringLiteral("Tabelle „cdrubrik“ fehlt");
        QTest::newRow("field missing") << QStringLiteral("noField")
                                       << QStringLiteral("In der Tabelle „MediaTyp“ fehlt das Feld „Beschreibung“");
        QTest::newRow("field of wrong type")
            << QStringLiteral("wrongType")
            << QStringLiteral("Feld „Groesse“ der Tabelle „Bilddaten“ hat den falschen Typ");
        // The locked case keeps a second connection holding an exclusive lock while connect runs.
        QTest::newRow("locked by another program") << QStringLiteral("locked") << QStringLiteral("gesperrt");
    }

    // Builds one damaged or blocked catalogue per data row, then expects connect to throw soon,
    // with a message naming the path and the fault, to keep no connection under the tested name
    // and to leave the file unchanged.
    void connectRejects()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, says);

        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("media.db"));
        // holder is a second connection on the catalogue; it is reset again for every case but
        // locked, where it must stay open to keep its lock.
        std::optional<PlainConnection> holder;
        if (fixture == QLatin1String("folder")) {
            // The catalogue path is made a directory, so connect finds a folder where it expects a
            // file.
            QVERIFY(QDir().mkdir(path));
        } else if (fixture == QLatin1String("garbage") || fixture == QLatin1String("empty")) {
            QFile file(path);
            // Opening for write creates the file; the empty case writes nothing, so the file has
            // zero bytes.
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The garbage case fills the file with 200 copies of one line of text, so it is a
            // non-empty file that is not a database.
            if (fixture == QLatin1String("garbage"))
                file.write(QByteArray("Das ist keine Datenbank, nur Text.\r\n").repeated(200));
        } else if (fixture != QLatin1String("missing")) {
            // The remaining cases start from a valid catalogue and damage or block it through
            // holder.
            Catalogue::create(path);
            holder.emplace(path);
            if (fixture == QLatin1String("foreign")) {
                // Dropping every catalogue table and adding an unrelated one gives a working
                // database that holds none of the catalogue's tables.
                for (const TableDef& def : catalogueTables())
                    QVERIFY(holder->exec(QStringLiteral("DROP TABLE \"%1\"").arg(def.name)));
                QVERIFY(holder->exec(QStringLiteral("CREATE TABLE kunden (name TEXT)")));
            } else if (fixture == QLatin1String("noTable")) {
                QVERIFY(holder->exec(QStringLiteral("DROP TABLE cdrubrik")));
            } else if (fixture == QLatin1String("noField")) {
                // The leading comma is part of the removed fragment, so the remaining column list
                // stays valid SQL once Beschreibung is gone.
                QVERIFY(redefine(*holder, QStringLiteral("MediaTyp"), QStringLiteral(", \"Beschreibung\" VARCHAR(20)"),
                                 QString()));
            } else if (fixture == QLatin1String("wrongType")) {
                // Groesse keeps its name but its declared type changes from DOUBLE to BLOB, so the
                // field exists with the wrong type.
                QVERIFY(redefine(*holder, QStringLiteral("Bilddaten"), QStringLiteral("\"Groesse\" DOUBLE"),
                                 QStringLiteral("\"Groesse\" BLOB")));
            } else if (fixture == QLatin1String("locked")) {
                // Exclusive locking mode plus an exclusive transaction that has already written
                // keeps holder's lock on the file until the COMMIT at the end of the test.
                QVERIFY(holder->exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
                QVERIFY(holder->exec(QStringLiteral("BEGIN EXCLUSIVE")));
                QVERIFY(holder->exec(QStringLiteral("UPDATE Variablen SET Wert = 'gesperrt'")));
            }
            // Every other case closes holder here, so connect meets the file with no other
            // connection on it.
            if (fixture != QLatin1String("locked"))
                holder.reset();
        }

        // The bytes of an unheld file are kept, so the test can show that the rejected file is
        // unchanged byte for byte.
        std::optional<QByteArray> before;
        // Missing and folder cases have no regular file to read, and the locked case is left out
        // because holder is still open on it.
        if (QFileInfo(path).isFile() && !holder) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            before = file.readAll();
        }

        const QString connection = QStringLiteral("under-test");
        // connect must give up on a locked file instead of waiting; 10 seconds is the ceiling the
        // test allows.
        QElapsedTimer timer;
        timer.start();
        QString message;
        try {
            // connect must throw for every case; nothing it could return is used.
            Catalogue::connect(path, connection);
            QFAIL("connect accepted the file");
        } catch (const OrdnixError& error) {
            message = error.message();
        }
        QVERIFY2(timer.elapsed() < 10000, "the check waited far longer than the busy timeout");
        // Each message must name both the path and the fault from the data row.
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(message.contains(says), qPrintable(message));
        // A failed check keeps no connection and no handle on the file.
        QVERIFY(!QSqlDatabase::contains(connection));

        // connect must not create a catalogue at a path that does not exist.
        if (fixture == QLatin1String("missing"))
            QVERIFY2(!QFileInfo::exists(path), "connect created the missing catalogue");
        if (before) {
            // A file that is no catalogue of ours is left exactly as it was.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == *before, "the rejected file was changed");
            // No -wal file may be left beside the rejected file either.
            QVERIFY(!QFileInfo::exists(path + QLatin1String("-wal")));
        }
        if (fixture == QLatin1String("locked")) {
            // The holder can still finish its work: the failed check left nothing behind.
            QVERIFY(holder->exec(QStringLiteral("COMMIT")));
        }
    }

    // A first connect on a missing file throws; the same connection name then opens the real
    // catalogue, so the failure left nothing registered under that name.
    void connectTakesTheSameNameAgainAfterAFailure()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("media.db"));
        const QString connection = QStringLiteral("reused");
        QVERIFY_THROWS_EXCEPTION(OrdnixError, Catalogue::connect(path, connection));
        Catalogue::create(path);
        {
            QSqlDatabase db = Catalogue::connect(path, connection);
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Variablen")) && q.next());
            // create seeds exactly one Variablen row.
            QCOMPARE(q.value(0).toInt(), 1);
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // Each backend gets four rows: starting versions 1, 2 and 3, and version 1 with the same Media
    // file stored twice.
    void olderCatalogueIsUpgradedInPlace_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("duplicates"); // the old catalogue holds one file twice
        QTest::addColumn<int>("from");

        for (const char* backend : {"sqlite", "postgresql"}) {
            QTest::addRow("%s, version 1", backend) << QString::fromLatin1(backend) << false << 1;
            QTest::addRow("%s, version 1 with a file twice", backend) << QString::fromLatin1(backend) << true << 1;
            QTest::addRow("%s, version 2", backend) << QString::fromLatin1(backend) << false << 2;
            QTest::addRow("%s, version 3", backend) << QString::fromLatin1(backend) << false << 3;
        }
    }

    // Builds an old catalogue by running the base schema and the upgrade steps up to from, stores
    // that version, adds rows, and then expects connect to upgrade it to catalogueSchemaVersion
    // with the rows intact.
    void olderCatalogueIsUpgradedInPlace()
    {
        QFETCH(QString, backend);
        QFETCH(bool, duplicates);
        QFETCH(int, from);
        // Backends::current() is the setting the Backends helpers read, so it is set before
        // unavailable() and newLocation() are called.
        Backends::current() = backend;
        if (const QString why = Backends::unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const Backend engine = backend == QLatin1String("sqlite") ? Backend::Sqlite : Backend::Postgres;

        // The catalogue as the first release made it, with a few rows.
        QTemporaryDir tmp;
        const QString location = Backends::newLocation(tmp);
        // For SQLite an empty file is made at the location before the old schema is written into
        // it.
        if (engine == Backend::Sqlite)
            QFile(location).open(QIODevice::WriteOnly);
        const QList<QVariantList> media = {
            {QStringLiteral("file:///m/"), QStringLiteral("a.mp3")},
            {QStringLiteral("file:///m/"), duplicates ? QStringLiteral("a.mp3") : QStringLiteral("b.mp3")},
        };
        {
            PlainConnection old(location);
            QStringList statements = baseSchemaStatements(engine);
            // Steps add up: with from = 2, the base statements plus the steps for versions 1 and 2
            // run, giving the tables of a version 2 catalogue.
            for (const UpgradeStep& step : upgradeSteps(engine)) {
                if (step.version <= from)
                    statements += step.statements;
            }
            for (const QString& statement : statements)
                QVERIFY2(old.exec(statement), qPrintable(statement));
            QVERIFY(old.exec(engine == Backend::Sqlite
                                 ? QStringLiteral("PRAGMA user_version = %1").arg(from)
                                 : QStringLiteral("INSERT INTO ordnix_katalog VALUES (%1)").arg(from)));
            for (const QVariantList& row : media)
                QVERIFY(old.exec(QStringLiteral("INSERT INTO Media (Dateipfad, Dateiname) VALUES (?, ?)"), row));
            // The single old disc is expected to get recnr 1.
            QVERIFY(old.exec(QStringLiteral("INSERT INTO archiv00 (Name) VALUES ('Alt')")));
        }

        if (engine == Backend::Sqlite) {
            // Read-only, the old file stays as it is and the later fields read as empty.
            {
                // ReadOnly access reports the stored version and does not upgrade, so the Media
                // table opens over the old columns.
                Catalogue::OpenReport readOnly;
                Catalogue::connect(location, QStringLiteral("old"), Catalogue::Access::ReadOnly, &readOnly);
                QCOMPARE(readOnly.version, from);
                TableObject table(catalogueTable(QStringLiteral("Media")));
                table.setConnectionName(QStringLiteral("old"));
                table.setReadOnly(true);
                table.open();
                QCOMPARE(table.recordCount(), int(media.size()));
                // Pruefsumme is not in the old schema, yet reading it from the old file gives a
                // null value instead of an error.
                QVERIFY(table.valueAt(0, table.fieldIndex(QStringLiteral("Pruefsumme"))).isNull());
            }
            QSqlDatabase::removeDatabase(QStringLiteral("old"));
        }
        // report holds whether connect upgraded, the version reached and notes about problems
        // found during the upgrade.
        Catalogue::OpenReport report;
        {
            QSqlDatabase db = Catalogue::connect(location, QStringLiteral("upgraded"), &report);
            // schemaVersion on the upgraded connection reads the version this build expects.
            QCOMPARE(Catalogue::schemaVersion(db), catalogueSchemaVersion);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("upgraded"));
        // upgraded must be set, since every row here starts below catalogueSchemaVersion.
        QVERIFY(report.upgraded);
        QCOMPARE(report.version, catalogueSchemaVersion);

        PlainConnection plain(location);
        // Rows survive the upgrade with the same path, name and rowid order.
        QCOMPARE(plain.rows(QStringLiteral("SELECT Dateipfad, Dateiname FROM Media ORDER BY rowid")), media);
        // The old disc keeps recnr 1.
        QCOMPARE(plain.rows(QStringLiteral("SELECT recnr, Name FROM archiv00")),
                 (QList<QVariantList>{{1, QStringLiteral("Alt")}}));
        if (engine == Backend::Sqlite) {
            // The copy beside the file is the catalogue as it was.
            PlainConnection backup(location + QStringLiteral(".bak-%1").arg(from));
            QCOMPARE(backup.rows(QStringLiteral("PRAGMA user_version")).first().first().toInt(), from);
            QCOMPARE(backup.rows(QStringLiteral("SELECT Dateipfad, Dateiname FROM Media ORDER BY rowid")), media);
        }
        // The new parts work: disc numbers go on, and a file goes in once unless the old
        // catalogue already held one twice, which the status bar then says.
        QVERIFY(plain.exec(QStringLiteral("INSERT INTO archiv00 (Name) VALUES ('Neu')")));
        // After the upgrade the next disc gets recnr 2, following the old one.
        QCOMPARE(plain.rows(QStringLiteral("SELECT recnr FROM archiv00 WHERE Name = 'Neu'")).first().first().toInt(),
                 2);
        // The insert of an existing pair succeeds only when the old catalogue already held
        // duplicates; without duplicates it must be refused.
        const bool again =
            plain.exec(QStringLiteral("INSERT INTO Media (Dateipfad, Dateiname) VALUES ('file:///m/', 'a.mp3')"));
        QCOMPARE(again, duplicates);
        // The file-health fields are there, empty on the old rows, and can be written.
        QVERIFY(plain.exec(QStringLiteral("UPDATE Media SET Dateistatus = 'fehlt', StatusRechner = 'h', "
                                          "Pruefsumme = '00ff' WHERE Dateiname = 'b.mp3'")));
        // The UPDATE above touches only Media, and matches no row in the duplicates case, yet
        // still succeeds; Bilddaten got no rows, so the count is 0.
        QCOMPARE(plain.rows(QStringLiteral("SELECT count(*) FROM Bilddaten WHERE Pruefsumme IS NOT NULL")),
                 (QList<QVariantList>{{0}}));
        // The list of workstations reading the change log is there, empty.
        QCOMPARE(plain.rows(QStringLiteral("SELECT count(*) FROM ordnix_arbeitsplaetze")), (QList<QVariantList>{{0}}));
        // Exactly one note is expected when duplicates were found, and none otherwise.
        QCOMPARE(report.notes.size(), duplicates ? 1 : 0);
        if (duplicates) {
            QVERIFY2(report.notes.first().contains(QStringLiteral("„Media“")), qPrintable(report.notes.first()));
            // Once the doubles are gone, the next opening makes files unique.
            QVERIFY(plain.exec(QStringLiteral("DELETE FROM Media WHERE rowid > 1")));
            // With the second row deleted, the next connect has nothing to upgrade and nothing to
            // note, and the same pair is then refused.
            Catalogue::OpenReport next;
            Catalogue::connect(location, QStringLiteral("again"), &next);
            QSqlDatabase::removeDatabase(QStringLiteral("again"));
            QVERIFY(next.notes.isEmpty());
            QVERIFY(!next.upgraded);
            QVERIFY(
                !plain.exec(QStringLiteral("INSERT INTO Media (Dateipfad, Dateiname) VALUES ('file:///m/', 'a.mp3')")));
        }
    }

    void newerCatalogueIsRefusedUnchanged_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("SQLite") << QStringLiteral("sqlite");
        QTest::newRow("PostgreSQL") << QStringLiteral("postgresql");
    }

    // Stores a version one above what this build knows and expects connect to refuse the
    // catalogue, name that version, make no backup and leave the stored version untouched.
    void newerCatalogueIsRefusedUnchanged()
    {
        QFETCH(QString, backend);
        Backends::current() = backend;
        if (const QString why = Backends::unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir tmp;
        const QString location = Backends::newCatalogue(tmp);
        const int newer = catalogueSchemaVersion + 1;
        {
            PlainConnection plain(location);
            // On a server the version is a row of ordnix_katalog; a SQLite file keeps it in
            // user_version.
            QVERIFY(plain.exec(Backends::onServer()
                                   ? QStringLiteral("UPDATE ordnix_katalog SET schemaversion = %1").arg(newer)
                                   : QStringLiteral("PRAGMA user_version = %1").arg(newer)));
        }
        try {
            Catalogue::connect(location, QStringLiteral("newer"));
            QFAIL("a newer catalogue was opened");
        } catch (const OrdnixError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("Version %1").arg(newer)), qPrintable(error.message()));
        }
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("newer")));
        // No backup named after the newer version may appear.
        QVERIFY(!QFileInfo::exists(location + QStringLiteral(".bak-%1").arg(newer)));
        PlainConnection plain(location);
        // The stored version is still the newer one after the refusal.
        QCOMPARE(Catalogue::schemaVersion(plain.db()), newer);
    }

    // On a server, create must refuse a database that already holds a catalogue and keep its rows;
    // connect to a server that is not there must fail within 5 seconds.
    void serverCatalogueNeedsAnEmptyDatabase()
    {
        Backends::current() = QStringLiteral("postgresql");
        if (const QString why = Backends::unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTemporaryDir tmp;
        const QString location = Backends::newCatalogue(tmp);
        {
            PlainConnection plain(location);
            QVERIFY(plain.exec(QStringLiteral("INSERT INTO Media (Dateiname) VALUES ('bleibt.mp3')")));
        }
        try {
            Catalogue::create(location);
            QFAIL("a catalogue was made over another");
        } catch (const OrdnixError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("bereits")), qPrintable(error.message()));
        }
        PlainConnection plain(location);
        QCOMPARE(plain.rows(QStringLiteral("SELECT Dateiname FROM Media")),
                 QList<QVariantList>{{QStringLiteral("bleibt.mp3")}});

        // A server that is not there: a message naming server and database, soon.
        const QString nowhere = QStringLiteral("postgresql:///fotos?host=%1/nichts").arg(tmp.path());
        // The host in the URL is a path inside the temporary folder, taken as a socket directory
        // where no server listens; the message must name the database fotos and say the server
        // cannot be reached.
        QElapsedTimer timer;
        timer.start();
        try {
            Catalogue::connect(nowhere, QStringLiteral("nowhere"));
            QFAIL("connected to no server");
        } catch (const OrdnixError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("„fotos“ auf dem Server")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("nicht erreichbar")), qPrintable(error.message()));
        }
        // The failure must come within 5 seconds, not after a long connection timeout.
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("nowhere")));
    }

    // connect must put a SQLite catalogue into write-ahead-log journal mode with synchronous level
    // 1.
    void connectSwitchesToWriteAheadLog()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("media.db"));
        Catalogue::create(path);
        {
            QSqlDatabase db = Catalogue::connect(path, QStringLiteral("wal"));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
            QCOMPARE(q.value(0).toString().toLower(), QStringLiteral("wal"));
            QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
            QCOMPARE(q.value(0).toInt(), 1); // NORMAL
        }
        QSqlDatabase::removeDatabase(QStringLiteral("wal"));
    }
};

// QTEST_GUILESS_MAIN makes a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
