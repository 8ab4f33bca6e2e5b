/*
 * Tests the import run directly, without a window. Fixture creates a fresh catalogue database, a
 * data module, program values and a thumbnail cache root inside one temporary directory. Its run()
 * sets the scan state, calls ImportRun::CreateHTML1, and then copies out the skipped pictures, the
 * fingerprints and the count of records found again. The tests check the stored fields, thumbnail
 * names, sizes and colours, the gallery HTML, the progress reports, and what a second scan of the
 * same folder does. Some tests call the Thumbnails and ImportRun helpers on their own to check
 * naming, cache folders, failed writes and sorting.
 */
#include "PictureFixtures.h"
#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "images/ImportRun.h"
#include "images/Thumbnails.h"
#include "platform/CodePage.h"
#include "platform/FileUrl.h"
#include "platform/Fingerprint.h"
#include "platform/Folders.h"
#include "platform/OrdnixError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>

using namespace PictureFixtures;
using namespace Qt::StringLiterals;

namespace {

// A fresh catalogue and a place for picture folders and the temporary folder.
struct Fixture
{
    // Holds media.db, the picture folders, temp/ and cache/; QTemporaryDir removes all of it when
    // the fixture is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<DataModule> data;
    ProgramValues values;
    // Passed to each ImportRun. run() overwrites the source and the two folders, and tests read
    // GalleryFileCount back from it afterwards.
    ScanState state;
    // Percent values, in the order the progress hook received them.
    QList<int> progress;
    QList<SkippedPicture> skipped;
    QHash<QString, QString> fingerprints;
    int foundAgain = 0;

    // Catalogue::create makes the database file before DataModule opens it. The heading and font
    // set here are the ones the page checks expect.
    Fixture()
    {
        Catalogue::create(dir.filePath(QStringLiteral("media.db")));
        data = std::make_unique<DataModule>(dir.filePath(QStringLiteral("media.db")));
        data->DataModuleCreate();
        values.TempFolder = dir.path() + QStringLiteral("/temp/");
        values.HtmlHeading = QStringLiteral("Bildergalerie");
        values.HtmlTableWidth = QStringLiteral("65");
        values.HtmlFontName = QStringLiteral("Arial");
        // The cache root is set through a static call, so each fixture sends its thumbnails to the
        // cache inside its own temporary directory.
        Thumbnails::setCacheRoot(cacheRoot());
    }

    QString cacheRoot() const { return dir.path() + QStringLiteral("/cache/"); }

    TableObject* bild() const { return data->MSBild; }

    // Creates the folder and any missing parents, and returns the path with a trailing slash.
    QString folder(const QString& name) const
    {
        const QString path = dir.path() + QLatin1Char('/') + name + QLatin1Char('/');
        QDir().mkpath(path);
        return path;
    }

    // Chooses the writer from the lower-cased suffix: pcx and tga use the fixture's own writers,
    // and every other suffix goes to encoded with that format name. QVERIFY in a helper only
    // returns from the helper, so a failed write does not stop the calling test by itself.
    void picture(const QString& folder, const QString& name, const QColor& colour = Qt::red, QSize size = {64, 48})
    {
        const QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
        const QImage image = filled(size.width(), size.height(), colour);
        QVERIFY(write(folder + name, format == "pcx"   ? pcx(image)
                                     : format == "tga" ? tga(image)
                                                       : encoded(image, format.constData())));
    }

    // Runs the import the way the scan commands do: all pictures of the folder, or those in daten.txt.
    void run(const QString& folder, int source = 0)
    {
        // Source 0 imports every picture in the folder; 1 imports only the names in daten.txt.
        state.GallerySource = source;
        state.ChosenFolder = folder;
        state.PictureFolder = folder;
        ensureFolder(folder + state.ThumbnailFolderName);
        ImportRun::Hooks hooks;
        hooks.progress = [this](int percent) { progress.append(percent); };
        ImportRun run(bild(), state, values, 5, hooks);
        run.CreateHTML1(folder + QStringLiteral("image_1.htm"));
        // These results are copied only when CreateHTML1 returns. If it throws, the exception
        // passes these lines and the values from the previous run stay.
        skipped = run.skipped();
        fingerprints = run.fingerprints();
        foundAgain = run.foundAgain();
    }

    // The run's failure message; empty when it ended normally.
    QString failureOf(const QString& folder, int source = 0)
    {
        try {
            run(folder, source);
        } catch (const OrdnixError& error) {
            return error.message();
        }
        return {};
    }

