#include "images/Thumbnails.h"

#include "platform/Folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QMutex rootMutex;
QString rootFolder; // empty: the standard place

qsizetype utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

// The longest start of text whose UTF-8 form has at most maxBytes, never cutting a character
// made of two UTF-16 units in half.
QString cutToBytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype width = utf8Size(text.mid(i, units));
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += units;
    }
    return text.left(i);
}

QString hashHex(const QString& text, int digits)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(digits));
}

// "TN_" + stem + suffix + ".jpg"; a stem too long for the file system is cut and followed by
// "_" + hash.
QString composed(const QString& stem, const QString& hash, const QString& suffix)
{
    const QString head = QStringLiteral("TN_");
    const QString tail = suffix + QStringLiteral(".jpg");
    const QString whole = head + stem + tail;
    if (utf8Size(whole) <= Thumbnails::nameMax)
        return whole;
    const QString mark = QLatin1Char('_') + hash;
    const qsizetype room = Thumbnails::nameMax - utf8Size(head) - utf8Size(mark) - utf8Size(tail);
    return head + cutToBytes(stem, std::max<qsizetype>(0, room)) + mark + tail;
}

bool canWriteInto(const QString& folder)
{
    if (!ensureFolder(folder))
        return false;
    // Asking for permission bits says nothing about a read-only medium: a file is made and gone.
    QTemporaryFile probe(folder + QStringLiteral(".ordnix-XXXXXX"));
    return probe.open();
}

} // namespace

QString Thumbnails::thumbnailName(const QString& fileName, const QSet<QString>& taken)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower().left(4);
    // Of the whole name, not of the folder: moving the folder keeps the name valid.
    const QString hash = hashHex(fileName, 8);
    QString name = composed(stem, hash, QString());
    if (!taken.contains(name))
        return name;
    const QString suffix = QLatin1Char('_') + ext;
    name = composed(stem, hash, suffix);
    for (int n = 2; taken.contains(name); ++n)
        name = composed(stem, hash, suffix + QLatin1Char('_') + QString::number(n));
    return name;
}

QString Thumbnails::cacheRoot()
{
    {
        const QMutexLocker lock(&rootMutex);
        if (!rootFolder.isEmpty())
            return rootFolder;
    }
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/thumbnails/");
}

void Thumbnails::setCacheRoot(const QString& folder)
{
    const QMutexLocker lock(&rootMutex);
    rootFolder = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString Thumbnails::cacheFolder(const QString& folderUrl)
{
    // The rows of a gallery mostly share their folder.
    thread_local QString lastUrl;
    thread_local QString lastRoot;
    thread_local QString lastFolder;
    const QString root = cacheRoot();
    if (folderUrl == lastUrl && root == lastRoot && !lastFolder.isEmpty())
        return lastFolder;

    // Readable from the folder's path, unique by a hash of the whole catalogue form.
    QString readable = folderUrl.startsWith(QLatin1String("file://")) ? folderUrl.mid(7) : folderUrl;
    readable.replace(QLatin1Char('/'), QLatin1Char('_'));
    while (readable.startsWith(QLatin1Char('_')))
        readable.remove(0, 1);
    while (readable.endsWith(QLatin1Char('_')))
        readable.chop(1);
    // The end of the path tells most about the folder; at most 100 bytes of it are kept.
    qsizetype start = readable.size();
    qsizetype bytes = 0;
    while (start > 0) {
        qsizetype from = start - 1;
        if (readable[from].isLowSurrogate() && from > 0 && readable[from - 1].isHighSurrogate())
            --from;
        const qsizetype width = utf8Size(readable.mid(from, start - from));
        if (bytes + width > 100)
            break;
        bytes += width;
        start = from;
    }
    QString kept = readable.mid(start);
    if (kept.startsWith(QLatin1Char('.')))
        kept.prepend(QLatin1Char('_'));

    lastUrl = folderUrl;
    lastRoot = root;
    lastFolder = root + kept + QLatin1Char('-') + hashHex(folderUrl, 16) + QLatin1Char('/');
    return lastFolder;
}

QString Thumbnails::thumbnailFile(const QString& folderUrl, const QString& thumbname, const MountTable& mounts)
{
    const QString inFolder = fileUrlToPath(folderUrl + QLatin1String("/thumbnail/") + thumbname, mounts);
    if (thumbname.isEmpty() || QFileInfo::exists(inFolder))
        return inFolder;
    const QString cached = cacheFolder(folderUrl) + thumbname;
    return QFileInfo::exists(cached) ? cached : inFolder;
}

QString Thumbnails::thumbnailLink(const QString& folderUrl, const QString& thumbname, const MountTable& mounts)
{
    const QString link = folderUrl + QLatin1String("thumbnail/") + thumbname;
    if (thumbname.isEmpty() || QFileInfo::exists(fileUrlToPath(link, mounts)))
        return link;
    const QString cached = cacheFolder(folderUrl) + thumbname;
    return QFileInfo::exists(cached) ? QLatin1String("file://") + cached : link;
}

bool Thumbnails::writeThumbnail(const QString& path, const QByteArray& jpeg, QString* reason)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size() && file.commit())
        return true;
    if (reason)
        *reason = file.errorString();
    file.cancelWriting();
    return false;
}

QString Thumbnails::writableFolder(const QString& folder, const QString& thumbnailFolderName, const QString& folderUrl)
{
    const QString own = folder + thumbnailFolderName + QLatin1Char('/');
    if (canWriteInto(own))
        return own;
    const QString cached = cacheFolder(folderUrl);
    if (canWriteInto(cached))
        return cached;
    return {};
}
