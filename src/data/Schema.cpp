/*
 * Describes the catalogue's fourteen tables and produces the SQL that builds them for a SQLite
 * file or a server database. makeTables builds the list once; catalogueTable and TableDef::field
 * look tables and fields up by name, case-insensitively. createTable writes only the fields of
 * version 1. The upgrade steps for versions 2 to 4 add shared-use counters and the change log, the
 * file-health fields and the workstation table. schemaStatements runs the base schema, every step
 * in order and the unique file indexes, so that a fresh database reaches the latest version.
 * sqliteTypeFits checks an existing file's declared column types by SQLite's affinity rules.
 */
#include "data/Schema.h"

#include "platform/OrdnixError.h"

namespace {

// Only text fields carry a size; every builder leaves since and any other FieldDef members at
// their defaults.
FieldDef text(const char* name, int size)
{
    return {QLatin1String(name), FieldType::Text, size};
}
FieldDef memo(const char* name)
{
    return {QLatin1String(name), FieldType::Memo, 0};
}
FieldDef blob(const char* name)
{
    return {QLatin1String(name), FieldType::Blob, 0};
}
FieldDef integer(const char* name)
{
    return {QLatin1String(name), FieldType::Integer, 0};
}
FieldDef counter(const char* name)
{
    return {QLatin1String(name), FieldType::Counter, 0};
}
FieldDef real(const char* name)
{
    return {QLatin1String(name), FieldType::Float, 0};
}
FieldDef decimal(const char* name)
{
    return {QLatin1String(name), FieldType::Decimal, 0};
}
FieldDef dateTime(const char* name)
{
    return {QLatin1String(name), FieldType::DateTime, 0};
}

// The file-health fields of the two file tables: what the last check found, on which host and
// when, and the content fingerprint.
QList<FieldDef> healthFields()
{
    // Built anew on each call, so each of the two file tables gets its own copies.
    QList<FieldDef> fields{text("Dateistatus", 10), text("StatusRechner", 64), dateTime("StatusGeprueft"),
                           text("Pruefsumme", 32)};
    // Marked version 3: createTable leaves them out, stepFileHealth adds them with ALTER TABLE,
    // and a fresh database gets them because schemaStatements runs every step.
    for (FieldDef& field : fields)
        field.since = 3;
    return fields;
}

TableDef table(const char* name, const char* object, const char* source, QList<FieldDef> fields,
               const char* assigned = nullptr, const QList<FieldDef>& more = {})
{
    // The extra fields go after the table's own, so in Bilddaten the four health fields follow
    // fortlfnr at indexes 26 to 29, and in Media at 14 to 17.
    fields += more;
    TableDef def;
    def.name = QLatin1String(name);
    def.objectName = QLatin1String(object);
    def.dataSource = QLatin1String(source);
    def.fields = std::move(fields);
    // Only archiv00 names an assigned field (recnr); on SQLite, baseSchemaStatements gives it the
    // trigger that numbers rows arriving without one.
    if (assigned)
        def.assignedField = QLatin1String(assigned);
    return def;
}

QList<TableDef> makeTables()
{
    // A field's position in its list is its index for fieldIndex and in every value list, so
    // inserting or moving a field shifts all later indexes. Only Bilddaten and Media have a
    // counter; the other tables get a hidden rowid of their own on a server.
    return {
        table("Bilddaten", "MSBild", "DSBild",
              {text("Automarke", 50),
               text("FeinGrobDaten", 20),
               text("Produktbildvariante", 20),
               text("Produktgruppe", 50),
               text("SpezialUniversalProdukt", 50),
               text("Sonstiges", 30),
               text("Beschreibung", 80),
               real("Groesse"),
               text("Dateityp", 5),
               text("Aufloesung", 25),
               text("Dateiname", 100),
               text("Dateipfad", 200),
               text("Erstausruestung", 30),
               memo("Hinweise"),
               text("Thumbname", 50),
               memo("dt"),
               memo("engl"),
               memo("franz"),
               memo("ital"),
               memo("span"),
               blob("chin"),
               text("Sonstiges1", 30),
               dateTime("erstelldatum"),
               dateTime("letzteAenderung"),
               dateTime("letzterZugriff"),
               counter("fortlfnr")},
              nullptr, healthFields()),
        table("Typen", "MSTypen", "DSTypen", {integer("recordid"), text("Typen", 20), text("Bezeichnung", 50)}),
        table("Produktbildvariante", "MSProduktbildvariante", "DSProduktbildvariante",
              {text("Produktbildvariante", 30)}),
        table("Produktbezeichnung", "MSProduktbezeichnung", "DSProduktbezeichnung",
              {integer("recordid"), text("Produktbez", 50), text("Beschreibung", 50)}),
        table("Sonstiges", "MSSonstiges", "DSSonstiges", {integer("fortlfnr"), text("Sonstiges", 50)}),
        table("Spezialuniversalprodukt", "MSSpezialProdukt", "DSSpezialProdukt",
              {text("SpezialUniversalProdukt", 50), text("Bemerkungen", 50)}),
        table("Variablen", "MSVariablen", "DSVAriablen",
              {text("Bezeichnung", 50), text("Wert", 150), integer("HTMLBreite"), text("HTMLSchriftart", 50),
               text("a1", 30),          text("a2", 30),    text("a3", 30),        text("a4", 30),
               text("a5", 30),          text("a6", 30),    text("b1", 30),        text("b2", 30),
               text("b3", 30),          text("b4", 30),    text("b5", 30),        text("b6", 30),
               text("b7", 30),          text("b8", 30),    text("c1", 30),        text("c2", 30),
               text("c3", 30),          text("c4", 30),    text("c5", 30),        text("d1", 30),
               text("d2", 30),          text("d3", 30),    text("d4", 30),        text("d5", 30),
               text("d6", 30)}),
        table("cdmedium", "MScdmedium", "DScdmedium", {integer("fortlfnr"), text("Medium", 50)}),
        table("cdrubrik", "MScdrubrik", "DScdrubrik", {integer("fortlfnr"), text("Rubrik", 15)}),
        table("cdlagerort", "MScdlagerort", "DSlagerort", {integer("fortlfnr"), text("Lagerort", 10)}),
        table("archiv00", "MSarchiv00", "DSarchiv00",
              {integer("recnr"), text("Name", 40), text("Medium", 20), text("Anzahl", 10), text("Rubrik", 15),
               text("Lagerort", 10), text("Freifeld1", 30), text("Freifeld2", 30), text("Freifeld3", 30),
               dateTime("Datum")},
              "recnr"),
        table("Archiv01", "MSarchiv01", "DSarchiv01",
              {integer("fortlfnr"), integer("recnr"), text("Titel", 50), text("Interpret", 30), decimal("Laenge"),
               memo("Songtext"), integer("Liednr"), text("Dateipfad", 200)}),
        table("Media", "MSMedia", "DSMedia",
              {text("Dateipfad", 200), text("Dateiname", 100), text("Dateityp", 7), text("Beschreibung", 80),
               text("Sonstiges", 30), text("Sonstiges1", 30), real("Groesse"), text("Freifeld1", 30),
               text("Freifeld2", 30), text("Freifeld3", 30), dateTime("Erstelldatum"), dateTime("letzteAenderung"),
               dateTime("letzterZugriff"), counter("fortlfnr")},
              nullptr, healthFields()),
        table("MediaTyp", "MSMediaTyp", "DSMediaTyp", {text("Dateityp", 7), text("Beschreibung", 20)}),
    };
}

QString sqliteType(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Text:
        // text("Dateiname", 100) gives VARCHAR(100); SQLite stores longer values whole, since it
        // does not enforce the length.
        return QStringLiteral("VARCHAR(%1)").arg(field.size);
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Counter:
        // INTEGER PRIMARY KEY makes the counter an alias of SQLite's rowid, so the counter and the
        // row's key are one value.
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Float:
        return QStringLiteral("DOUBLE");
    case FieldType::Decimal:
        return QStringLiteral("NUMERIC(18,0)");
    case FieldType::DateTime:
        // Kept as "yyyy-MM-ddTHH:mm:ss.zzz" local time, which sorts as text.
        return QStringLiteral("TEXT");
    }
    // Reached only for a value outside the enumeration; it yields an empty type.
    return {};
}