    // Looks the record up by folder URL and file name, then reads the row back through recNo;
    // returns -1 when there is no such record.
    int row(const QString& folder, const QString& name) const
    {
        if (!bild()->locate(QStringLiteral("Dateipfad;Dateiname"), {folderToFileUrl(folder), name}))
            return -1;
        return bild()->recNo();
    }

    // Finds the column by field name, then reads that column of the given row.
    QVariant value(int row, const char* field) const
    {
        return bild()->valueAt(row, bild()->fieldIndex(QLatin1String(field)));
    }

    // Returns an empty array when the page file is missing, so a count on it gives 0.
    QByteArray page(int n = 1) const
    {
        QFile file(values.TempFolder + QStringLiteral("image_%1.htm").arg(n));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Returns the colour of the centre pixel, or an invalid QColor when the file is not a readable
// image; near() rejects an invalid colour.
QColor thumbnailColour(const QString& path)
{
    const QImage image(path);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Each channel may differ by at most 23, which allows for JPEG loss on a single-colour picture.
bool near(const QColor& a, const QColor& b)
{
    return a.isValid() && std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void recordsHoldTheFileData()
    {
        Fixture f;
        const QString folder = f.folder(QStringLiteral("Feinbilddaten/Audi"));
        f.picture(folder, QStringLiteral("IMG_7.JPG"), Qt::red, {1600, 1200});
        f.picture(folder, QStringLiteral("scan.jpeg"), Qt::blue, {1200, 1600});
        f.picture(folder, QStringLiteral("nur lesen.png"), Qt::green);
        f.picture(folder, QStringLiteral("notiz.gif")); // not among the scanned extensions
        // Makes the PNG read-only, so the test shows such a file is still read, measured and
        // imported.
        QVERIFY(QFile::setPermissions(folder + QStringLiteral("nur lesen.png"), QFile::ReadOwner | QFile::ReadUser));
        const QDateTime written = QFileInfo(folder + QStringLiteral("IMG_7.JPG")).lastModified();

        f.run(folder);

        QCOMPARE(f.bild()->recordCount(), 3);
        QCOMPARE(f.state.GalleryFileCount, 3);
        // Rows follow a case-insensitive name order: IMG_7, nur lesen, scan. Dateityp is the
        // lower-cased suffix, and the thumbnails are .jpg even for the PNG. Thumbnails fit within
        // 160×120 and keep their aspect ratio: 1600×1200 shrinks to 160×120, 1200×1600 to 90×120,
        // and 64×48 is not enlarged.
        const struct
        {
            const char* file;
            const char* name;
            const char* type;
            const char* thumb;
            QSize thumbSize;
        } expected[] = {
            {"IMG_7.JPG", "IMG_7.JPG", "jpg", "TN_IMG_7.jpg", {160, 120}},
            {"nur lesen.png", "nur lesen.png", "png", "TN_nur lesen.jpg", {64, 48}},
            {"scan.jpeg", "scan.jpeg", "jpeg", "TN_scan.jpg", {90, 120}},
        };
        for (int i = 0; i < 3; ++i) {
            const auto& e = expected[i];
            const int row = f.row(folder, QLatin1String(e.name));
            QCOMPARE(row, i); // appended in the sorted order
            QCOMPARE(f.value(row, "Dateityp").toString(), QLatin1String(e.type));
            QCOMPARE(f.value(row, "Thumbname").toString(), QLatin1String(e.thumb));
            QCOMPARE(f.value(row, "Dateipfad").toString(), folderToFileUrl(folder));
            // Feindaten, because the folder path contains Feinbilddaten.
            QCOMPARE(f.value(row, "FeinGrobDaten").toString(), QStringLiteral("Feindaten"));
            // The real size, also of the read-only picture.
            QCOMPARE(f.value(row, "Groesse").toLongLong(), QFileInfo(folder + QLatin1String(e.file)).size());
            QVERIFY(f.value(row, "Groesse").toLongLong() > 0);
            QCOMPARE(QImage(folder + QStringLiteral("thumbnail/") + QLatin1String(e.thumb)).size(), e.thumbSize);
            QVERIFY(f.value(row, "Beschreibung").isNull());
            QVERIFY(f.value(row, "Aufloesung").isNull());
            // The run reports the file's fingerprint in hex and also stores it in Pruefsumme.
            QCOMPARE(f.fingerprints.value(QLatin1String(e.name)), fingerprintFile(folder + QLatin1String(e.file)).hex);
            QCOMPARE(f.value(row, "Pruefsumme").toString(), f.fingerprints.value(QLatin1String(e.name)));
        }
        // letzteAenderung holds the file's modification time, read before the run.
        QCOMPARE(f.value(0, "letzteAenderung").toDateTime(), written);
        QVERIFY(f.value(0, "letzterZugriff").toDateTime().isValid());
        // Afterwards the first record is current and the table is back in browse state.
        QCOMPARE(f.bild()->state(), TableObject::State::Browse);
    }

    void feinGrobFollowsTheFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        // A path with both names gets Grobdaten. The match is case-sensitive, so grobbilddaten
        // sets nothing.
        QTest::newRow("coarse wins") << QStringLiteral("Feinbilddaten/Grobbilddaten") << QStringLiteral("Grobdaten");
        QTest::newRow("fine") << QStringLiteral("Bilder/Feinbilddaten") << QStringLiteral("Feindaten");
        QTest::newRow("lower case sets nothing") << QStringLiteral("grobbilddaten") << QString();
        QTest::newRow("plain folder") << QStringLiteral("Bilder") << QString();
    }

    void feinGrobFollowsTheFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        Fixture f;
        const QString path = f.folder(folder);
        f.picture(path, QStringLiteral("Grobbilddaten.jpg")); // the file name does not count
        f.run(path);
        QCOMPARE(f.value(0, "FeinGrobDaten").toString(), expected);
    }

    void rescanLeavesCataloguedPictures()
    {
        Fixture f;
        const QString folder = f.folder(QStringLiteral("Bilder"));
        f.picture(folder, QStringLiteral("a.jpg"), Qt::red);
        f.picture(folder, QStringLiteral("b.jpg"), Qt::blue);
        f.run(folder);
        QCOMPARE(f.bild()->recordCount(), 2);

        // A changed thumbnail stays, a deleted one is not made again, a new picture is added.
        QVERIFY(write(folder + QStringLiteral("thumbnail/TN_a.jpg"), "mine"));
        QVERIFY(QFile::remove(folder + QStringLiteral("thumbnail/TN_b.jpg")));
        f.picture(folder, QStringLiteral("c.jpg"), Qt::green);
        // The description and resolution set here on a catalogued record must show up in the page
        // built by the next run.
        f.bild()->moveTo(f.row(folder, QStringLiteral("a.jpg")));
        f.bild()->setValue(QStringLiteral("Beschreibung"), QStringLiteral("Felge vorn"));
        f.bild()->setValue(QStringLiteral("Aufloesung"), QStringLiteral(" 64 x 48"));
        f.bild()->post();

        f.run(folder);

        QCOMPARE(f.bild()->recordCount(), 3);
        QFile mine(folder + QStringLiteral("thumbnail/TN_a.jpg"));
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("mine"));
        QVERIFY(!QFile::exists(folder + QStringLiteral("thumbnail/TN_b.jpg")));
        // Only c.jpg gets a new thumbnail made from its picture, hence green.
        QVERIFY(near(thumbnailColour(folder + QStringLiteral("thumbnail/TN_c.jpg")), Qt::green));
        // Every picture has its block, a catalogued one with its stored description and resolution.
        const QByteArray page = f.page();
        QCOMPARE(page.count("<div align=\"center\">"), 3);
        QVERIFY(page.contains("Beschreibung : Felge vorn</DIV>"));
        // The stored resolution keeps its leading space, which gives two spaces after the colon;
        // the line ends in CRLF.
        QVERIFY(page.contains("Aufl\xF6sung :  64 x 48\r\n"));
    }

