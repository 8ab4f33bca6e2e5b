/*
 * Decides whether a catalogued file is present, missing, offline or unchecked on this host.
 * MountPoints turns the mount table and fstab texts into lists of mount points. PresenceCheck uses
 * them to find the volume a folder depends on, asks once per volume whether it is reachable and
 * caches that answer in m_volumes. For each new folder it opens one path descriptor, then looks up
 * every file by name relative to it, so records that come folder by folder cost one folder open
 * plus one statx each. forget() drops the open folder and the volume cache, so drives plugged in
 * or pulled out since are seen again.
 */
#include "platform/FilePresence.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when folder is the mount point itself or lies below it; the '/' test keeps "/mnt/a" from
// covering "/mnt/ab", where the character after the prefix is 'b'.
bool covers(const QString& mountPoint, const QString& folder)
{
    return folder == mountPoint || (folder.startsWith(mountPoint) && folder.size() > mountPoint.size() &&
                                    folder.at(mountPoint.size()) == QLatin1Char('/'));
}

QString withoutTrailingSlashes(QString path)
{
    // A lone "/" is kept, so "/mnt/x//" becomes "/mnt/x" and "/" stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The mount points of a mounts or fstab text, the root left out.
QList<QString> mountPointsOf(const QByteArray& text)
{
    QList<QString> points;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        // simplified() collapses runs of blanks and tabs, so field 1 is the mount target in both
        // the mounts and the fstab layout.
        const QList<QByteArray> fields = trimmed.simplified().split(' ');
        if (fields.size() < 2 || !fields[1].startsWith('/'))
            continue; // "none", "swap" and the like mount nothing a file could lie on
        const QString target = withoutTrailingSlashes(QFile::decodeName(unescapeMountText(fields[1])));
        // The root is left out, else every folder would depend on it; a target mounted twice is
        // listed once.
        if (target != QLatin1String("/") && !points.contains(target))
            points.append(target);
    }
    return points;
}

// Where removable drives appear: /media/<name>, /mnt/<name>, /run/media/<user>/<name>.
QString removableRootOf(const QString& folder)
{
    // Cuts the folder after `parts` path parts following the '/' at prefixLength. For
    // "/run/media/u/STICK/fotos" with 10 and 2, slashes are found at 12 and 18, giving
    // "/run/media/u/STICK".
    const auto firstParts = [&folder](qsizetype prefixLength, int parts) -> QString {
        qsizetype end = prefixLength;
        for (int i = 0; i < parts; ++i) {
            const qsizetype slash = folder.indexOf(QLatin1Char('/'), end + 1);
            // Fewer parts than asked: the folder itself is the drive's root, as for
            // "/media/STICK".
            if (slash < 0)
                return folder;
            end = slash;
        }
        return folder.left(end);
    };
    if (folder.startsWith(QLatin1String("/run/media/")))
        return firstParts(10, 2);
    if (folder.startsWith(QLatin1String("/media/")))
        return firstParts(6, 1);
    if (folder.startsWith(QLatin1String("/mnt/")))
        return firstParts(4, 1);
    return {};
}

bool isNonEmptyFolder(const QString& path)
{
    // An opendir failure other than EACCES, or a folder with nothing but "." and "..", makes the
    // volume unavailable.
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) {
        // A folder we may not list is there all the same; only its absence counts.
        return errno == EACCES;
    }
    bool found = false;
    // Stops at the first real entry; one is enough.
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        found = true;
        break;
    }
    ::closedir(dir);
    return found;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString statusHost()
{
    return QSysInfo::machineHostName();
}

QString fileStatusText(FileStatus status)
{
    switch (status) {
    case FileStatus::Present:
        return QStringLiteral("vorhanden");
    case FileStatus::Missing:
        return QStringLiteral("fehlt");
    case FileStatus::Offline:
        return QStringLiteral("offline");
    case FileStatus::Unchecked:
        break;
    }
    return QStringLiteral("ungeprüft");
}

MountPoints MountPoints::parse(const QByteArray& mountsText, const QByteArray& fstabText)
{
    MountPoints points;
    points.m_mounted = mountPointsOf(mountsText);
    points.m_expected = mountPointsOf(fstabText);
    // The share table is built from the mount table only, never from fstab.
    points.m_shares = MountTable::parse(mountsText);
    return points;
}

