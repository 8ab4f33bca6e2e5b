// The zoom benchmark's measuring program. Each mode runs once and prints key=value lines; the
// script bench/zoom runs it in fresh processes, alternates it with vipsthumbnail and takes
// medians.
//
//   bench_zoom make-photo PATH        an 8064 × 6048 JPEG with the detail of a photograph
//   bench_zoom make-bomb PATH         a PNG of 40000 × 40000 black pixels, about 4.7 MB
//   bench_zoom zoom PICTURE WORK      the zoom command on the image page, 1920 × 1080
//   bench_zoom bomb PICTURE           the thumbnail of the bomb, refused

#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "images/ImagePage.h"
#include "images/Pictures.h"
#include "platform/CommandGuard.h"
#include "platform/Context.h"
#include "platform/FileUrl.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

void print(const char* key, double value, int decimals = 1)
{
    std::printf("%s=%s\n", key, QByteArray::number(value, 'f', decimals).constData());
    std::fflush(stdout);
}

// Sorts a copy. An odd count gives the middle value; an even one averages the two middle values:
// 4, 1, 3, 2 gives 2.5. Empty input gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Counts every reported error; zoomMode returns 1 when any is counted.
class PrintReporter final : public ErrorReporter
{
public:
    void showError(const QString& message) override
    {
        ++failures;
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    int failures = 0;
};

// A field of /proc/self/status, in MB.
double statusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Starts the peak of resident memory afresh from the current level.
void resetPeak()
{
    // If the file can't be opened, nothing happens and the peak stays where it was.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

int makePhoto(const QString& path)
{
    // Smooth shapes, edges and grain: entropy like a camera's picture, not a flat colour.
    QImage image(8064, 6048, QImage::Format_RGB32);
    // A fixed seed gives the same grain, and so the same picture, on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // a lies between −3 and 3, so red before grain and edge ranges from about 15 to 225.
            const double a = std::sin(x / 53.0) + std::sin((x + 2 * y) / 211.0) + std::cos(y / 97.0);
            // bounded(24) gives 0 to 23, so grain runs from −12 to 11.
            const int grain = int(random.bounded(24)) - 12;
            // A checkerboard of 300 × 240 tiles adds 40 to red and takes 20 from blue on every
            // other tile.
            const int edge = ((x / 300 + y / 240) % 2) * 40;
            line[x] = qRgb(std::clamp(int(120 + 35 * a) + grain + edge, 0, 255),
                           std::clamp(int(110 + 30 * std::sin(x / 31.0 + y / 47.0)) + grain, 0, 255),
                           std::clamp(int(100 - 30 * a) + grain - edge / 2, 0, 255));
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(image) ? 0 : 1;
}

// A PNG chunk: the data length big-endian, the four type bytes, the data, then a CRC-32 over the
// type and data.
QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                          crc.data());
    return out + body + crc;
}

int makeBomb(const QString& path)
{
    constexpr quint32 side = 40000;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(side, header.data());
    qToBigEndian<quint32>(side, header.data() + 4);
    // Bit depth 8; the remaining bytes stay zero for compression, filter and interlace.
    header[8] = 8;
    header[9] = 2; // RGB
    // Every row: filter byte 0 and black pixels, deflated as one stream.
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        return 1;
    // 40000 × 3 + 1 = 120001 bytes per row, all zero: filter type 0 followed by black pixels.
    std::vector<Bytef> row(side * 3 + 1, 0);
    std::vector<Bytef> out(1 << 20);
    QByteArray data;
    for (quint32 y = 0; y < side; ++y) {
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        // Only the last row finishes the stream, so all rows deflate into one IDAT.
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            data.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }
    deflateEnd(&z);
    QFile file(path);
    // The signature, then one IHDR, a single IDAT holding all 40000 rows deflated, and IEND.
    const QByteArray png =
        QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", {});
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size() ? 0 : 1;
}

