#include "platform/PrivateFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes what stands under the name unless it is a plain file; false when it cannot go.
bool clearWay(const QByteArray& native)
{
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISREG(st.st_mode))
        return true;
    return !S_ISDIR(st.st_mode) && ::unlink(native.constData()) == 0;
}

} // namespace

PrivateFile::PrivateFile(const QString& path)
    : QSaveFile(path)
{}

bool PrivateFile::open(OpenMode mode)
{
    if (!clearWay(QFile::encodeName(fileName()))) {
        setErrorString(QStringLiteral("An dieser Stelle steht keine gewöhnliche Datei, die ersetzt werden kann"));
        return false;
    }
    return QSaveFile::open(mode) && setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool openPlainFile(QFile& file, const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
