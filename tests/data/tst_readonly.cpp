/*
 * Tests how a catalogue's access mode is chosen and then kept. Catalogue::accessFor maps the five
 * facts of a Catalogue::Place to ReadWrite, ReadOnly or Immutable, and Catalogue::inspect reads
 * some of those facts from a real file. LoggedCatalogue builds a write-ahead-logged catalogue with
 * two Media rows, either closed or with its writer still holding the rows in the log. The other
 * tests open such files through DataModule or Catalogue::connect. They check that both rows can be
 * read, that every write is refused, and that the file's SHA-256 is the same afterwards.
 */
#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "platform/OrdnixError.h"
#include "support/PlainConnection.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Catalogue::Access;
Q_DECLARE_METATYPE(Access)

namespace {

// Returns an empty array when the file cannot be opened, otherwise the SHA-256 of the whole
// contents, so comparing two calls proves no byte of the catalogue changed.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Collects the Dateiname value of each row in table order, looking the column up by name on each
// pass, so the result is comparable with a plain list of expected file names.
QStringList mediaNames(TableObject* media)
{
    QStringList names;
    for (int row = 0; row < media->recordCount(); ++row)
        names.append(media->valueAt(row, media->fieldIndex(QStringLiteral("Dateiname"))).toString());
    return names;
}

// A catalogue kept with a write-ahead log, holding two media rows. With keepLog the writer stays
// open with the rows still only in its log, as while another program works on the file.
struct LoggedCatalogue
{
    QTemporaryDir dir;
    // Characters that mean something in a URI, as a file name may hold them.
    QString path = dir.filePath(QStringLiteral("Archiv #1 für 50%20?.db"));
    // Set only while keepLog holds; resetting it closes the writer, after which
    // placeIsReadFromTheFile expects no log to be present.
    std::unique_ptr<PlainConnection> writer;

    // The order matters: the file is created, opened, switched to WAL, and automatic checkpoints
    // are turned off before the inserts, so both rows stay in the log instead of being copied into
    // the main file while the writer is open.
    explicit LoggedCatalogue(bool keepLog)
    {
        Catalogue::create(path);
        writer = std::make_unique<PlainConnection>(path);
        writer->exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        writer->exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        for (const char* name : {"a.mp3", "b.mp3"})
            writer->exec(QStringLiteral("INSERT INTO Media (Dateipfad, Dateiname) VALUES ('/musik', ?)"),
                         {QLatin1String(name)});
        if (!keepLog)
            writer.reset();
    }
};

} // namespace

class TestReadOnly : public QObject
{
    Q_OBJECT

private slots:
    // Qt's test mode points standard locations at test folders, so settings written during a run
    // do not touch the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Columns follow the field order of Catalogue::Place. For example, a read-only folder with no
    // log gives Immutable, but the same folder holding another writer's log gives ReadOnly, and so
    // does a file not in log format; a disc is Immutable unless a log was left behind.
    void accessFollowsThePlace_data()
    {
        QTest::addColumn<bool>("fileWritable");
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<bool>("mediumReadOnly");
        QTest::addColumn<bool>("logPresent");
        QTest::addColumn<bool>("logFormat");
        QTest::addColumn<Access>("expected");
        QTest::newRow("everything writable") << true << true << false << false << true << Access::ReadWrite;
        QTest::newRow("file without write permission") << false << true << false << false << true << Access::ReadOnly;
        QTest::newRow("read-only folder, no log") << true << false << false << false << true << Access::Immutable;
        QTest::newRow("read-only folder, another writer's log")
            << false << false << false << true << true << Access::ReadOnly;
        QTest::newRow("read-only folder, file without log format")
            << false << false << false << false << false << Access::ReadOnly;
        QTest::newRow("disc") << false << false << true << false << true << Access::Immutable;
        QTest::newRow("disc with a log left behind") << false << false << true << true << true << Access::ReadOnly;
    }

    void accessFollowsThePlace()
    {
        QFETCH(bool, fileWritable);
        QFETCH(bool, folderWritable);
        QFETCH(bool, mediumReadOnly);
        QFETCH(bool, logPresent);
        QFETCH(bool, logFormat);
        QFETCH(Access, expected);
        // The braces build a Place from the five columns in declaration order, so a reordered
        // column list would silently test other cases.
        QCOMPARE(Catalogue::accessFor({fileWritable, folderWritable, mediumReadOnly, logPresent, logFormat}), expected);
    }

