#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTimer>

class TableObject;

// Brings what other workstations write into the open table objects, within a second or two.
// Triggers keep a log of changed rows with a running number; each workstation remembers the
// number it has read up to and reads only the rows logged after it, never a whole table per
// change. A server announces each change (NOTIFY); a SQLite file is asked on a short timer
// whether another connection wrote to it (PRAGMA data_version).
class ChangeFeed : public QObject
{
    Q_OBJECT

public:
    ChangeFeed(const QString& connectionName, const QList<TableObject*>& tables, QObject* parent = nullptr);
    ~ChangeFeed() override;

    // Starts from the newest entry, after pruning entries older than a day.
    void start();
    void stop();
    // Reads the entries after the position and applies them; the whole tables when that part of
    // the log is gone. Returns the number of rows taken in.
    int catchUp();
    qint64 position() const { return m_position; }

    static constexpr int pollMs = 250;

signals:
    void changesTakenIn(int rows);

private:
    void poll();
    void notified(const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload);
    void apply(const QList<std::pair<QString, qint64>>& changes);
    TableObject* tableNamed(const QString& name) const;
    QSqlDatabase db() const;
    bool isSqlite() const;

    QString m_connection;
    QHash<QString, TableObject*> m_tables; // by lower-case table name
    QTimer m_timer;
    qint64 m_position = 0;
    qint64 m_dataVersion = -1;
    bool m_running = false;
    bool m_behind = false; // a change could not be taken in: the log is read from the position
};