    // A folder moved outside the program: its pictures, met at their new place, take their old
    // records along (by fingerprint, or by name, size and time for a record without one) with
    // the user's classifications. A record whose drive is not plugged in is never taken.
    void foundAgainAtImportKeepsClassifications()
    {
        Fixture f;
        const QString old = f.folder(QStringLiteral("Alt"));
        f.picture(old, QStringLiteral("a.jpg"), Qt::red);
        f.picture(old, QStringLiteral("b.jpg"), Qt::blue);
        f.run(old);
        QCOMPARE(f.bild()->recordCount(), 2);
        TableObject* bild = f.bild();
        const qint64 aId = bild->rowIdAt(f.row(old, QStringLiteral("a.jpg")));
        const qint64 bId = bild->rowIdAt(f.row(old, QStringLiteral("b.jpg")));
        bild->moveTo(f.row(old, QStringLiteral("a.jpg")));
        bild->setValue(QStringLiteral("Beschreibung"), QStringLiteral("Felge vorn"));
        bild->setValue(QStringLiteral("Automarke"), QStringLiteral("Opel"));
        // Set to fehlt; it must read vorhanden once the picture is met again.
        bild->setValue(QStringLiteral("Dateistatus"), QStringLiteral("fehlt"));
        bild->post();
        bild->moveTo(f.row(old, QStringLiteral("b.jpg")));
        bild->setValue(QStringLiteral("Pruefsumme"), QVariant()); // catalogued before fingerprints
        bild->setValue(QStringLiteral("Produktgruppe"), QStringLiteral("Räder"));
        bild->post();
        // The same content on a drive that is not plugged in now.
        const QString unplugged = QStringLiteral("file:///mnt/ordnix-nicht-eingesteckt/Bilder/");
        // The c record carries a path on a drive that is not mounted and the fingerprint of the
        // real c.jpg. The run must leave it alone and not take it over.
        f.picture(old, QStringLiteral("c.jpg"), Qt::green);
        bild->append();
        bild->setValue(QStringLiteral("Dateipfad"), unplugged);
        bild->setValue(QStringLiteral("Dateiname"), QStringLiteral("c.jpg"));
        bild->setValue(QStringLiteral("Pruefsumme"), fingerprintFile(old + QStringLiteral("c.jpg")).hex);
        bild->setValue(QStringLiteral("Beschreibung"), QStringLiteral("auf der Platte"));
        bild->post();
        const qint64 cId = bild->rowIdAt(bild->recNo());

        const QString moved = f.dir.path() + QStringLiteral("/Neu/");
        // Renaming moves the files, so their contents still match the stored fingerprints. b,
        // which has none, is matched by name, size and time.
        QVERIFY(QDir().rename(old, moved));
        // Removing the thumbnails forces them to be made again at the new place.
        QVERIFY(QDir(moved + QStringLiteral("thumbnail")).removeRecursively());
        f.run(moved);

        QVERIFY2(f.skipped.isEmpty(), qPrintable(f.skipped.value(0).reason));
        // Four records: a and b moved to the new path, the unplugged c record untouched, and a new
        // record for the c.jpg found here.
        QCOMPARE(bild->recordCount(), 4); // c.jpg gets a record of its own
        const int a = f.row(moved, QStringLiteral("a.jpg"));
        const int b = f.row(moved, QStringLiteral("b.jpg"));
        QCOMPARE(bild->rowIdAt(a), aId);
        QCOMPARE(bild->rowIdAt(b), bId);
        QCOMPARE(f.value(a, "Beschreibung").toString(), QStringLiteral("Felge vorn"));
        QCOMPARE(f.value(a, "Automarke").toString(), QStringLiteral("Opel"));
        QCOMPARE(f.value(a, "Dateistatus").toString(), QStringLiteral("vorhanden"));
        QCOMPARE(f.value(b, "Produktgruppe").toString(), QStringLiteral("Räder"));
        // b was matched without a fingerprint and now has one.
        QCOMPARE(f.value(b, "Pruefsumme").toString(), fingerprintFile(moved + QStringLiteral("b.jpg")).hex);
        // The thumbnail is made again in the new place.
        QVERIFY(
            near(thumbnailColour(moved + QStringLiteral("thumbnail/") + f.value(a, "Thumbname").toString()), Qt::red));
        const int c = bild->rowOfRowId(cId);
        QCOMPARE(f.value(c, "Dateipfad").toString(), unplugged);
        QCOMPARE(f.value(c, "Beschreibung").toString(), QStringLiteral("auf der Platte"));
        QVERIFY(f.row(moved, QStringLiteral("c.jpg")) != c);
        // Only a and b count as found again.
        QCOMPARE(f.foundAgain, 2);
    }

