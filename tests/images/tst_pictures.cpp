/*
 * Checks the picture module against Qt Test: thumbnail sizing and encoding, EXIF orientation,
 * transparency, PCX and TGA reading, the ImageMagick coder choice, error messages, the refusal of
 * oversized pictures, scaled loading of large pictures and the file dialog filter. Each
 * data-driven test builds picture bytes in memory with the fixtures and writes them into a
 * QTemporaryDir. It then calls Pictures::MakeThumbnail, loadPicture or measurePicture and compares
 * sizes, error texts and colours. The helpers in the anonymous namespace read or forge JPEG frame
 * headers and compare colours within a tolerance.
 */
#include "PictureFixtures.h"
#include "images/Pictures.h"
#include "images/magick/MagickImagePlugin.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace PictureFixtures;

namespace {

// The marker that starts the frame: C0 baseline, C2 progressive; and the number of components.
std::pair<uchar, int> frameOf(const QByteArray& jpeg)
{
    // Starting at 2 skips the JPEG start-of-image marker. Requiring i + 9 inside the data keeps
    // the component-count byte readable: after FF and the marker come length (2), precision (1),
    // height (2), width (2) and then the count at i + 9. Only the first frame marker found is
    // reported.
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = uchar(jpeg[i + 1]);
        if (uchar(jpeg[i]) == 0xFF && marker >= 0xC0 && marker <= 0xC2)
            return {marker, int(uchar(jpeg[i + 9]))};
    }
    // No frame marker yields marker 0, which fails the later comparison with 0xC0 instead of
    // reading out of range.
    return {0, 0};
}

// A small JPEG whose frame header declares width × height pixels.
QByteArray jpegDeclaring(quint16 width, quint16 height)
{
    // The real scan stays 16×16, so the file is tiny while its header claims any size up to 65535
    // per side.
    QByteArray jpeg = encoded(filled(16, 16, Qt::gray), "jpeg");
    // From the baseline frame marker, height sits at offset 5 and width at offset 7, both
    // big-endian as JPEG requires.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    qToBigEndian<quint16>(height, jpeg.data() + frame + 5);
    qToBigEndian<quint16>(width, jpeg.data() + frame + 7);
    return jpeg;
}

// The tolerance of 24 per channel absorbs JPEG loss and scaling blur; alpha is not compared.
bool near(QRgb a, const QColor& b)
{
    return std::abs(qRed(a) - b.red()) < 24 && std::abs(qGreen(a) - b.green()) < 24 &&
           std::abs(qBlue(a) - b.blue()) < 24;
}

} // namespace

