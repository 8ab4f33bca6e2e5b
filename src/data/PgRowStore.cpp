/*
 * Reads and writes the rows of one catalogue table on a PostgreSQL server. The constructor builds
 * the column list and the SELECT text once. Most commands go through prepared, which keeps
 * statements in m_statements by key. Every command first passes reconnectIfLost, which compares
 * the store's m_generation with a process-wide count per connection name, so that one reopening
 * serves all stores on that connection. Every failure goes through failed, which throws an
 * OrdnixError and, when the server no longer answers, marks the store lost so that the next
 * command reconnects.
 */
#include "data/PgRowStore.h"

#include "data/TableObject.h"
#include "platform/OrdnixError.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// How often each connection was opened again after it was lost; every store of a connection
// drops its prepared statements when the count moved.
QHash<QString, int>& generations()
{
    // Keyed by connection name; operator[] starts a new name at 0, the same value m_generation
    // starts with.
    static QHash<QString, int> counts;
    return counts;
}

// Whether a failed command failed because the connection is gone; asked of the server itself,
// since the messages come in the workstation's language.
bool connectionLost(const QSqlDatabase& db, const QSqlError& error)
{
    // A closed connection, or an error typed as a connection error, counts as lost without asking
    // the server.
    if (!db.isOpen() || error.type() == QSqlError::ConnectionError)
        return true;
    QSqlQuery probe(db);
    return !probe.exec(QStringLiteral("SELECT 1"));
}

} // namespace

PgRowStore::PgRowStore(const TableDef& definition, const QSqlDatabase& db)
    : RowStore(definition)
    , m_db(db)
    , m_table(sqlName(Backend::Postgres, definition.name))
{
    // An older catalogue opened read-only lacks the fields of later versions: they read as empty.
    QStringList present;
    // The server's column list is asked for only when some field came after the first version;
    // otherwise every field is taken as present.
    if (std::any_of(m_def.fields.begin(), m_def.fields.end(), [](const FieldDef& f) { return f.since > 1; })) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                 "current_schema() AND table_name = ?"));
        q.addBindValue(definition.name.toLower());
        if (q.exec()) {
            while (q.next())
                present.append(q.value(0).toString());
        }
    }
    QStringList& columns = m_columns;
    // The key comes first, so field i is read from column i + 1 throughout this file.
    columns.append(QStringLiteral("rowid"));
    for (const FieldDef& field : m_def.fields) {
        // Blobs are not read through this list and arrive as NULL; readField reads a single field
        // by its name instead.
        if (field.type == FieldType::Blob || (field.since > 1 && !present.contains(field.name.toLower())))
            columns.append(QStringLiteral("NULL"));
        else if (field.type == FieldType::DateTime)
            // As the text a SQLite file holds: read without parsing a date per value.
            columns.append(QStringLiteral("to_char(%1, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')").arg(name(field.name)));
        else
            columns.append(name(field.name));
    }
    // m_select serves readAll and readRange; readColumn takes single entries of m_columns.
    m_select = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), m_table);
}

QString PgRowStore::name(const QString& field) const
{
    return sqlName(Backend::Postgres, field);
}

bool PgRowStore::reopen(QSqlDatabase db)
{
    // The handle is closed first so that open starts a new session; the count below moves only
    // when opening succeeds.
    db.close();
    if (!db.open())
        return false;
    ++generations()[db.connectionName()];
    return true;
}

void PgRowStore::reconnectIfLost()
{
    int& generation = generations()[m_db.connectionName()];
    // Nothing to do while the connection is open, no other store has reopened it, and this store
    // saw no loss.
    if (m_db.isOpen() && m_generation == generation && !m_lost)
        return;
    // Example: stores A and B share a connection at count 0. A's command fails as lost, and A's
    // next command reopens the connection, making the count 1. B then finds 0 ≠ 1 with the
    // connection open and only drops its statements; it does not reopen a second time.
    if (!m_db.isOpen() || (m_lost && m_generation == generation)) {
        // The first store to notice opens the connection again for all of them.
        if (!reopen(m_db))
            throw OrdnixError(failure(
                QStringLiteral("Die Verbindung"),
                QStringLiteral("Der Server ist nicht erreichbar (%1).").arg(m_db.lastError().text().trimmed())));
    }
    // Statements prepared on the old session cannot run on the new one.
    m_statements.clear();
    m_generation = generation;
    m_lost = false;
}

