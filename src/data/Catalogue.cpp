#include "data/Catalogue.h"

#include "data/Schema.h"
#include "platform/Folders.h"
#include "platform/HeldFiles.h"
#include "platform/OrdnixError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>

namespace {

// Maps the driver's error text to a German explanation by matching known phrases
// case-insensitively, keeping the raw text in parentheses; text matching none is returned
// unchanged. The database text is preferred, the general text is the fallback.
QString describe(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (text.contains(QLatin1String("not a database"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("malformed"), Qt::CaseInsensitive))
        return QStringLiteral("Die Datei ist beschädigt oder keine Katalogdatenbank (%1).").arg(text);
    if (text.contains(QLatin1String("locked"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("busy"), Qt::CaseInsensitive))
        return QStringLiteral("Die Datei ist von einem anderen Programm gesperrt (%1).").arg(text);
    if (text.contains(QLatin1String("readonly"), Qt::CaseInsensitive))
        return QStringLiteral("Die Datei oder ihr Ordner ist schreibgeschützt (%1).").arg(text);
    if (text.contains(QLatin1String("unable to open"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("permission"), Qt::CaseInsensitive))
        return QStringLiteral("Die Datei kann nicht gelesen werden (%1).").arg(text);
    return text;
}

// A server is named through displayName, which shows database and host only rather than the whole
// URL; a file by its native path.
QString failureText(const QString& location, const QString& what)
{
    if (Catalogue::isServerLocation(location))
        return QStringLiteral("Der Katalog %1 kann nicht geöffnet werden.\n%2")
            .arg(Catalogue::displayName(location), what);
    return QStringLiteral("Die Katalogdatenbank „%1“ kann nicht geöffnet werden.\n%2")
        .arg(QDir::toNativeSeparators(location), what);
}

[[noreturn]] void fail(const QString& location, const QString& what)
{
    throw OrdnixError(failureText(location, what));
}

void exec(QSqlQuery& query, const QString& sql, const QString& path)
{
    if (!query.exec(sql))
        fail(path, describe(query.lastError()));
}

struct ServerAddress
{
    QString host;
    QString database;
    QString user;
    QString password;
    // -1 means no port was given; openServer sets a port only when it is above 0.
    int port = -1;
    QStringList options; // further libpq parameters, "key=value"
};

ServerAddress parseServer(const QString& location)
{
    const QUrl url(location);
    ServerAddress a;
    a.host = url.host();
    a.port = url.port(-1);
    a.user = url.userName();
    a.password = url.password();
    // The URL path starts with a slash, which mid(1) drops.
    a.database = url.path().mid(1);
    bool timeout = false;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host"))
            a.host = value;
        else if (key == QLatin1String("port"))
            a.port = value.toInt();
        else if (key == QLatin1String("user"))
            a.user = value;
        else if (key == QLatin1String("password"))
            a.password = value;
        else if (key == QLatin1String("dbname"))
            a.database = value;
        else {
            timeout = timeout || key == QLatin1String("connect_timeout");
            a.options.append(key + QLatin1Char('=') + value);
        }
    }
    // A server that does not answer is reported within seconds, not after the system's minutes.
    if (!timeout)
        a.options.append(QStringLiteral("connect_timeout=4"));
    return a;
}

// libpq words its messages in the workstation's language; both forms are looked for.
bool saysAny(const QString& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&text](const char* word) { return text.contains(QLatin1String(word), Qt::CaseInsensitive); });
}

bool passwordRefused(const QString& text)
{
    return saysAny(text, {"password", "Passwort", "Kennwort"});
}

// Sorts a connection failure by its text: a refused login first, then an unknown database or user;
// anything else is reported as an unreachable server.
QString serverText(const QSqlError& error)
{
    const QString text = (error.databaseText().isEmpty() ? error.text() : error.databaseText()).trimmed();
    if (passwordRefused(text))
        return QStringLiteral("Die Anmeldung wurde abgelehnt (%1).").arg(text);
    if (saysAny(text, {"does not exist", "existiert nicht"}))
        return QStringLiteral("Die Datenbank oder der Benutzer ist auf dem Server unbekannt (%1).").arg(text);
    return QStringLiteral("Der Server ist nicht erreichbar (%1).").arg(text);
}

// On failure the connection is removed again before throwing, so the name can be added anew; a
// refused password raises Catalogue::PasswordNeeded, a distinct type a caller can catch, instead
// of the plain error.
QSqlDatabase openServer(const QString& location, const QString& connectionName)
{
    const ServerAddress a = parseServer(location);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setDatabaseName(a.database);
    if (!a.host.isEmpty())
        db.setHostName(a.host);
    if (a.port > 0)
        db.setPort(a.port);
    if (!a.user.isEmpty())
        db.setUserName(a.user);
    if (!a.password.isEmpty())
        db.setPassword(a.password);
    db.setConnectOptions(a.options.join(QLatin1Char(';')));
    if (!db.open()) {
        // The raw database and driver text is tested for a password refusal, not the German
        // message built from it.
        const QString raw = db.lastError().databaseText() + db.lastError().driverText();
        const QString why = serverText(db.lastError());
        // The handle is cleared first, as Qt removes a connection cleanly only when no
        // QSqlDatabase refers to it any more.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        if (passwordRefused(raw))
            throw Catalogue::PasswordNeeded(failureText(location, why));
        fail(location, why);
    }
    QSqlQuery q(db);
    // Messages of the server in a form the program can sort out; times as the workstation reads them.
    q.exec(QStringLiteral("SET client_min_messages = warning"));
    // A statement that meets another workstation's lock fails after a moment, as SQLite's busy
    // timeout does, instead of freezing the window until that workstation lets go.
    q.exec(QStringLiteral("SET lock_timeout = '1500ms'"));
    return db;
}

void seedRows(QSqlDatabase& db, const QString& path);

int readVersion(QSqlQuery& q, Backend backend, const QString& location)
{
    if (backend == Backend::Sqlite) {
        exec(q, QStringLiteral("PRAGMA user_version"), location);
        // A file from before versions were recorded is the first version.
        return q.next() ? std::max(1, q.value(0).toInt()) : 1;
    }
    exec(q, QStringLiteral("SELECT max(schemaversion) FROM ordnix_katalog"), location);
    return q.next() && !q.value(0).isNull() ? q.value(0).toInt() : 1;
}

void writeVersion(QSqlQuery& q, Backend backend, int version, const QString& location)
{
    if (backend == Backend::Sqlite) {
        exec(q, QStringLiteral("PRAGMA user_version = %1").arg(version), location);
        return;
    }
    // The table is emptied before the insert, so it holds the current version as its one row.
    exec(q, QStringLiteral("DELETE FROM ordnix_katalog"), location);
    exec(q, QStringLiteral("INSERT INTO ordnix_katalog VALUES (%1)").arg(version), location);
}

// PostgreSQL stores unquoted index names in lower case, so the name is lowered for pg_indexes;
// SQLite keeps it as written.
bool hasIndex(QSqlQuery& q, Backend backend, const QString& name, const QString& location)
{
    if (backend == Backend::Sqlite) {
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"));
        q.addBindValue(name);
    } else {
        q.prepare(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?"));
        q.addBindValue(name.toLower());
    }
    if (!q.exec())
        fail(location, describe(q.lastError()));
    return q.next();
}

// Gives the tables their unique file index where it is missing and the pairs allow it; a note for
// each table that still holds duplicate pairs.
void ensureFileKeys(QSqlDatabase& db, Backend backend, const QString& location, QStringList* notes)
{
    QSqlQuery q(db);
    for (const QString& table : fileKeyTables()) {
        if (hasIndex(q, backend, fileKeyIndexName(table), location))
            continue;
        exec(q,
             QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE dateipfad IS NOT NULL AND dateiname IS NOT "
                            "NULL GROUP BY dateipfad, dateiname HAVING count(*) > 1) AS doppelt")
                 .arg(sqlName(backend, table)),
             location);
        // This counts duplicate pairs, not rows: three rows sharing one path and name count as 1.
        const int duplicates = q.next() ? q.value(0).toInt() : 0;
        if (duplicates > 0) {
            notes->append(QStringLiteral("Die Tabelle „%1“ enthält %2 Dateien mehrfach; erst wenn die doppelten "
                                         "Datensätze entfernt sind, verhindert der Katalog neue Doppel.")
                              .arg(table)
                              .arg(duplicates));
            // The table stays without its index; every writable open comes back here, since
            // hasIndex still finds none.
            continue;
        }
        exec(q, fileKeyIndexStatement(backend, table), location);
    }
}

// Checks that every table and field is there, with a fitting type in a file.
void checkTables(QSqlDatabase& db, Backend backend, const QString& location)
{
    QSqlQuery q(db);
    QHash<QString, QHash<QString, QString>> onServer; // table → column → type, read at once
    if (backend == Backend::Sqlite) {
        // A file that is not a SQLite database fails already at this first read, reported through
        // describe.
        exec(q, QStringLiteral("SELECT count(*) FROM sqlite_master"), location);
    } else {
        exec(q,
             QStringLiteral("SELECT table_name, column_name, data_type FROM information_schema.columns WHERE "
                            "table_schema = current_schema()"),
             location);
        while (q.next())
            onServer[q.value(0).toString()].insert(q.value(1).toString(), q.value(2).toString());
    }
    for (const TableDef& table : catalogueTables()) {
        QHash<QString, QString> declared;
        if (backend == Backend::Sqlite) {
            exec(q, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table.name), location);
            while (q.next())
                declared.insert(q.value(1).toString().toLower(), q.value(2).toString());
        } else {
            // information_schema gives unquoted names in lower case, hence the lowered table name;
            // field names are lowered in both branches.
            declared = onServer.value(table.name.toLower());
        }
        if (declared.isEmpty())
            fail(location, QStringLiteral("Die Tabelle „%1“ fehlt.").arg(table.name));
        for (const FieldDef& field : table.fields) {
            const auto it = declared.constFind(field.name.toLower());
            if (it == declared.constEnd() && field.since > 1)
                continue; // a field of a later version, which the upgrade adds
            if (it == declared.constEnd())
                fail(location, QStringLiteral("In der Tabelle „%1“ fehlt das Feld „%2“.").arg(table.name, field.name));
            // Column types are compared only in a file, through sqliteTypeFits; on a server a
            // column need only exist.
            if (backend == Backend::Sqlite && !sqliteTypeFits(field.type, it.value()))
                fail(location, QStringLiteral("Das Feld „%1“ der Tabelle „%2“ hat den falschen Typ „%3“.")
                                   .arg(field.name, table.name, it.value()));
        }
    }
}

