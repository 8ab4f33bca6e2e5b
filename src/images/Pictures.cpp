#include "images/Pictures.h"

#include "images/PictureReader.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtPlugin>

#include <cmath>

// Defined by the reader plugin's metadata (static plugin).
extern const QStaticPlugin qt_static_plugin_MagickImagePlugin();

namespace {

int roundHalfEven(double value)
{
    return int(std::nearbyint(value)); // the default rounding mode rounds halves to even
}

} // namespace

void Pictures::registerReaders()
{
    static const bool registered = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_MagickImagePlugin());
        return true;
    }();
    Q_UNUSED(registered);
}

const QStringList& Pictures::scanExtensions()
{
    static const QStringList extensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".bmp"),
                                        QStringLiteral(".pcx"), QStringLiteral(".png"),  QStringLiteral(".tga"),
                                        QStringLiteral(".tif")};
    return extensions;
}

bool Pictures::hasScanExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && scanExtensions().contains(fileName.mid(dot).toLower());
}

QString Pictures::dialogFilter()
{
    registerReaders();
    QStringList all;
    QStringList each;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString lower = QString::fromLatin1(format).toLower();
        if (lower == QLatin1String("svg") || lower == QLatin1String("svgz"))
            continue;
        // Name filters match case-sensitively here, and cameras like upper-case extensions.
        const QString patterns = QStringLiteral("*.%1 *.%2").arg(lower, lower.toUpper());
        if (all.contains(patterns))
            continue;
        all.append(patterns);
        each.append(QStringLiteral("%1 (%2)").arg(lower.toUpper(), patterns));
    }
    return QStringLiteral("Alle Bilddateien (%1);;").arg(all.join(QLatin1Char(' '))) + each.join(QLatin1String(";;")) +
           QStringLiteral(";;Alle Dateien (*)");
}

QSize Pictures::thumbnailSize(const QSize& picture, int maxWidth, int maxHeight)
{
    if (picture.isEmpty())
        return {};
    const double rx = double(maxWidth) / picture.width();
    const double ry = double(maxHeight) / picture.height();
    double r = ry < rx ? ry : rx;
    if (r > 1.0)
        r = 1.0;
    // A sliver of a picture still gets a visible thumbnail.
    return {std::max(1, roundHalfEven(picture.width() * r)), std::max(1, roundHalfEven(picture.height() * r))};
}

QByteArray Pictures::encodeThumbnail(const QImage& image)
{
    QImage colour(image.size(), QImage::Format_RGB32);
    if (image.hasAlphaChannel()) {
        colour.fill(Qt::white);
        QPainter painter(&colour);
        painter.drawImage(0, 0, image);
    } else {
        colour = image.convertToFormat(QImage::Format_RGB32);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(colour))
        return {};
    return bytes;
}

Pictures::Thumbnail Pictures::MakeThumbnail(const QString& path, int maxWidth, int maxHeight)
{
    Thumbnail result;
    PictureReader::Result read = PictureReader::read(path, QSize(maxWidth, maxHeight), PictureReader::runTimeLimitMs);
    if (!read.error.isEmpty()) {
        result.error = std::move(read.error);
        return result;
    }
    result.pictureSize = read.size;
    result.jpeg = encodeThumbnail(read.image);
    if (result.jpeg.isEmpty()) {
        result.error = QStringLiteral("Das Vorschaubild von „%1“ kann nicht erzeugt werden.").arg(path);
        return result;
    }
    result.image = std::move(read.image);
    return result;
}

QString Pictures::findPicture(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || path.isEmpty())
        return path;
    const QDir folder = info.dir();
    if (!folder.exists())
        return path;
    // Older catalogues stored the extension in lower case; the stem was always the file's own.
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return path;
    const QString stem = name.left(dot + 1);
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.size() == name.size() && entry.startsWith(stem) && entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    }
    return path;
}

Pictures::Loaded Pictures::loadPicture(const QString& path, const QSize& box)
{
    PictureReader::Result read = PictureReader::read(findPicture(path), box, PictureReader::displayTimeLimitMs);
    return {std::move(read.image), read.size, std::move(read.error)};
}

Pictures::Measured Pictures::measurePicture(const QString& path)
{
    registerReaders();
    const QString file = findPicture(path);
    PictureReader::Result header = PictureReader::readSize(file);
    if (header.size.isValid() || !header.error.isEmpty())
        return {header.size, std::move(header.error)};
    // No size in the header: the picture itself tells it, or why it cannot be read.
    PictureReader::Result read = PictureReader::read(file, QSize(), PictureReader::runTimeLimitMs);
    if (!read.error.isEmpty())
        return {QSize(), std::move(read.error)};
    return {read.size, QString()};
}
