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

    // Whether this workstation enters its position in the catalogue, so that the log is kept for
    // it, and prunes the log; off for a catalogue that cannot be written. Before start().
    void setRecording(bool on) { m_recording = on; }
    // Starts from the newest entry.
    void start();
    // Stops reading; a recording workstation takes its entry out of the catalogue.
    void stop();
    // Enters the position read up to, with the time, and prunes the log: entries older than the
    // lowest position among the workstations seen in the last aliveSeconds, and entries older than
    // a day. Runs every heartbeatMs while recording.
    void heartbeat();
    // Reads the entries after the position and applies them; the whole tables when that part of
    // the log is gone. Returns the number of rows taken in.
    int catchUp();
    qint64 position() const { return m_position; }

    static constexpr int pollMs = 250;
    static constexpr int heartbeatMs = 60 * 1000;
    static constexpr int aliveSeconds = 5 * 60;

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
    QString m_id;                          // this workstation's entry among the log's readers
    QTimer m_timer;
    QTimer m_heartbeat;
    bool m_recording = false;
    qint64 m_position = 0;
    qint64 m_dataVersion = -1;
    bool m_running = false;
    bool m_behind = false; // a change could not be taken in: the log is read from the position
};
