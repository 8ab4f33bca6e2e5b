/*
 * Counts how often the process holds each catalogue file, keyed by its cleaned absolute path and
 * guarded by one mutex. Each hold needs a matching release. isHeld first maps a companion file
 * back to its main file, then looks it up.
 */
#include "platform/HeldFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {

QMutex mutex;
QHash<QString, int> held; // absolute path → how many holders

QString key(const QString& path)
{
    // Relative and absolute spellings of one file share a key, so "./x/../media.db" and the
    // absolute path of media.db count together.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

void HeldFiles::hold(const QString& path)
{
    const QMutexLocker lock(&mutex);
    ++held[key(path)];
}

void HeldFiles::release(const QString& path)
{
    const QMutexLocker lock(&mutex);
    const auto it = held.find(key(path));
    // Releasing a path that was never held does nothing. The entry is removed once its count
    // reaches zero, so isHeld then answers false.
    if (it != held.end() && --it.value() <= 0)
        held.erase(it);
}

bool HeldFiles::isHeld(const QString& path)
{
    QString file = key(path);
    for (const QLatin1String companion : {QLatin1String("-wal"), QLatin1String("-shm"), QLatin1String("-journal")}) {
        if (file.endsWith(companion)) {
            file.chop(companion.size());
            break;
        }
    }
    const QMutexLocker lock(&mutex);
    return held.contains(file);
}
