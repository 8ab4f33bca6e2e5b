#include "images/PictureReader.h"

#include "images/Pictures.h"
#include "images/magick/MagickImagePlugin.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QMutex>

#include <webp/decode.h>

#include <memory>
#include <mutex>
#include <optional>

static_assert(PictureReader::maxPixels == MagickImageHandler::maxPixels);

namespace {

// Qt's readers refuse a decoded picture above this many bytes unless told otherwise.
constexpr qint64 defaultLimitBytes = qint64(128) << 20;
// What a picture read at full size may take, one at a time: 250 megapixels of 32-bit pixels.
constexpr int largeLimitMb = 1024;

// Pictures that must be decoded at more than Qt's usual limit take turns, so that a run on
// several threads never holds more than one of them in memory.
QMutex& largeDecodeTurn()
{
    static QMutex turn;
    return turn;
}

qint64 area(const QSize& size)
{
    return qint64(size.width()) * size.height();
}

QString readError(const QString& path, const QString& reason)
{
    return QStringLiteral("Das Bild „%1“ kann nicht gelesen werden: %2").arg(path, reason);
}

// Why a file cannot serve as a picture, before any reader is asked.
QString fileProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return readError(path, QStringLiteral("Die Datei ist nicht vorhanden."));
    if (info.isDir())
        return readError(path, QStringLiteral("Das ist ein Ordner, keine Bilddatei."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readError(path, file.errorString());
    if (file.size() == 0)
        return readError(path, QStringLiteral("Die Datei ist leer."));
    return {};
}

QString tooLargeForMemory(const QString& path, const QSize& size, const QByteArray& format)
{
    return readError(path, QStringLiteral("Mit %1 × %2 Pixeln braucht das Bild mehr Speicher, als das Lesen "
                                          "von %3-Dateien bekommt.")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(QString::fromLatin1(format).toUpper()));
}

QString tooSlow(const QString& path, int timeLimitMs)
{
    return readError(path, QStringLiteral("Das Entpacken der Bilddaten dauert länger als %1 s; die Datei ist "
                                          "beschädigt oder ungewöhnlich aufwendig gespeichert.")
                               .arg(QLocale().toString(timeLimitMs / 1000.0)));
}

// The reason a reader gives, in words that tell a damaged file from an unknown format. Readers
// take a file's extension at its word, so the content is looked at again.
QString readerReason(const QString& path, QImageReader::ImageReaderError error)
{
    QByteArray format;
    if (error == QImageReader::InvalidDataError || error == QImageReader::UnsupportedFormatError ||
        error == QImageReader::UnknownError) {
        format = QImageReader::imageFormat(path);
        if (format.isEmpty())
            return QStringLiteral("Der Inhalt ist in keinem bekannten Bildformat.");
    }
    const QString name = QString::fromLatin1(format).toUpper();
    switch (error) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("Die Datei ist nicht vorhanden.");
    case QImageReader::DeviceError:
        return QStringLiteral("Die Datei lässt sich nicht lesen.");
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("Der Inhalt ist in keinem bekannten Bildformat.");
    case QImageReader::InvalidDataError:
        return QStringLiteral("Die %1-Daten sind beschädigt oder unvollständig.").arg(name);
    case QImageReader::UnknownError:
        break;
    }
    return QStringLiteral("Die %1-Daten lassen sich nicht entpacken.").arg(name);
}

// TGA files without the version 2.0 footer, which Qt's reader refuses, go to the program's own.
bool isOlderTga(const QString& path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("tga"), Qt::CaseInsensitive) != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A version 2.0 file ends in a 26-byte footer whose last 18 bytes are this signature.
    if (file.size() < 18 + 26 || !file.seek(file.size() - 18))
        return true;
    return file.read(18) != QByteArray("TRUEVISION-XFILE.\0", 18);
}

// A file read through this device stops delivering data once its time is up, so that a decoder
// working through a slow picture ends early instead of holding its caller. A QFile still, so
// that readers take the format from its name as they do for any file.
class DeadlineFile final : public QFile
{
public:
    explicit DeadlineFile(const QString& path)
        : QFile(path)
    {}

