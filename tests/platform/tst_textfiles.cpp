/*
 * Tests the program's file writing and reading: PrivateFile, whose commit leaves a regular file
 * readable only by its owner at the given name; openPlainFile; and CodePage's list files. Small
 * helpers inspect results with lstat and plain QFile reads. FullDisk lowers the process's file
 * size limit so that a write fails partway, as on a full disk. Most checks end by listing the
 * folder, so a write may leave no temporary piece beside the real files.
 */
#include "platform/CodePage.h"
#include "platform/OrdnixError.h"
#include "platform/PrivateFile.h"

#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat so a link is seen as a link rather than as its target; a failed call gives 0, which
// no S_ISREG or mode check accepts.
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

// A missing or unreadable file reads as an empty array, so a comparison fails instead of the test
// stopping.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// Files may grow to `bytes` at most while it lives: a disk that fills up.
class FullDisk
{
public:
    // Only the soft limit is lowered, so the destructor can raise it back to the saved value.
    explicit FullDisk(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // test process.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the old limit and signal handler when an exception leaves the scope, before any
    // catch block runs.
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
};

} // namespace

class TestTextFiles : public QObject
{
    Q_OBJECT

private slots:
    // Whatever stands under the name, the new file replaces it there and goes nowhere else.
    void privateFileReplacesWhatStandsThere_data()
    {
        QTest::addColumn<QString>("planted");
        // With nothing planted, the name is simply free.
        QTest::newRow("nothing") << QString();
        QTest::newRow("older file") << QStringLiteral("file");
        QTest::newRow("link to a file of the user") << QStringLiteral("link");
        QTest::newRow("link to nowhere") << QStringLiteral("dangling");
        QTest::newRow("named pipe") << QStringLiteral("fifo");
    }

    void privateFileReplacesWhatStandsThere()
    {
        QFETCH(QString, planted);
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("eigene.txt"));
        put(victim, "wichtig");
        const QString path = dir.filePath(QStringLiteral("image_1.htm"));
        if (planted == QLatin1String("file")) {
            // The old text is longer than the new one, and the extra read bits for group and
            // others show that commit sets the mode to 0600 rather than keeping it.
            put(path, "alt und lang, viel länger als der neue Text");
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadOther | QFileDevice::ReadGroup));
        } else if (planted == QLatin1String("link")) {
            // Planted link to the user's own file: commit must replace the link itself, and the
            // user's file must still read "wichtig".
            QVERIFY(QFile::link(victim, path));
        } else if (planted == QLatin1String("dangling")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("fehlt/x")), path));
        } else if (planted == QLatin1String("fifo")) {
            // A named pipe under the name must be replaced by a regular file.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        }

        PrivateFile file(path);
        QVERIFY2(file.open(), qPrintable(file.errorString()));
        QCOMPARE(file.write("neu"), qint64(3));
        QVERIFY(file.commit());

        // The user's file is untouched, the name holds a regular 0600 file with only the new
        // bytes, and the folder holds just the two names, so nothing was written through a link or
        // left beside the file.
        QCOMPARE(readAll(victim), QByteArray("wichtig"));
        QVERIFY(S_ISREG(modeOf(path)));
        QCOMPARE(modeOf(path) & 07777, mode_t(0600));
        QCOMPARE(readAll(path), QByteArray("neu"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("eigene.txt"), QStringLiteral("image_1.htm")}));
    }

    void privateFileStopsAtAFolder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("daten.txt"));
        QVERIFY(QDir().mkdir(path));
        PrivateFile file(path);
        // open() fails on a folder, and the folder survives with nothing added next to it.
        QVERIFY(!file.open());
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("daten.txt")});
    }

    void plainFilesAreReadButNotThroughALink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("ziel.htm"));
        put(target, "Seite");
        const QString link = dir.filePath(QStringLiteral("link.htm"));
        QVERIFY(QFile::link(target, link));
        QFile file;
        // Only a regular file opens: the link to that same file, a folder and a missing name all
        // fail.
        QVERIFY(openPlainFile(file, target));
        QCOMPARE(file.readAll(), QByteArray("Seite"));
        QFile through;
        QVERIFY(!openPlainFile(through, link));
        QVERIFY(!openPlainFile(through, dir.path()));
        QVERIFY(!openPlainFile(through, dir.filePath(QStringLiteral("fehlt.htm"))));
    }

    // One line per record, whatever breaks its text, and read back as it was.
    void listLinesKeepTheirRecords_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("bytes");
        // Each record ends with CRLF. A line break inside a record is written as a backslash
        // escape and a backslash is doubled, so a record can end only at CRLF and the text reads
        // back as it was.
        QTest::newRow("plain") << QStringList{QStringLiteral("a.jpg"), QStringLiteral("Bär.jpg")}
                               << QByteArray("a.jpg\r\nB\xE4r.jpg\r\n");
        QTest::newRow("line breaks") << QStringList{QStringLiteral("Zeile 1\nZeile 2\r\nZeile 3"), QStringLiteral("b")}
                                     << QByteArray("Zeile 1\\nZeile 2\\r\\nZeile 3\r\nb\r\n");
        QTest::newRow("backslashes") << QStringList{QStringLiteral("a\\nb\\"), QStringLiteral("\\")}
                                     << QByteArray("a\\\\nb\\\\\r\n\\\\\r\n");
        QTest::newRow("UTF-8") << QStringList{QStringLiteral("東京\n.jpg")}
                               << QByteArray("\xEF\xBB\xBF\xE6\x9D\xB1\xE4\xBA\xAC\\n.jpg\r\n");
        // No records give no bytes at all.
        QTest::newRow("none") << QStringList{} << QByteArray();
    }

    void listLinesKeepTheirRecords()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, bytes);
        // Encoding and decoding are checked both ways, and writing to disk must give the same
        // bytes with mode 0600.
        QCOMPARE(CodePage::encodeListFile(lines), bytes);
        QCOMPARE(CodePage::decodeListFile(bytes), lines);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("daten.txt"));
        CodePage::writeListFile(path, lines);
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(modeOf(path) & 07777, mode_t(0600));
    }

    // A list that does not fit leaves the earlier list as it was, and no piece of the new one.
    void fullDiskKeepsTheEarlierList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("media.txt"));
        const QStringList earlier{QStringLiteral("/m/a.mp3;1"), QStringLiteral("/m/b.mp3;2")};
        // The earlier list is written before the limit is set, so it is complete.
        CodePage::writeListFile(path, earlier);
        const QByteArray before = readAll(path);
        QStringList longer;
        // Each line is at least about 25 bytes with CRLF, so 20000 lines come to well over 500 KB,
        // far beyond the 64 KiB limit.
        for (int i = 0; i < 20000; ++i)
            longer.append(QStringLiteral("/m/ordner%1/datei%2.mp3;%2").arg(i / 100).arg(i));
        try {
            FullDisk full(64 * 1024);
            CodePage::writeListFile(path, longer);
            QFAIL("the list was written");
        } catch (const OrdnixError& error) {
            // The error must name the file it could not write.
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        }
        // After the failed write, the file still holds the earlier bytes, and no partial or
        // temporary file is left.
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("media.txt")});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
