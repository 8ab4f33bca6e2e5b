#pragma once

#include "platform/FilePresence.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Finding catalogued files again after their folder was moved or renamed outside the program,
// and after an import meets a file the catalogue holds elsewhere. Only decides; the records are
// moved by the caller, each posted on its own.

struct CataloguedFile
{
    QString dateipfad; // catalogue folder form, "file:///…/"
    QString dateiname;
    qint64 size = -1; // -1: not known, the name decides alone
};

struct Relocated
{
    qsizetype index;   // into the records handed in
    QString dateipfad; // the new folder, catalogue form
    QString dateiname; // the file's real name (differs from the record's for an old lower-case form)
};

class Relocation
{
public:
    // oldFolderUrl is a catalogued folder ("file:///…/"), newFolder a local folder path.
    Relocation(const QString& oldFolderUrl, const QString& newFolder, const MountTable& shares = MountTable::system());

    // Why the new folder cannot take the old one's records (German), or empty.
    QString refusal() const;

    // The records below the old folder (sub-folders included) whose file of the same name and
    // size lies at the mirrored place below the new folder. Records elsewhere, and those whose
    // file is not there, are left out.
    QList<Relocated> match(const QList<CataloguedFile>& records) const;

    // How older catalogues stored a name: stem + "." + the extension in lower case, at most four
    // characters (as the picture import wrote them).
    static QString storedFormBefore(const QString& fileName);

private:
    QString m_oldUrl;
    QString m_oldPath; // without trailing '/'
    QString m_newPath; // without trailing '/'
    QString m_newUrl;
};

// The catalogued folders that hold at least one record whose file is missing ("fehlt", not
// "offline"), in the order they first occur.
QStringList foldersWithMissingFiles(const QList<CataloguedFile>& records, PresenceCheck& check);

// A file an import or media scan meets, and records the catalogue holds for it elsewhere.
struct MetFile
{
    QString name;
    qint64 size = -1;
    QDateTime modified;
    QString fingerprint; // may be empty
};

struct CandidateRecord
{
    CataloguedFile file;
    QDateTime modified;
    QString fingerprint; // empty for a record that has none yet
};

// The candidate to move to the met file, or -1: same content (the fingerprint where the record
// has one; otherwise name, size and modification time, to the second), and its own file
// missing now (checked at this moment; an offline record is never taken). A candidate with the
// same name wins over one found by content alone.
qsizetype pickFoundAgain(const MetFile& met, const QList<CandidateRecord>& candidates, const MountPoints& mounts);