    bool openFile() { return open(QIODevice::ReadOnly); }
    void startClock(int ms) { m_deadline = QDeadlineTimer(ms); }
    const QDeadlineTimer& deadline() const { return m_deadline; }
    bool expired() const { return m_expired; }
    void setJpeg(bool jpeg) { m_jpeg = jpeg; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!m_deadline.hasExpired())
            return QFile::readData(data, maxSize);
        m_expired = true;
        if (!m_jpeg || maxSize < 2)
            return -1;
        // A JPEG decoder takes the end of its data as the end of the picture and still works
        // through all it has gathered; a second start-of-image marker stops it at once.
        for (qint64 i = 0; i + 1 < maxSize; i += 2) {
            data[i] = char(0xFF);
            data[i + 1] = char(0xD8);
        }
        return maxSize & ~qint64(1);
    }

private:
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    bool m_expired = false;
    bool m_jpeg = false;
};

// The picture fitted into target. A very large picture is first brought near the target
// cheaply; the smooth step that follows hides the roughness.
QImage fittedTo(QImage image, const QSize& target)
{
    if (!target.isValid() || image.size() == target)
        return image;
    if (image.width() > 4 * target.width() && image.height() > 4 * target.height())
        image = image.scaled(target * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// WebP scaled by its own decoder, which shrinks each row as it is decoded: only the small
// picture is ever held. Fed in slices so that the time limit is watched.
std::optional<QImage> readWebpScaled(DeadlineFile& device, const QSize& target)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) || !device.seek(0))
        return std::nullopt;
    const QByteArray head = device.peek(4096);
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()), &config.input) !=
            VP8_STATUS_OK ||
        config.input.has_animation)
        return std::nullopt; // left to Qt's reader
    QImage image(target, config.input.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    config.options.use_scaling = 1;
    config.options.scaled_width = target.width();
    config.options.scaled_height = target.height();
    // QImage's 32-bit pixels lie in memory as B, G, R, A on this byte order.
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    const std::unique_ptr<WebPIDecoder, decltype(&WebPIDelete)> decoder(WebPIDecode(nullptr, 0, &config), &WebPIDelete);
    if (!decoder)
        return QImage();
    QByteArray slice;
    for (;;) {
        slice = device.read(256 * 1024);
        if (slice.isEmpty())
            return QImage(); // ended early, or the time is up
        const VP8StatusCode status =
            WebPIAppend(decoder.get(), reinterpret_cast<const uint8_t*>(slice.constData()), size_t(slice.size()));
        if (status == VP8_STATUS_OK)
            return image;
        if (status != VP8_STATUS_SUSPENDED)
            return QImage();
    }
}

// Reads the Magick reader's TGA files that Qt's reader refuses; the same guards as the rest.
PictureReader::Result readOlderTga(const QString& file, const QSize& box, int timeLimitMs)
{
    PictureReader::Result result;
    DeadlineFile device(file);
    MagickImageHandler handler;
    if (device.openFile()) {
        handler.setDevice(&device);
        handler.setFormat("tga");
    }
    if (!device.isOpen() || !handler.canRead()) {
        result.error = fileProblem(file);
        if (result.error.isEmpty())
            result.error = readError(file, QStringLiteral("Die TGA-Datei ist beschädigt."));
        return result;
    }
    const QSize stored = handler.option(QImageIOHandler::Size).toSize();
    if (area(stored) > PictureReader::maxPixels) {
        result.error = PictureReader::tooLarge(file, stored);
        return result;
    }
    std::unique_lock turn(largeDecodeTurn(), std::defer_lock);
    if (area(stored) * 4 > defaultLimitBytes)
        turn.lock();
    device.startClock(timeLimitMs);
    const MagickImageHandler::DeadlineScope scope(device.deadline());
    QImage image;
    if (!handler.read(&image)) {
        const MagickImageHandler::Failure failure = MagickImageHandler::lastFailure();
        result.error = failure == MagickImageHandler::Failure::Time ? tooSlow(file, timeLimitMs)
                       : failure == MagickImageHandler::Failure::Memory
                           ? tooLargeForMemory(file, stored, "tga")
                           : readError(file, QStringLiteral("Die TGA-Datei ist beschädigt."));
        return result;
    }
    result.size = image.size();
    const QSize target = box.isValid() ? Pictures::thumbnailSize(result.size, box.width(), box.height()) : QSize();
    result.image = fittedTo(std::move(image), target);
    return result;
}

} // namespace

QString PictureReader::tooLarge(const QString& file, const QSize& declared)
{
    return QStringLiteral("Das Bild „%1“ ist zu groß (%2 × %3 Pixel; höchstens %4 Megapixel).")
        .arg(file)
        .arg(declared.width())
        .arg(declared.height())
        .arg(maxPixels / 1000000);
}

