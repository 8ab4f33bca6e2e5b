/*
 * Tests the folder helpers on a POSIX system. They cover creating folders and owner-only folders,
 * refusing places that are links, plain files or owned by another user, choosing the session's
 * temporary folder, deleting files by a wildcard mask, and deciding the program's paths inside one
 * folder. For the whole run initTestCase points TMPDIR at a QTemporaryDir of the test's own, so
 * fresh folders the code makes there can be found and inspected; cleanupTestCase sets the old
 * value back. Permissions are read with lstat, so a link's own entry is seen rather than its
 * target's.
 */
#include "platform/Folders.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Permission bits of the path itself, setuid, setgid and sticky included, without following a
// link; 0 when lstat fails, so a missing path compares as mode 0.
mode_t modeOf(const QString& path)
{
    // Value-initialised, so every field is zero before lstat fills it.
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Creates or truncates the file with one byte; a failed open records a failure that names the
// path.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("x");
}

} // namespace

// m_system is constructed with the object, before initTestCase changes TMPDIR, so it lies in the
// real temporary folder and lives for the whole run.
class TestFolders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_system;
    // TMPDIR as it was before the run, written back in cleanupTestCase.
    QByteArray m_oldTmp;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Fresh temporary folders are made in the system's one: here, one of the test's own.
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_system.path()));
    }

    void cleanupTestCase() { qputenv("TMPDIR", m_oldTmp); }

    void ensureFolderCreatesParents()
    {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("a/b/c"));
        // None of a, b or c exists beforehand; all are created.
        QVERIFY(ensureFolder(folder));
        QVERIFY(QFileInfo(folder).isDir());
        // An existing folder is left as it is, with its contents.
        touch(folder + QLatin1String("/keep.txt"));
        QVERIFY(ensureFolder(folder));
        QVERIFY(QFileInfo::exists(folder + QLatin1String("/keep.txt")));
    }

    void ensureFolderStopsAtPlainFile()
    {
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("temp"));
        touch(file);
        // A plain file where the folder should be makes ensureFolder fail and stay untouched, and
        // nothing can be created below it.
        QVERIFY(!ensureFolder(file));
        QVERIFY(QFileInfo(file).isFile());
        // Nor can anything be created below it.
        QVERIFY(!ensureFolder(file + QLatin1String("/sub")));
        QVERIFY(QFileInfo(file).isFile());
    }

    void ensurePrivateFolderCreatesWithOwnerOnly()
    {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("parent/ordnix-anna"));
        // parent does not exist yet and is created too; the folder itself must end up exactly
        // 0700.
        QVERIFY(ensurePrivateFolder(folder));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(modeOf(folder), mode_t(0700));
        // A second call on the existing folder succeeds.
        QVERIFY(ensurePrivateFolder(folder + QLatin1Char('/')));
    }

    void ensurePrivateFolderNarrowsOurFolder()
    {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("ordnix-anna"));
        QVERIFY(QDir().mkdir(folder));
        // Widened to 0755 first, so the call has to narrow an existing folder of ours.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QVERIFY(ensurePrivateFolder(folder));
        QCOMPARE(modeOf(folder), mode_t(0700));
    }

    void ensurePrivateFolderRefusesForeignPlaces_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a folder") << QStringLiteral("link");
        QTest::newRow("plain file") << QStringLiteral("file");
        QTest::newRow("folder of another user") << QStringLiteral("foreign");
    }

    // target is a 0755 folder; place becomes a link to it, a plain file, or a folder handed to
    // another owner, and each must be refused.
    void ensurePrivateFolderRefusesForeignPlaces()
    {
        QFETCH(QString, kind);
        QTemporaryDir tmp;
        const QString target = tmp.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(target));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0755), 0);
        const QString place = tmp.filePath(QStringLiteral("ordnix-anna"));
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(target, place));
        } else if (kind == QLatin1String("file")) {
            touch(place);
        } else {
            // Only root may chown to another user, so other runs skip this row.
            if (::geteuid() != 0)
                QSKIP("Handing a folder to another user needs root.");
            QVERIFY(QDir().mkdir(place));
            // Hands the folder to an owner other than root, the user the test runs as here.
            QCOMPARE(::chown(QFile::encodeName(place).constData(), 65534, 65534), 0);
        }
        // The refusal must leave the target's 0755 unchanged, so no chmod went through the link.
        QVERIFY(!ensurePrivateFolder(place));
        // Nothing was changed through the link.
        QCOMPARE(modeOf(target), mode_t(0755));
    }

    // The session's temporary folder is the usual one only where nobody else can have put
    // anything; elsewhere the session gets a fresh private folder and leaves the place alone.
    void sessionTempFolder_data()
    {
        // kind is missing, an octal mode for a folder of ours, or link, file or foreign; usual
        // says whether the place itself must be the answer.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usual");
        QTest::newRow("missing") << QStringLiteral("missing") << true;
        QTest::newRow("ours, private") << QStringLiteral("0700") << true;
        // Readable by others but writable only by us, so the place is used and then found narrowed
        // to 0700; 0777 and 0770 let others write into it, so a fresh folder is used.
        QTest::newRow("ours, readable by others") << QStringLiteral("0755") << true;
        QTest::newRow("ours, writable by anyone") << QStringLiteral("0777") << false;
        QTest::newRow("ours, writable by the group") << QStringLiteral("0770") << false;
        QTest::newRow("link to a private folder") << QStringLiteral("link") << false;
        QTest::newRow("plain file") << QStringLiteral("file") << false;
        QTest::newRow("folder of another user") << QStringLiteral("foreign") << false;
    }

    // Builds the row's kind of place next to a private 0700 target, asks for the session folder,
    // and checks what came back and what was left behind.
    void sessionTempFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, usual);
        QTemporaryDir tmp;

        const QString place = tmp.filePath(QStringLiteral("ordnix-anna"));
        const QString target = tmp.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(target));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0700), 0);
        bool ok = true;
        if (kind.startsWith(QLatin1Char('0'))) {
            QVERIFY(QDir().mkdir(place));
            // The row's name is parsed as an octal number: 0755 gives 448 + 40 + 5 = 493.
            QCOMPARE(::chmod(QFile::encodeName(place).constData(), mode_t(kind.toUInt(&ok, 8))), 0);
            touch(place + QLatin1String("/image_1.htm")); // perhaps a planted one
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(target, place));
        } else if (kind == QLatin1String("file")) {
            touch(place);
        } else if (kind == QLatin1String("foreign")) {
            if (::geteuid() != 0)
                QSKIP("Handing a folder to another user needs root.");
            QVERIFY(QDir().mkdir(place));
            QCOMPARE(::chmod(QFile::encodeName(place).constData(), 0700), 0);
            QCOMPARE(::chown(QFile::encodeName(place).constData(), 65534, 65534), 0);
        }
        // Mode of the place before the call, 0 for a missing one, to show later that an unfit
        // place was not changed.
        const mode_t before = modeOf(place);

        // Asked with a trailing slash; the answer must end in one as well.
        const QString folder = ::sessionTempFolder(place + QLatin1Char('/'));
        QVERIFY(folder.endsWith(QLatin1Char('/')));
        // Whichever way it goes, the folder handed back is a real directory, not a link, with mode
        // 0700 and owned by the effective user.
        QCOMPARE(modeOf(folder), mode_t(0700));
        struct stat st
        {
        };
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        if (usual) {
            // The place itself is used, keeping the slash it was asked with.
            QCOMPARE(folder, place + QLatin1Char('/'));
        } else {
            // Otherwise it is a fresh ordnix- folder in the test's TMPDIR and starts empty, so a
            // file found in the unfit place is not taken over.
            QVERIFY2(folder.startsWith(m_system.filePath(QStringLiteral("ordnix-"))), qPrintable(folder));
            QVERIFY(QDir(folder).isEmpty());
            // The place and what a link points at are left as they were.
            QCOMPARE(modeOf(place), before);
            QCOMPARE(modeOf(target), mode_t(0700));
            // The whole session keeps to the one fresh folder, even once the place is fit again.
            QCOMPARE(::sessionTempFolder(place + QLatin1Char('/')), folder);
            // The place is cleared with a recursive delete for a real folder or a plain remove for
            // a file or link, which leaves the link's target alone. It is then remade as a private
            // folder; even so the session keeps its first answer, also when asked without the
            // slash.
            const QFileInfo taken(place);
            QVERIFY(taken.isDir() && !taken.isSymLink() ? QDir(place).removeRecursively() : QFile::remove(place));
            QVERIFY(ensurePrivateFolder(place));
            QCOMPARE(::sessionTempFolder(place), folder);
        }
    }

    void deleteMatchingFiles_data()
    {
        // mask is the wildcard handed to deleteMatchingFiles; deleted lists the entries that must
        // vanish, in the sorted order QDir lists them.
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("deleted");

        // Not image_1.html, image.htm, the hidden .image_versteckt.htm, or the folder image_9.htm.
        QTest::newRow("gallery pages") << QStringLiteral("image_*.htm")
                                       << QStringList{QStringLiteral("image_1.htm"), QStringLiteral("image_12.htm")};
        QTest::newRow("list file") << QStringLiteral("daten.txt") << QStringList{QStringLiteral("daten.txt")};
        // Not xmedia.txt, media.csv, or the folder media_dir.txt.
        QTest::newRow("media lists") << QStringLiteral("media*.txt")
                                     << QStringList{QStringLiteral("media.txt"), QStringLiteral("media2.txt")};
        // A mask that can match a dot file removes the hidden ones too.
        QTest::newRow("hidden included") << QStringLiteral("*.txt")
                                         << QStringList{QStringLiteral(".versteckt.txt"), QStringLiteral("daten.txt"),
                                                        QStringLiteral("media.txt"),      QStringLiteral("media2.txt"),
                                                        QStringLiteral("notes.txt"),      QStringLiteral("xmedia.txt")};
    }

    // Fills a folder with near-miss names, hidden files and folders whose names match, then
    // compares the entries before and after deleting by the mask.
    void deleteMatchingFiles()
    {
        QFETCH(QString, mask);
        QFETCH(QStringList, deleted);

        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("temp"));
        QVERIFY(QDir().mkdir(folder));
        const QStringList files = {
            QStringLiteral("image_1.htm"), QStringLiteral("image_12.htm"), QStringLiteral("image_1.html"),
            QStringLiteral("image.htm"),   QStringLiteral("daten.txt"),    QStringLiteral("daten.txt.bak"),
            QStringLiteral("media.txt"),   QStringLiteral("media2.txt"),   QStringLiteral("media.csv"),
            QStringLiteral("xmedia.txt"),  QStringLiteral("notes.txt"),
        };
        for (const QString& name : files)
            touch(folder + QLatin1Char('/') + name);
        // Folders that match stay with their contents.
        touch(folder + QLatin1String("/.versteckt.txt"));
        touch(folder + QLatin1String("/.image_versteckt.htm"));
        const QString matchingFolder = folder + QLatin1String("/image_9.htm");
        QVERIFY(QDir().mkdir(matchingFolder));
        touch(matchingFolder + QLatin1String("/inner.txt"));
        QVERIFY(QDir().mkdir(folder + QLatin1String("/media_dir.txt")));

        // Hidden entries and folders are listed too, so anything else removed would show up in the
        // comparison.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        ::deleteMatchingFiles(mask, folder);
        const QStringList after = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QStringList expected = before;
        // removeOne fails the row for a name that was never in the folder; the sorted order of
        // before is kept for the comparison.
        for (const QString& name : deleted)
            QVERIFY2(expected.removeOne(name), qPrintable(name));
        QCOMPARE(after, expected);
        // A folder matching the mask keeps its contents.
        QVERIFY(QFileInfo::exists(matchingFolder + QLatin1String("/inner.txt")));
    }

    void deleteMatchingFilesAcceptsFolderWithSlash()
    {
        QTemporaryDir tmp;
        touch(tmp.filePath(QStringLiteral("daten.txt")));
        ::deleteMatchingFiles(QStringLiteral("daten.txt"), tmp.path() + QLatin1Char('/'));
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("daten.txt"))));
        // A missing folder is no failure.
        ::deleteMatchingFiles(QStringLiteral("daten.txt"), tmp.filePath(QStringLiteral("missing")));
    }

    void pathsInsideOneFolder()
    {
        QTemporaryDir tmp;
        // Decides every place from the one folder.
        const Paths paths = Paths::inside(tmp.path());
        const QString root = tmp.path() + QLatin1Char('/');
        // Each place lies strictly below the folder, never the folder itself.
        for (const QString& place : {paths.database, paths.tempFolder, paths.configFolder, paths.helpPage})
            QVERIFY2(place.startsWith(root) && place.size() > root.size(), qPrintable(place));
        QCOMPARE(QFileInfo(paths.database).fileName(), QStringLiteral("media.db"));
        QVERIFY(paths.tempFolder.endsWith(QLatin1Char('/')));
        // The temporary folder must not be the config folder.
        QVERIFY(paths.tempFolder != paths.configFolder + QLatin1Char('/'));
        // databaseGiven stays false when inside() derives the database path.
        QVERIFY(!paths.databaseGiven);
        // Nothing is created on disk by merely deciding the places.
        QVERIFY(QDir(tmp.path()).isEmpty());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFolders)
#include "tst_folders.moc"