// Runs every step newer than from, in the order upgradeSteps returns them, then records the
// current version: from 2 with steps 2, 3 and 4 runs 3 and 4.
void runSteps(QSqlQuery& q, Backend backend, int from, const QString& location)
{
    for (const UpgradeStep& step : upgradeSteps(backend)) {
        if (step.version <= from)
            continue;
        for (const QString& statement : step.statements)
            exec(q, statement, location);
    }
    writeVersion(q, backend, catalogueSchemaVersion, location);
}

// A file's backup is written before the transaction starts, and a failed backup stops the upgrade
// before any step runs; on a server no copy is made.
void upgrade(QSqlDatabase& db, Backend backend, int from, const QString& location)
{
    QSqlQuery q(db);
    if (backend == Backend::Sqlite) {
        // A copy of the catalogue as it was comes first: "media.db.bak-1" beside "media.db".
        const QString backup = location + QLatin1String(".bak-") + QString::number(from);
        // VACUUM INTO refuses an existing target file, so an older copy of the same name is
        // removed first.
        QFile::remove(backup);
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(backup);
        if (!q.exec())
            fail(location, QStringLiteral("Vor der Aktualisierung auf Version %1 kann die Sicherungskopie „%2“ "
                                          "nicht geschrieben werden (%3).")
                               .arg(catalogueSchemaVersion)
                               .arg(backup, describe(q.lastError())));
    }
    exec(q, QStringLiteral("BEGIN"), location);
    // Steps and the version record share one transaction: a failing statement rolls them back and
    // the error is passed on.
    try {
        runSteps(q, backend, from, location);
    } catch (const OrdnixError&) {
        q.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    exec(q, QStringLiteral("COMMIT"), location);
}

// Opens in the given access, checks the catalogue and fills report with version, read-only state,
// upgrade and notes; report must not be null here, connect supplies one.
QSqlDatabase openChecked(const QString& location, const QString& connectionName, Catalogue::Access access,
                         Catalogue::OpenReport* report)
{
    using Catalogue::Access;
    const bool writable = access == Access::ReadWrite;
    const Backend backend = Catalogue::backendOf(location);
    QSqlDatabase db;
    if (backend == Backend::Sqlite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        if (writable) {
            db.setDatabaseName(location);
            // A statement that meets another connection's lock waits up to 1500 ms before failing.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1500"));
        } else {
            // Read-only access goes through a file URI with mode=ro; Immutable adds immutable=1,
            // so SQLite takes no locks and assumes the file does not change.
            QString uri = QUrl::fromLocalFile(QFileInfo(location).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                          QLatin1String("?mode=ro");
            if (access == Access::Immutable)
                uri += QLatin1String("&immutable=1");
            db.setDatabaseName(uri);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1500;QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        }
        if (!db.open())
            fail(location, describe(db.lastError()));
    } else {
        db = openServer(location, connectionName);
    }

    checkTables(db, backend, location);
    QSqlQuery q(db);
    const int version = readVersion(q, backend, location);
    // A newer catalogue is refused before anything is written, the WAL switch included.
    if (version > catalogueSchemaVersion)
        fail(location, QStringLiteral("Der Katalog hat die Version %1, dieses Programm kennt nur Versionen bis %2. "
                                      "Bitte öffnen Sie ihn mit einer neueren Ordnix-Version; er bleibt unverändert.")
                           .arg(version)
                           .arg(catalogueSchemaVersion));
    // Only a file that proved to be a catalogue is switched: readers and the one writer do not block
    // each other, and a posted row survives a crash.
    if (writable && backend == Backend::Sqlite) {
        exec(q, QStringLiteral("PRAGMA journal_mode = WAL"), location);
        exec(q, QStringLiteral("PRAGMA synchronous = NORMAL"), location);
    }
    // The last result is released before the upgrade and index checks run their own statements on
    // the connection.
    q.finish();
    report->version = version;
    report->readOnly = !writable;
    // Only a writable catalogue is upgraded and gets its file indexes; an older read-only one is
    // opened as it is, with a note.
    if (writable) {
        if (version < catalogueSchemaVersion) {
            upgrade(db, backend, version, location);
            report->version = catalogueSchemaVersion;
            report->upgraded = true;
        }
        ensureFileKeys(db, backend, location, &report->notes);
    } else if (version < catalogueSchemaVersion) {
        report->notes.append(QStringLiteral("Der Katalog hat die ältere Version %1 und kann nicht geschrieben werden; "
                                            "er wird nicht aktualisiert, die Anzeige der Änderungen anderer "
                                            "Arbeitsplätze ist abgeschaltet.")
                                 .arg(version));
    }
    return db;
}

} // namespace

// Only these two prefixes mark a server; anything else, other URLs included, is taken as a file
// path.
bool Catalogue::isServerLocation(const QString& location)
{
    return location.startsWith(QLatin1String("postgresql://")) || location.startsWith(QLatin1String("postgres://"));
}

Backend Catalogue::backendOf(const QString& location)
{
    return isServerLocation(location) ? Backend::Postgres : Backend::Sqlite;
}

QString Catalogue::displayName(const QString& location)
{
    if (!isServerLocation(location))
        return QStringLiteral("„%1“").arg(QDir::toNativeSeparators(location));
    const ServerAddress a = parseServer(location);
    const QString host = a.host.isEmpty() ? QStringLiteral("localhost") : a.host;
    return QStringLiteral("„%1“ auf dem Server „%2“").arg(a.database, host);
}

// Opens a connection without the table check, version handling or access choice that connect does.
QSqlDatabase Catalogue::openConnection(const QString& location, const QString& connectionName)
{
    if (isServerLocation(location))
        return openServer(location, connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(location);
    if (!db.open())
        fail(location, describe(db.lastError()));
    return db;
}

// Returns 0 when the version cannot be read, otherwise at least 1; the backend is judged by the
// driver name.
int Catalogue::schemaVersion(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    if (!q.exec(sqlite ? QStringLiteral("PRAGMA user_version")
                       : QStringLiteral("SELECT max(schemaversion) FROM "
                                        "ordnix_katalog")) ||
        !q.next())
        return 0;
    return std::max(1, q.value(0).toInt());
}

namespace {

// Schema statements and seed rows run in one transaction; a server writes its version inside it, a
// file gets its user_version only after the COMMIT.
void fill(QSqlDatabase& db, Backend backend, const QString& location)
{
    QSqlQuery q(db);
    exec(q, QStringLiteral("BEGIN"), location);
    for (const QString& statement : schemaStatements(backend))
        exec(q, statement, location);
    seedRows(db, location);
    if (backend == Backend::Postgres)
        writeVersion(q, backend, catalogueSchemaVersion, location);
    exec(q, QStringLiteral("COMMIT"), location);
    if (backend == Backend::Sqlite)
        writeVersion(q, backend, catalogueSchemaVersion, location);
}

void createServer(const QString& location)
{
    // A unique connection name keeps this temporary connection apart from any other open in the
    // process.
    const QString name = QStringLiteral("ordnix-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        QSqlDatabase db = openServer(location, name);
        QSqlQuery q(db);
        exec(q, QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"),
             location);
        // Only an empty schema is accepted; a database that already has tables is refused before
        // anything is written.
        if (q.next() && q.value(0).toInt() > 0)
            throw OrdnixError(QStringLiteral("Der Katalog %1 kann nicht angelegt werden: Die Datenbank enthält "
                                             "bereits %2 Tabellen. Ein neuer Katalog braucht eine leere Datenbank.")
                                  .arg(Catalogue::displayName(location))
                                  .arg(q.value(0).toInt()));
        q.finish();
        try {
            fill(db, Backend::Postgres, location);
        } catch (const OrdnixError&) {
            q.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        db.close();
    } catch (const OrdnixError&) {
        // The connection name is removed on both paths, after db has gone out of scope.
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

void Catalogue::create(const QString& location)
{
    if (isServerLocation(location)) {
        createServer(location);
        return;
    }
    const QString& path = location;
    const QFileInfo target(path);
    if (target.exists())
        fail(path,
             QStringLiteral("Die Datei gibt es schon; ein neuer Katalog wird nur in einer neuen Datei angelegt."));
    if (!ensureFolder(target.absolutePath()))
        fail(path, QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.").arg(target.absolutePath()));
    // Built under a temporary name and renamed at the end, so a failed start leaves nothing behind.
    const QString building = path + QLatin1String(".neu");
    // Any leftover file of that name is removed first, so the new catalogue starts empty.
    QFile::remove(building);
    const QString name = QStringLiteral("ordnix-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(building);
        if (!db.open())
            fail(path, describe(db.lastError()));
        fill(db, Backend::Sqlite, path);
        db.close();
    }
    // Removed only after the block has ended, when no QSqlDatabase refers to it, and before the
    // rename.
    QSqlDatabase::removeDatabase(name);
    if (!QFile::rename(building, path)) {
        QFile::remove(building);
        fail(path, QStringLiteral("Die neue Datei kann nicht angelegt werden."));
    }
}

// Looks at a catalogue file without opening it as a database: write permission of file and folder,
// a read-only medium, a -wal log beside it, and whether the header marks the file as kept with a
// write-ahead log.
Catalogue::Place Catalogue::inspect(const QString& path)
{
    const QFileInfo file(path);
    Place place;
    place.fileWritable = file.isWritable();
    place.folderWritable = QFileInfo(file.absolutePath()).isWritable();
    place.mediumReadOnly = QStorageInfo(file.absolutePath()).isReadOnly();
    place.logPresent = QFileInfo::exists(path + QLatin1String("-wal"));
    // Never read from a file this process holds open already: closing it again would drop the
    // process's locks on it.
    QFile header(path);
    if (!HeldFiles::isHeld(path) && header.open(QIODevice::ReadOnly)) {
        // Bytes 18 and 19 of the header: the versions that write and read the file, 2 for a log.
        const QByteArray bytes = header.read(20);
        // A file that cannot be read or is shorter than 20 bytes counts as not kept with a log.
        place.logFormat = bytes.size() == 20 && bytes[18] == 2 && bytes[19] == 2;
    }
    return place;
}

// ReadWrite when file and folder can be written and the medium is not read-only. ReadOnly when a
// log exists, the folder could take one, or the file keeps no log. Immutable only for a log-mode
// file without a log in a folder that cannot take one, such as one on a read-only medium.
Catalogue::Access Catalogue::accessFor(const Place& place)
{
    const bool folderTakesLog = place.folderWritable && !place.mediumReadOnly;
    if (place.fileWritable && folderTakesLog)
        return Access::ReadWrite;
    // Rows posted by another program may still be only in its log: that is read as well.
    if (place.logPresent || folderTakesLog || !place.logFormat)
        return Access::ReadOnly;
    // A catalogue kept with a log can be read only where the log's index can be made, unless the
    // file is taken as unchanging. Without a log beside it the file holds every row, and no
    // program writes it: a writer would first have to make its log in this folder.
    return Access::Immutable;
}

QSqlDatabase Catalogue::connect(const QString& location, const QString& connectionName, OpenReport* report)
{
    // A server is always opened for writing; a file gets the access its place allows.
    const Access access = isServerLocation(location) ? Access::ReadWrite : accessFor(inspect(location));
    return connect(location, connectionName, access, report);
}

// report may be null; the results then go to a local report that is dropped.
QSqlDatabase Catalogue::connect(const QString& location, const QString& connectionName, Access access,
                                OpenReport* report)
{
    OpenReport ignored;
    if (!report)
        report = &ignored;
    // A file is first checked for existence, being a file and readability, so these cases get a
    // plain message instead of a driver error; a server location overrides any requested access
    // with ReadWrite.
    if (!isServerLocation(location)) {
        const QFileInfo info(location);
        if (!info.exists())
            fail(location, QStringLiteral("Die Datei gibt es nicht."));
        if (info.isDir())
            fail(location, QStringLiteral("Das ist ein Ordner, keine Datei."));
        if (!info.isReadable())
            fail(location, QStringLiteral("Die Datei kann nicht gelesen werden (keine Berechtigung)."));
    } else {
        access = Access::ReadWrite;
    }
    try {
        QSqlDatabase db = openChecked(location, connectionName, access, report);
        if (!isServerLocation(location)) {
            // The file system type is matched by name, so nfs4 or smb3 qualify; the note does not
            // stop the opening.
            const QByteArray type = QStorageInfo(QFileInfo(location).absolutePath()).fileSystemType();
            if (type.startsWith("nfs") || type == "cifs" || type.startsWith("smb"))
                report->notes.append(QStringLiteral("Die Katalogdatei liegt auf einem Netzlaufwerk (%1). Mehrere "
                                                    "Arbeitsplätze zugleich brauchen einen Katalog auf einem "
                                                    "PostgreSQL-Server: das Schreibprotokoll einer Katalogdatei "
                                                    "funktioniert nicht über Rechnergrenzen hinweg.")
                                         .arg(QString::fromLatin1(type)));
        }
        return db;
    } catch (const OrdnixError&) {
        // A rejected catalogue keeps no connection open on it.
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
}

namespace {

// Writes the starting rows of a new catalogue: one variablen row with three settings and 25 field
// captions, eight file types in mediatyp and three media in cdmedium.
void seedRows(QSqlDatabase& db, const QString& path)
{
    QSqlQuery q(db);
    const QStringList captions = {
        // a1 … a6
        QStringLiteral("Automarke"), QStringLiteral("Automodell"), QStringLiteral("Produktgruppe"),
        QStringLiteral("Produktbildvariante"), QStringLiteral("Sonstiges 1"), QStringLiteral("Sonstiges 2"),
        // b1 … b8
        QStringLiteral("fortlf Nr"), QStringLiteral("Name"), QStringLiteral("Medium"), QStringLiteral("Kategorie"),
        QStringLiteral("Lagerort"), QStringLiteral("Freifeld1"), QStringLiteral("Freifeld2"),
        QStringLiteral("Freifeld3"),
        // c1 … c5
        QStringLiteral("Liednr"), QStringLiteral("Titel"), QStringLiteral("Songtext"), QStringLiteral("Interpret"),
        QStringLiteral("Länge"),
        // d1 … d6
        QStringLiteral("Beschreibung"), QStringLiteral("Sonstiges"), QStringLiteral("Sonstiges1"),
        QStringLiteral("Freifeld1"), QStringLiteral("Freifeld2"), QStringLiteral("Freifeld3")};
    QStringList names = {QStringLiteral("Wert"), QStringLiteral("HTMLBreite"), QStringLiteral("HTMLSchriftart")};
    QStringList marks = {QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    const char* groups[] = {"a", "b", "c", "d"};
    const int counts[] = {6, 8, 5, 6};
    // Appends the columns a1 to a6, b1 to b8, c1 to c5 and d1 to d6 after the three fixed ones;
    // the counts add up to the 25 captions, so 28 columns meet 28 bound values.
    for (int g = 0; g < 4; ++g) {
        for (int i = 1; i <= counts[g]; ++i) {
            names.append(QLatin1String(groups[g]) + QString::number(i));
            marks.append(QStringLiteral("?"));
        }
    }
    q.prepare(QStringLiteral("INSERT INTO variablen (%1) VALUES (%2)")
                  .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    // Values are bound in column order: the three settings first, then the captions in the same
    // group order as the names.
    q.addBindValue(QStringLiteral("Bildergalerie"));
    q.addBindValue(65);
    q.addBindValue(QStringLiteral("Times New Roman"));
    for (const QString& caption : captions)
        q.addBindValue(caption);
    if (!q.exec())
        fail(path, describe(q.lastError()));

    const std::pair<const char*, const char*> types[] = {
        {"*.mp3", "MP3-Musik"}, {"*.ogg", "Ogg-Vorbis-Musik"}, {"*.flac", "FLAC-Musik"}, {"*.wav", "WAV-Klang"},
        {"*.mp4", "MP4-Video"}, {"*.mkv", "Matroska-Video"},   {"*.avi", "AVI-Video"},   {"*.pdf", "PDF-Dokument"},
    };
    q.prepare(QStringLiteral("INSERT INTO mediatyp (dateityp, beschreibung) VALUES (?, ?)"));
    for (const auto& [mask, description] : types) {
        q.addBindValue(QLatin1String(mask));
        q.addBindValue(QString::fromUtf8(description));
        if (!q.exec())
            fail(path, describe(q.lastError()));
    }
    q.prepare(QStringLiteral("INSERT INTO cdmedium (fortlfnr, medium) VALUES (?, ?)"));
    // cdmedium rows are numbered from 1 in the listed order.
    int number = 1;
    for (const char* medium : {"CD", "DVD", "Blu-ray"}) {
        q.addBindValue(number++);
        q.addBindValue(QLatin1String(medium));
        if (!q.exec())
            fail(path, describe(q.lastError()));
    }
}

} // namespace