    // Pictures that share a stem keep thumbnails of their own, also names that differ only in
    // the case of their extension: those are two files here.
    void sharedStemsGetTheirOwnThumbnails()
    {
        Fixture f;
        const QString folder = f.folder(QStringLiteral("Bilder"));
        // Two runs: first three pictures sharing a stem, then bild.pcx alone, which must not take
        // a name the first run used.
        f.picture(folder, QStringLiteral("bild.jpg"), Qt::yellow);
        f.picture(folder, QStringLiteral("bild.png"), Qt::blue);
        f.picture(folder, QStringLiteral("bild.JPG"), Qt::red);
        f.run(folder);
        f.picture(folder, QStringLiteral("bild.pcx"), Qt::green);
        f.run(folder);

        QCOMPARE(f.bild()->recordCount(), 4);
        // Only bild.JPG keeps the plain TN_bild.jpg. Each other picture with the stem gets its
        // lower-case suffix added, as TN_bild_<suffix>.jpg.
        const std::tuple<const char*, const char*, QColor> expected[] = {{"bild.JPG", "TN_bild.jpg", Qt::red},
                                                                         {"bild.jpg", "TN_bild_jpg.jpg", Qt::yellow},
                                                                         {"bild.png", "TN_bild_png.jpg", Qt::blue},
                                                                         {"bild.pcx", "TN_bild_pcx.jpg", Qt::green}};
        for (const auto& [name, thumb, colour] : expected) {
            const int row = f.row(folder, QLatin1String(name));
            QVERIFY2(row >= 0, name);
            QCOMPARE(f.value(row, "Thumbname").toString(), QLatin1String(thumb));
            QVERIFY2(near(thumbnailColour(folder + QStringLiteral("thumbnail/") + QLatin1String(thumb)), colour), name);
        }
    }