int zoomMode(const QString& picture, const QString& work)
{
    QDir().mkpath(work);
    const QString db = work + QStringLiteral("/media.db");
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(db + QLatin1String(suffix));
    Catalogue::create(db);
    auto data = std::make_unique<DataModule>(db);
    data->DataModuleCreate();

    const QFileInfo info(picture);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    // photo.jpg gets TN_photo.jpg; completeBaseName keeps inner dots, so a.b.jpg gives TN_a.b.jpg.
    const QString thumbName = QStringLiteral("TN_") + info.completeBaseName() + QStringLiteral(".jpg");
    ensureFolder(folder + QStringLiteral("thumbnail"));
    const Pictures::Thumbnail thumb = Pictures::MakeThumbnail(picture, 160, 120);
    QFile thumbFile(folder + QStringLiteral("thumbnail/") + thumbName);
    if (!thumb.error.isEmpty() || !thumbFile.open(QIODevice::WriteOnly) || thumbFile.write(thumb.jpeg) < 0) {
        std::fprintf(stderr, "no thumbnail: %s\n", qPrintable(thumb.error));
        return 1;
    }
    // Closed so the thumbnail is complete on disk before the page reads it.
    thumbFile.close();
    TableObject* t = data->MSBild;
    t->append();
    t->setValue(QStringLiteral("Dateipfad"), folderToFileUrl(folder));
    t->setValue(QStringLiteral("Dateiname"), info.fileName());
    t->setValue(QStringLiteral("Thumbname"), thumbName);
    t->post();
    // The single record is made current before the page is built on the data.
    t->first();

    PrintReporter reporter;
    CommandGuard::setReporter(&reporter);
    AppContext context;
    ImagePage page(data.get(), &context);
    page.resize(1920, 1080);
    page.show();
    QApplication::processEvents();

    // The click on the thumbnail, until the large picture is painted; the next click closes it.
    auto zoom = [&page] {
        QElapsedTimer timer;
        timer.start();
        CommandGuard::run([&page] { page.Image1Click(); });
        page.Image2->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        CommandGuard::run([&page] { page.Image1Click(); });
        QApplication::processEvents();
        return ms;
    };
    // This first run is left out of the results.
    zoom(); // the readers' plugins are loaded once
    QApplication::processEvents();
    // The peak is reset after the warm-up and the baseline taken, so the first loading stays out
    // of the figure.
    resetPeak();
    const double before = statusMb("VmRSS:");
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i)
        ms.push_back(zoom());
    const double peak = statusMb("VmHWM:");
    CommandGuard::setReporter(nullptr);
    // Any reported failure ends the run before a figure is printed.
    if (reporter.failures > 0)
        return 1;
    print("zoom_ms", median(ms), 1);
    // The peak minus the baseline: a baseline of 150 MB and a peak of 400 MB print 250.0.
    print("zoom_peak_rss_mb", peak - before, 1);
    print("shown_width", page.Image2->pixmap().width(), 0);
    return 0;
}

int bombMode(const QString& picture)
{
    // No page is built in this mode, so the readers are registered here, before the first
    // MakeThumbnail.
    Pictures::registerReaders();
    std::vector<double> ms;
    QString error;
    // Nine timed attempts; the median is the fifth fastest.
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer timer;
        timer.start();
        error = Pictures::MakeThumbnail(picture, 160, 120).error;
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::fprintf(stderr, "%s\n", qPrintable(error));
    // An empty error means a thumbnail was made instead of refused, which fails the run.
    if (error.isEmpty())
        return 1;
    print("bomb_refused_ms", median(ms), 2);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("make-photo"))
        return makePhoto(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("make-bomb"))
        return makeBomb(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("zoom"))
        return zoomMode(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("bomb"))
        return bombMode(args[2]);
    // Any other argument count or mode prints the usage and returns 2.
    std::fprintf(stderr, "usage: bench_zoom make-photo|make-bomb PATH | zoom PICTURE WORK | bomb PICTURE\n");
    return 2;
}
