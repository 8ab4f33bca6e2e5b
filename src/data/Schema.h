#pragma once

#include <QList>
#include <QString>
#include <QStringList>

enum class FieldType
{
    Text,     // text(N)
    Memo,     // text of any length
    Blob,     // binary, here a JPEG picture
    Integer,  // 32-bit whole number
    Counter,  // whole number assigned by the database, read-only
    Float,    // 64-bit floating point
    Decimal,  // exact 18-digit whole number
    DateTime, // local date and time
};

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;  // characters, for Text only
    int since = 1; // catalogue version that added the field
};

struct TableDef
{
    QString name;       // table name in the database
    QString objectName; // table object of the data module ("MSBild")
    QString dataSource; // its data source ("DSBild")
    QList<FieldDef> fields;
    QString assignedField; // integer field the database fills when a row arrives without it

    int fieldIndex(const QString& field) const; // case-insensitive; -1 when absent
    const FieldDef& field(const QString& name) const;
};

// The fourteen tables of the catalogue, in the order the data module opens them.
const QList<TableDef>& catalogueTables();
const TableDef& catalogueTable(const QString& name); // by table name, case-insensitive

// The two database engines a catalogue can live in: a SQLite file, or a PostgreSQL database on a
// server that several workstations share.
enum class Backend
{
    Sqlite,
    Postgres,
};

// The version a catalogue made by this program carries. Every change to the tables after the
// first release is one step in upgradeSteps(), and nothing else changes a catalogue's layout.
constexpr int catalogueSchemaVersion = 4;

// The statements that made the catalogue's tables in the first release (version 1).
QStringList baseSchemaStatements(Backend backend);

// One step from version - 1 to version. Steps only add: columns, indexes, tables, triggers.
struct UpgradeStep
{
    int version;
    QStringList statements;
};
QList<UpgradeStep> upgradeSteps(Backend backend);

// Statements that create the whole current catalogue in an empty database (base and every step).
QStringList schemaStatements(Backend backend);
QStringList sqliteSchemaStatements();

// The tables whose (Dateipfad, Dateiname) pair the database keeps unique, and the index that
// does it. Made apart from the steps: a catalogue that already holds duplicate pairs gets it once
// they are gone.
QStringList fileKeyTables();
QString fileKeyIndexName(const QString& table);
QString fileKeyIndexStatement(Backend backend, const QString& table);

// A table or field name as it is written in a statement for the backend.
QString sqlName(Backend backend, const QString& name);

// The table of changes the triggers keep for the other workstations' live view.
QString changeLogTable();
// The workstations reading the change log: each one's position in it and when it was last seen.
QString workstationTable();
// The NOTIFY channel that carries the changes on a server.
QString changeChannel();

// What a field's declared type must look like in an existing SQLite catalogue.
bool sqliteTypeFits(FieldType type, const QString& declaredType);
