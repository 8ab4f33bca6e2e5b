#pragma once

#include <QSqlDatabase>
#include <QString>

// Creating a new catalogue file and checking an existing one.
namespace Catalogue {

// Creates the catalogue file with every table and the rows an installation starts with: the
// settings record with its default captions, common media file types and the disc media.
// The file appears whole or not at all.
void create(const QString& path);

// How a catalogue file can be opened.
enum class Access
{
    ReadWrite,
    ReadOnly,  // nothing is written; the write-ahead log of another writer is read as well
    Immutable, // nothing is written, and the file is taken as one that cannot change meanwhile
};

// What decides how a catalogue file can be opened.
struct Place
{
    bool fileWritable = true;
    bool folderWritable = true;  // the write-ahead log and its index are files next to the catalogue
    bool mediumReadOnly = false; // a mounted disc, a share or a file system mounted read-only
    bool logPresent = false;     // a write-ahead log lies next to the file
    bool logFormat = false;      // the file says it is read through a write-ahead log
};

Place inspect(const QString& path);
Access accessFor(const Place& place);

// Opens a SQLite connection to an existing catalogue and checks that it is one: readable, not
// locked, every table and field present with a fitting type. Throws OrdnixError naming the file.
QSqlDatabase connect(const QString& path, const QString& connectionName, Access access = Access::ReadWrite);

} // namespace Catalogue