// SQLite's column affinity rules, applied to a declared type.
enum class Affinity
{
    Integer,
    Text,
    Blob,
    Real,
    Numeric
};

// The tests run in SQLite's order and the first match wins. "FLOATING POINT" holds "INT" and
// counts as Integer; "DOUBLE" reaches the Real test; an empty declaration is Blob; "NUMERIC(18,0)"
// falls through to Numeric.
Affinity affinityOf(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return Affinity::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

} // namespace

int TableDef::fieldIndex(const QString& field) const
{
    // The search is linear, and the first name that matches case-insensitively wins; -1 when none
    // does.
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const FieldDef& TableDef::field(const QString& name) const
{
    const int i = fieldIndex(name);
    // Unlike fieldIndex, a missing name throws, with both the table and the field named in the
    // message.
    if (i < 0)
        throw OrdnixError(QStringLiteral("Die Tabelle „%1“ hat kein Feld „%2“.").arg(this->name, name));
    return fields[i];
}

const QList<TableDef>& catalogueTables()
{
    // A function-local static is initialized once, even with concurrent first calls. Every later
    // call returns the same list, so the references handed out by catalogueTable stay valid.
    static const QList<TableDef> tables = makeTables();
    return tables;
}

const TableDef& catalogueTable(const QString& name)
{
    // Compared case-insensitively, so "media" finds Media.
    for (const TableDef& def : catalogueTables()) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return def;
    }
    throw OrdnixError(QStringLiteral("Die Tabelle „%1“ gibt es im Katalog nicht.").arg(name));
}

