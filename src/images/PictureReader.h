#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reading one picture file under the program's guards: its declared size is checked before any
// pixel is decoded, a picture shown smaller than it is stored is decoded at that smaller size
// where the format allows (JPEG by DCT scaling, PNG line by line, WebP by its decoder's scaling),
// and no picture is decoded for longer than a time limit. Widget-free, safe on worker threads.
namespace PictureReader {

// Pictures declaring more pixels than this are refused before decoding.
constexpr qint64 maxPixels = qint64(250) * 1000 * 1000;

// How long one picture may take: inside a run (import, resolution) and when it is only shown.
constexpr int runTimeLimitMs = 2000;
constexpr int displayTimeLimitMs = 10000;

struct Result
{
    QImage image;  // turned upright; fitted into the box asked for, never enlarged
    QSize size;    // of the picture as it is shown, in full, from its header where it tells it
    QString error; // German, naming the file and the reason; empty on success
};

// Reads the picture at file (an existing path, not searched for). An empty box asks for the
// full size. The image is fitted with thumbnailSize's rounding.
Result read(const QString& file, const QSize& box, int timeLimitMs);

// The size of the picture as it is shown, from its header; invalid when the header does not
// tell it. The error when the header declares more than maxPixels, or the file is no picture.
Result readSize(const QString& file);

// "Das Bild „x.png“ ist zu groß (40000 × 40000 Pixel; höchstens 250 Megapixel)."
QString tooLarge(const QString& file, const QSize& declared);

} // namespace PictureReader