PictureReader::Result PictureReader::readSize(const QString& file)
{
    Result result;
    if (!isOlderTga(file)) {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QSize stored = reader.size();
        if (stored.isValid() && !stored.isEmpty()) {
            const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
            result.size = turned ? stored.transposed() : stored;
            if (area(stored) > maxPixels) {
                result.error = tooLarge(file, result.size);
                result.size = QSize();
            }
        }
        return result;
    }
    QFile device(file);
    MagickImageHandler handler;
    if (!device.open(QIODevice::ReadOnly))
        return result;
    handler.setDevice(&device);
    handler.setFormat("tga");
    if (handler.canRead())
        result.size = handler.option(QImageIOHandler::Size).toSize();
    if (area(result.size) > maxPixels) {
        result.error = tooLarge(file, result.size);
        result.size = QSize();
    }
    return result;
}

PictureReader::Result PictureReader::read(const QString& file, const QSize& box, int timeLimitMs)
{
    Pictures::registerReaders();
    if (isOlderTga(file))
        return readOlderTga(file, box, timeLimitMs);
    Result result;
    DeadlineFile device(file);
    if (!device.openFile()) {
        result.error = fileProblem(file);
        if (result.error.isEmpty())
            result.error = readError(file, device.errorString());
        return result;
    }
    device.startClock(timeLimitMs);
    QImageReader reader(&device);
    reader.setAutoTransform(true);

    // The declared size, checked before a single pixel is decoded.
    const QSize stored = reader.size();
    const bool knownSize = stored.isValid() && !stored.isEmpty();
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize shown = knownSize && turned ? stored.transposed() : stored;
    if (knownSize && area(stored) > maxPixels) {
        result.error = tooLarge(file, shown);
        return result;
    }
    QSize target;
    if (knownSize && box.isValid()) {
        target = Pictures::thumbnailSize(shown, box.width(), box.height());
        if (target == shown)
            target = QSize();
    }
    const QByteArray format = reader.format();
    device.setJpeg(format == "jpeg");

    // How much a decoder holds at once: JPEG shrinks by eighths while decoding; other readers
    // may decode the whole picture first.
    qint64 decodedArea = knownSize ? area(stored) : 0;
    QImage image;
    bool done = false;
    if (target.isValid() && format == "webp") {
        if (std::optional<QImage> webp = readWebpScaled(device, target)) {
            image = std::move(*webp);
            done = true;
        } else {
            device.seek(0);
        }
    }
    if (!done && target.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize scaled = turned ? target.transposed() : target; // the reader scales the stored picture
        reader.setScaledSize(scaled);
        if (format == "jpeg") {
            const int shrink = std::min(stored.width() / scaled.width(), stored.height() / scaled.height());
            const int eighths = shrink >= 8 ? 8 : shrink >= 4 ? 4 : shrink >= 2 ? 2 : 1;
            decodedArea /= qint64(eighths) * eighths;
        }
    }
    if (!done) {
        std::unique_lock turn(largeDecodeTurn(), std::defer_lock);
        if (decodedArea * 4 > defaultLimitBytes) {
            turn.lock();
            reader.setAllocationLimit(largeLimitMb);
            device.startClock(timeLimitMs); // the wait for its turn does not count
        }
        const MagickImageHandler::DeadlineScope scope(device.deadline());
        image = reader.read();
    }
    if (device.expired() || (image.isNull() && device.deadline().hasExpired())) {
        result.error = tooSlow(file, timeLimitMs);
        return result;
    }
    if (image.isNull()) {
        result.error = fileProblem(file);
        if (!result.error.isEmpty())
            return result;
        switch (done ? MagickImageHandler::Failure::None : MagickImageHandler::lastFailure()) {
        case MagickImageHandler::Failure::Time:
            result.error = tooSlow(file, timeLimitMs);
            break;
        case MagickImageHandler::Failure::Memory:
            result.error = tooLargeForMemory(file, shown, format);
            break;
        case MagickImageHandler::Failure::None:
            result.error = readError(file, readerReason(file, done ? QImageReader::InvalidDataError : reader.error()));
            break;
        }
        return result;
    }
    result.size = knownSize ? shown : image.size();
    if (!knownSize && area(image.size()) > maxPixels) {
        result.error = tooLarge(file, image.size());
        return result;
    }
    if (!target.isValid() && box.isValid())
        target = Pictures::thumbnailSize(result.size, box.width(), box.height());
    result.image = fittedTo(std::move(image), target);
    return result;
}