namespace {

QString pgType(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo:
        // Longer values than the declared size are stored whole, as in a SQLite file.
        return QStringLiteral("text");
    case FieldType::Blob:
        return QStringLiteral("bytea");
    case FieldType::Integer:
        return QStringLiteral("integer");
    case FieldType::Counter:
        // BY DEFAULT lets an insert supply its own counter value; otherwise the identity numbers
        // the row.
        return QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    case FieldType::Float:
        return QStringLiteral("double precision");
    case FieldType::Decimal:
        return QStringLiteral("numeric(18,0)");
    case FieldType::DateTime:
        // Millisecond precision, as in the SQLite text form with its ".zzz".
        return QStringLiteral("timestamp(3)");
    }
    return {};
}

int counterField(const TableDef& def)
{
    // The first counter is returned; no catalogue table declares more than one.
    for (int i = 0; i < def.fields.size(); ++i) {
        if (def.fields[i].type == FieldType::Counter)
            return i;
    }
    return -1;
}

QString createTable(Backend backend, const TableDef& def)
{
    QStringList columns;
    if (backend == Backend::Postgres) {
        // Every row has a "rowid" as in a SQLite file: the counter where the table has one,
        // otherwise a number of its own that the program never shows.
        const int counter = counterField(def);
        // Typen, for one, gets "rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY" as its
        // first column.
        if (counter < 0)
            columns.append(QStringLiteral("rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY"));
        for (const FieldDef& field : def.fields) {
            // Only version-1 fields are written here; later ones come from the upgrade steps.
            if (field.since == 1)
                columns.append(sqlName(backend, field.name) + QLatin1Char(' ') + pgType(field));
        }
        // For Media this appends rowid GENERATED ALWAYS AS ("fortlfnr") STORED as the last column,
        // so rowid always equals the counter.
        if (counter >= 0)
            columns.append(QStringLiteral("rowid bigint GENERATED ALWAYS AS (%1) STORED")
                               .arg(sqlName(backend, def.fields[counter].name)));
    } else {
        for (const FieldDef& field : def.fields) {
            if (field.since == 1)
                columns.append(QLatin1Char('"') + field.name + QLatin1String("\" ") + sqliteType(field));
        }
    }
    // Example for cdrubrik on SQLite: CREATE TABLE "cdrubrik" ("fortlfnr" INTEGER, "Rubrik"
    // VARCHAR(15)); on a server the names are lower-cased, the columns are text and integer, and
    // the rowid column comes first.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(sqlName(backend, def.name), columns.join(QLatin1String(", ")));
}

QStringList commonIndexes(Backend backend)
{
    const QString statement = QStringLiteral("CREATE INDEX %1 ON %2 (%3)");
    auto n = [backend](const char* name) { return sqlName(backend, QLatin1String(name)); };
    // On a server the pair is indexed by its hash: an index entry holds at most 2,704 bytes there.
    const QString pair = backend == Backend::Postgres ? QStringLiteral("md5(dateipfad || chr(1) || dateiname)")
                                                      : n("Dateipfad") + QLatin1Char(',') + n("Dateiname");
    // Plain lookup indexes; the unique ones on the same pair come from fileKeyIndexStatement.
    return {
        statement.arg(n("Bilddaten_Datei"), n("Bilddaten"), pair),
        statement.arg(n("Media_Datei"), n("Media"), pair),
        statement.arg(n("Archiv01_fortlfnr"), n("Archiv01"), n("fortlfnr")),
    };
}

