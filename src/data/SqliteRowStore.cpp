/*
 * Reads and writes one catalogue table of a SQLite file by calling SQLite directly on the
 * connection that handleOf digs out of a Qt connection. The constructor fixes the read columns
 * once: rowid first, then one per field, with pictures and fields the file lacks selected as NULL;
 * readAll and readRange reuse that SELECT. Rows either go straight into a RowSet through fill or
 * come back as StoredRow and QVariant values through valueOf. The statements used again and again
 * live in members, are prepared on first use and are reset after each run. A failure throws
 * OrdnixError built by failure() with SQLite's message.
 */
#include "data/SqliteRowStore.h"

#include "data/TableObject.h"
#include "platform/OrdnixError.h"

#include <QSqlDriver>

#include <algorithm>

#include <sqlite3.h>

namespace {

QString quoted(const QString& name)
{
    // Double quotes make SQLite take the name as an identifier, even where it matches a keyword.
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A stored date as the packed number, read from the bytes SQLite hands out: the common form
// "yyyy-MM-ddTHH:mm:ss.zzz" without a detour through a string; anything else as before.
qint64 packDateText(const char* bytes, int size)
{
    // Reads count ASCII digits from offset from; a non-digit clears ok and gives 0, and no later
    // call sets ok back to true.
    auto digits = [bytes](int from, int count, bool& ok) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char c = bytes[i];
            if (c < '0' || c > '9') {
                ok = false;
                return 0;
            }
            value = value * 10 + (c - '0');
        }
        return value;
    };
    // The separators are checked before any digit is read, so only the exact 23-byte layout takes
    // this path.
    if (size == 23 && bytes[4] == '-' && bytes[7] == '-' && bytes[10] == 'T' && bytes[13] == ':' && bytes[16] == ':' &&
        bytes[19] == '.') {
        bool ok = true;
        const int year = digits(0, 4, ok), month = digits(5, 2, ok), day = digits(8, 2, ok);
        const int hour = digits(11, 2, ok), minute = digits(14, 2, ok), second = digits(17, 2, ok);
        const int ms = digits(20, 3, ok);
        // Days stop at 28 so no month needs its own length check; days 29 to 31, and every other
        // form, go the slow way below. The result reads as the digits yyyyMMddHHmmsszzz: year
        // 2000, month 3, day 4, 05:06:07.008 gives 20000304050607008.
        if (ok && month >= 1 && month <= 12 && day >= 1 && day <= 28 && hour < 24 && minute < 60 && second < 60)
            return ((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100000 + second * 1000 +
                   ms;
    }
    // Any other text is decoded from UTF-8 and packed by the table object's own parser.
    return TableObject::packStoredText(QString::fromUtf8(bytes, size));
}

} // namespace

RawStatement::~RawStatement()
{
    // sqlite3_finalize accepts a null statement, so a statement that was never prepared needs no
    // check.
    sqlite3_finalize(m_stmt);
}

bool RawStatement::prepare(sqlite3* db, const QString& sql)
{
    // Finalizing first lets prepare be called again. On failure SQLite leaves the pointer null, so
    // isPrepared stays false and the next call tries again.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // The persistent flag matches how these statements are used: kept in members for the
    // connection's lifetime.
    return sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) ==
           SQLITE_OK;
}

