#pragma once

#include <QString>

#include <functional>

class QSqlDatabase;
struct TableDef;

namespace CsvTable {

// The export for exchange read straight from the catalogue, row by row in table order, without
// a table object holding the rows: every field under its field name, in the same form as
// exportTable writes it. Runs in one read transaction, so the file shows one state of the table.
// progress as for exportTable. Returns the rows written.
int dumpTable(const QSqlDatabase& db, const TableDef& table, const QString& path,
              const std::function<bool(int done, int total)>& progress = {});

} // namespace CsvTable
