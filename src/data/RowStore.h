#pragma once

#include "data/RowSet.h"
#include "data/Schema.h"
#include "platform/OrdnixError.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

// One row as the table objects keep it: its key in the database and its stored values (dates
// as packed local-time numbers, pictures left out until they are shown).
struct StoredRow
{
    qint64 rowId = 0;
    QList<QVariant> values;
};

// A new row for a file (Dateipfad, Dateiname) the table already holds: the database refused it,
// most often because another workstation catalogued the file at the same time.
class DuplicateFileError : public OrdnixError
{
public:
    DuplicateFileError(const QString& message, qint64 existingRowId)
        : OrdnixError(message)
        , m_existing(existingRowId)
    {}
    qint64 existingRowId() const { return m_existing; }

private:
    qint64 m_existing;
};

// What became of a conditional write.
enum class WriteOutcome
{
    Written,
    Changed, // another workstation changed one of the fields since they were read
    Deleted, // the row is gone
};

// Reads and writes the rows of one table; the one seam between the table objects and a database
// engine. Rows come in key order, by key, by a range of keys or all at once. Failures raise
// OrdnixError naming the table.
class RowStore
{
public:
    explicit RowStore(const TableDef& definition)
        : m_def(definition)
    {}
    virtual ~RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // The store for the engine behind the connection.
    static std::unique_ptr<RowStore> create(const TableDef& definition, const QSqlDatabase& db);

    // Every row, or with filterField >= 0 those whose field equals filterValue (a detail table),
    // added to an empty row set.
    virtual void readAll(RowSet& into, int filterField, const QVariant& filterValue) = 0;
    // The key of every row, in order.
    virtual std::vector<qint64> readKeys() = 0;
    // One field of every row, in key order, into the rows of the set that have its keys.
    virtual void readColumn(RowSet& into, int field) = 0;
    // The rows whose keys lie between first and last, both included.
    virtual std::vector<StoredRow> readRange(qint64 first, qint64 last) = 0;
    std::optional<StoredRow> readRow(qint64 rowId);
    // One field of one row as stored; pictures are read this way when they are shown.
    virtual QVariant readField(qint64 rowId, int field) = 0;

    // Writes a new row (counters left out) and returns its key.
    virtual qint64 insert(const QList<QVariant>& values) = 0;
    // Writes the changed fields, but only while the row still holds the values that were read in
    // them (pictures excepted, which are never compared).
    virtual WriteOutcome update(qint64 rowId, const QList<int>& changed, const QList<QVariant>& values,
                                const QList<QVariant>& read) = 0;
    virtual WriteOutcome remove(qint64 rowId) = 0;

    const TableDef& definition() const { return m_def; }

protected:
    // After the database refused a new row as a second record of a file: the error naming the
    // file and the record that holds it.
    [[noreturn]] void duplicateFile(const QList<QVariant>& values);
    // The key of the row that holds the file; 0 when there is none.
    virtual qint64 rowOfFile(const QString& folder, const QString& name) = 0;

    QString failure(const QString& action, const QString& detail) const;
    // The value as the database keeps it: dates as text.
    QVariant databaseValue(int field, const QVariant& stored) const;

    const TableDef& m_def;
};