void RawStatement::bind(int position, const QVariant& value)
{
    // An invalid QVariant binds as NULL.
    switch (value.isValid() ? value.typeId() : QMetaType::UnknownType) {
    case QMetaType::UnknownType:
        sqlite3_bind_null(m_stmt, position);
        break;
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(value.constData());
        // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the
        // text, because the QString may not outlive the step.
        sqlite3_bind_text16(m_stmt, position, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
        // Bool, Int and UInt all fit in SQLite's 64-bit integer.
        sqlite3_bind_int64(m_stmt, position, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(m_stmt, position, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        // The array is a local copy, so SQLite must copy the bytes before it goes away.
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(m_stmt, position, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        // Any other type is bound as its string form.
        const QString text = value.toString();
        sqlite3_bind_text16(m_stmt, position, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

int RawStatement::step()
{
    return sqlite3_step(m_stmt);
}

void RawStatement::reset()
{
    // Clearing the bindings sets every parameter to NULL, so no value from the last run reaches
    // the next one.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

sqlite3* SqliteRowStore::handleOf(const QSqlDatabase& db)
{
    // The driver handle names its type. Only "sqlite3*" marks a SQLite driver; anything else gives
    // nullptr.
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

SqliteRowStore::SqliteRowStore(const TableDef& definition, sqlite3* db)
    : RowStore(definition)
    , m_db(db)
{
    QStringList& columns = m_columns;
    // The key is column 0, so field i is always column i + 1 in the shared SELECT.
    columns.append(QStringLiteral("rowid"));
    for (const FieldDef& field : m_def.fields) {
        // An older catalogue opened read-only lacks the fields of later versions: they read as empty.
        const bool absent =
            field.since > 1 && sqlite3_table_column_metadata(m_db, nullptr, m_def.name.toUtf8().constData(),
                                                             field.name.toUtf8().constData(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr) != SQLITE_OK;
        // Pictures are not loaded with the rows; readField selects their real column one value at
        // a time.
        columns.append(field.type == FieldType::Blob || absent ? QStringLiteral("NULL") : quoted(field.name));
    }
    m_select = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), quoted(m_def.name));
}

QString SqliteRowStore::error() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

// The message is taken before the reset, which can replace what sqlite3_errmsg reports. An empty
// message falls back to the bare result code.
void SqliteRowStore::runWrite(RawStatement& statement, const QString& action)
{
    const int rc = statement.step();
    const QString message = rc == SQLITE_DONE ? QString() : error();
    statement.reset();
    if (rc != SQLITE_DONE)
        throw OrdnixError(failure(action, message.isEmpty() ? QStringLiteral("SQLite %1").arg(rc) : message));
}

// A filterField of -1 reads every row. appendNulls adds the row with its key and every cell empty,
// and fill then sets only the columns that are not NULL.
void SqliteRowStore::readAll(RowSet& into, int filterField, const QVariant& filterValue)
{
    QString sql = m_select;
    if (filterField >= 0)
        sql += QStringLiteral(" WHERE %1 = ?").arg(quoted(m_def.fields[filterField].name));
    // The rows must arrive in key order.
    sql += QStringLiteral(" ORDER BY rowid");
    RawStatement statement;
    if (!statement.prepare(m_db, sql))
        throw OrdnixError(failure(QStringLiteral("Das Lesen"), error()));
    if (filterField >= 0)
        statement.bind(1, filterValue);
    sqlite3_stmt* st = statement.get();
    const int n = int(m_def.fields.size());
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        into.appendNulls(sqlite3_column_int64(st, 0));
        for (int i = 0; i < n; ++i)
            fill(into, into.size() - 1, i, st, i + 1);
    }
    if (rc != SQLITE_DONE)
        throw OrdnixError(failure(QStringLiteral("Das Lesen"), error()));
}

std::vector<qint64> SqliteRowStore::readKeys()
{
    // Unordered, SQLite takes the keys from its smallest index instead of walking every row's
    // page; putting them in order here costs less than that walk.
    RawStatement statement;
    if (!statement.prepare(m_db, QStringLiteral("SELECT rowid FROM %1").arg(quoted(m_def.name))))
        throw OrdnixError(failure(QStringLiteral("Das Lesen"), error()));
    std::vector<qint64> keys;
    sqlite3_stmt* st = statement.get();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(st, 0));
    if (rc != SQLITE_DONE)
        throw OrdnixError(failure(QStringLiteral("Das Lesen"), error()));
    // The sort runs only when the keys did not already come in order.
    if (!std::is_sorted(keys.begin(), keys.end()))
        std::sort(keys.begin(), keys.end());
    return keys;
}

// Loads one field into rows that are already in the set. m_columns keeps pictures and absent
// fields NULL here as well. Both sides are in key order, so each seek starts from the last row
// found; a key the set lacks (found < 0) is skipped.
void SqliteRowStore::readColumn(RowSet& into, int field)
{
    RawStatement statement;
    if (!statement.prepare(
            m_db,
            QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid").arg(m_columns[field + 1], quoted(m_def.name))))
        throw OrdnixError(failure(QStringLiteral("Das Lesen"), error()));
    sqlite3_stmt* st = statement.get();
    int row = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int found = into.seek(sqlite3_column_int64(st, 0), row);
        if (found < 0)
            continue;
        row = found;
        fill(into, row, field, st, 1);
    }
    if (rc != SQLITE_DONE)
        throw OrdnixError(failure(QStringLiteral("Das Lesen"), error()));
}

std::vector<StoredRow> SqliteRowStore::readRange(qint64 first, qint64 last)
{
    // Prepared on first use; BETWEEN includes both first and last.
    if (!m_range.isPrepared() &&
        !m_range.prepare(m_db, m_select + QStringLiteral(" WHERE rowid BETWEEN ? AND ? ORDER BY rowid")))
        throw OrdnixError(failure(QStringLiteral("Das Lesen"), error()));
    m_range.bind(1, first);
    m_range.bind(2, last);
    std::vector<StoredRow> rows = read(m_range);
    // The reset after reading frees the statement for the next range.
    m_range.reset();
    return rows;
}

std::vector<StoredRow> SqliteRowStore::read(RawStatement& statement)
{
    std::vector<StoredRow> rows;
    sqlite3_stmt* st = statement.get();
    const int n = int(m_def.fields.size());
    int rc;
    // Every row is filled in full; NULL cells become invalid QVariants through valueOf.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        StoredRow row;
        row.rowId = sqlite3_column_int64(st, 0);
        row.values.resize(n);
        for (int i = 0; i < n; ++i)
            row.values[i] = valueOf(i, st, i + 1);
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        throw OrdnixError(failure(QStringLiteral("Das Lesen"), error()));
    return rows;
}

void SqliteRowStore::fill(RowSet& into, int row, int field, sqlite3_stmt* st, int column) const
{
    // A NULL column leaves the cell empty as appendNulls made it.
    if (sqlite3_column_type(st, column) == SQLITE_NULL)
        return;
    switch (m_def.fields[field].type) {
    case FieldType::Text:
    case FieldType::Memo: {
        // A number in a text column reads as SQLite writes it out. The text first, then its size.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        into.setTextAt(row, field, text, sqlite3_column_bytes(st, column));
        break;
    }
    case FieldType::DateTime: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        // A packed value of 0 counts as no date, so the cell stays empty.
        if (const qint64 packed = packDateText(text, sqlite3_column_bytes(st, column)))
            into.setNumberAt(row, field, packed);
        break;
    }
    case FieldType::Integer:
    case FieldType::Counter:
    case FieldType::Decimal:
        into.setNumberAt(row, field, sqlite3_column_int64(st, column));
        break;
    case FieldType::Float:
        into.setRealAt(row, field, sqlite3_column_double(st, column));
        break;
    case FieldType::Blob:
        // Pictures are selected as NULL in row reads, so this case gets nothing to store.
        break;
    }
}

// The same mapping as fill, as a value. A picture comes back as its bytes, which only readField's
// real column supplies.
QVariant SqliteRowStore::valueOf(int field, sqlite3_stmt* st, int column) const
{
    if (sqlite3_column_type(st, column) == SQLITE_NULL)
        return {};
    switch (m_def.fields[field].type) {
    case FieldType::Text:
    case FieldType::Memo: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(st, column));
    }
    case FieldType::DateTime: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        if (const qint64 packed = packDateText(text, sqlite3_column_bytes(st, column)))
            return packed;
        return {};
    }
    case FieldType::Integer:
    case FieldType::Counter:
    case FieldType::Decimal:
        return qlonglong(sqlite3_column_int64(st, column));
    case FieldType::Float:
        return sqlite3_column_double(st, column);
    case FieldType::Blob: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, column));
        return QByteArray(bytes, sqlite3_column_bytes(st, column));
    }
    }
    return {};
}