    // Pictures that cannot be done are passed over and listed; the rest of the folder is
    // imported, nothing half-made stays, and the next scan (once the cause is gone) takes them.
    // A name starting with '!' is written as a damaged picture. blocked: 1 = a file stands where
    // the thumbnail folder belongs, 2 = the cache cannot be made either.
    void importEdgeCases_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("catalogued"); // records of an older catalogue
        QTest::addColumn<int>("blocked");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("skipped");

        // 247 a's plus 1234.jpg make 255 bytes, and 125 ä's take 250 UTF-8 bytes, plus 5 for
        // x.png. TN_ plus stem plus .jpg would then reach 258 bytes, so these names must be
        // shortened. The two a-names also share their first 247 characters, which the shortening
        // must still keep apart.
        const QString a247(247, QLatin1Char('a'));
        const QStringList longNames{a247 + QStringLiteral("1234.jpg"), a247 + QStringLiteral("1235.jpg"),
                                    QString(125, QChar(u'ä')) + QStringLiteral("x.png")};
        // Writes b.jpg damaged; the run skips it and imports a and c.
        QTest::newRow("damaged picture in the middle")
            << QStringList{u"a.jpg"_s, u"!b.jpg"_s, u"c.jpg"_s} << QStringList() << 0
            << QStringList{u"a.jpg"_s, u"c.jpg"_s} << QStringList{u"b.jpg"_s};
        QTest::newRow("255-byte names") << longNames << QStringList() << 0 << longNames << QStringList();
        // Thumbnails go to the cache, and every picture is imported.
        QTest::newRow("thumbnail folder not writable: cache")
            << QStringList{u"a.jpg"_s, u"b.png"_s} << QStringList() << 1 << QStringList{u"a.jpg"_s, u"b.png"_s}
            << QStringList();
        // Neither place can take a thumbnail, so both pictures are skipped and no record is made.
        QTest::newRow("no place for thumbnails") << QStringList{u"a.jpg"_s, u"b.jpg"_s} << QStringList() << 2
                                                 << QStringList() << QStringList{u"a.jpg"_s, u"b.jpg"_s};
        // The old record IMG_7.jpg takes the real name IMG_7.JPG rather than giving way to a
        // second record.
        QTest::newRow("real name, old record renamed")
            << QStringList{u"IMG_7.JPG"_s, u"b.PNG"_s} << QStringList{u"IMG_7.jpg"_s} << 0
            << QStringList{u"IMG_7.JPG"_s, u"b.PNG"_s} << QStringList();
        // Two files match one old record. Both get a record, one of them the old one, as the count
        // of alt records in check shows.
        QTest::newRow("two names for one old record") << QStringList{u"x.JPG"_s, u"x.Jpg"_s} << QStringList{u"x.jpg"_s}
                                                      << 0 << QStringList{u"x.JPG"_s, u"x.Jpg"_s} << QStringList();
        // x.jpg exists as a file of its own, so the old record stays with it and x.JPG gets a new
        // record.
        QTest::newRow("old form that is a file of its own")
            << QStringList{u"x.jpg"_s, u"x.JPG"_s} << QStringList{u"x.jpg"_s} << 0
            << QStringList{u"x.JPG"_s, u"x.jpg"_s} << QStringList();
    }

