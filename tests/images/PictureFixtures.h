/*
 * Builds test pictures in memory: a solid-colour image, its encoding through Qt's image writers,
 * and hand-assembled PCX, TGA, EXIF-tagged JPEG and PNG byte streams. The format builders convert
 * their input to 32-bit RGB and read it back pixel by pixel, so any source format works.
 * pngDeclaring uses crc32 for its chunk checksums, and write stores any result in a file.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QtEndian>

// Pictures the image tests make for themselves.
namespace PictureFixtures {

inline QImage filled(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Returns whatever the writer put into the in-memory buffer; a format with no writer leaves it
// empty.
inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

// ZSoft PCX, 24 bits in three planes, run-length coded.
inline QByteArray pcx(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    // Each plane line holds an even count of bytes: a width of 3 gives 4, a width of 4 stays 4,
    // and the padding byte repeats the last pixel through the std::min below.
    const int perLine = w + (w % 2);
    QByteArray out(128, '\0');
    auto* head = reinterpret_cast<uchar*>(out.data());
    head[0] = 0x0A;
    head[1] = 5;
    head[2] = 1;
    head[3] = 8;
    // The header stores the last column and row index, so a 640×480 picture writes 639 and 479.
    qToLittleEndian<quint16>(quint16(w - 1), head + 8);
    qToLittleEndian<quint16>(quint16(h - 1), head + 10);
    qToLittleEndian<quint16>(72, head + 12);
    qToLittleEndian<quint16>(72, head + 14);
    head[65] = 3;
    qToLittleEndian<quint16>(quint16(perLine), head + 66);
    qToLittleEndian<quint16>(1, head + 68);
    // A byte with its two top bits set would be read as a run count, so such values go out as a
    // run of one (0xC1) followed by the value: 0xC8 becomes C1 C8, 0x40 stays 40. Longer runs are
    // never formed.
    const auto put = [&out](int value) {
        if (value >= 0xC0)
            out.append(char(0xC1));
        out.append(char(value));
    };
    // Each scan line is written as a full red line, then green, then blue, not interleaved per
    // pixel.
    for (int y = 0; y < h; ++y) {
        for (int plane = 0; plane < 3; ++plane) {
            for (int x = 0; x < perLine; ++x) {
                const QRgb p = image.pixel(std::min(x, w - 1), y);
                put(plane == 0 ? qRed(p) : plane == 1 ? qGreen(p) : qBlue(p));
            }
        }
    }
    return out;
}

// Truevision TGA, uncompressed 24 bits, rows from the top.
inline QByteArray tga(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray out(18, '\0');
    auto* head = reinterpret_cast<uchar*>(out.data());
    // Type 2 is uncompressed true colour; descriptor bit 0x20 puts the origin at the top, matching
    // rows written from y = 0 downward.
    head[2] = 2;
    qToLittleEndian<quint16>(quint16(image.width()), head + 12);
    qToLittleEndian<quint16>(quint16(image.height()), head + 14);
    head[16] = 24;
    head[17] = 0x20;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // TGA stores each pixel as blue, green, red, with no row padding.
            out.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
    }
    return out;
}

// A JPEG whose EXIF block says how the picture is to be turned (6: a quarter turn clockwise).
inline QByteArray jpegWithOrientation(const QImage& image, quint16 orientation)
{
    const QByteArray jpeg = encoded(image, "jpeg");
    QByteArray exif("\xFF\xE1", 2);
    QByteArray body("Exif\0\0II\x2A\0\x08\0\0\0", 14);
    // One directory entry: tag 0x0112, type SHORT, count 1, the value in its low byte, then a zero
    // offset that ends the directory chain.
    const char entry[] = {1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, char(orientation), 0, 0, 0, 0, 0, 0, 0};
    body.append(entry, sizeof entry);
    // The segment length counts its own two bytes but not the marker: 14 + 18 body bytes give 34,
    // written big-endian.
    const quint16 length = quint16(body.size() + 2);
    exif.append(char(length >> 8)).append(char(length & 0xFF)).append(body);
    // The APP1 segment goes right after the two-byte start marker, ahead of every segment of the
    // encoded JPEG.
    return jpeg.left(2) + exif + jpeg.mid(2);
}

inline quint32 crc32(const QByteArray& bytes)
{
    // Bitwise reflected CRC-32 with the polynomial PNG uses; 0u - (crc & 1u) is all ones when the
    // low bit is set, so the polynomial is applied without a branch.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small, well-formed PNG whose header declares width × height RGB pixels: a few rows of
// compressed data, as a decompression bomb starts.
inline QByteArray pngDeclaring(quint32 width, quint32 height)
{
    // A chunk is its big-endian data length, the four-letter type, the data, and a CRC over type
    // and data only.
    const auto chunk = [](const char* type, const QByteArray& data) -> QByteArray {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        const QByteArray body = QByteArray(type, 4) + data;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(crc32(body), crc.data());
        return out + body + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // RGB
    // Four zero rows, each a filter byte plus three bytes per pixel: width 100 gives 4 × 301 =
    // 1204 bytes whatever the height, so the data ends long before the declared picture does.
    const QByteArray rows(qsizetype(width * 3 + 1) * 4, '\0');
    const QByteArray zlib = qCompress(rows).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", {});
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Fails when the file cannot be opened or not every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace PictureFixtures
