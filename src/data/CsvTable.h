#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class TableObject;

// A catalogue table to and from CSV files (platform/Csv.h), through its table object: cells in
// the spreadsheet form, and the import, which takes the columns a file's first line names and
// posts each row on its own.
namespace CsvTable {

// The text a cell gets for a stored value of the field (dates, numbers in the German form,
// pictures in Base64).
QString cellText(const TableObject* table, int row, int field);

// Writes a header and rows the caller formats, e.g. what a grid shows. The file appears whole or
// not at all. (The export of a whole table is dumpTable in data/CsvDump.h.)
void writeFile(const QString& path, const QStringList& header, int rowCount,
               const std::function<QStringList(int row)>& rowFields);

// The captions the settings record (Variablen, first row) gives columns of the table: caption
// → field name. Empty when the table has no relabelled columns or the record is missing.
QHash<QString, QString> settingsCaptions(const TableObject* variablen, const QString& tableName);

struct ImportOutcome
{
    int added = 0;
    int updated = 0;
    int failed = 0;
    bool cancelled = false;
    QStringList ignoredColumns;
};

// Reads a CSV file into a table. The first line names the columns by field name or by caption
// (aliases: caption → field name, letter case ignored); columns it cannot place are reported and
// ignored. A row whose (Dateipfad, Dateiname) pair is catalogued already updates that record in
// exactly the columns present (an empty cell empties the field); any other row is added. A row
// that cannot be stored is reported with its line number and skipped; the others go in.
// A file that cannot be read, or whose first line names no column of the table, is refused with
// an OrdnixError before anything is written.
class Import
{
public:
    struct Hooks
    {
        std::function<void(const QString& message)> problem;      // each failed row, each ignored column
        std::function<bool(qint64 bytesDone, qint64 total)> step; // after each row; false stops the run
    };

    Import(TableObject* table, QHash<QString, QString> aliases = {}, Hooks hooks = {});

    // The longest record accepted; a longer one ends the import (a file that is no CSV at all).
    void setRecordLimit(qint64 bytes) { m_recordLimit = bytes; }

    ImportOutcome run(const QString& path);

private:
    TableObject* m_table;
    QHash<QString, QString> m_aliases;
    Hooks m_hooks;
    qint64 m_recordLimit = 64 * 1024 * 1024;
};

} // namespace CsvTable
