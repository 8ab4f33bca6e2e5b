#pragma once

#include "data/RowStore.h"

#include <QSqlQuery>

#include <map>

// Rows of a catalogue on a PostgreSQL server, through Qt SQL. Every table there has a "rowid"
// column (its counter where it has one), so keys work as in a SQLite file.
class PgRowStore : public RowStore
{
public:
    PgRowStore(const TableDef& definition, const QSqlDatabase& db);

    // Opens a lost connection again; every store on it then prepares its statements anew.
    static bool reopen(QSqlDatabase db);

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
    QString name(const QString& field) const;
    // A prepared statement for the text, kept while the connection lasts.
    QSqlQuery& prepared(const QString& key, const QString& sql, const QString& action);
    void run(QSqlQuery& query, const QString& action);
    std::vector<StoredRow> read(QSqlQuery& query);
    QVariant fromDatabase(int field, const QVariant& value) const;

    // Before every command: a connection lost earlier is opened again, and the statements
    // prepared on the old one are dropped.
    void reconnectIfLost();
    [[noreturn]] void failed(const QSqlQuery& query, const QString& action);

    QSqlDatabase m_db;
    int m_generation = 0;
    bool m_lost = false;
    QString m_table;
    QStringList m_columns; // what is read of each field: the key first, pictures and absent fields as NULL
    QString m_select;
    QString m_insertSql;
    std::map<QString, QSqlQuery> m_statements;
};
