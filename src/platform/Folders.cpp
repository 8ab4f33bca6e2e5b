#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

bool ensureFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.exists())
        return info.isDir();
    return QDir().mkpath(folder);
}

bool ensurePrivateFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(folder);
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT || !QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        if (::mkdir(native.constData(), 0700) != 0)
            return false;
        // Ours alone from the start, so the mode may be set whatever the umask made of it.
        if (::chmod(native.constData(), 0700) != 0 || ::lstat(native.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Where anyone else could write, links may be planted already: such a folder is never used.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    // Others could read it at most; from now on they cannot.
    return (st.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

QString sessionTempFolder(const QString& preferred)
{
    const QString usual = preferred.endsWith(QLatin1Char('/')) ? preferred : preferred + QLatin1Char('/');
    // Once the session had to go elsewhere it stays there, so that its files are all in one place
    // (and the exit command finds them). When that folder was removed or stopped being private,
    // the usual place is tried again, then a fresh folder made under a new name.
    static QHash<QString, QString> fresh;
    QString& ours = fresh[usual];
    if (!ours.isEmpty() && QFileInfo::exists(ours) && ensurePrivateFolder(ours))
        return ours;
    ours.clear();
    if (ensurePrivateFolder(usual))
        return usual;
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1String("/ordnix-") + loginName()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
        ours = QFile::decodeName(pattern) + QLatin1Char('/');
        return ours;
    }
    // Nowhere private to write: the writers then fail, naming this folder.
    return QFile::decodeName(pattern) + QLatin1Char('/');
}

void deleteMatchingFiles(const QString& mask, const QString& folder)
{
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.isDir() || entry.isSymLink())
            QFile::remove(entry.filePath());
    }
}

QString loginName()
{
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("user") : user;
}
