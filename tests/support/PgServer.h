/*
 * Runs a throwaway PostgreSQL 15 cluster for tests, started on demand through shared() and reached
 * only through a Unix socket in its temporary folder. start() runs initdb and then restart(),
 * which launches the server with pg_ctl. m_data holds the data folder only while the server runs,
 * so stop() and isRunning() rely on it. Each external tool goes through run(), which switches to
 * the postgres user when the process is root and stores the reason for any failure in m_error.
 * createDatabase() makes a uniquely named database over a short-lived admin connection and returns
 * a location string that holds the socket folder as host.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

#include <pwd.h>
#include <unistd.h>

// A real PostgreSQL server of the test's own: a fresh cluster in a temporary folder that listens
// only on a Unix socket in that folder, stopped and removed when the object goes. Started as the
// postgres system user when the test runs as root, because the server refuses to run as root. The
// test's login is the cluster's superuser, so a location needs no user name or password.
class PgServer
{
public:
    // Fixed install path of version 15's binaries; no other version is looked for.
    static QString binaries() { return QStringLiteral("/usr/lib/postgresql/15/bin"); }
    static bool available()
    {
        // Needs both the server tools and Qt's QPSQL driver.
        return QFileInfo(binaries() + QLatin1String("/initdb")).isExecutable() &&
               QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"));
    }
    // Why available() is false, for a skip message.
    static QString missing()
    {
        // initdb is checked first, so with both missing the message names the server install.
        if (!QFileInfo(binaries() + QLatin1String("/initdb")).isExecutable())
            return QStringLiteral("PostgreSQL 15 is not installed (%1/initdb); run scripts/install-deps")
                .arg(binaries());
        return QStringLiteral("Qt's PostgreSQL driver QPSQL is missing; run scripts/install-deps");
    }

    PgServer() = default;
    ~PgServer() { stop(); }
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // One server per test program, started on first use. Empty when it could not start.
    static PgServer* shared()
    {
        // Built once, on the first call; if the start fails, the pointer stays null for the rest
        // of the program, with no retry.
        static std::unique_ptr<PgServer> server = [] {
            auto s = std::make_unique<PgServer>();
            if (!available() || !s->start())
                s.reset();
            return s;
        }();
        return server.get();
    }

    bool start()
    {
        // The temporary folder could not be created.
        if (!m_dir.isValid())
            return false;
        m_socketDir = m_dir.path();
        const QString data = m_dir.filePath(QStringLiteral("data"));
        const QString user = loginName();
        // As root, the folder is handed to the postgres user, because every tool then runs as that
        // user and must create the data folder and socket inside it.
        if (geteuid() == 0) {
            const passwd* pg = getpwnam("postgres");
            if (!pg)
                return fail(QStringLiteral("no postgres system user"));
            if (chown(QFile::encodeName(m_socketDir).constData(), pg->pw_uid, pg->pw_gid) != 0)
                return fail(QStringLiteral("cannot hand the folder to postgres"));
        }
        // Trust authentication with the current login as superuser means a connection needs no
        // password; the C locale and UTF8 encoding keep results stable between machines, and
        // --no-sync skips flushing to disk.
        if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"),
                                            QStringLiteral("-U"), user, QStringLiteral("-E"), QStringLiteral("UTF8"),
                                            QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
            return false;
        return restart();
    }

    void stop()
    {
        // m_data empty means not running, so a second stop() or the destructor after a stop does
        // nothing.
        if (m_data.isEmpty())
            return;
        // Immediate mode does not wait for open connections; the result is ignored and the server
        // counts as stopped either way.
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
        m_data.clear();
    }
    bool isRunning() const { return !m_data.isEmpty(); }
    // Starts a stopped server again on the same cluster.
    bool restart()
    {
        const QString data = m_dir.filePath(QStringLiteral("data"));
        // An empty listen_addresses turns TCP off, so the socket folder is the only way in;
        // fsync=off trades crash safety for speed.
        const QString options =
            QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -c fsync=off").arg(m_socketDir);
        // -w makes pg_ctl wait until the server accepts connections, so a database can be created
        // right after this returns.
        if (!run(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                  m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("start")}))
            return false;
        // Recorded only after a successful start, so isRunning() and stop() see a running server
        // only.
        m_data = data;
        return true;
    }

    // A new empty database; its location for the program.
    QString createDatabase()
    {
        // A name that begins with a letter and takes 12 hex characters from a fresh UUID, so
        // databases do not collide within one cluster.
        const QString name = QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QString connection = QStringLiteral("pg-admin-") + name;
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(m_socketDir);
            db.setDatabaseName(QStringLiteral("postgres"));
            if (db.open()) {
                QSqlQuery q(db);
                ok = q.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
                if (!ok)
                    m_error = q.lastError().text();
            } else {
                m_error = db.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        // Empty on failure, with the reason left in error().
        return ok ? uri(name) : QString();
    }
    QString uri(const QString& database) const
    {
        return QStringLiteral("postgresql:///%1?host=%2").arg(database, m_socketDir);
    }
    const QString& socketFolder() const { return m_socketDir; }
    const QString& error() const { return m_error; }

private:
    static QString loginName()
    {
        const passwd* pw = getpwuid(geteuid());
        // Falls back to "postgres" when the user id has no passwd entry.
        return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("postgres");
    }

    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    bool run(const QString& tool, const QStringList& arguments)
    {
        QProcess process;
        QString program = binaries() + QLatin1Char('/') + tool;
        QStringList args = arguments;
        // As root, the call becomes runuser -u postgres -- <tool path> <arguments>, because the
        // server refuses to run as root.
        if (geteuid() == 0) {
            args.prepend(program);
            args.prepend(QStringLiteral("--"));
            args.prepend(QStringLiteral("postgres"));
            args.prepend(QStringLiteral("-u"));
            program = QStringLiteral("runuser");
        }
        process.setWorkingDirectory(QDir::tempPath());
        process.start(program, args);
        // Waits up to 120 seconds; a timeout, a crash or a nonzero exit code all fail, with the
        // tool's standard error kept as the reason.
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return fail(tool + QLatin1String(": ") + QString::fromLocal8Bit(process.readAllStandardError()));
        return true;
    }

    // Removed with its contents when the object goes; the destructor body calls stop() before
    // members are destroyed, so the server is down before its folder is deleted.
    QTemporaryDir m_dir{QDir::tempPath() + QLatin1String("/pg-XXXXXX")};
    QString m_socketDir;
    QString m_data;
    QString m_error;
};
