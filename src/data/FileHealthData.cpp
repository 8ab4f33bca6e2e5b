#include "data/FileHealthData.h"

#include "data/Schema.h"
#include "platform/OrdnixError.h"

#include <QSqlError>
#include <QSqlQuery>

PostBatch::PostBatch(const QSqlDatabase& db)
    : m_db(db)
{
    m_open = m_db.transaction();
}

PostBatch::~PostBatch()
{
    if (m_open && !m_db.commit())
        m_db.rollback();
}

QStringList duplicateFingerprints(const QSqlDatabase& db, const QString& table)
{
    const Backend backend = db.driverName() == QLatin1String("QSQLITE") ? Backend::Sqlite : Backend::Postgres;
    const QString column = sqlName(backend, QStringLiteral("Pruefsumme"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL AND %1 <> '' GROUP BY %1 HAVING count(*) > 1")
                    .arg(column, sqlName(backend, catalogueTable(table).name))))
        throw OrdnixError(QStringLiteral("Die doppelten Dateien der Tabelle „%1“ können nicht ermittelt werden: %2")
                              .arg(table, q.lastError().text()));
    QStringList found;
    while (q.next())
        found.append(q.value(0).toString());
    return found;
}
