/*
 * Reads PCX, PSD/PSB, XCF, HEIC and AVIF, and TGA when the handler's format says "tga", through
 * ImageMagick as a Qt image plugin. capabilities and canRead pick a coder from the data's leading
 * bytes alone. loadData reads the whole file at most once, up to maxFileBytes, into m_data. ping
 * decodes only the declared size, and read refuses more than maxPixels before decoding the first
 * frame into a 32-bit QImage. A thread-local deadline set through DeadlineScope bounds the time of
 * each read, and a thread-local failure tells the caller whether memory or time ended it.
 */
#include "images/magick/MagickImagePlugin.h"

#include <QDeadlineTimer>
#include <QIODevice>
#include <QImage>
#include <QVariant>
#include <QtEndian>

#include <Magick++.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

namespace {

// How much of a file the signature tests look at.
constexpr qint64 headBytes = 512;

// call_once sets the limits a single time, even when several threads ping or read at once; read
// and ping both call this before touching ImageMagick.
void initializeMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        using Limits = Magick::ResourceLimits;
        // Room for the largest picture allowed, 16 bits per channel, one at a time: the caller
        // lets large pictures take turns.
        Limits::memory(MagickCore::MagickSizeType(1) << 30);
        Limits::map(MagickCore::MagickSizeType(2) << 30);
        // Nothing is ever cached on disk: a picture too large for memory fails instead.
        Limits::disk(0);
        Limits::area(MagickCore::MagickSizeType(MagickImageHandler::maxPixels) * 8);
        Limits::width(65535);
        Limits::height(65535);
        Limits::listLength(4096);
        // The import decodes on worker threads of its own; ImageMagick adds none.
        Limits::thread(1);
    });
}

// Both are per thread, so one decoding thread's scope or failure never touches another's; with no
// scope alive the deadline is Forever and only timeLimitMs applies.
thread_local QDeadlineTimer callerDeadline{QDeadlineTimer::Forever};
thread_local MagickImageHandler::Failure failure = MagickImageHandler::Failure::None;

// ImageMagick's progress monitor: returning MagickFalse asks it to stop the read, and deadline is
// the QDeadlineTimer that read passes as client data.
MagickCore::MagickBooleanType withinTime(const char*, const MagickCore::MagickOffsetType,
                                         const MagickCore::MagickSizeType, void* deadline)
{
    return static_cast<const QDeadlineTimer*>(deadline)->hasExpired() ? MagickCore::MagickFalse
                                                                      : MagickCore::MagickTrue;
}

// PCX has only a one-byte marker, so the whole 128-byte header is tested: version 0, 2, 3, 4 or 5,
// encoding 0 or 1, 1, 2, 4 or 8 bits per pixel, ordered window corners, and 1 to 4 planes at byte
// 65.
bool isPcx(const QByteArray& h)
{
    if (h.size() < 128)
        return false;
    const auto* b = reinterpret_cast<const uchar*>(h.constData());
    const std::array<uchar, 5> versions{0, 2, 3, 4, 5};
    if (b[0] != 0x0A || std::find(versions.begin(), versions.end(), b[1]) == versions.end() || b[2] > 1)
        return false;
    if (b[3] != 1 && b[3] != 2 && b[3] != 4 && b[3] != 8)
        return false;
    const quint16 xmin = qFromLittleEndian<quint16>(b + 4), ymin = qFromLittleEndian<quint16>(b + 6);
    const quint16 xmax = qFromLittleEndian<quint16>(b + 8), ymax = qFromLittleEndian<quint16>(b + 10);
    return xmax >= xmin && ymax >= ymin && b[65] >= 1 && b[65] <= 4;
}

// HEIF containers: the brands of the leading "ftyp" box.
QByteArray heifCoder(const QByteArray& h)
{
    if (h.size() < 16 || h.mid(4, 4) != "ftyp")
        return {};
    const qsizetype boxSize = qFromBigEndian<quint32>(h.constData());
    // The brands run to the box's stated end, kept at 16 bytes or more and never past the bytes at
    // hand: a box of size 24 gives the major brand at 8 and compatible brands at 16 and 20,
    // skipping the minor version at 12.
    const qsizetype end = std::min<qsizetype>(std::max<qsizetype>(boxSize, 16), h.size());
    QList<QByteArray> brands{h.mid(8, 4)};
    for (qsizetype at = 16; at + 4 <= end; at += 4)
        brands.append(h.mid(at, 4));
    // The AVIF brands are looked for across all brands first, so a file listing both "mif1" and
    // "avif" goes to the AVIF coder.
    for (const QByteArray& brand : brands) {
        if (brand == "avif" || brand == "avis")
            return QByteArrayLiteral("AVIF");
    }
    for (const QByteArray& brand : brands) {
        for (const char* heif : {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1"}) {
            if (brand == heif)
                return QByteArrayLiteral("HEIC");
        }
    }
    return {};
}

} // namespace

