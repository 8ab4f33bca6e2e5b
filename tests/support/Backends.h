#pragma once

#include "data/Catalogue.h"
#include "support/PgServer.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>

// The data tests run once per database engine: a global data table with the backend as its
// column, read in init() and used by the fixtures of the test that runs.
namespace Backends {

inline QString& current()
{
    static QString backend = QStringLiteral("sqlite");
    return backend;
}

inline bool onServer()
{
    return current() == QLatin1String("postgresql");
}

inline void addRows()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << QStringLiteral("sqlite");
    QTest::newRow("PostgreSQL") << QStringLiteral("postgresql");
}

// Why the current backend cannot run; empty when it can.
inline QString unavailable()
{
    if (!onServer())
        return {};
    if (!PgServer::available())
        return PgServer::missing();
    if (!PgServer::shared())
        return QStringLiteral("the test's PostgreSQL server did not start");
    return {};
}

// A location for a new catalogue of the current backend: a file in folder, or a new empty
// database on the test's server.
inline QString newLocation(const QTemporaryDir& folder, const QString& fileName = QStringLiteral("media.db"))
{
    if (onServer())
        return PgServer::shared()->createDatabase();
    return folder.filePath(fileName);
}

// A new catalogue with its tables and seed rows.
inline QString newCatalogue(const QTemporaryDir& folder)
{
    const QString location = newLocation(folder);
    Catalogue::create(location);
    return location;
}

} // namespace Backends

// In init(): takes the backend of the running row, and skips when it cannot run here.
#define ORDNIX_INIT_BACKEND()                                                                                          \
    do {                                                                                                               \
        QFETCH_GLOBAL(QString, backend);                                                                               \
        Backends::current() = backend;                                                                                 \
        const QString why = Backends::unavailable();                                                                   \
        if (!why.isEmpty())                                                                                            \
            QSKIP(qPrintable(why));                                                                                    \
    } while (false)
