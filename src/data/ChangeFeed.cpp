#include "data/ChangeFeed.h"

#include "data/PgRowStore.h"
#include "data/Schema.h"
#include "data/TableObject.h"
#include "platform/OrdnixError.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

namespace {

// Beyond this many changed rows of one table it is cheaper to read the table again whole.
constexpr int wholeTableFrom = 2000;

} // namespace

ChangeFeed::ChangeFeed(const QString& connectionName, const QList<TableObject*>& tables, QObject* parent)
    : QObject(parent)
    , m_connection(connectionName)
{
    for (TableObject* table : tables)
        m_tables.insert(table->tableName().toLower(), table);
    m_timer.setInterval(pollMs);
    connect(&m_timer, &QTimer::timeout, this, &ChangeFeed::poll);
    m_id = QSysInfo::machineHostName() + QLatin1Char('/') + connectionName;
    m_heartbeat.setInterval(heartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &ChangeFeed::heartbeat);
}

ChangeFeed::~ChangeFeed()
{
    stop();
}

QSqlDatabase ChangeFeed::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool ChangeFeed::isSqlite() const
{
    return db().driverName() == QLatin1String("QSQLITE");
}

void ChangeFeed::start()
{
    QSqlDatabase database = db();
    const QString log = changeLogTable();
    QSqlQuery q(database);
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(nr), 0) FROM %1").arg(log)) || !q.next())
        throw OrdnixError(QStringLiteral("Die Liste der Änderungen im Katalog kann nicht gelesen werden:\n%1")
                              .arg(q.lastError().text()));
    m_position = q.value(0).toLongLong();
    q.finish();
    m_running = true;
    if (m_recording) {
        heartbeat();
        m_heartbeat.start();
    }
    if (isSqlite()) {
        if (q.exec(QStringLiteral("PRAGMA data_version")) && q.next())
            m_dataVersion = q.value(0).toLongLong();
        q.finish();
        m_timer.start();
    } else {
        QSqlDriver* driver = database.driver();
        driver->subscribeToNotification(changeChannel());
        connect(driver, &QSqlDriver::notification, this, &ChangeFeed::notified, Qt::UniqueConnection);
        // A lost connection is noticed here too, opened again, and listens again; what was
        // missed meanwhile is read from the log.
        m_timer.setInterval(2000);
        m_timer.start();
    }
}

void ChangeFeed::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    m_heartbeat.stop();
    QSqlDatabase database = db();
    if (m_recording && database.isOpen()) {
        QSqlQuery q(database);
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE kennung = ?").arg(workstationTable()));
        q.addBindValue(m_id);
        q.exec(); // an entry left behind by a lost connection ages out
    }
    if (database.isValid() && database.driver() && !isSqlite()) {
        disconnect(database.driver(), &QSqlDriver::notification, this, &ChangeFeed::notified);
        if (database.isOpen())
            database.driver()->unsubscribeFromNotification(changeChannel());
    }
}

void ChangeFeed::heartbeat()
{
    if (!m_running || !m_recording)
        return;
    const bool lite = isSqlite();
    const QString now =
        lite ? QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', 'now')") : QStringLiteral("localtimestamp");
    const auto before = [lite](int seconds) {
        return lite ? QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', 'now', '-%1 seconds')").arg(seconds)
                    : QStringLiteral("(localtimestamp - interval '%1 seconds')").arg(seconds);
    };
    constexpr int day = 24 * 60 * 60;
    const QString readers = workstationTable();
    const QString log = changeLogTable();
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO %1 (kennung, position, gesehen) VALUES (?, ?, %2) ON CONFLICT (kennung) "
                             "DO UPDATE SET position = excluded.position, gesehen = excluded.gesehen")
                  .arg(readers, now));
    q.addBindValue(m_id);
    q.addBindValue(m_position);
    // A failure (a lost connection, a locked file) waits for the next beat: only the pruning waits.
    if (!q.exec())
        return;
    q.exec(QStringLiteral("DELETE FROM %1 WHERE gesehen < %2").arg(readers, before(day)));
    // The entry at the lowest position stays: a workstation finds the entry it has read up to still
    // in the log, so a gap in the numbers is never taken for a missing part. The newest entry stays
    // too, so that an emptied log still shows how far it went.
    q.exec(QStringLiteral("DELETE FROM %1 WHERE nr < (SELECT MIN(position) FROM %2 WHERE gesehen >= %3) "
                          "OR (zeit < %4 AND nr < (SELECT MAX(nr) FROM %1))")
               .arg(log, readers, before(aliveSeconds), before(day)));
}

