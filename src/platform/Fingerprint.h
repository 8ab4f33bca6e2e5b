#pragma once

#include <QByteArray>
#include <QString>

// Content fingerprints of picture and media files: the 128-bit XXH3 hash of the file's bytes as
// 32 lower-case hex digits, the same text `xxhsum -H2` prints. Safe on worker threads.

// Of bytes already in memory (the import reads a picture's bytes anyway).
QString fingerprint(const QByteArray& bytes);

struct FileFingerprint
{
    QString hex; // empty when the file could not be hashed
    qint64 size = -1;
    QString error; // German, naming the file; empty on success
};

// Reads the file once, in large blocks. A file that is not a plain file, cannot be read, or
// changes its size while it is read gets no fingerprint but an error.
FileFingerprint fingerprintFile(const QString& path);
