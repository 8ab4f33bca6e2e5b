#pragma once

#include <QFile>
#include <QIODevice>
#include <QString>

// A file of the temporary folder, written whole or not at all: the bytes go to a new file under
// a temporary name beside it, made for the user alone (0600), and commit() moves it into place.
// A full disk or a crash never leaves a truncated file where a complete one is expected, and the
// move replaces whatever stood under the name, a symbolic link included, so the writing never
// reaches another file through a link. Unlike QSaveFile it does not wait for the disk before the
// move: these files live only as long as the session, and one gallery run writes thousands.
class PrivateFile : public QIODevice
{
public:
    explicit PrivateFile(const QString& path);
    ~PrivateFile() override; // a file not committed is discarded

    bool open(OpenMode mode = QIODevice::WriteOnly) override;
    // Moves the complete file into place; false when writing or moving failed (the old file,
    // if any, then stays as it was).
    bool commit();

    QString fileName() const { return m_path; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void discard();

    QString m_path;
    QString m_temp;
    QFile m_file;
    bool m_failed = false;
};

// Opens an existing plain file for reading without following a symbolic link; false when there
// is none (a link, a folder or nothing of that name).
bool openPlainFile(QFile& file, const QString& path);