MagickImageHandler::Failure MagickImageHandler::lastFailure()
{
    return failure;
}

// The outer deadline is kept so that scopes can nest; the destructor puts it back, but the failure
// is left as the last read set it.
MagickImageHandler::DeadlineScope::DeadlineScope(const QDeadlineTimer& deadline)
    : m_previous(callerDeadline)
{
    callerDeadline = deadline;
    failure = Failure::None;
}

MagickImageHandler::DeadlineScope::~DeadlineScope()
{
    callerDeadline = m_previous;
}

QByteArray MagickImageHandler::coderFor(const QByteArray& head)
{
    if (isPcx(head))
        return QByteArrayLiteral("PCX");
    // A Photoshop signature with any version other than 1 or 2 gets no coder at all, without
    // falling through to the later tests.
    if (head.startsWith("8BPS") && head.size() >= 6) {
        const quint16 version = qFromBigEndian<quint16>(head.constData() + 4);
        if (version == 1)
            return QByteArrayLiteral("PSD");
        if (version == 2)
            return QByteArrayLiteral("PSB");
        return {};
    }
    if (head.startsWith("gimp xcf "))
        return QByteArrayLiteral("XCF");
    return heifCoder(head);
}

bool MagickImageHandler::looksLikeTga(const QByteArray& head)
{
    if (head.size() < 18)
        return false;
    const auto* b = reinterpret_cast<const uchar*>(head.constData());
    const uchar colourMapType = b[1];
    const uchar imageType = b[2];
    const uchar depth = b[16];
    const bool knownType =
        imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 || imageType == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    const quint16 width = qFromLittleEndian<quint16>(b + 12);
    const quint16 height = qFromLittleEndian<quint16>(b + 14);
    return colourMapType <= 1 && knownType && knownDepth && width > 0 && height > 0;
}

QByteArray MagickImageHandler::formatOf(const QByteArray& coder)
{
    return coder.toLower();
}

// The signature is peeked without moving the device, and only once: the coder is cached in m_coder
// and reused by later calls.
bool MagickImageHandler::canRead() const
{
    if (m_coder.isEmpty() && device()) {
        const QByteArray head = device()->peek(headBytes);
        m_coder = coderFor(head);
        if (m_coder.isEmpty() && format() == "tga" && looksLikeTga(head))
            m_coder = QByteArrayLiteral("TGA");
    }
    if (m_coder.isEmpty())
        return false;
    // The format is set to the coder's own name, so a PSB file asked for as "psd" reports "psb";
    // the const_cast is needed because canRead is const.
    const_cast<MagickImageHandler*>(this)->setFormat(formatOf(m_coder));
    return true;
}

bool MagickImageHandler::loadData() const
{
    if (m_loaded)
        return !m_data.isEmpty();
    m_loaded = true;
    if (!canRead())
        return false;
    QIODevice* d = device();
    // A seekable device is measured before reading; for a sequential one, maxFileBytes + 1 bytes
    // are read, and a full buffer means the file is too large, so the data is dropped.
    if (!d->isSequential() && d->size() - d->pos() > maxFileBytes)
        return false;
    m_data = d->read(maxFileBytes + 1);
    if (m_data.size() > maxFileBytes)
        m_data.clear();
    return !m_data.isEmpty();
}