// Qt Test runs each private slot as a test; a slot with the suffix _data supplies the rows that
// its namesake fetches with QFETCH.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the fit into a 160×120 box that keeps the aspect ratio. For example 1600×1200
    // scales by 0.1 to 160×120, while 1200×1600 is limited by height (120/1600 = 0.075) to 90×120.
    void thumbnailSizes_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("1600x1200 jpeg") << QSize(1600, 1200) << QSize(160, 120) << QByteArray("jpeg");
        QTest::newRow("1200x1600 jpeg") << QSize(1200, 1600) << QSize(90, 120) << QByteArray("jpeg");
        // Pictures already inside the box keep their size.
        QTest::newRow("100x50 png, never enlarged") << QSize(100, 50) << QSize(100, 50) << QByteArray("png");
        QTest::newRow("640x480 bmp") << QSize(640, 480) << QSize(160, 120) << QByteArray("bmp");
        QTest::newRow("120x90 png") << QSize(120, 90) << QSize(120, 90) << QByteArray("png");
        QTest::newRow("160x120 jpeg") << QSize(160, 120) << QSize(160, 120) << QByteArray("jpeg");
        // The scale is min(160/320, 120/237) = 0.5, giving a height of 118.5, which the expected
        // value shows rounding down to 118.
        QTest::newRow("320x237: 118.5 rounds to even") << QSize(320, 237) << QSize(160, 118) << QByteArray("png");
        // A scale of 160/4000 = 0.04 gives a height of 0.12, and the expected 1 shows that the
        // height never drops to zero.
        QTest::newRow("4000x3 sliver keeps a pixel") << QSize(4000, 3) << QSize(160, 1) << QByteArray("png");
    }

    // The thumbnail is a colour baseline JPEG of the fitted size, whatever the picture's format.
    void thumbnailSizes()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, thumbnail);
        QFETCH(QByteArray, format);
        // The pure size computation is checked first, so a sizing error shows apart from any
        // decoding problem.
        QCOMPARE(Pictures::thumbnailSize(picture, 160, 120), thumbnail);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bild.") + QString::fromLatin1(format));
        QImage image(picture, QImage::Format_Grayscale8);
        image.fill(128);
        QVERIFY(write(path, encoded(image, format.constData())));
        const Pictures::Thumbnail made = Pictures::MakeThumbnail(path, 160, 120);
        QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
        QCOMPARE(made.pictureSize, picture);
        QCOMPARE(made.image.size(), thumbnail);
        QCOMPARE(QImage::fromData(made.jpeg, "jpeg").size(), thumbnail);
        // Rejects progressive or extended frames as well as grey output.
        const auto [marker, components] = frameOf(made.jpeg);
        QCOMPARE(marker, uchar(0xC0));
        QCOMPARE(components, 3); // colour, even for a grey picture
    }

    void thumbnailFollowsTheStoredOrientation()
    {
        // Stored wide, red left and blue right; shown turned a quarter clockwise: red on top.
        QImage stored = filled(1600, 1200, Qt::blue);
        // Paints the left half (x < 800) red over the blue fill.
        for (int y = 0; y < 1200; ++y) {
            for (int x = 0; x < 800; ++x)
                stored.setPixel(x, y, qRgb(255, 0, 0));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hoch.jpg"));
        // Orientation 6 means the picture is shown after a quarter turn clockwise, so the stored
        // 1600×1200 becomes 1200×1600 and its thumbnail becomes 90×120.
        QVERIFY(write(path, jpegWithOrientation(stored, 6)));
        const Pictures::Thumbnail made = Pictures::MakeThumbnail(path, 160, 120);
        QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
        QCOMPARE(made.pictureSize, QSize(1200, 1600));
        const QImage shown = QImage::fromData(made.jpeg, "jpeg");
        QCOMPARE(shown.size(), QSize(90, 120));
        // Column 45 is the horizontal centre of the 90-pixel width. Rows 10 and 110 lie well
        // inside the top and bottom halves.
        QVERIFY(near(shown.pixel(45, 10), Qt::red));
        QVERIFY(near(shown.pixel(45, 110), Qt::blue));
    }

    void transparencyLiesOnWhite()
    {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // JPEG has no alpha, so a fully transparent picture must come out as white rather than
        // black.
        const QImage made = QImage::fromData(Pictures::encodeThumbnail(image), "jpeg");
        QVERIFY(near(made.pixel(20, 15), Qt::white));
    }

    // Formats Qt reads itself (TGA) and through the program's own reader (PCX), by content.
    void readsPcxAndTga_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The top half (y < 150) is yellow and the bottom half green. At the 0.4 scale to 160×120,
        // row 20 falls in the yellow part and row 100 in the green part.
        QImage picture = filled(400, 300, QColor(0, 160, 0));
        for (int y = 0; y < 150; ++y) {
            for (int x = 0; x < 400; ++x)
                picture.setPixel(x, y, qRgb(250, 200, 0));
        }
        QTest::newRow("pcx") << QStringLiteral("bild.pcx") << pcx(picture);
        // The upper-case extension must lead to the same reader as the lower-case one.
        QTest::newRow("pcx with upper-case name") << QStringLiteral("BILD.PCX") << pcx(picture);
        QTest::newRow("tga") << QStringLiteral("bild.tga") << tga(picture);
        // Eight zero bytes for the two offsets plus the 18-byte signature make the 26-byte footer
        // of the TGA 2.0 format.
        QTest::newRow("tga 2.0 with footer")
            << QStringLiteral("bild.tga") << tga(picture) + QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.\0", 18);
    }

    void readsPcxAndTga()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(write(path, bytes));
        const Pictures::Thumbnail made = Pictures::MakeThumbnail(path, 160, 120);
        QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
        QCOMPARE(made.pictureSize, QSize(400, 300));
        QCOMPARE(made.image.size(), QSize(160, 120));
        QVERIFY(near(made.image.pixel(80, 20), QColor(250, 200, 0)));
        QVERIFY(near(made.image.pixel(80, 100), QColor(0, 160, 0)));
    }

    // Only a signature of an allowed format leads to ImageMagick, and only to that one coder.
    void readerAllowsOnlyItsFormats_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("coder");
        // Padding makes every head longer than the 512 bytes passed to coderFor, so each row sees
        // a full-length prefix.
        const QByteArray pad(600, '\0');
        QTest::newRow("pcx") << pcx(filled(4, 4, Qt::red)) << QByteArray("PCX");
        QTest::newRow("psd") << QByteArray("8BPS\0\1", 6) + pad << QByteArray("PSD");
        QTest::newRow("psb") << QByteArray("8BPS\0\2", 6) + pad << QByteArray("PSB");
        QTest::newRow("xcf") << QByteArray("gimp xcf v011\0") + pad << QByteArray("XCF");
        QTest::newRow("heic") << QByteArray("\0\0\0\x18"
                                            "ftypheic\0\0\0\0mif1heic",
                                            24) +
                                     pad
                              << QByteArray("HEIC");
        QTest::newRow("avif") << QByteArray("\0\0\0\x1C"
                                            "ftypavif\0\0\0\0mif1miafavif",
                                            28) +
                                     pad
                              << QByteArray("AVIF");
        // An empty expected coder means the handler must decline the data.
        QTest::newRow("mp4 is no picture") << QByteArray("\0\0\0\x18"
                                                         "ftypisom\0\0\0\0isomavc1",
                                                         24) +
                                                  pad
                                           << QByteArray();
        QTest::newRow("miff") << QByteArray("id=ImageMagick\n") + pad << QByteArray();
        QTest::newRow("postscript") << QByteArray("%!PS-Adobe-3.0\n") + pad << QByteArray();
        QTest::newRow("svg") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>") + pad << QByteArray();
        QTest::newRow("text with a leading line feed") << QByteArray("\nHallo Welt") + pad << QByteArray();
    }

    void readerAllowsOnlyItsFormats()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, coder);
        // Only the first 512 bytes are given, so the choice must rest on the signature alone.
        QCOMPARE(MagickImageHandler::coderFor(head.left(512)), coder);
    }

    // The message names the file and why it cannot be read.
    void unreadablePicturesNameTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray jpeg = encoded(filled(64, 48, Qt::red), "jpeg");
        // Keeping the first third leaves a valid header but a truncated scan.
        QTest::newRow("damaged jpeg") << QStringLiteral("kaputt.jpg") << jpeg.left(jpeg.size() / 3)
                                      << QStringLiteral("Die JPEG-Daten sind beschädigt oder unvollständig.");
        // Cutting at 140 bytes leaves the 128-byte PCX header and only 12 bytes of pixel data.
        QTest::newRow("damaged pcx") << QStringLiteral("kaputt.pcx") << pcx(filled(64, 48, Qt::red)).left(140)
                                     << QStringLiteral("Die PCX-Daten sind beschädigt oder unvollständig.");
        QTest::newRow("text named like a picture") << QStringLiteral("brief.jpg") << QByteArray("Sehr geehrte Damen\n")
                                                   << QStringLiteral("Der Inhalt ist in keinem bekannten Bildformat.");
        QTest::newRow("image magick file named pcx")
            << QStringLiteral("x.pcx") << QByteArray("id=ImageMagick\n:\x1A")
            << QStringLiteral("Der Inhalt ist in keinem bekannten Bildformat.");
        QTest::newRow("empty") << QStringLiteral("leer.png") << QByteArray() << QStringLiteral("Die Datei ist leer.");
        QTest::newRow("missing") << QStringLiteral("fehlt.jpg") << QByteArray("-")
                                 << QStringLiteral("Die Datei ist nicht vorhanden.");
        QTest::newRow("folder") << QStringLiteral("ordner.jpg") << QByteArray("/")
                                << QStringLiteral("Das ist ein Ordner, keine Bilddatei.");
    }

    void unreadablePicturesNameTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (bytes == "/")
            QVERIFY(QDir().mkdir(path));
        else if (bytes != "-")
            QVERIFY(write(path, bytes) || bytes.isEmpty());
        // The full temporary path goes into the message, so the whole text must match for
        // MakeThumbnail and for loadPicture alike.
        const QString expected = QStringLiteral("Das Bild „%1“ kann nicht gelesen werden: %2").arg(path, reason);
        const Pictures::Thumbnail made = Pictures::MakeThumbnail(path, 160, 120);
        // A failed thumbnail carries no JPEG bytes, only the error.
        QVERIFY(made.jpeg.isEmpty());
        QCOMPARE(made.error, expected);
        QCOMPARE(Pictures::loadPicture(path, QSize(800, 600)).error, expected);
    }

    // A few bytes can declare a picture far beyond memory; every reader refuses it from its
    // header, before decoding, whether the picture is to be thumbnailed, shown or measured.
    void oversizedPicturesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("declared");
        // Every declared size exceeds the 250-megapixel cap named in the message. For example
        // 20000×15000 is 300 MP and 65535×40000 is about 2 621 MP.
        QTest::newRow("png bomb") << QStringLiteral("bombe.png") << pngDeclaring(40000, 40000) << QSize(40000, 40000);
        QTest::newRow("jpeg") << QStringLiteral("riesig.jpg") << jpegDeclaring(20000, 15000) << QSize(20000, 15000);
        QByteArray huge = pcx(filled(4, 4, Qt::red));
        // The PCX header stores the inclusive right and bottom edges at offsets 8 and 10, so 59999
        // declares 60000 pixels per side.
        qToLittleEndian<quint16>(59999, huge.data() + 8);
        qToLittleEndian<quint16>(59999, huge.data() + 10);
        QTest::newRow("pcx, the program's own reader") << QStringLiteral("riesig.pcx") << huge << QSize(60000, 60000);
        QByteArray oldTga = tga(filled(4, 4, Qt::red));
        // The TGA header holds width at offset 12 and height at offset 14, little-endian; without
        // a footer only this header tells the size.
        qToLittleEndian<quint16>(65535, oldTga.data() + 12);
        qToLittleEndian<quint16>(40000, oldTga.data() + 14);
        QTest::newRow("tga without footer") << QStringLiteral("riesig.tga") << oldTga << QSize(65535, 40000);
    }

    void oversizedPicturesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, declared);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(write(path, bytes));
        // The message reports the size declared in the header, not anything decoded.
        const QString expected = QStringLiteral("Das Bild „%1“ ist zu groß (%2 × %3 Pixel; höchstens 250 Megapixel).")
                                     .arg(path)
                                     .arg(declared.width())
                                     .arg(declared.height());
        const Pictures::Thumbnail made = Pictures::MakeThumbnail(path, 160, 120);
        QVERIFY(made.jpeg.isEmpty());
        QCOMPARE(made.error, expected);
        QCOMPARE(Pictures::loadPicture(path, QSize(1920, 1080)).error, expected);
        // Without a box the load is refused as well, not only the scaled one.
        QCOMPARE(Pictures::loadPicture(path).error, expected);
        const Pictures::Measured measured = Pictures::measurePicture(path);
        QCOMPARE(measured.error, expected);
        // A refused measurement leaves the size invalid rather than reporting the declared one.
        QVERIFY(!measured.size.isValid());
    }

    // Pictures beyond Qt's usual allocation limit open, decoded no larger than the box they are
    // shown in where the format allows; their size is always the full one from the header.
    void largePicturesOpenScaled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("shown");
        const QColor colour(40, 90, 200);
        // 8000×6000 fits into 1920×1080 by min(0.24, 0.18) = 0.18, which gives 1440×1080; the
        // thumbnail box gives 0.02 and 160×120.
        const QByteArray jpeg48 = encoded(filled(8000, 6000, colour), "jpeg");
        QTest::newRow("48 MP jpeg in a full-HD box")
            << QStringLiteral("foto.jpg") << jpeg48 << QSize(1920, 1080) << QSize(8000, 6000) << QSize(1440, 1080);
        QTest::newRow("48 MP jpeg in a thumbnail box")
            << QStringLiteral("foto.jpg") << jpeg48 << QSize(160, 120) << QSize(8000, 6000) << QSize(160, 120);
        // After orientation 6 the full size is 3000×4000, and 1080/4000 = 0.27 gives 810×1080.
        QTest::newRow("turned jpeg") << QStringLiteral("hoch.jpg") << jpegWithOrientation(filled(4000, 3000, colour), 6)
                                     << QSize(1920, 1080) << QSize(3000, 4000) << QSize(810, 1080);
        const QByteArray png36 = encoded(filled(6000, 6000, colour), "png");
        QTest::newRow("36 MP png in a box")
            << QStringLiteral("grafik.png") << png36 << QSize(1920, 1080) << QSize(6000, 6000) << QSize(1080, 1080);
        // An empty QSize box asks for the picture at its full size.
        QTest::newRow("36 MP png at full size")
            << QStringLiteral("grafik.png") << png36 << QSize() << QSize(6000, 6000) << QSize(6000, 6000);
        QTest::newRow("webp in a box") << QStringLiteral("foto.webp") << encoded(filled(4000, 3000, colour), "webp")
                                       << QSize(1920, 1080) << QSize(4000, 3000) << QSize(1440, 1080);
    }

    void largePicturesOpenScaled()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, box);
        QFETCH(QSize, full);
        QFETCH(QSize, shown);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(write(path, bytes));
        const Pictures::Loaded loaded = Pictures::loadPicture(path, box);
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        QCOMPARE(loaded.size, full);
        QCOMPARE(loaded.image.size(), shown);
        // The centre pixel must keep the fill colour after scaling.
        QVERIFY(near(loaded.image.pixel(shown.width() / 2, shown.height() / 2), QColor(40, 90, 200)));
        // Measuring reports the full header size even for pictures that load scaled.
        const Pictures::Measured measured = Pictures::measurePicture(path);
        QCOMPARE(measured.size, full);
        QVERIFY(measured.error.isEmpty());
    }

    void dialogFilterOffersEveryReadableFormat()
    {
        const QString filter = Pictures::dialogFilter();
        QVERIFY(filter.startsWith(QStringLiteral("Alle Bilddateien (")));
        // Only the first filter entry, before ";;", is searched, and both "*.jpg" and "*.JPG" must
        // appear in it.
        for (const char* pattern : {"*.jpg", "*.JPG", "*.png", "*.tga", "*.tif", "*.bmp", "*.gif", "*.pcx", "*.psd"})
            QVERIFY2(filter.section(QStringLiteral(";;"), 0, 0).contains(QLatin1String(pattern)), pattern);
        // The last entry must be the catch-all for every file.
        QVERIFY(filter.endsWith(QStringLiteral(";;Alle Dateien (*)")));
    }
};

// Runs the tests under a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TestPictures)
#include "tst_pictures.moc"
