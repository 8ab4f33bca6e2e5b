/*
 * Tests the file-health helpers: fingerprints of file contents, the presence check that sorts a
 * catalogued file into present (vorhanden), missing (fehlt), offline or unchecked (ungeprüft),
 * relocation of records after a folder tree has moved, and the choice of which absent record a
 * newly met file belongs to. Machine builds a throwaway directory tree and parses its own mount
 * and fstab text. This lets mounted, expected-but-unmounted and plain folders be simulated without
 * touching the real system tables. Each X_data slot supplies rows that its slot X runs once each,
 * and every row builds its files in a fresh QTemporaryDir so nothing carries over between rows.
 */
#include "platform/FilePresence.h"
#include "platform/Fingerprint.h"
#include "platform/Relocation.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Names a catalogue meets on real disks: list-file separators, URL characters, a line break,
// letters outside windows-1252.
const QStringList oddNames = {
    QStringLiteral("a;b#c%20d.jpg"),
    QStringLiteral("zeile\numbruch.jpg"),
    QStringLiteral("Łódź 東京.jpg"),
};

// Creates the parent folders (everything before the last slash) before writing; returns true only
// if the file opened and every byte was written, so a short write counts as failure.
bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Turns a local folder into the file URL form the records use, passing a default-constructed
// MountTable.
QString url(const QString& folder)
{
    return folderToFileUrl(folder, MountTable());
}

// A temporary machine: "disk" stands for a mounted drive, "usb" for a drive fstab expects but
// which is not mounted, "plain" for a folder on the root volume.
struct Machine
{
    // Must stay the first member: members initialise in declaration order, root reads dir.path(),
    // and disk, usb and plain are all built from root.
    QTemporaryDir dir;
    QString root = dir.path();
    QString disk = root + QStringLiteral("/disk");
    QString usb = root + QStringLiteral("/usb");
    QString plain = root + QStringLiteral("/plain");

    // The same three-byte a.jpg is placed under disk/Bilder, usb/Bilder and plain, so rows looking
    // up a.jpg differ only in how the tables treat its folder.
    Machine()
    {
        write(disk + QStringLiteral("/Bilder/a.jpg"), "aaa");
        write(usb + QStringLiteral("/Bilder/a.jpg"), "aaa");
        write(plain + QStringLiteral("/a.jpg"), "aaa");
    }

    // The mounts text lists the root volume, disk, and a CIFS share //nas/bilder on root/nas as
    // mounted. The fstab text has a comment line, a swap entry with mount point none, and a noauto
    // entry for usb that the mounts text lacks, so usb is expected but not mounted. root/nas is
    // not made here; missingOrOffline creates it empty.
    MountPoints mounts() const
    {
        const QByteArray mounts = "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + QFile::encodeName(disk) +
                                  " ext4 rw 0 0\n//nas/bilder " + QFile::encodeName(root) + "/nas cifs rw 0 0\n";
        const QByteArray fstab = "# <file system> <mount point>\nUUID=1 / ext4 defaults 0 1\nUUID=2 none swap sw 0 0\n"
                                 "UUID=3 " +
                                 QFile::encodeName(usb) + " ext4 noauto 0 0\n";
        return MountPoints::parse(mounts, fstab);
    }
};

} // namespace

// Each private slot is one test; Qt's test runner calls initTestCase first and feeds every X_data
// row into X.
class TestFileHealth : public QObject
{
    Q_OBJECT

private slots:
    // Test mode makes QStandardPaths return test-only locations, so no row reads or writes the
    // user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void fingerprintOfFileEqualsThatOfItsBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("known"); // as xxhsum -H2 prints it; empty when not listed