bool MagickImageHandler::read(QImage* image)
{
    // Reset on each read, so lastFailure never reports a failure from an earlier read on this
    // thread.
    failure = Failure::None;
    if (!loadData())
        return false;
    // The declared size first: a few bytes can claim a picture far beyond memory.
    const QSize declared = ping();
    // 20000 × 20000 declares 400 million pixels, above maxPixels, and is refused without decoding;
    // a failed ping gives an empty size, refused as well.
    if (declared.isEmpty() || qint64(declared.width()) * declared.height() > maxPixels)
        return false;
    initializeMagick();
    try {
        const Magick::Blob blob(m_data.constData(), size_t(m_data.size()));
        Magick::Image picture;
        picture.quiet(true);
        // The first frame only: for layered formats that is the composed picture.
        picture.subImage(0);
        picture.subRange(1);
        // The coder is named explicitly, so ImageMagick never picks one from the data itself.
        picture.magick(std::string(m_coder.constData()));
        // The shorter of the two limits wins: under a scope with 5 s left the read gets 5 s, and
        // with no scope it gets 20 s.
        QDeadlineTimer deadline(timeLimitMs);
        if (callerDeadline.deadline() < deadline.deadline())
            deadline = callerDeadline;
        MagickCore::SetImageInfoProgressMonitor(picture.imageInfo(), &withinTime, &deadline);
        picture.read(blob);
        // A read stopped by the monitor counts as Failure::Time even when picture.read itself
        // returned normally.
        if (deadline.hasExpired()) {
            failure = Failure::Time;
            return false;
        }
        const size_t width = picture.columns();
        const size_t height = picture.rows();
        if (width == 0 || height == 0)
            return false;
        // Colour spaces such as CMYK are converted to sRGB first, so that the BGRA export yields
        // RGB values.
        const MagickCore::ColorspaceType space = picture.colorSpace();
        if (space != MagickCore::sRGBColorspace && space != MagickCore::RGBColorspace &&
            space != MagickCore::GRAYColorspace && space != MagickCore::TransparentColorspace)
            picture.colorSpace(MagickCore::sRGBColorspace);
        // An image with an alpha channel gets ARGB32, one without it RGB32; a null QImage means
        // its memory could not be had.
        QImage result(int(width), int(height), picture.matte() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (result.isNull())
            return false;
        // QImage's 32-bit pixels lie in memory as B, G, R, A on this byte order.
        picture.write(0, 0, width, height, "BGRA", Magick::CharPixel, result.bits());
        *image = std::move(result);
        // Remembering the size lets a later ping answer without touching ImageMagick again.
        m_size = image->size();
        return true;
    } catch (const Magick::ErrorResourceLimit&) {
        failure = Failure::Memory;
        return false;
    } catch (const Magick::ErrorCache&) {
        // The pixel cache could not be had within the memory limits.
        failure = Failure::Memory;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool MagickImageHandler::supportsOption(ImageOption option) const
{
    return option == Size;
}

// Only Size is answered, from ping; an unknown size gives an empty QVariant rather than a zero
// size.
QVariant MagickImageHandler::option(ImageOption option) const
{
    if (option != Size)
        return {};
    const QSize size = ping();
    return size.isEmpty() ? QVariant() : QVariant(size);
}

QSize MagickImageHandler::ping() const
{
    // The ping runs at most once per handler and not at all after a successful read; it reads the
    // header without decoding pixels.
    if (!m_pinged && m_size.isEmpty() && loadData()) {
        m_pinged = true;
        initializeMagick();
        try {
            const Magick::Blob blob(m_data.constData(), size_t(m_data.size()));
            Magick::Image picture;
            picture.quiet(true);
            picture.subImage(0);
            picture.subRange(1);
            picture.magick(std::string(m_coder.constData()));
            picture.ping(blob);
            m_size = QSize(int(picture.columns()), int(picture.rows()));
        } catch (const std::exception&) {
            m_size = QSize();
        }
    }
    return m_size;
}

// TGA is never offered here, so a handler for it comes only from create with the format "tga".
QImageIOPlugin::Capabilities MagickImagePlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    // With data to look at, only the signature counts: a PNG named "x.pcx" is left to Qt's reader.
    if (device && device->isReadable())
        return MagickImageHandler::coderFor(device->peek(headBytes)).isEmpty() ? Capabilities() : CanRead;
    static const QList<QByteArray> keys{"pcx", "psd", "psb", "xcf", "heic", "heif", "avif"};
    return keys.contains(format.toLower()) ? CanRead : Capabilities();
}

QImageIOHandler* MagickImagePlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new MagickImageHandler;
    handler->setDevice(device);
    // The requested format is kept so that canRead can take the TGA path when no signature
    // matches.
    handler->setFormat(format);
    return handler;
}