void PgRowStore::failed(const QSqlQuery& query, const QString& action)
{
    // Throws in every case. m_lost makes the next command reconnect instead of failing again on a
    // dead session.
    if (connectionLost(m_db, query.lastError())) {
        m_lost = true;
        throw OrdnixError(failure(action, QStringLiteral("Die Verbindung zum Server ist unterbrochen (%1). Nichts "
                                                         "Eingegebenes ist verloren; der nächste Befehl verbindet "
                                                         "neu.")
                                              .arg(query.lastError().text().trimmed())));
    }
    throw OrdnixError(failure(action, query.lastError().text()));
}

QSqlQuery& PgRowStore::prepared(const QString& key, const QString& sql, const QString& action)
{
    reconnectIfLost();
    auto it = m_statements.find(key);
    if (it == m_statements.end()) {
        QSqlQuery query(m_db);
        // Forward-only: results are read once, in order.
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            failed(query, action);
        // Kept only after a successful prepare; a failed one throws and leaves nothing cached
        // under the key.
        it = m_statements.emplace(key, std::move(query)).first;
    }
    return it->second;
}

void PgRowStore::run(QSqlQuery& query, const QString& action)
{
    if (!query.exec())
        failed(query, action);
}

QVariant PgRowStore::fromDatabase(int field, const QVariant& v) const
{
    // NULL becomes an invalid QVariant for every field type.
    if (v.isNull())
        return {};
    switch (m_def.fields[field].type) {
    case FieldType::DateTime:
        // A timestamp read by name (readField) arrives as QDateTime; read through m_select it
        // arrives as the to_char text.
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            // The server keeps the local clock reading as it was written, without a zone.
            return dt.isValid() ? QVariant(TableObject::packDateTime(QDateTime(dt.date(), dt.time()))) : QVariant();
        }
        // A packed value of 0 is read as empty.
        if (const qint64 packed = TableObject::packStoredText(v.toString()))
            return packed;
        return {};
    case FieldType::Text:
    case FieldType::Memo:
        return v.toString();
    case FieldType::Integer:
    case FieldType::Counter:
    case FieldType::Decimal:
        return v.toLongLong();
    case FieldType::Float:
        return v.toDouble();
    case FieldType::Blob:
        return v.toByteArray();
    }
    return v;
}

std::vector<StoredRow> PgRowStore::read(QSqlQuery& query)
{
    std::vector<StoredRow> rows;
    const int n = int(m_def.fields.size());
    while (query.next()) {
        StoredRow row;
        row.rowId = query.value(0).toLongLong();
        row.values.resize(n);
        for (int i = 0; i < n; ++i)
            row.values[i] = fromDatabase(i, query.value(i + 1));
        rows.push_back(std::move(row));
    }
    // next() stops both at the end of the rows and on an error, so the error is checked
    // afterwards.
    if (query.lastError().isValid())
        failed(query, QStringLiteral("Das Lesen"));
    // finish releases the result so the kept statement can run again.
    query.finish();
    return rows;
}

// Reads every row, or only those whose filter field equals filterValue, straight into into, in
// rowid order so the keys stay sorted for seek and find.
void PgRowStore::readAll(RowSet& into, int filterField, const QVariant& filterValue)
{
    reconnectIfLost();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    QString sql = m_select;
    if (filterField >= 0)
        sql += QStringLiteral(" WHERE %1 = ?").arg(name(m_def.fields[filterField].name));
    sql += QStringLiteral(" ORDER BY rowid");
    if (!query.prepare(sql))
        failed(query, QStringLiteral("Das Lesen"));
    if (filterField >= 0)
        query.addBindValue(filterValue.isValid() ? databaseValue(filterField, filterValue)
                                                 : QVariant(QMetaType::fromType<qlonglong>()));
    run(query, QStringLiteral("Das Lesen"));
    const int n = int(m_def.fields.size());
    while (query.next()) {
        // Each row starts NULL in every field, so only valid values need filling.
        into.appendNulls(query.value(0).toLongLong());
        const int row = into.size() - 1;
        for (int i = 0; i < n; ++i) {
            const QVariant value = fromDatabase(i, query.value(i + 1));
            // Blob fields stay empty in the set.
            if (value.isValid() && m_def.fields[i].type != FieldType::Blob)
                into.fillAt(row, i, value);
        }
    }
    if (query.lastError().isValid())
        failed(query, QStringLiteral("Das Lesen"));
    query.finish();
}