        // A zero-byte file must still get a full fingerprint, compared here with the listed value.
        QTest::newRow("empty") << QStringLiteral("leer.jpg") << QByteArray()
                               << QStringLiteral("99aa06d3014798d86001c324468d497f");
        QTest::newRow("abc") << QStringLiteral("abc.jpg") << QByteArray("abc")
                             << QStringLiteral("06b05ab6733a618578af5f94892f3950");
        // Longer than one read block, and not a multiple of it.
        QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        // The buffer is 3 * 1024 * 1024 + 17 = 3,145,745 bytes; the fixed seed 7 makes its
        // contents the same on every run, so a failure can be repeated.
        QRandomGenerator generator(7);
        for (char& c : large)
            c = char(generator.bounded(256));
        // With no listed value, this row only checks that hashing the file matches hashing the
        // bytes in memory.
        QTest::newRow("several blocks") << QStringLiteral("gross.raw") << large << QString();
        // One row per odd name, titled with it, so fingerprintFile must open paths containing
        // separators, a line break and non-Latin letters.
        for (const QString& name : oddNames)
            QTest::newRow(qPrintable(QStringLiteral("name ") + name)) << name << QByteArray("inhalt") << QString();
    }

    // The block-wise read of the file must give the same hex as fingerprint() over the whole
    // buffer; the size must equal the byte count, and the hex must have 32 digits, that is 128
    // bits.
    void fingerprintOfFileEqualsThatOfItsBytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, known);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(write(path, bytes));

        const FileFingerprint ofFile = fingerprintFile(path);
        // An empty error is success; the refusal test below expects an empty hex with a non-empty
        // error when hashing fails.
        QCOMPARE(ofFile.error, QString());
        QCOMPARE(ofFile.hex, fingerprint(bytes));
        QCOMPARE(ofFile.size, qint64(bytes.size()));
        QCOMPARE(ofFile.hex.size(), 32);
        if (!known.isEmpty())
            QCOMPARE(ofFile.hex, known);
    }

    // Each row names a kind of path that cannot be hashed whole and a fragment the error text must
    // contain.
    void fingerprintRefusesWhatItCannotHashWhole_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");

        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("No such file");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("keine gewöhnliche Datei");
        QTest::newRow("named pipe") << QStringLiteral("fifo") << QStringLiteral("keine gewöhnliche Datei");
        // A file whose size is not what reading it gives, as when it grows or shrinks meanwhile.
        QTest::newRow("size changes") << QStringLiteral("proc") << QStringLiteral("während des Lesens verändert");
    }

    // The row's kind decides what x.jpg becomes: left unmade for missing, a folder, or a FIFO; for
    // proc the path is replaced outright.
    void fingerprintRefusesWhatItCannotHashWhole()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("x.jpg"));
        if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (what == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (what == QLatin1String("proc"))
            path = QStringLiteral("/proc/self/status");

        const FileFingerprint result = fingerprintFile(path);
        QVERIFY(result.hex.isEmpty());
        // The error must quote the path between the German quotation marks „ and “, naming the
        // file exactly.
        QVERIFY2(result.error.contains(QStringLiteral("„%1“").arg(path)), qPrintable(result.error));
        if (what != QLatin1String("missing")) // the system's own wording depends on the locale
            QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    }

    // Rows pair a folder as the catalogue holds it, with @ for the machine root, a file name, a
    // change made before checking, and the expected status text. On a mounted drive or plain
    // folder an absent file is fehlt. On a drive that is not really there, an absent file is
    // offline, since its absence says nothing about the file.
    void missingOrOffline_data()
    {
        QTest::addColumn<QString>("folder"); // "@" stands for the machine's root
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("status");

        QTest::newRow("on a mounted drive") << u"@/disk/Bilder/"_s << u"a.jpg"_s << u""_s << u"vorhanden"_s;
        QTest::newRow("deleted from a mounted drive") << u"@/disk/Bilder/"_s << u"b.jpg"_s << u""_s << u"fehlt"_s;
        QTest::newRow("folder gone from a mounted drive") << u"@/disk/Weg/"_s << u"a.jpg"_s << u""_s << u"fehlt"_s;
        // The mount table still lists disk as mounted, but its mount point is removed or emptied,
        // so the check must not take absence as deletion.
        QTest::newRow("drive unmounted, mount point gone")
            << u"@/disk/Bilder/"_s << u"a.jpg"_s << u"remove disk"_s << u"offline"_s;
        QTest::newRow("drive unmounted, mount point empty")
            << u"@/disk/Bilder/"_s << u"a.jpg"_s << u"empty disk"_s << u"offline"_s;
        // usb/Bilder/a.jpg does exist, yet the status is offline: fstab expects usb, and the
        // mounts table does not list it, so the folder is not the drive's.
        QTest::newRow("expected by fstab, not mounted") << u"@/usb/Bilder/"_s << u"a.jpg"_s << u""_s << u"offline"_s;
        QTest::newRow("plain folder") << u"@/plain/"_s << u"a.jpg"_s << u""_s << u"vorhanden"_s;
        QTest::newRow("deleted from a plain folder") << u"@/plain/"_s << u"b.jpg"_s << u""_s << u"fehlt"_s;
        // A folder under /media that neither exists nor appears in any table is expected offline.
        QTest::newRow("removable drive not plugged in")
            << u"/media/ordnix-test-stick/Urlaub/"_s << u"a.jpg"_s << u""_s << u"offline"_s;
        // //fileserver is in no table, and //nas/bilder is listed but mounted on the empty
        // root/nas; both are offline.
        QTest::newRow("share not mounted") << u"//fileserver/fotos/2020/"_s << u"a.jpg"_s << u""_s << u"offline"_s;
        QTest::newRow("share mounted, its folder empty") << u"//nas/bilder/"_s << u"a.jpg"_s << u""_s << u"offline"_s;
        // The link is made with a relative target of its own name, so resolving it loops; this is
        // the only row expected to carry an error.
        QTest::newRow("a link that loops") << u"@/plain/"_s << u"schleife.jpg"_s << u"loop"_s << u"ungeprüft"_s;
        // Made in plain, each odd name is found; never made on the mounted disk, it is fehlt.
        for (const QString& name : oddNames) {
            QTest::newRow(qPrintable(QStringLiteral("name ") + name))
                << u"@/plain/"_s << name << u"make"_s << u"vorhanden"_s;
            QTest::newRow(qPrintable(QStringLiteral("missing ") + name)) << u"@/disk/"_s << name << u""_s << u"fehlt"_s;
        }
    }

    // Applies the row's change to a fresh Machine, then asks a PresenceCheck built from the
    // machine's tables about folder and name.
    void missingOrOffline()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, change);
        QFETCH(QString, status);
        Machine machine;
        // Only a leading @ occurs in the rows, so replacing every @ maps just the root.
        folder.replace(QLatin1Char('@'), machine.root);
        if (change == QLatin1String("remove disk"))
            QVERIFY(QDir(machine.disk).removeRecursively());
        else if (change == QLatin1String("empty disk"))
            QVERIFY(QDir(machine.disk).removeRecursively() && QDir().mkpath(machine.disk));
        else if (change == QLatin1String("make"))
            QVERIFY(write(folder + name, "x"));
        else if (change == QLatin1String("loop"))
            QCOMPARE(::symlink(QFile::encodeName(name).constData(), QFile::encodeName(folder + name).constData()), 0);
        // The share's mount point has to exist and be empty for the share row; the other rows
        // ignore it.
        QDir().mkpath(machine.root + QStringLiteral("/nas"));

        PresenceCheck check(machine.mounts());
        const QString folderUrl = QStringLiteral("file://") + folder;
        const PresenceCheck::Result result = check.check(folderUrl, name);
        QCOMPARE(fileStatusText(result.status), status);
        // An error text is present exactly when the status is ungeprüft; when present it must name
        // the full path checked.
        QCOMPARE(result.error.isEmpty(), status != u"ungeprüft"_s);
        if (!result.error.isEmpty())
            QVERIFY2(result.error.contains(folder + name), qPrintable(result.error));
        // Asked again within the same folder, and after another folder, the answer stays.
        QCOMPARE(check.check(folderUrl, name).status, result.status);
        // A check on the root with the made-up name x moves the PresenceCheck to another folder
        // before the third check of the same file.
        check.check(QStringLiteral("file://") + machine.root + QStringLiteral("/"), QStringLiteral("x"));
        QCOMPARE(check.check(folderUrl, name).status, result.status);
    }

    // Simulates a tree moved from alt to neu: only neu exists on disk, while the records still
    // point into alt. Each case states whether a record must move and to which folder URL and
    // name. The third field of a record is compared with the file's size in these cases.
    void relocationOfAMovedTree()
    {
        QTemporaryDir dir;
        const QString oldFolder = dir.filePath(QStringLiteral("alt"));
        const QString newFolder = dir.filePath(QStringLiteral("neu"));
        const QString oldUrl = url(oldFolder);
        const QString newUrl = url(newFolder);
        // The files on disk after the move; "alt" itself is gone.
        const QList<std::pair<QString, QByteArray>> onDisk = {
            {QStringLiteral("a.jpg"), "aaa"},
            {QStringLiteral("2019/b.jpg"), "bbb"},
            {QStringLiteral("2019/tief/c.jpg"), "ccc"},
            {QStringLiteral("d.jpg"), "ddddd"},         // same name, other content size
            {QStringLiteral("e-umbenannt.jpg"), "eee"}, // renamed after the move
            {QStringLiteral("X.JPG"), "xxx"},           // catalogued in the old lower-case form
            {QStringLiteral("Z.JPG"), "zzz"},           // catalogued under both forms
            {QStringLiteral("2019/") + oddNames[0], "o"},
            {QStringLiteral("2019/") + oddNames[1], "o"},
            {QStringLiteral("2019/") + oddNames[2], "o"},
        };
        for (const auto& [name, bytes] : onDisk)
            QVERIFY(write(newFolder + QLatin1Char('/') + name, bytes));

        struct Case
        {
            CataloguedFile record;
            QString newPath; // empty: stays
            QString newName;
        };
        // a, b and c move to the same relative place; d has 3 recorded against 5 on disk and e was
        // renamed, so both stay. f lies in 2020, which is not under neu. X.jpg matches X.JPG by
        // letter case alone. Of Z.jpg and Z.JPG only the record already spelt like the file moves,
        // though it carries -1 against 3 bytes. The record in altes stays, since altes only shares
        // alt's first letters.
        const QList<Case> cases = {
            {{oldUrl, QStringLiteral("a.jpg"), 3}, newUrl, QStringLiteral("a.jpg")},
            {{oldUrl + QStringLiteral("2019/"), QStringLiteral("b.jpg"), 3},
             newUrl + QStringLiteral("2019/"),
             QStringLiteral("b.jpg")},
            {{oldUrl + QStringLiteral("2019/tief/"), QStringLiteral("c.jpg"), 3},
             newUrl + QStringLiteral("2019/tief/"),
             QStringLiteral("c.jpg")},
            {{oldUrl, QStringLiteral("d.jpg"), 3}, {}, {}},
            {{oldUrl, QStringLiteral("e.jpg"), 3}, {}, {}},
            {{oldUrl + QStringLiteral("2020/"), QStringLiteral("f.jpg"), 3}, {}, {}}, // part not moved
            {{oldUrl, QStringLiteral("X.jpg"), 3}, newUrl, QStringLiteral("X.JPG")},
            {{oldUrl, QStringLiteral("Z.jpg"), 3}, {}, {}},
            {{oldUrl, QStringLiteral("Z.JPG"), -1}, newUrl, QStringLiteral("Z.JPG")},
            {{url(dir.filePath(QStringLiteral("altes"))), QStringLiteral("a.jpg"), 3}, {}, {}}, // a sibling folder
            {{oldUrl + QStringLiteral("2019/"), oddNames[0], 1}, newUrl + QStringLiteral("2019/"), oddNames[0]},
            {{oldUrl + QStringLiteral("2019/"), oddNames[1], 1}, newUrl + QStringLiteral("2019/"), oddNames[1]},
            {{oldUrl + QStringLiteral("2019/"), oddNames[2], 1}, newUrl + QStringLiteral("2019/"), oddNames[2]},
        };
        // The records are kept apart from the cases so that match() sees the indexes the cases
        // use.
        QList<CataloguedFile> records;
        for (const Case& c : cases)
            records.append(c.record);

        // Old folder as a URL, new one as a local path; an empty refusal means the new folder was
        // accepted.
        const Relocation relocation(oldUrl, newFolder, MountTable());
        QCOMPARE(relocation.refusal(), QString());
        QHash<qsizetype, Relocated> moved;
        // match() returns only the records that move, each tagged with its index in records, so
        // they are keyed by that index.
        for (const Relocated& r : relocation.match(records))
            moved.insert(r.index, r);
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const QString label = c.record.dateipfad + c.record.dateiname;
            // A record must appear in moved exactly when its case names a new folder.
            QVERIFY2(moved.contains(i) == !c.newPath.isEmpty(), qPrintable(label));
            if (!c.newPath.isEmpty()) {
                QCOMPARE(moved[i].dateipfad, c.newPath);
                QCOMPARE(moved[i].dateiname, c.newName);
            }
        }

        // Before the user points to the new place, the old folders are the ones with missing files.
        QDir().mkpath(dir.filePath(QStringLiteral("altes")));
        // With only the root volume mounted, the temporary folders are plain folders, so absent
        // files count as missing; altes was just created empty.
        PresenceCheck check(MountPoints::parse("/dev/sda1 / ext4 rw 0 0\n"));
        // The records are still the unrelocated ones, so every old folder with an absent file is
        // listed once and no folder under neu appears; QCOMPARE on lists also requires this order.
        QCOMPARE(foldersWithMissingFiles(records, check),
                 QStringList({oldUrl, oldUrl + QStringLiteral("2019/"), oldUrl + QStringLiteral("2019/tief/"),
                              oldUrl + QStringLiteral("2020/"), url(dir.filePath(QStringLiteral("altes")))}));
    }

    // Each row gives a new folder relative to the temporary folder and the fragment the refusal
    // must contain, empty when the folder must be accepted.
    void relocationRefusesAnUnfitNewFolder_data()
    {
        QTest::addColumn<QString>("newFolder"); // relative to the temporary folder
        QTest::addColumn<QString>("message");   // empty: accepted

        QTest::newRow("inside the old one") << u"alt/unter"_s << u"liegt im alten Ordner"_s;
        QTest::newRow("deeper inside the old one") << u"alt/unter/tiefer"_s << u"liegt im alten Ordner"_s;
        QTest::newRow("inside through a link") << u"verweis/unter"_s << u"liegt im alten Ordner"_s;
        QTest::newRow("the old one itself") << u"alt"_s << u"ist der alte Ordner selbst"_s;
        QTest::newRow("not there") << u"gibtsnicht"_s << u"existiert nicht"_s;
        QTest::newRow("a link loop") << u"kreis"_s << u"im Kreis auf sich selbst"_s;
        // alt-neu starts with the letters of alt but is its sibling, so being inside must be
        // decided by whole path components, not by the string's start.
        QTest::newRow("beside, sharing the name's start") << u"alt-neu"_s << u""_s;
        // The temporary folder is alt's parent; moving the tree one level up is accepted.
        QTest::newRow("the old one's parent") << u"."_s << u""_s;
    }

    // Builds alt/unter/tiefer, the sibling alt-neu, a link verweis pointing at alt, and a link
    // kreis pointing at itself, then relocates from alt to the row's folder.
    void relocationRefusesAnUnfitNewFolder()
    {
        QFETCH(QString, newFolder);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("alt/unter/tiefer")));
        QDir().mkpath(dir.filePath(QStringLiteral("alt-neu")));
        QFile::link(dir.filePath(QStringLiteral("alt")), dir.filePath(QStringLiteral("verweis")));
        // The link named kreis has the path kreis as its target, so resolving it never ends.
        QFile::link(dir.filePath(QStringLiteral("kreis")), dir.filePath(QStringLiteral("kreis")));
        // For the row ".", dir/. is cleaned to dir itself, and the refusal must quote that cleaned
        // path.
        const QString newPath = QDir::cleanPath(dir.filePath(newFolder));

        const Relocation relocation(url(dir.filePath(QStringLiteral("alt"))), newPath, MountTable());
        const QString refusal = relocation.refusal();
        if (message.isEmpty()) {
            QCOMPARE(refusal, QString());
        } else {
            // A refusal names the reason and the rejected path, and a refused Relocation moves
            // nothing, not even a record right inside the old folder.
            QVERIFY2(refusal.contains(message), qPrintable(refusal));
            QVERIFY2(refusal.contains(newPath), qPrintable(refusal));
            QVERIFY(relocation.match({{url(dir.filePath(QStringLiteral("alt/unter"))), QStringLiteral("a.jpg"), -1}})
                        .isEmpty());
        }
    }

    // candidates lists keys into the records table built in the test, in the order handed to
    // pickFoundAgain; metPrint is the met file's fingerprint; chosen is the key expected to be
    // picked.
    void foundAgainPicksAnAbsentRecordOfTheSameContent_data()
    {
        QTest::addColumn<QStringList>("candidates"); // of: same-print, same-print-present,
                                                     // other-print, no-print, no-print-newer, offline
        QTest::addColumn<QString>("metPrint");
        QTest::addColumn<QString>("chosen"); // empty: none

        // Written in lower case, while the records hold the same digits in upper case, so the
        // comparison must ignore the case of hex digits.
        const QString print = QStringLiteral("0123456789abcdef0123456789abcdef");
        // other-print comes first yet is passed over; only the record with the same fingerprint is
        // taken.
        QTest::newRow("fingerprint, file absent")
            << QStringList{u"other-print"_s, u"same-print"_s} << print << u"same-print"_s;
        // That record points at plain/a.jpg, which exists, so there is nothing to find again.
        QTest::newRow("fingerprint, but the file is there") << QStringList{u"same-print-present"_s} << print << u""_s;
        QTest::newRow("the record's fingerprint differs: name, size and time do not count")
            << QStringList{u"other-print"_s} << print << u""_s;
        // Without a print, name, size and time decide: no-print is 300 ms off and is picked, while
        // no-print-newer is 2 s off and is not, though listed first.
        QTest::newRow("no fingerprint: name, size and time")
            << QStringList{u"no-print-newer"_s, u"no-print"_s} << print << u"no-print"_s;
        // An empty met print cannot confirm same-print, which is also 9 days off, so the name,
        // size and time fallback picks no-print.
        QTest::newRow("met file not hashed") << QStringList{u"same-print"_s, u"no-print"_s} << u""_s << u"no-print"_s;
        // The record lies in usb/Bilder, which fstab expects but which is not mounted; it is not
        // picked though its print matches.
        QTest::newRow("offline records are never moved") << QStringList{u"offline"_s} << print << u""_s;
        // Both records share the print; the one named bild.jpg like the met file wins although
        // listed second.
        QTest::newRow("same name wins") << QStringList{u"renamed-print"_s, u"same-print"_s} << print << u"same-print"_s;
    }

    void foundAgainPicksAnAbsentRecordOfTheSameContent()
    {
        QFETCH(QStringList, candidates);
        QFETCH(QString, metPrint);
        QFETCH(QString, chosen);
        Machine machine;
        const QString print = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        // The milliseconds make the 300 ms difference of no-print fall inside the same second.
        const QDateTime time(QDate(2021, 5, 3), QTime(10, 20, 30, 400));
        const QString gone = url(machine.root + QStringLiteral("/weg"));
        QHash<QString, CandidateRecord> all = {
            {u"same-print"_s, {{gone, u"bild.jpg"_s, 3}, time.addDays(-9), print}},
            {u"renamed-print"_s, {{gone, u"umbenannt.jpg"_s, 3}, time, print}},
            {u"same-print-present"_s, {{url(machine.plain), u"a.jpg"_s, 3}, time, print}},
            {u"other-print"_s, {{gone, u"bild.jpg"_s, 3}, time, QStringLiteral("ffffffffffffffffffffffffffffffff")}},
            {u"no-print"_s, {{gone, u"bild.jpg"_s, 3}, time.addMSecs(300), {}}},
            {u"no-print-newer"_s, {{gone, u"bild.jpg"_s, 3}, time.addSecs(2), {}}},
            {u"offline"_s, {{url(machine.usb + QStringLiteral("/Bilder")), u"bild.jpg"_s, 3}, time, print}},
        };
        QList<CandidateRecord> list;
        for (const QString& key : candidates)
            list.append(all.value(key));
        // The met file has the name, size and time the candidate rows compare against, plus the
        // row's print.
        const MetFile met{QStringLiteral("bild.jpg"), 3, time, metPrint};

        // Returns an index into list, negative for none; the machine's tables decide which records
        // are offline.
        const qsizetype picked = pickFoundAgain(met, list, machine.mounts());
        // Maps the index back to its key so the failure message shows which candidate was picked.
        QCOMPARE(picked < 0 ? QString() : candidates[picked], chosen);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFileHealth)
#include "tst_filehealth.moc"
