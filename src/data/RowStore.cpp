/*
 * Holds the parts of a row store that do not depend on the engine. It picks the SQLite or server
 * store for a connection and reads one row through the engine's range reader. It words failures
 * with the table's name, turns packed dates into the text the database keeps, and raises the
 * duplicate-file error with the key of the row that already holds the file.
 */
#include "data/RowStore.h"

#include "data/PgRowStore.h"
#include "data/SqliteRowStore.h"
#include "data/TableObject.h"

#include <QSqlDriver>

std::unique_ptr<RowStore> RowStore::create(const TableDef& definition, const QSqlDatabase& db)
{
    // Any connection without a SQLite handle falls through to the server store.
    if (sqlite3* handle = SqliteRowStore::handleOf(db))
        return std::make_unique<SqliteRowStore>(definition, handle);
    return std::make_unique<PgRowStore>(definition, db);
}

std::optional<StoredRow> RowStore::readRow(qint64 rowId)
{
    // With equal ends the range can hold only the row with that key, so the first element is the
    // whole answer.
    std::vector<StoredRow> rows = readRange(rowId, rowId);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

QString RowStore::failure(const QString& action, const QString& detail) const
{
    return QStringLiteral("%1 in der Tabelle „%2“ ist fehlgeschlagen:\n%3").arg(action, m_def.name, detail);
}

QVariant RowStore::databaseValue(int field, const QVariant& stored) const
{
    // NULLs (invalid variants) and fields of any other type pass through unchanged.
    if (stored.isValid() && m_def.fields[field].type == FieldType::DateTime)
        return TableObject::packedToText(stored.toLongLong());
    return stored;
}

void RowStore::duplicateFile(const QList<QVariant>& values)
{
    // QList::value gives an empty QVariant for index -1, so a table lacking either field names it
    // as empty text.
    const QString folder = values.value(m_def.fieldIndex(QStringLiteral("Dateipfad"))).toString();
    const QString name = values.value(m_def.fieldIndex(QStringLiteral("Dateiname"))).toString();
    throw DuplicateFileError(QStringLiteral("Die Datei „%1“ im Ordner „%2“ steht schon in der Tabelle „%3“ "
                                            "(an einem anderen Arbeitsplatz erfasst); sie wird nicht doppelt "
                                            "aufgenommen.")
                                 .arg(name, folder, m_def.name),
                             rowOfFile(folder, name));
}