    void importEdgeCases()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, catalogued);
        QFETCH(int, blocked);
        QFETCH(QStringList, records);
        QFETCH(QStringList, skipped);
        Fixture f;
        const QString folder = f.folder(QStringLiteral("Bilder"));
        const QString thumbFolder = folder + QStringLiteral("thumbnail/");
        QStringList names;
        for (QString name : files) {
            const bool damaged = name.startsWith(QLatin1Char('!'));
            if (damaged)
                name.remove(0, 1);
            names.append(name);
            if (damaged)
                QVERIFY(write(folder + name, encoded(filled(64, 48, Qt::red), "jpeg").left(300)));
            else
                f.picture(folder, name);
        }
        QDir().mkpath(thumbFolder);
        // Older records are inserted directly, each with the plain thumbnail name, a small
        // thumbnail file and the description alt, which check uses to count them.
        for (const QString& name : catalogued) {
            const QString thumb = QStringLiteral("TN_") + ImportRun::nameStem(name) + QStringLiteral(".jpg");
            QVERIFY(write(thumbFolder + thumb, encoded(filled(16, 12, Qt::red), "jpeg")));
            TableObject* t = f.bild();
            t->append();
            t->setValue(QStringLiteral("Dateipfad"), folderToFileUrl(folder));
            t->setValue(QStringLiteral("Dateiname"), name);
            t->setValue(QStringLiteral("Thumbname"), thumb);
            t->setValue(QStringLiteral("Beschreibung"), QStringLiteral("alt"));
            t->post();
        }
        // blocked 1 puts a plain file where the thumbnail folder belongs. blocked 2 also puts a
        // file at the cache root, so neither place can hold a thumbnail.
        if (blocked >= 1) {
            QVERIFY(QDir(thumbFolder).removeRecursively());
            QVERIFY(write(folder + QStringLiteral("thumbnail"), "kein Ordner"));
        }
        if (blocked >= 2)
            QVERIFY(write(f.dir.path() + QStringLiteral("/cache"), "kein Ordner"));

        // check captures blocked by reference, so the reset further down changes what the second
        // call expects.
        const auto check = [&](const QStringList& expectedRecords, const QStringList& expectedSkipped) {
            QStringList stored;
            int old = 0;
            QSet<QString> thumbs;
            for (int row = 0; row < f.bild()->recordCount(); ++row) {
                const QString name = f.value(row, "Dateiname").toString();
                const QString thumb = f.value(row, "Thumbname").toString();
                stored.append(name);
                // Counts the older records, which must all survive and none be doubled.
                old += f.value(row, "Beschreibung").toString() == QLatin1String("alt");
                QVERIFY2(QFile::exists(folder + name), qPrintable(name)); // the real name
                // Every thumbnail name must fit the 255-byte file-name limit.
                QVERIFY2(thumb.toUtf8().size() <= 255, qPrintable(thumb));
                QVERIFY2(!thumbs.contains(thumb), qPrintable(thumb));
                thumbs.insert(thumb);
                // Ordinary names keep the template, unless another picture has the stem.
                const QString stem = ImportRun::nameStem(name);
                const QString plain = QStringLiteral("TN_") + stem + QStringLiteral(".jpg");
                const auto sameStem = [&stem](const QString& other) { return ImportRun::nameStem(other) == stem; };
                // The plain form is expected only when it fits in 255 bytes and no other file in
                // the folder has the same stem.
                if (plain.toUtf8().size() <= 255 && std::count_if(names.begin(), names.end(), sameStem) == 1)
                    QCOMPARE(thumb, plain);
                // thumbnailFile gives the path where the thumbnail was put, either the thumbnail
                // folder or the cache. The image must load from that path.
                const QString file = QDir::cleanPath(Thumbnails::thumbnailFile(folderToFileUrl(folder), thumb));
                QVERIFY2(!QImage(file).isNull(), qPrintable(file));
                if (f.value(row, "Beschreibung").isNull()) // made by this test's runs
                    QVERIFY2(file.startsWith(blocked == 1 ? f.cacheRoot() : thumbFolder), qPrintable(file));
            }
            stored.sort();
            QStringList expected = expectedRecords;
            expected.sort();
            QCOMPARE(stored, expected);
            QCOMPARE(old, catalogued.size());
            QStringList passedOver;
            for (const SkippedPicture& picture : f.skipped) {
                passedOver.append(picture.name);
                QVERIFY2(picture.reason.contains(folder), qPrintable(picture.reason));
            }
            QCOMPARE(passedOver, expectedSkipped);
            // One thumbnail per record and nothing else: no leftovers of a failed write.
            int thumbnailFiles = 0;
            // Counts files in both places; a leftover temporary file from a failed write would
            // raise the count.
            for (const QString& place : {thumbFolder, f.cacheRoot()}) {
                QDirIterator it(place, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                for (; it.hasNext(); it.next())
                    ++thumbnailFiles;
            }
            QCOMPARE(thumbnailFiles, expectedRecords.size());
            const QByteArray page = f.page();
            QCOMPARE(page.count("<div align=\"center\">"), expectedRecords.size());
            const QByteArray cacheLink = QByteArray("src=\"file://") + QFile::encodeName(f.cacheRoot());
            // The page links to the cache only when the thumbnails went there.
            QCOMPARE(page.contains(cacheLink), blocked == 1);
        };

        f.run(folder);
        check(records, skipped);
        // A failing QVERIFY inside check only returns from the lambda. This check stops the test
        // before the second run.
        if (QTest::currentTestFailed())
            return;

        // Once the causes are gone the next scan imports the rest, and no picture twice.
        for (const QString& name : files) {
            if (name.startsWith(QLatin1Char('!')))
                f.picture(folder, name.mid(1));
        }
        QFile::remove(f.dir.path() + QStringLiteral("/cache"));
        if (blocked >= 2) {
            QFile::remove(folder + QStringLiteral("thumbnail"));
            // From now on check expects this test's thumbnails in the thumbnail folder.
            blocked = 0;
        }
        f.run(folder);
        // Every file name of the row is expected, with nothing skipped.
        check(names, {});
    }

    void longThumbnailNamesStayUniqueInTheirFolder()
    {
        // 251 b's plus .jpg; TN_ plus the stem plus .jpg would be 258 bytes, so the name is cut to
        // exactly 255.
        const QString name = QString(251, QLatin1Char('b')) + QStringLiteral(".jpg");
        // The second argument holds names already taken in the folder; an empty one means none.
        const QString first = Thumbnails::thumbnailName(name, {});
        QCOMPARE(first.toUtf8().size(), 255);
        QVERIFY(first.startsWith(QStringLiteral("TN_bbb")));
        // The same file name gives the same thumbnail name, wherever its folder is.
        QCOMPARE(Thumbnails::thumbnailName(name, {}), first);
        // Another suffix gives another name, even though the two shortened names start with the
        // same b's.
        QVERIFY(first != Thumbnails::thumbnailName(QString(251, QLatin1Char('b')) + QStringLiteral(".png"), {}));
        const QString second = Thumbnails::thumbnailName(name, {first});
        QVERIFY(second != first);
        QVERIFY(second.toUtf8().size() <= 255);
        QVERIFY(Thumbnails::thumbnailName(name, {first, second}).toUtf8().size() <= 255);
        QVERIFY(!QSet<QString>({first, second}).contains(Thumbnails::thumbnailName(name, {first, second})));
    }

    // Each picture folder has a cache folder of its own, named within the file-name limit.
    void cacheFoldersFitAndDiffer()
    {
        // 40 ü's take 80 bytes and 120 ß's take 240, so a name built from the whole path would
        // pass 255 bytes.
        const QString deep = QStringLiteral("file:///") + QString(40, QChar(u'ü')) + QStringLiteral("/Urlaub/") +
                             QString(120, QChar(u'ß')) + QStringLiteral("/Bilder/");
        const QStringList urls{deep, QStringLiteral("file:///a/x/Bilder/"), QStringLiteral("file:///b/x/Bilder/"),
                               QStringLiteral("file:////server/share/x/Bilder/")};
        QSet<QString> folders;
        for (const QString& url : urls) {
            const QString folder = Thumbnails::cacheFolder(url);
            QVERIFY2(folder.startsWith(Thumbnails::cacheRoot()), qPrintable(folder));
            // The folder's own name, without the root and without the trailing slash.
            const QString name = folder.mid(Thumbnails::cacheRoot().size()).chopped(1);
            QVERIFY2(!name.contains(QLatin1Char('/')) && name.toUtf8().size() <= 255, qPrintable(name));
            QVERIFY2(name.contains(QStringLiteral("Bilder")), qPrintable(name));
            folders.insert(folder);
        }
        // Four URLs give four folders, including a/x/Bilder and b/x/Bilder, which differ in one
        // letter.
        QCOMPARE(folders.size(), urls.size());
        QCOMPARE(Thumbnails::cacheFolder(urls[1]), Thumbnails::cacheFolder(QStringLiteral("file:///a/x/Bilder/")));
    }

    // A thumbnail is whole or not there: a write that fails (no folder, or the disk full, shown
    // by a file-size limit) leaves no cut-short file and keeps the one it would have replaced.
    void failedThumbnailWriteLeavesNothing()
    {
        QTemporaryDir dir;
        QString reason;
        const QString path = dir.filePath(QStringLiteral("fehlt/TN_a.jpg"));
        // The parent folder fehlt does not exist, so the write must fail with a reason and leave
        // no file behind.
        QVERIFY(!Thumbnails::writeThumbnail(path, "jpeg", &reason));
        QVERIFY(!reason.isEmpty());
        QVERIFY(!QFile::exists(path));

        const QString before = dir.filePath(QStringLiteral("TN_b.jpg"));
        QVERIFY(Thumbnails::writeThumbnail(before, "alt", &reason));
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        // A 4096-byte file-size limit makes a 64 KiB write fail the way a full disk would. SIGXFSZ
        // is ignored so that the write returns an error instead of the signal ending the process.
        const rlimit full{4096, limit.rlim_max};
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
        reason.clear();
        const bool written = Thumbnails::writeThumbnail(before, QByteArray(64 * 1024, 'x'), &reason);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(!written);
        QVERIFY(!reason.isEmpty());
        QFile kept(before);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("alt"));
        // Only TN_b.jpg remains, so no temporary file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"TN_b.jpg"_s});
    }

    void foldersAndEmptyFoldersGiveNoRecords()
    {
        Fixture f;
        const QString folder = f.folder(QStringLiteral("leer"));
        // A directory named ordner.jpg has a picture suffix but must give no record.
        QVERIFY(QDir(folder).mkdir(QStringLiteral("ordner.jpg")));
        f.run(folder);
        QCOMPARE(f.bild()->recordCount(), 0);
        QCOMPARE(f.state.GalleryFileCount, 0);
        // With no pictures the page holds only the heading, in the fixture's font, ending in CRLF.
        QCOMPARE(f.page(), QByteArray("<HTML><HEAD><p align=\"center\"><FONT face=\"Arial\" size=\"4\">Bildergalerie"
                                      "</font><font size=\"4\"></font></HEAD></p>\r\n"));
    }

    // The picked names come from daten.txt; unusual names get a record, a thumbnail and a block.
    void pickedPicturesWithUnusualNames()
    {
        Fixture f;
        // The space and the '#' in the folder name test how links are encoded.
        const QString folder = f.folder(QStringLiteral("Urlaub 2024 #1"));
        const QStringList names{QStringLiteral("Bär am See.jpg"), QStringLiteral("50% grau;§2.png"),
                                QStringLiteral("Ωmega?.jpg")};
        for (const QString& name : names)
            f.picture(folder, name);
        // This file is missing from daten.txt, so it must get no record.
        f.picture(folder, QStringLiteral("nicht gewählt.jpg"));
        QDir().mkpath(f.values.TempFolder);
        QVERIFY(write(f.values.TempFolder + QStringLiteral("daten.txt"), CodePage::encodeListFile(names)));

        f.run(folder, 1);

        QCOMPARE(f.bild()->recordCount(), 3);
        for (const QString& name : names) {
            const int row = f.row(folder, name);
            QVERIFY2(row >= 0, qPrintable(name));
            QVERIFY(QFile::exists(folder + QStringLiteral("thumbnail/") + f.value(row, "Thumbname").toString()));
        }
        const QByteArray page = f.page();
        // In links, '#' becomes %23, '%' becomes %25 and '?' becomes %3F, while ä and § stay
        // single bytes. Ω appears as its UTF-8 percent bytes in the link and as &#937; in the alt
        // text.
        QVERIFY(page.contains("/Urlaub 2024 %231/B\xE4r am See.jpg\"><IMG alt=\"B\xE4r am See.jpg\""));
        QVERIFY(page.contains("/Urlaub 2024 %231/50%25 grau;\xA7"
                              "2.png\"><IMG alt=\"50% grau;\xA7"
                              "2.png\""));
        QVERIFY(page.contains("/Urlaub 2024 %231/%CE%A9mega%3F.jpg\"><IMG alt=\"&#937;mega?.jpg\""));
        QVERIFY(page.contains("/thumbnail/TN_%CE%A9mega%3F.jpg\""));
    }

    void progressBeforeEachOf12Pictures()
    {
        Fixture f;
        const QString folder = f.folder(QStringLiteral("zwoelf"));
        for (int i = 1; i <= 12; ++i)
            f.picture(folder, QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
        f.run(folder);
        // One report comes before each picture: i*100/12 rounded down for i = 0 to 11. For example
        // 1 gives 8, 3 gives 25 and 11 gives 91, and there is no 100 in the list.
        QCOMPARE(f.progress, (QList<int>{0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91}));
        // With the 5 passed to ImportRun in run(), pages 1 and 2 take ten pictures and page 3 the
        // last two.
        QCOMPARE(f.page(3).count("<div align=\"center\">"), 2);
    }

    void namesSortByCollationIgnoringCase()
    {
        QStringList names{QStringLiteral("b.jpg"), QStringLiteral("Z.jpg"), QStringLiteral("a.png"),
                          QStringLiteral("ä.jpg"), QStringLiteral("A.jpg")};
        ImportRun::sortNames(names);
        // Case is ignored. ä.jpg comes before a.png because collation compares the base letters
        // first (j before p) and looks at the accent only on a tie, as between A.jpg and ä.jpg.
        QCOMPARE(names, (QStringList{QStringLiteral("A.jpg"), QStringLiteral("ä.jpg"), QStringLiteral("a.png"),
                                     QStringLiteral("b.jpg"), QStringLiteral("Z.jpg")}));
    }
};

// No window is used, so a GUI-less application object runs the tests.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
