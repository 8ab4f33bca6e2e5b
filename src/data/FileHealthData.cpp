/*
 * Supports the file check with a commit bracket and a duplicate finder. PostBatch begins a
 * transaction when constructed and commits it when destroyed, rolling back only if that commit
 * fails. duplicateRecords runs one query on the Pruefsumme column and collects every record that
 * shares a non-empty value with another, along with each shared value once.
 */
#include "data/FileHealthData.h"

#include "data/Schema.h"
#include "platform/OrdnixError.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

PostBatch::PostBatch(const QSqlDatabase& db)
    : m_db(db)
{
    // m_open records whether a transaction really began, so the destructor never commits or rolls
    // back one it did not open.
    m_open = m_db.transaction();
}

PostBatch::~PostBatch()
{
    if (m_open && !m_db.commit())
        m_db.rollback();
}

DuplicateRecords duplicateRecords(const QSqlDatabase& db, const QString& table)
{
    // Any driver other than QSQLITE is treated as Postgres when quoting names.
    const Backend backend = db.driverName() == QLatin1String("QSQLITE") ? Backend::Sqlite : Backend::Postgres;
    const QString column = sqlName(backend, QStringLiteral("Pruefsumme"));
    const QString name = sqlName(backend, catalogueTable(table).name);
    QSqlQuery q(db);
    // Forward-only, since each result row is read once.
    q.setForwardOnly(true);
    // Null and empty fingerprints are excluded, so records without a checksum never count as
    // duplicates.
    if (!q.exec(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %1 IN (SELECT %1 FROM %2 WHERE %1 IS NOT NULL AND %1 "
                               "<> '' GROUP BY %1 HAVING count(*) > 1)")
                    .arg(column, name)))
        throw OrdnixError(QStringLiteral("Die doppelten Dateien der Tabelle „%1“ können nicht ermittelt werden: %2")
                              .arg(table, q.lastError().text()));
    DuplicateRecords found;
    QSet<QString> seen;
    // rowIds gets one entry per duplicate record in the order the query returns, which has no
    // ORDER BY; fingerprints lists each shared value once, in first-seen order.
    while (q.next()) {
        found.rowIds.append(q.value(0).toLongLong());
        const QString fingerprint = q.value(1).toString();
        if (!seen.contains(fingerprint)) {
            seen.insert(fingerprint);
            found.fingerprints.append(fingerprint);
        }
    }
    return found;
}