    // With the writer open, both the log and the log format are reported. After it closes, the log
    // is gone but the format remains, because WAL mode is stored in the file itself. A file made
    // by Catalogue::create alone reports no log format.
    void placeIsReadFromTheFile()
    {
        LoggedCatalogue withLog(true);
        Catalogue::Place place = Catalogue::inspect(withLog.path);
        QVERIFY(place.logPresent);
        QVERIFY(place.logFormat);
        withLog.writer.reset();
        place = Catalogue::inspect(withLog.path);
        QVERIFY(!place.logPresent);
        QVERIFY(place.logFormat);

        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("neu.db"));
        Catalogue::create(fresh);
        QVERIFY(!Catalogue::inspect(fresh).logFormat);
    }

    // Browsing reads every row, also those only in another writer's log; nothing reaches the file.
    void readOnlyCatalogueIsBrowsedNotWritten_data()
    {
        QTest::addColumn<bool>("anotherWriter");
        QTest::newRow("closed catalogue") << false;
        QTest::newRow("another program writing") << true;
    }

    void readOnlyCatalogueIsBrowsedNotWritten()
    {
        QFETCH(bool, anotherWriter);
        LoggedCatalogue catalogue(anotherWriter);
        // Taken before any DataModule exists, so a checkpoint or header write made while browsing
        // would change the hash.
        const QByteArray before = fileHash(catalogue.path);
        {
            DataModule data(catalogue.path);
            // Read-only is asked for here, before DataModuleCreate;
            // unwritableCatalogueOpensReadOnly covers the case where it is found without asking.
            data.requestReadOnly();
            data.DataModuleCreate();
            QVERIFY(data.isReadOnly());

            TableObject* media = data.MSMedia;
            QVERIFY(media->isReadOnly());
            // With anotherWriter both names exist only in the writer's log, so seeing them shows
            // the reader merges the log rather than reading the main file alone.
            QCOMPARE(mediaNames(media), QStringList({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
            media->next();
            QCOMPARE(media->recNo(), 1);
            // Column 1 of the model must not offer editing, so a grid bound to this table cannot
            // start a change.
            QVERIFY(!(media->flags(media->index(0, 1)) & Qt::ItemIsEditable));

            // True only when the change throws OrdnixError with that word in its message; a change
            // that goes through, or fails with another message, returns false.
            const auto refused = [](const std::function<void()>& change) {
                try {
                    change();
                } catch (const OrdnixError& error) {
                    return error.message().contains(QStringLiteral("schreibgeschützt"));
                }
                return false;
            };
            QVERIFY(refused([&] { media->append(); }));
            QVERIFY(refused([&] { media->setValue(QStringLiteral("Beschreibung"), QStringLiteral("x")); }));
            QVERIFY(refused([&] { media->deleteRecord(); }));
            QVERIFY(refused([&] { data.execute(QStringLiteral("DELETE FROM Media")); }));
            // The refusals leave no half-started insert or edit behind.
            QCOMPARE(media->state(), TableObject::State::Browse);
            // Still two rows, so the refused DELETE did not run.
            QCOMPARE(data.countRows(QStringLiteral("Media")), 2);
            // Destroyed inside the block so the module's connections are closed before the file is
            // hashed again.
            data.DataModuleDestroy();
        }
        QCOMPARE(fileHash(catalogue.path), before);
    }

    // A catalogue on a medium that cannot change is read as it stands, without its log's index.
    void immutableCatalogueIsRead()
    {
        LoggedCatalogue catalogue(false);
        {
            // Opened in Immutable mode, where reads work but the DELETE below must fail.
            QSqlDatabase db = Catalogue::connect(catalogue.path, QStringLiteral("unveraenderlich"), Access::Immutable);
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Media")) && q.next());
            QCOMPARE(q.value(0).toInt(), 2);
            QVERIFY(!q.exec(QStringLiteral("DELETE FROM Media")));
        }
        // Called after db and q have left their scope; removing a connection that is still
        // referenced makes Qt warn.
        QSqlDatabase::removeDatabase(QStringLiteral("unveraenderlich"));
        QVERIFY(!QFileInfo::exists(catalogue.path + QLatin1String("-shm")));
    }

    // Found out at opening, with no request: a file without write permission, a read-only folder.
    void unwritableCatalogueOpensReadOnly_data()
    {
        QTest::addColumn<bool>("lockFolder");
        QTest::newRow("file without write permission") << false;
        QTest::newRow("read-only folder") << true;
    }

    void unwritableCatalogueOpensReadOnly()
    {
        QFETCH(bool, lockFolder);
        LoggedCatalogue catalogue(false);
        // Either the folder or the catalogue file loses its write bits, matching the two rows.
        const QString locked = lockFolder ? catalogue.dir.path() : catalogue.path;
        const QFile::Permissions permissions = QFile::permissions(locked);
        QFile::setPermissions(
            locked, permissions & ~(QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther | QFile::WriteUser));
        // Restores the permissions on every exit, including QSKIP and failures, so QTemporaryDir
        // can delete the folder.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(locked, permissions); });
        // Superuser rights ignore permission bits; then the file still looks writable and the case
        // cannot be tested.
        if (QFileInfo(locked).isWritable())
            QSKIP("The test runs with rights that write past the permissions (root); the read-only opening itself "
                  "is covered by readOnlyCatalogueIsBrowsedNotWritten.");

        DataModule data(catalogue.path);
        // No requestReadOnly here: DataModule must find out at opening that the place is not
        // writable.
        data.DataModuleCreate();
        QVERIFY(data.isReadOnly());
        QCOMPARE(mediaNames(data.MSMedia), QStringList({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
        data.DataModuleDestroy();
    }
};

QTEST_GUILESS_MAIN(TestReadOnly)
#include "tst_readonly.moc"