// Version 2: race-free disc numbers, the change log for the live view and its triggers.
QStringList stepSharedUse(Backend backend)
{
    QStringList s;
    const QString log = changeLogTable();
    // Seeded with the current highest disc number. On each numberless insert the trigger raises
    // the counter to MAX(counter, highest recnr) + 1. With the counter at 7 and discs 6 and 7
    // deleted, the next disc gets 8, not 6. After a disc inserted with recnr 12, it gets 13. The
    // new row's recnr is still NULL, which MAX ignores. The DROP removes the version-1 trigger of
    // the same name.
    if (backend == Backend::Sqlite) {
        // Disc numbers come from a counter that only grows, inside the inserting transaction, so
        // a number is never handed out twice, not even after its disc was deleted.
        s << QStringLiteral("CREATE TABLE ordnix_zaehler (name TEXT PRIMARY KEY, wert INTEGER NOT NULL)")
          << QStringLiteral("INSERT INTO ordnix_zaehler VALUES ('archiv00.recnr', "
                            "(SELECT COALESCE(MAX(recnr), 0) FROM archiv00))")
          << QStringLiteral("DROP TRIGGER IF EXISTS \"archiv00_recnr_assign\"")
          << QStringLiteral("CREATE TRIGGER \"archiv00_recnr_assign\" AFTER INSERT ON \"archiv00\" "
                            "WHEN NEW.\"recnr\" IS NULL BEGIN "
                            "UPDATE ordnix_zaehler SET wert = MAX(wert, (SELECT COALESCE(MAX(recnr), 0) FROM "
                            "archiv00)) + 1 WHERE name = 'archiv00.recnr'; "
                            "UPDATE \"archiv00\" SET \"recnr\" = (SELECT wert FROM ordnix_zaehler WHERE name = "
                            "'archiv00.recnr') WHERE rowid = NEW.rowid; END")
          << QStringLiteral("CREATE TABLE %1 (nr INTEGER PRIMARY KEY AUTOINCREMENT, tabelle TEXT NOT NULL, "
                            "zeile INTEGER NOT NULL, art TEXT NOT NULL, zeit TEXT NOT NULL DEFAULT "
                            "(strftime('%Y-%m-%dT%H:%M:%S', 'now')))")
                 .arg(log);
        // Three triggers per table, e.g. "Media_log_DELETE", each logging the row's rowid and the
        // event's first letter (I, U or D); DELETE reads OLD because a deleted row has no NEW.
        for (const TableDef& def : catalogueTables()) {
            const std::pair<const char*, const char*> kinds[] = {
                {"INSERT", "NEW"}, {"UPDATE", "NEW"}, {"DELETE", "OLD"}};
            for (const auto& [event, row] : kinds) {
                // The strftime patterns in the log table's default are not arg markers, since arg
                // replaces only numbered ones such as %1; here %2 appears twice and both get the
                // event name.
                s << QStringLiteral("CREATE TRIGGER \"%1_log_%2\" AFTER %2 ON \"%1\" BEGIN INSERT INTO %3 "
                                    "(tabelle, zeile, art) VALUES ('%1', %4.rowid, '%5'); END")
                         .arg(def.name, QLatin1String(event), log, QLatin1String(row), QLatin1String(event).left(1));
            }
        }
    } else {
        // setval with false makes the first nextval return the highest recnr + 1. CREATE OR
        // REPLACE swaps the body of the version-1 function, and the existing trigger keeps calling
        // it. A disc inserted with a number at or above the sequence moves the sequence there, so
        // the next one gets one more. The notification reads, e.g., "media:42:U:1007": table,
        // rowid, event letter and log entry number. The server logs the lower-case table name,
        // where the SQLite log keeps the catalogue spelling.
        s << QStringLiteral("CREATE SEQUENCE archiv00_recnr_seq")
          << QStringLiteral("SELECT setval('archiv00_recnr_seq', COALESCE(MAX(recnr), 0) + 1, false) FROM archiv00")
          << QStringLiteral("CREATE OR REPLACE FUNCTION ordnix_recnr() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "IF NEW.recnr IS NULL THEN NEW.recnr := nextval('archiv00_recnr_seq'); "
                            "ELSIF NEW.recnr >= (SELECT last_value FROM archiv00_recnr_seq) THEN "
                            "PERFORM setval('archiv00_recnr_seq', NEW.recnr); END IF; RETURN NEW; END $$")
          << QStringLiteral("CREATE TABLE %1 (nr bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, tabelle text NOT "
                            "NULL, zeile bigint NOT NULL, art text NOT NULL, zeit timestamp NOT NULL DEFAULT "
                            "localtimestamp)")
                 .arg(log)
          << QStringLiteral("CREATE FUNCTION ordnix_log() RETURNS trigger LANGUAGE plpgsql AS $$ "
                            "DECLARE r bigint; n bigint; BEGIN "
                            "IF TG_OP = 'DELETE' THEN r := OLD.rowid; ELSE r := NEW.rowid; END IF; "
                            "INSERT INTO %1 (tabelle, zeile, art) VALUES (TG_TABLE_NAME, r, left(TG_OP, 1)) "
                            "RETURNING nr INTO n; "
                            "PERFORM pg_notify('%2', TG_TABLE_NAME || ':' || r || ':' || left(TG_OP, 1) || ':' || n); "
                            "RETURN NULL; END $$")
                 .arg(log, changeChannel());
        // One trigger per table, named e.g. "media_log", serving all three events through
        // ordnix_log.
        for (const TableDef& def : catalogueTables())
            s << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 FOR EACH ROW "
                                "EXECUTE FUNCTION ordnix_log()")
                     .arg(sqlName(backend, def.name + QLatin1String("_log")), sqlName(backend, def.name));
    }
    return s;
}

