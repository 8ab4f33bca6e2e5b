#pragma once

#include "data/RowStore.h"

#include <map>

struct sqlite3;
struct sqlite3_stmt;

// A prepared SQLite statement that is kept for the connection's lifetime.
class RawStatement
{
public:
    RawStatement() = default;
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;
    ~RawStatement();

    bool isPrepared() const { return m_stmt != nullptr; }
    bool prepare(sqlite3* db, const QString& sql);
    void bind(int position, const QVariant& value);
    int step();
    void reset();
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Rows of a SQLite catalogue, read and written through SQLite itself: no conversion and no copy
// of a value between the file and the rows in memory.
class SqliteRowStore : public RowStore
{
public:
    SqliteRowStore(const TableDef& definition, sqlite3* db);

    // The SQLite connection behind a Qt connection; nullptr when it is none.
    static sqlite3* handleOf(const QSqlDatabase& db);

    void readAll(RowSet& into, int filterField, const QVariant& filterValue) override;
    std::vector<qint64> readKeys() override;
    void readColumn(RowSet& into, int field) override;
    std::vector<StoredRow> readRange(qint64 first, qint64 last) override;
    QVariant readField(qint64 rowId, int field) override;
    qint64 insert(const QList<QVariant>& values) override;
    WriteOutcome update(qint64 rowId, const QList<int>& changed, const QList<QVariant>& values,
                        const QList<QVariant>& read) override;
    WriteOutcome remove(qint64 rowId) override;

protected:
    qint64 rowOfFile(const QString& folder, const QString& name) override;

private:
    QString error() const;
    // Runs a prepared write to its end; throws with the SQLite message.
    void runWrite(RawStatement& statement, const QString& action);
    std::vector<StoredRow> read(RawStatement& statement);
    // One column of the statement's current row as the rows keep it: into a row set, or as a value.
    void fill(RowSet& into, int row, int field, sqlite3_stmt* st, int column) const;
    QVariant valueOf(int field, sqlite3_stmt* st, int column) const;
    WriteOutcome missingOr(qint64 rowId);

    sqlite3* m_db;
    QStringList m_columns; // what is read of each field: the key first, pictures and absent fields as NULL
    QString m_select;      // the columns of a row
    RawStatement m_insert;
    RawStatement m_remove;
    RawStatement m_range;
    RawStatement m_exists;
    std::map<QString, RawStatement> m_updates; // by changed-field mask
    std::map<int, RawStatement> m_fields;      // by field
};