void ChangeFeed::poll()
{
    if (!isSqlite()) {
        QSqlDatabase database = db();
        QSqlDriver* driver = database.driver();
        QSqlQuery alive(database);
        if (!alive.exec(QStringLiteral("SELECT 1"))) {
            alive.finish();
            if (!PgRowStore::reopen(database))
                return;
        } else if (driver->subscribedToNotifications().contains(changeChannel()) && !m_behind) {
            return;
        }
        if (!driver->subscribedToNotifications().contains(changeChannel()) &&
            !driver->subscribeToNotification(changeChannel()))
            return;
        try {
            catchUp();
        } catch (const OrdnixError&) {
            // Read again at the next tick; nothing of the user's is at stake here.
        }
        return;
    }
    QSqlQuery q(db());
    // Counts the commits of other connections only: this workstation's own posts are no news.
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
        return;
    const qint64 version = q.value(0).toLongLong();
    q.finish();
    if (version == m_dataVersion)
        return;
    m_dataVersion = version;
    try {
        catchUp();
    } catch (const OrdnixError&) {
        // Read again at the next tick; nothing of the user's is at stake here.
    }
}

void ChangeFeed::notified(const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload)
{
    if (name != changeChannel() || !m_running)
        return;
    const QStringList parts = payload.toString().split(QLatin1Char(':'));
    if (parts.size() < 4)
        return;
    const qint64 number = parts[3].toLongLong();
    // After a change that could not be taken in, the log is read from there on at the next tick.
    if (m_behind)
        return;
    if (source == QSqlDriver::SelfSource) {
        m_position = std::max(m_position, number);
        return;
    }
    try {
        apply({{parts[0], parts[1].toLongLong()}});
    } catch (const OrdnixError&) {
        m_behind = true;
        return;
    }
    m_position = std::max(m_position, number);
}

int ChangeFeed::catchUp()
{
    QSqlQuery q(db());
    q.setForwardOnly(true);
    const QString log = changeLogTable();
    if (!q.exec(QStringLiteral("SELECT MIN(nr) FROM %1").arg(log)) || !q.next())
        throw OrdnixError(QStringLiteral("Die Liste der Änderungen im Katalog kann nicht gelesen werden:\n%1")
                              .arg(q.lastError().text()));
    const qint64 oldest = q.value(0).isNull() ? 0 : q.value(0).toLongLong();
    q.finish();
    if (oldest > m_position + 1) {
        // What was missed is no longer in the log: every table is read again.
        for (TableObject* table : std::as_const(m_tables))
            table->reread();
    }
    q.prepare(QStringLiteral("SELECT nr, tabelle, zeile FROM %1 WHERE nr > ? ORDER BY nr").arg(log));
    q.addBindValue(m_position);
    if (!q.exec())
        throw OrdnixError(QStringLiteral("Die Liste der Änderungen im Katalog kann nicht gelesen werden:\n%1")
                              .arg(q.lastError().text()));
    QList<std::pair<QString, qint64>> changes;
    qint64 last = m_position;
    while (q.next()) {
        last = q.value(0).toLongLong();
        changes.append({q.value(1).toString(), q.value(2).toLongLong()});
    }
    q.finish();
    apply(changes);
    m_position = last;
    m_behind = false;
    return int(changes.size());
}

TableObject* ChangeFeed::tableNamed(const QString& name) const
{
    return m_tables.value(name.toLower());
}

void ChangeFeed::apply(const QList<std::pair<QString, qint64>>& changes)
{
    if (changes.isEmpty())
        return;
    // Each row once, in the order of its last change; a table with very many changes whole.
    QHash<TableObject*, QList<qint64>> byTable;
    QSet<std::pair<TableObject*, qint64>> seen;
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        TableObject* table = tableNamed(it->first);
        if (!table || seen.contains({table, it->second}))
            continue;
        seen.insert({table, it->second});
        byTable[table].prepend(it->second);
    }
    int taken = 0;
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
        if (!it.key()->isActive())
            continue;
        if (it.value().size() >= wholeTableFrom) {
            it.key()->reread();
        } else {
            for (qint64 row : it.value())
                it.key()->applyStoredChange(row);
        }
        taken += int(it.value().size());
    }
    emit changesTakenIn(taken);
}
