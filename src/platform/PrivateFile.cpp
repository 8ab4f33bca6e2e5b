/*
 * Writes session files through a temporary sibling that is renamed into place, and opens existing
 * plain files for reading without following links. open() makes the sibling with mkostemp and
 * hands its descriptor to m_file. writeData passes each block on and remembers the first failure.
 * commit() flushes, closes and renames. discard(), reached on every failure path and from the
 * destructor, closes and unlinks whatever sibling remains and closes the device.
 */
#include "platform/PrivateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

PrivateFile::PrivateFile(const QString& path)
    : m_path(path)
{}

PrivateFile::~PrivateFile()
{
    discard();
}

bool PrivateFile::open(OpenMode mode)
{
    // Only a single write-only opening is accepted; ReadWrite is refused because it includes
    // ReadOnly.
    if (isOpen() || !(mode & QIODevice::WriteOnly) || (mode & QIODevice::ReadOnly)) {
        setErrorString(QStringLiteral("Die Datei kann nur einmal und nur zum Schreiben geöffnet werden"));
        return false;
    }
    // A folder of that name could not be replaced at the end: better said now.
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        setErrorString(QStringLiteral("Ein Ordner dieses Namens steht im Weg"));
        return false;
    }
    QByteArray name = QFile::encodeName(m_path) + ".XXXXXX";
    // Made new under a free name, 0600, never through a link.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        setErrorString(systemError(errno));
        return false;
    }
    m_temp = QFile::decodeName(name);
    if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setErrorString(m_file.errorString());
        discard();
        return false;
    }
    m_failed = false;
    // Unbuffered, so each write reaches writeData at once and a failure shows in that very write
    // call.
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 PrivateFile::writeData(const char* data, qint64 size)
{
    // After one failed block every later write fails too, so a file with a gap in the middle can
    // never be committed.
    if (m_failed)
        return -1;
    if (m_file.write(data, size) != size) {
        m_failed = true;
        setErrorString(m_file.errorString());
        return -1;
    }
    return size;
}

bool PrivateFile::commit()
{
    if (!isOpen())
        return false;
    bool ok = !m_failed && m_file.flush();
    if (!m_failed && !ok)
        setErrorString(m_file.errorString());
    m_file.close();
    // Closing can report a write error that the flush did not, so the error state is read again
    // after close.
    if (ok && m_file.error() != QFileDevice::NoError) {
        ok = false;
        setErrorString(m_file.errorString());
    }
    // rename replaces the entry itself, also a link, and fails on a folder.
    if (ok && ::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        ok = false;
        setErrorString(systemError(errno));
    }
    // After the rename the temporary name no longer exists; clearing it keeps discard from
    // unlinking that name.
    if (ok)
        m_temp.clear();
    discard();
    return ok;
}

void PrivateFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_temp.isEmpty())
        ::unlink(QFile::encodeName(m_temp).constData());
    m_temp.clear();
    if (isOpen())
        QIODevice::close();
}

bool openPlainFile(QFile& file, const QString& path)
{
    // O_NONBLOCK keeps the open from waiting on a named pipe, which the fstat check below then
    // rejects as not a regular file.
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