// Version 3: file status with the host and time of its check, and the content fingerprint.
QStringList stepFileHealth(Backend backend)
{
    QStringList s;
    // For Bilddaten and Media: the four version-3 columns, with each engine's type for them, and
    // an index on Pruefsumme.
    for (const QString& name : fileKeyTables()) {
        const TableDef& def = catalogueTable(name);
        for (const FieldDef& field : def.fields) {
            if (field.since != 3)
                continue;
            s << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                     .arg(sqlName(backend, def.name), sqlName(backend, field.name),
                          backend == Backend::Sqlite ? sqliteType(field) : pgType(field));
        }
        s << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                 .arg(sqlName(backend, def.name + QLatin1String("_Pruefsumme")), sqlName(backend, def.name),
                      sqlName(backend, QStringLiteral("Pruefsumme")));
    }
    return s;
}

// Version 4: the workstations that read the change log, with the entry each has read up to, so
// that the log is pruned only behind the slowest of them.
QStringList stepWorkstations(Backend backend)
{
    // The time seen is text on SQLite, as the dates are, and a timestamp on a server.
    if (backend == Backend::Sqlite)
        return {QStringLiteral("CREATE TABLE %1 (kennung TEXT PRIMARY KEY, position INTEGER NOT NULL, "
                               "gesehen TEXT NOT NULL)")
                    .arg(workstationTable())};
    return {QStringLiteral("CREATE TABLE %1 (kennung text PRIMARY KEY, position bigint NOT NULL, "
                           "gesehen timestamp NOT NULL)")
                .arg(workstationTable())};
}

} // namespace

QStringList baseSchemaStatements(Backend backend)
{
    QStringList statements;
    for (const TableDef& def : catalogueTables()) {
        statements.append(createTable(backend, def));
        // Only archiv00 qualifies. The trigger runs after the insert, while the new row's recnr is
        // still NULL, so MAX ignores it and the row gets the highest number + 1. Version 2
        // replaces this trigger.
        if (!def.assignedField.isEmpty() && backend == Backend::Sqlite) {
            // A row that arrives without its number gets the next free one.
            statements.append(QStringLiteral("CREATE TRIGGER \"%1_%2_assign\" AFTER INSERT ON \"%1\" "
                                             "WHEN NEW.\"%2\" IS NULL BEGIN "
                                             "UPDATE \"%1\" SET \"%2\" = (SELECT COALESCE(MAX(\"%2\"), 0) + 1 "
                                             "FROM \"%1\") WHERE rowid = NEW.rowid; END")
                                  .arg(def.name, def.assignedField));
        }
    }
    // Runs before the insert, so the row is written with its number; version 2 replaces the body
    // with one that uses a sequence. The ordnix_katalog version table is made only on a server.
    if (backend == Backend::Postgres) {
        // A disc that arrives without its number gets the next free one.
        statements << QStringLiteral("CREATE FUNCTION ordnix_recnr() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                     "IF NEW.recnr IS NULL THEN SELECT COALESCE(MAX(recnr), 0) + 1 INTO NEW.recnr "
                                     "FROM archiv00; END IF; RETURN NEW; END $$")
                   << QStringLiteral("CREATE TRIGGER archiv00_recnr_assign BEFORE INSERT ON archiv00 FOR EACH ROW "
                                     "EXECUTE FUNCTION ordnix_recnr()")
                   << QStringLiteral("CREATE TABLE ordnix_katalog (schemaversion integer NOT NULL)");
    }
    statements += commonIndexes(backend);
    return statements;
}