std::vector<qint64> PgRowStore::readKeys()
{
    QSqlQuery& query =
        prepared(QStringLiteral("keys"), QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(m_table),
                 QStringLiteral("Das Lesen"));
    run(query, QStringLiteral("Das Lesen"));
    std::vector<qint64> keys;
    while (query.next())
        keys.push_back(query.value(0).toLongLong());
    if (query.lastError().isValid())
        failed(query, QStringLiteral("Das Lesen"));
    query.finish();
    return keys;
}

void PgRowStore::readColumn(RowSet& into, int field)
{
    reconnectIfLost();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // Run once per column, not kept as a prepared statement; m_columns supplies the DateTime text
    // form, or NULL for a blob or an absent field.
    if (!query.exec(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid").arg(m_columns[field + 1], m_table)))
        failed(query, QStringLiteral("Das Lesen"));
    int row = 0;
    while (query.next()) {
        // Both sides are in rowid order, so seek starts from the last row found; a rowid the set
        // does not hold is skipped.
        const int found = into.seek(query.value(0).toLongLong(), row);
        if (found < 0)
            continue;
        row = found;
        const QVariant value = fromDatabase(field, query.value(1));
        if (value.isValid() && m_def.fields[field].type != FieldType::Blob)
            into.fillAt(row, field, value);
    }
    if (query.lastError().isValid())
        failed(query, QStringLiteral("Das Lesen"));
}

std::vector<StoredRow> PgRowStore::readRange(qint64 first, qint64 last)
{
    QSqlQuery& query =
        prepared(QStringLiteral("range"), m_select + QStringLiteral(" WHERE rowid BETWEEN ? AND ? ORDER BY rowid"),
                 QStringLiteral("Das Lesen"));
    // The bounds are rowids, not row positions: readPage passes the keys of its first and last
    // row.
    query.bindValue(0, first);
    query.bindValue(1, last);
    run(query, QStringLiteral("Das Lesen"));
    return read(query);
}

QVariant PgRowStore::readField(qint64 rowId, int field)
{
    QSqlQuery& query =
        prepared(QStringLiteral("field ") + QString::number(field),
                 QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(name(m_def.fields[field].name), m_table),
                 QStringLiteral("Das Lesen"));
    query.bindValue(0, rowId);
    run(query, QStringLiteral("Das Lesen"));
    // A row deleted meanwhile reads as an invalid value.
    const QVariant value = query.next() ? fromDatabase(field, query.value(0)) : QVariant();
    query.finish();
    return value;
}

qint64 PgRowStore::insert(const QList<QVariant>& values)
{
    // The statement's text is made once: a run of posts spends its time on the server, not here.
    if (m_insertSql.isEmpty()) {
        QStringList names, marks;
        for (const FieldDef& field : m_def.fields) {
            // Counter fields get no placeholder: the server assigns them, and RETURNING gives back
            // the rowid.
            if (field.type == FieldType::Counter)
                continue;
            names.append(name(field.name));
            marks.append(QStringLiteral("?"));
        }
        m_insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING rowid")
                          .arg(m_table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    }
    QSqlQuery& query = prepared(QStringLiteral("insert"), m_insertSql, QStringLiteral("Das Speichern"));
    int pos = 0;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (m_def.fields[i].type != FieldType::Counter)
            query.bindValue(pos++, databaseValue(i, values[i]));
    }
    if (!query.exec()) {
        // A native error code 23505 on a constraint whose name contains _datei_eindeutig goes to
        // duplicateFile first; if that returns, the generic failure is thrown.
        if (query.lastError().nativeErrorCode() == QLatin1String("23505") &&
            query.lastError().text().contains(QLatin1String("_datei_eindeutig")))
            duplicateFile(values);
        failed(query, QStringLiteral("Das Speichern"));
    }
    // 0 when the server returned no row.
    const qint64 rowId = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    return rowId;
}

WriteOutcome PgRowStore::update(qint64 rowId, const QList<int>& changed, const QList<QVariant>& values,
                                const QList<QVariant>& read)
{
    // The key lists the changed field numbers, e.g. "update 2,5,", so each set of changed fields
    // has its own statement.
    QString mask = QStringLiteral("update ");
    for (int i : changed)
        mask += QString::number(i) + QLatin1Char(',');
    // Reconnecting before the lookup matters: a reconnect clears m_statements, and a statement
    // found here but dropped inside prepared would then be prepared from the empty sql.
    reconnectIfLost();
    QString sql;
    if (!m_statements.contains(mask)) {
        QStringList sets, conditions{QStringLiteral("rowid = ?")};
        for (int i : changed) {
            sets.append(name(m_def.fields[i].name) + QLatin1String(" = ?"));
            // Each changed field must still hold the value read earlier, or no row is updated;
            // blobs are not compared.
            if (m_def.fields[i].type != FieldType::Blob)
                conditions.append(name(m_def.fields[i].name) + QLatin1String(" IS NOT DISTINCT FROM ?"));
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(m_table, sets.join(QLatin1Char(',')), conditions.join(QLatin1String(" AND ")));
    }
    QSqlQuery& query = prepared(mask, sql, QStringLiteral("Das Speichern"));
    // Binding follows the placeholders: the new values, then the rowid, then the values read.
    int pos = 0;
    for (int i : changed)
        query.bindValue(pos++, databaseValue(i, values[i]));
    query.bindValue(pos++, rowId);
    for (int i : changed) {
        if (m_def.fields[i].type != FieldType::Blob)
            query.bindValue(pos++, databaseValue(i, read[i]));
    }
    run(query, QStringLiteral("Das Speichern"));
    // No row updated means either a compared field no longer holds its read value (Changed) or the
    // row is gone (Deleted); the query below tells them apart.
    if (query.numRowsAffected() > 0)
        return WriteOutcome::Written;
    QSqlQuery& exists =
        prepared(QStringLiteral("exists"), QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(m_table),
                 QStringLiteral("Das Lesen"));
    exists.bindValue(0, rowId);
    run(exists, QStringLiteral("Das Lesen"));
    const bool present = exists.next();
    exists.finish();
    return present ? WriteOutcome::Changed : WriteOutcome::Deleted;
}

WriteOutcome PgRowStore::remove(qint64 rowId)
{
    QSqlQuery& query = prepared(QStringLiteral("remove"), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_table),
                                QStringLiteral("Das Löschen"));
    query.bindValue(0, rowId);
    run(query, QStringLiteral("Das Löschen"));
    // Nothing deleted means the row was already gone.
    return query.numRowsAffected() > 0 ? WriteOutcome::Written : WriteOutcome::Deleted;
}

qint64 PgRowStore::rowOfFile(const QString& folder, const QString& file)
{
    // Both fields are joined by chr(1) before md5, so ("ab", "c") and ("a", "bc") differ. The
    // fields are then compared themselves, so an md5 match alone never returns a row.
    QSqlQuery& query = prepared(QStringLiteral("file"),
                                QStringLiteral("SELECT rowid FROM %1 WHERE md5(dateipfad || chr(1) || dateiname) = "
                                               "md5(? || chr(1) || ?) AND dateipfad = ? AND dateiname = ?")
                                    .arg(m_table),
                                QStringLiteral("Das Lesen"));
    query.bindValue(0, folder);
    query.bindValue(1, file);
    query.bindValue(2, folder);
    query.bindValue(3, file);
    // Unlike the other commands, a failure here does not throw: 0 stands for no row.
    if (!query.exec())
        return 0;
    const qint64 rowId = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    return rowId;
}
