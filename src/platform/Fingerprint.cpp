/*
 * Computes XXH3 128-bit fingerprints, either of bytes in memory in one call or of a file streamed
 * through an XXH3 state in 1 MiB blocks. Both paths end in toHex, which writes the digest in
 * canonical byte order as 32 hex digits, so the same bytes give the same text either way.
 * fingerprintFile reports every failure as a German message naming the path and then leaves hex
 * empty and size at -1.
 */
#include "platform/Fingerprint.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace {

// 1 MiB, 1048576 bytes per read.
constexpr size_t blockSize = size_t(1) << 20;

QString toHex(XXH128_hash_t hash)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    // 16 digest bytes become 32 lower-case hex digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(canonical.digest), 16).toHex());
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct StateDeleter
{
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// Closes the descriptor however the hashing ends.
struct Fd
{
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString fingerprint(const QByteArray& bytes)
{
    return toHex(XXH3_128bits(bytes.constData(), size_t(bytes.size())));
}

FileFingerprint fingerprintFile(const QString& path)
{
    FileFingerprint result;
    const auto fail = [&](const QString& why) {
        result.error = QStringLiteral("Die Prüfsumme von „%1“ kann nicht berechnet werden: %2").arg(path, why);
        return result;
    };
    // O_NONBLOCK: a named pipe in place of the file must not stall the run; plain files ignore it.
    const Fd file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return fail(systemText(errno));
    struct stat before
    {
    };
    // fstat on the open descriptor, so the type check applies to exactly what is read.
    if (::fstat(file.fd, &before) != 0)
        return fail(systemText(errno));
    if (!S_ISREG(before.st_mode))
        return fail(QStringLiteral("Das ist keine gewöhnliche Datei."));
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    const std::unique_ptr<XXH3_state_t, StateDeleter> state(XXH3_createState());
    // A state that cannot be made or reset is reported as too little memory.
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK)
        return fail(QStringLiteral("Der Arbeitsspeicher reicht nicht aus."));
    const std::unique_ptr<char[]> buffer(new char[blockSize]);
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer.get(), blockSize);
        if (got < 0) {
            // A read broken by a signal is repeated; any other error ends the hashing.
            if (errno == EINTR)
                continue;
            return fail(systemText(errno));
        }
        if (got == 0)
            break;
        XXH3_128bits_update(state.get(), buffer.get(), size_t(got));
        total += got;
    }
    struct stat after
    {
    };
    if (::fstat(file.fd, &after) != 0)
        return fail(systemText(errno));
    // Size before, size after and bytes read must all agree; before 1000, read 1000, after 1200
    // fails.
    if (after.st_size != before.st_size || total != qint64(before.st_size)) {
        return fail(QStringLiteral("Die Datei hat sich während des Lesens verändert (vorher %1 Bytes, gelesen %2, "
                                   "nachher %3). Bitte später erneut versuchen.")
                        .arg(qint64(before.st_size))
                        .arg(total)
                        .arg(qint64(after.st_size)));
    }
    result.hex = toHex(XXH3_128bits_digest(state.get()));
    result.size = total;
    return result;
}