MountPoints MountPoints::system()
{
    const auto readAll = [](const char* path) {
        QFile file(QString::fromLatin1(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // A file that cannot be opened gives an empty text, so its list stays empty.
    return parse(readAll("/proc/self/mounts"), readAll("/etc/fstab"));
}

QString MountPoints::volumeOf(const QString& folder) const
{
    // Starts from the removable-drive root, then any mounted or expected point that covers the
    // folder and is longer replaces it, so the deepest wins. An fstab point such as "/data" that
    // is not mounted still becomes the volume, so its folders read as offline, not missing.
    QString deepest = removableRootOf(folder);
    for (const QList<QString>* list : {&m_mounted, &m_expected}) {
        for (const QString& point : *list) {
            if (point.size() > deepest.size() && covers(point, folder))
                deepest = point;
        }
    }
    return deepest;
}

bool MountPoints::isAvailable(const QString& mountPoint) const
{
    bool mounted = false;
    // Only mount-table targets count; a point known from fstab alone is never mounted.
    for (const QString& point : m_mounted) {
        // A folder on a mounted volume (other than the root) is as mounted as that volume.
        if (covers(point, mountPoint)) {
            mounted = true;
            break;
        }
    }
    return mounted && isNonEmptyFolder(mountPoint);
}

PresenceCheck::PresenceCheck(MountPoints mounts)
    : m_mounts(std::move(mounts))
{}

PresenceCheck::~PresenceCheck()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PresenceCheck::forget()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_folder.clear();
    m_folderStatus = FileStatus::Unchecked;
    m_volumes.clear();
}

PresenceCheck::Result PresenceCheck::check(const QString& folderUrl, const QString& name)
{
    // A trailing '/' is ensured so folder + name is the file's path and the same folder compares
    // equal to the cached m_folder.
    QString folder = fileUrlToPath(folderUrl, m_mounts.shares());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return checkPath(folder, name);
}

void PresenceCheck::openFolder(const QString& folder)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_folder = folder;
    m_folderError.clear();
    const QString path = withoutTrailingSlashes(folder);
    // A path still starting with "//" was not mapped to a local mount, so the share is taken as
    // offline.
    if (path.startsWith(QLatin1String("//"))) {
        m_folderStatus = FileStatus::Offline; // a share that is not mounted here now
        return;
    }
    const QString volume = m_mounts.volumeOf(path);
    // Each volume's availability is looked up once and kept until forget().
    if (!volume.isEmpty()) {
        auto known = m_volumes.constFind(volume);
        if (known == m_volumes.constEnd())
            known = m_volumes.insert(volume, m_mounts.isAvailable(volume));
        if (!known.value()) {
            m_folderStatus = FileStatus::Offline;
            return;
        }
    }
    // The descriptor only anchors the relative statx lookups in checkPath.
    m_fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_fd >= 0) {
        m_folderStatus = FileStatus::Present;
        return;
    }
    const int error = errno;
    // The volume is reachable but the folder is gone: missing, not offline.
    if (error == ENOENT || error == ENOTDIR) {
        m_folderStatus = FileStatus::Missing;
        return;
    }
    // Other errors leave the folder unchecked with a reason; a link loop gets its own German text.
    m_folderStatus = FileStatus::Unchecked;
    m_folderError = error == ELOOP ? QStringLiteral("Der Ordnerpfad enthält eine Verweisschleife.") : systemText(error);
}

PresenceCheck::Result PresenceCheck::checkPath(const QString& folder, const QString& name)
{
    if (folder != m_folder || (m_folderStatus == FileStatus::Present && m_fd < 0))
        openFolder(folder);
    const auto unchecked = [&](const QString& why) {
        return Result{FileStatus::Unchecked,
                      QStringLiteral("Ob „%1“ vorhanden ist, lässt sich nicht prüfen: %2").arg(folder + name, why)};
    };
    // A missing or offline folder passes its status to every file in it, without touching the
    // disk.
    if (m_folderStatus == FileStatus::Unchecked)
        return unchecked(m_folderError);
    if (m_folderStatus != FileStatus::Present)
        return {m_folderStatus, {}};

    struct statx st
    {
    };
    // statx without flags follows a final link, so a link to a file counts as present; a name that
    // turns out to be a folder is missing. An empty name skips the call and is missing.
    if (!name.isEmpty() && ::statx(m_fd, QFile::encodeName(name).constData(), 0, STATX_TYPE, &st) == 0)
        return {S_ISDIR(st.stx_mode) ? FileStatus::Missing : FileStatus::Present, {}};
    // errno is read straight after the failed statx, before any other call can change it.
    const int error = name.isEmpty() ? ENOENT : errno;
    if (error == ENOENT || error == ENOTDIR)
        return {FileStatus::Missing, {}};
    if (error == ELOOP)
        return unchecked(QStringLiteral("Die Datei ist ein Verweis, der in einer Schleife auf sich selbst zeigt."));
    return unchecked(systemText(error));
}
