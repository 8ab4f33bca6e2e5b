#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

// A file of the temporary folder, written whole or not at all: the bytes go to a temporary name
// beside it and are moved into place by commit(), so a full disk or a crash never leaves a
// truncated file where a complete one is expected. The file is made for the user alone (0600).
// An entry of its name that is not a plain file, a symbolic link above all, is removed when the
// file is opened: writing never reaches another file through a link.
class PrivateFile : public QSaveFile
{
public:
    explicit PrivateFile(const QString& path);

    bool open(OpenMode mode = QIODevice::WriteOnly) override;
};

// Opens an existing plain file for reading without following a symbolic link; false when there
// is none (a link, a folder or nothing of that name).
bool openPlainFile(QFile& file, const QString& path);