QVariant SqliteRowStore::readField(qint64 rowId, int field)
{
    // One statement per field, made on first use by the map's operator[].
    RawStatement& statement = m_fields[field];
    if (!statement.isPrepared() &&
        !statement.prepare(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                     .arg(quoted(m_def.fields[field].name), quoted(m_def.name))))
        throw OrdnixError(failure(QStringLiteral("Das Lesen"), error()));
    sqlite3_stmt* st = statement.get();
    sqlite3_bind_int64(st, 1, rowId);
    // A missing row gives an invalid QVariant.
    const QVariant value = statement.step() == SQLITE_ROW ? valueOf(field, st, 0) : QVariant();
    statement.reset();
    return value;
}

qint64 SqliteRowStore::insert(const QList<QVariant>& values)
{
    const int n = int(m_def.fields.size());
    if (!m_insert.isPrepared()) {
        QStringList names, marks;
        for (const FieldDef& field : m_def.fields) {
            // Counter fields are left out, so the database assigns them; values is still indexed
            // by field, counters included.
            if (field.type == FieldType::Counter)
                continue;
            names.append(quoted(field.name));
            marks.append(QStringLiteral("?"));
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quoted(m_def.name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        if (!m_insert.prepare(m_db, sql))
            throw OrdnixError(failure(QStringLiteral("Das Speichern"), error()));
    }
    int pos = 1;
    for (int i = 0; i < n; ++i) {
        if (m_def.fields[i].type != FieldType::Counter)
            m_insert.bind(pos++, databaseValue(i, values[i]));
    }
    const int rc = m_insert.step();
    const QString message = rc == SQLITE_DONE ? QString() : error();
    // The extended code is read before the reset, which could change it.
    const int extended = sqlite3_extended_errcode(m_db);
    m_insert.reset();
    if (rc != SQLITE_DONE) {
        // A unique-key failure that names Dateiname goes to duplicateFile first; the general error
        // is thrown only if that call returns.
        if (extended == SQLITE_CONSTRAINT_UNIQUE && message.contains(QLatin1String("Dateiname")))
            duplicateFile(values);
        throw OrdnixError(failure(QStringLiteral("Das Speichern"), message));
    }
    // The key of the row just inserted on this connection.
    return sqlite3_last_insert_rowid(m_db);
}

// Returns 0 when the statement cannot be prepared or no row holds the pair. The statement is built
// each time and finalized when it goes out of scope.
qint64 SqliteRowStore::rowOfFile(const QString& folder, const QString& name)
{
    RawStatement st;
    if (!st.prepare(
            m_db, QStringLiteral("SELECT rowid FROM %1 WHERE Dateipfad = ? AND Dateiname = ?").arg(quoted(m_def.name))))
        return 0;
    st.bind(1, folder);
    st.bind(2, name);
    return st.step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
}

WriteOutcome SqliteRowStore::update(qint64 rowId, const QList<int>& changed, const QList<QVariant>& values,
                                    const QList<QVariant>& read)
{
    QString mask;
    // Each set of changed fields has its own statement: fields 2 and 5 give the key "2,5,".
    for (int i : changed)
        mask += QString::number(i) + QLatin1Char(',');
    RawStatement& st = m_updates[mask];
    if (!st.isPrepared()) {
        // The row is written only if every changed field except pictures still holds the value
        // read earlier. Pictures are left out of the check.
        QStringList sets, conditions{QStringLiteral("rowid = ?")};
        for (int i : changed) {
            sets.append(quoted(m_def.fields[i].name) + QLatin1String(" = ?"));
            // "IS" holds for two NULLs as well.
            if (m_def.fields[i].type != FieldType::Blob)
                conditions.append(quoted(m_def.fields[i].name) + QLatin1String(" IS ?"));
        }
        const QString sql =
            QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(quoted(m_def.name), sets.join(QLatin1Char(',')), conditions.join(QLatin1String(" AND ")));
        if (!st.prepare(m_db, sql))
            throw OrdnixError(failure(QStringLiteral("Das Speichern"), error()));
    }
    // The values are bound in the order the statement names them: new values, then the key, then
    // the values read earlier.
    int pos = 1;
    for (int i : changed)
        st.bind(pos++, databaseValue(i, values[i]));
    st.bind(pos++, rowId);
    for (int i : changed) {
        if (m_def.fields[i].type != FieldType::Blob)
            st.bind(pos++, databaseValue(i, read[i]));
    }
    runWrite(st, QStringLiteral("Das Speichern"));
    // When no row changed, the row is either gone or no longer holds what was read; missingOr
    // tells the two apart.
    return sqlite3_changes(m_db) > 0 ? WriteOutcome::Written : missingOr(rowId);
}

WriteOutcome SqliteRowStore::missingOr(qint64 rowId)
{
    // A remaining row means another writer changed it first (Changed); none means it was deleted.
    if (!m_exists.isPrepared() &&
        !m_exists.prepare(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(quoted(m_def.name))))
        throw OrdnixError(failure(QStringLiteral("Das Lesen"), error()));
    m_exists.bind(1, rowId);
    const bool present = m_exists.step() == SQLITE_ROW;
    m_exists.reset();
    return present ? WriteOutcome::Changed : WriteOutcome::Deleted;
}

WriteOutcome SqliteRowStore::remove(qint64 rowId)
{
    if (!m_remove.isPrepared() &&
        !m_remove.prepare(m_db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(m_def.name))))
        throw OrdnixError(failure(QStringLiteral("Das Löschen"), error()));
    m_remove.bind(1, rowId);
    runWrite(m_remove, QStringLiteral("Das Löschen"));
    // Deleting nothing means the row was already gone.
    return sqlite3_changes(m_db) > 0 ? WriteOutcome::Written : WriteOutcome::Deleted;
}
