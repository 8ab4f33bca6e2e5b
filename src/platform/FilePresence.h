#pragma once

#include "platform/FileUrl.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Whether the file a record names is there. A file on a volume or network share that is not
// mounted now is "offline", never "fehlt": the user has unplugged a drive, not deleted a picture.

enum class FileStatus
{
    Present,   // "vorhanden"
    Missing,   // "fehlt"
    Offline,   // "offline"
    Unchecked, // "ungeprüft": the check could not tell (no permission, a link loop …)
};

QString fileStatusText(FileStatus status);

// The host a status is stored with (StatusRechner): mounts differ from one workstation to the
// next, so another host's status says nothing here.
QString statusHost();

// Where volumes are mounted now and where they are expected: the mount table
// (/proc/self/mounts) and the expected mount points of /etc/fstab, plus the places removable
// drives are mounted under (/media, /run/media, /mnt). Both texts can be handed in, so tests
// describe a machine of their own.
class MountPoints
{
public:
    MountPoints() = default;
    static MountPoints parse(const QByteArray& mountsText, const QByteArray& fstabText = {});
    // Read afresh on every call: drives come and go while the program runs.
    static MountPoints system();

    // The mount point a folder depends on (deepest first); empty when it lies on the root volume
    // only. folder is absolute, without a trailing '/'.
    QString volumeOf(const QString& folder) const;
    // The volume is reachable: mounted now (or lying on a mounted volume other than the root),
    // and its mount point is a folder that is not empty.
    bool isAvailable(const QString& mountPoint) const;

    const MountTable& shares() const { return m_shares; }

private:
    QList<QString> m_mounted;  // targets of the mount table, without "/"
    QList<QString> m_expected; // fstab mount points, without "/"
    MountTable m_shares;
};

// Checks the files of many records that come folder by folder: each folder's volume and the
// folder itself are looked up once, then each file by its name relative to the open folder.
class PresenceCheck
{
public:
    explicit PresenceCheck(MountPoints mounts = MountPoints::system());
    PresenceCheck(const PresenceCheck&) = delete;
    PresenceCheck& operator=(const PresenceCheck&) = delete;
    ~PresenceCheck();

    struct Result
    {
        FileStatus status = FileStatus::Unchecked;
        QString error; // German, naming the file, when status is Unchecked
    };

    // folderUrl in the catalogue's form ("file:///…/" or "file:////server/share/…/").
    Result check(const QString& folderUrl, const QString& name);
    // folder is a local path ending in '/' (or a share name "//server/share/…/" not mounted).
    Result checkPath(const QString& folder, const QString& name);

    // Forgets what it learned about folders and volumes, so the next check looks again.
    void forget();

private:
    void openFolder(const QString& folder);

    MountPoints m_mounts;
    QHash<QString, bool> m_volumes; // mount point → available
    QString m_folder;
    int m_fd = -1;
    FileStatus m_folderStatus = FileStatus::Unchecked; // Present: the folder is open in m_fd
    QString m_folderError;
};
