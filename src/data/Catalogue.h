#pragma once

#include "data/Schema.h"
#include "platform/OrdnixError.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Creating a catalogue and checking an existing one. A catalogue's location is a file path (a
// SQLite file) or a PostgreSQL connection URI ("postgresql://ordnix@archiv-server/fotos").
namespace Catalogue {

// The server wants a password that libpq's own sources (~/.pgpass, PGPASSWORD, the service file)
// did not give, or refused the one given.
class PasswordNeeded : public OrdnixError
{
public:
    using OrdnixError::OrdnixError;
};

bool isServerLocation(const QString& location);
Backend backendOf(const QString& location);
// How messages and the window title name the catalogue: the file, or database and server.
QString displayName(const QString& location);

// Creates the catalogue with every table and the rows an installation starts with: the settings
// record with its default captions, common media file types and the disc media. A file appears
// whole or not at all; a server database must hold no tables yet and is filled in one
// transaction.
void create(const QString& location);

// What opening a catalogue found beyond success: its schema version and notes for the status bar.
struct OpenReport
{
    int version = 0;
    bool upgraded = false;
    bool readOnly = false;
    QStringList notes;
};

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

// Opens a connection to an existing catalogue and checks that it is one: readable, not locked,
// every table and field present with a fitting type, a version this program knows. A catalogue
// of an older version is upgraded in place (after a backup copy of a file). Throws OrdnixError
// naming the catalogue.
QSqlDatabase connect(const QString& location, const QString& connectionName, OpenReport* report = nullptr);
// The same with the way a catalogue file is opened given (a server catalogue is always written).
QSqlDatabase connect(const QString& location, const QString& connectionName, Access access,
                     OpenReport* report = nullptr);

// A bare connection without any check (tests, the catalogue creation). Throws when it fails.
QSqlDatabase openConnection(const QString& location, const QString& connectionName);

// The schema version an open catalogue records.
int schemaVersion(const QSqlDatabase& db);

} // namespace Catalogue