QList<UpgradeStep> upgradeSteps(Backend backend)
{
    // Each step carries the version it brings the database to, with its statements built for the
    // given engine.
    return {{2, stepSharedUse(backend)}, {3, stepFileHealth(backend)}, {4, stepWorkstations(backend)}};
}

QStringList schemaStatements(Backend backend)
{
    // Order matters: the steps alter tables and replace triggers that the base schema creates.
    QStringList statements = baseSchemaStatements(backend);
    for (const UpgradeStep& step : upgradeSteps(backend))
        statements += step.statements;
    // The unique file-key indexes belong to no step here, so they come last.
    for (const QString& table : fileKeyTables())
        statements.append(fileKeyIndexStatement(backend, table));
    return statements;
}

QStringList sqliteSchemaStatements()
{
    return schemaStatements(Backend::Sqlite);
}

QStringList fileKeyTables()
{
    return {QStringLiteral("Bilddaten"), QStringLiteral("Media")};
}

QString fileKeyIndexName(const QString& table)
{
    return table + QLatin1String("_Datei_eindeutig");
}

QString fileKeyIndexStatement(Backend backend, const QString& table)
{
    // On SQLite the pair itself is indexed, e.g. CREATE UNIQUE INDEX "Media_Datei_eindeutig" ON
    // "Media" ("Dateipfad", "Dateiname").
    if (backend == Backend::Sqlite)
        return QStringLiteral("CREATE UNIQUE INDEX \"%1\" ON \"%2\" (\"Dateipfad\", \"Dateiname\")")
            .arg(fileKeyIndexName(table), table);
    // An index entry holds at most 2,704 bytes and paths can be longer: the pair goes in as a hash.
    return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (md5(dateipfad || chr(1) || dateiname))")
        .arg(sqlName(backend, fileKeyIndexName(table)), sqlName(backend, table));
}

// sqlName(Postgres, "Bilddaten_Datei") gives "bilddaten_datei"; on SQLite the spelling is kept.
// The name is quoted on both engines.
QString sqlName(Backend backend, const QString& name)
{
    // A server folds unquoted names to lower case; the tables are made that way there, so that
    // a name is found however it is spelt, as in a SQLite file.
    return QLatin1Char('"') + (backend == Backend::Postgres ? name.toLower() : name) + QLatin1Char('"');
}

QString changeLogTable()
{
    return QStringLiteral("ordnix_aenderungen");
}

QString workstationTable()
{
    return QStringLiteral("ordnix_arbeitsplaetze");
}

QString changeChannel()
{
    return QStringLiteral("ordnix_aenderung");
}

bool sqliteTypeFits(FieldType type, const QString& declaredType)
{
    // Accepts an existing column whose declared type has a compatible affinity. VARCHAR(100) fits
    // Text, NUMERIC(18,0) fits Decimal and DOUBLE fits Float. "INTEGER PRIMARY KEY AUTOINCREMENT"
    // holds "INT" and fits Counter. A Blob field accepts only Blob affinity, which includes an
    // empty declaration.
    const Affinity a = affinityOf(declaredType);
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::DateTime:
        return a == Affinity::Text || a == Affinity::Numeric;
    case FieldType::Blob:
        return a == Affinity::Blob;
    case FieldType::Integer:
    case FieldType::Counter:
    case FieldType::Decimal:
        return a == Affinity::Integer || a == Affinity::Numeric || a == Affinity::Real;
    case FieldType::Float:
        return a == Affinity::Real || a == Affinity::Numeric || a == Affinity::Integer;
    }
    // Reached only for a value outside the enumeration, which then never fits.
    return false;
}
