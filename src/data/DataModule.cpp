/*
 * Owns the catalogue connection and the fourteen table objects with their named data sources, and
 * runs their life cycle. The constructor builds the tables from catalogue definitions under a
 * connection name unique to this instance. DataModuleCreate connects, settles read-only access,
 * opens the tables in a fixed order and starts the log checkpointer and change feed;
 * DataModuleDestroy stops the feed, posts or cancels pending edits, closes the tables and the
 * connection and releases the held file. In between, execute and countRows run statements on the
 * same connection, and reread refreshes the open tables.
 */
#include "data/DataModule.h"

#include "data/Catalogue.h"
#include "data/ChangeFeed.h"
#include "data/LogCheckpointer.h"
#include "platform/HeldFiles.h"
#include "platform/OrdnixError.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

DataModule::DataModule(const QString& databasePath, QObject* parent)
    : QObject(parent)
    , m_path(databasePath)
    , m_connection(QStringLiteral("DataM1-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    setObjectName(QStringLiteral("DataM1"));
    MSBild = make(QStringLiteral("Bilddaten"), &DSBild);
    MSTypen = make(QStringLiteral("Typen"), &DSTypen);
    MSProduktbildvariante = make(QStringLiteral("Produktbildvariante"), &DSProduktbildvariante);
    MSProduktbezeichnung = make(QStringLiteral("Produktbezeichnung"), &DSProduktbezeichnung);
    MSSonstiges = make(QStringLiteral("Sonstiges"), &DSSonstiges);
    MSSpezialProdukt = make(QStringLiteral("Spezialuniversalprodukt"), &DSSpezialProdukt);
    MSVariablen = make(QStringLiteral("Variablen"), &DSVAriablen);
    MScdmedium = make(QStringLiteral("cdmedium"), &DScdmedium);
    MScdrubrik = make(QStringLiteral("cdrubrik"), &DScdrubrik);
    MScdlagerort = make(QStringLiteral("cdlagerort"), &DSlagerort);
    MSarchiv00 = make(QStringLiteral("archiv00"), &DSarchiv00);
    MSarchiv01 = make(QStringLiteral("Archiv01"), &DSarchiv01);
    MSMedia = make(QStringLiteral("Media"), &DSMedia);
    MSMediaTyp = make(QStringLiteral("MediaTyp"), &DSMediaTyp);
    // archiv01 follows the current archiv00 record, linking its fortlfnr to archiv00's recnr.
    MSarchiv01->setMasterLink(MSarchiv00, QStringLiteral("recnr"), QStringLiteral("fortlfnr"));
}

DataModule::~DataModule()
{
    // Only OrdnixError is swallowed so the destructor does not throw; DataModuleDestroy returns at
    // once if it already ran, so calling it explicitly beforehand is harmless.
    try {
        DataModuleDestroy();
    } catch (const OrdnixError&) {
        // A failing post at the very end has nowhere to be shown; the tables close regardless.
    }
}

// Both objects are children of this module and are deleted with it; m_tables keeps construction
// order, which is the order reread and the change feed receive.
TableObject* DataModule::make(const QString& tableName, DataSource** source)
{
    const TableDef& def = catalogueTable(tableName);
    auto* table = new TableObject(def, this);
    table->setConnectionName(m_connection);
    *source = new DataSource(table, def.dataSource, this);
    m_tables.append(table);
    return table;
}

QSqlDatabase DataModule::database() const
{
    // false returns the registered connection without trying to open it; before DataModuleCreate
    // it is a closed handle.
    return QSqlDatabase::database(m_connection, false);
}

TableObject* DataModule::table(const QString& objectName) const
{
    return findChild<TableObject*>(objectName, Qt::FindDirectChildrenOnly);
}

DataSource* DataModule::dataSource(const QString& objectName) const
{
    return findChild<DataSource*>(objectName, Qt::FindDirectChildrenOnly);
}

void DataModule::DataModuleCreate()
{
    // Connecting happens only while the connection is closed; a repeated call skips it but still
    // runs the open loop below.
    if (!database().isOpen()) {
        Catalogue::Access access = Catalogue::Access::ReadWrite;
        // A server location asks for read-write outright; for a file, inspect reports whether it
        // can be written, and a read-only request overrides that.
        if (!Catalogue::isServerLocation(m_path)) {
            Catalogue::Place place = Catalogue::inspect(m_path);
            if (m_readOnlyRequested)
                place.fileWritable = false;
            access = Catalogue::accessFor(place);
        }
        Catalogue::connect(m_path, m_connection, access, &m_report);
        if (!Catalogue::isServerLocation(m_path)) {
            HeldFiles::hold(m_path);
            m_held = true;
        }
        // Any access other than ReadWrite makes the whole module read-only and every table refuse
        // changes.
        m_readOnly = access != Catalogue::Access::ReadWrite;
        for (TableObject* table : std::as_const(m_tables))
            table->setReadOnly(m_readOnly);
    }
    // No checkpointer runs on a read-only catalogue, and at most one is started across repeated
    // calls.
    if (!m_checkpointer && !m_readOnly)
        m_checkpointer = LogCheckpointer::start(database(), m_path);
    // The order in which the tables open: the disc contents follow their disc.
    for (TableObject* table :
         {MSBild, MSTypen, MSProduktbildvariante, MSProduktbezeichnung, MSSonstiges, MSSpezialProdukt, MSVariablen,
          MScdmedium, MScdrubrik, MScdlagerort, MSarchiv00, MSarchiv01, MSMedia, MSMediaTyp})
        table->open();
    // The feed needs schema version 2 or later; it records changes only when the catalogue is
    // writable and at version 4 or later, otherwise it runs without recording.
    if (!m_feed && m_report.version >= 2) {
        m_feed = std::make_unique<ChangeFeed>(m_connection, m_tables);
        m_feed->setRecording(!m_readOnly && m_report.version >= 4);
        m_feed->start();
    }
}

void DataModule::DataModuleDestroy()
{
    // A completed destroy removes the connection from the registry, so a second call, such as the
    // destructor's, does nothing.
    if (!QSqlDatabase::contains(m_connection))
        return;
    // The feed is stopped before any table it watches closes.
    m_feed.reset();
    // Pending edits are posted before anything closes: nothing typed is lost at exit.
    QString failures;
    for (TableObject* table :
         {MSMedia, MSMediaTyp, MSarchiv00, MSarchiv01, MScdmedium, MScdrubrik, MScdlagerort, MSTypen,
          MSProduktbildvariante, MSProduktbezeichnung, MSSonstiges, MSBild, MSSpezialProdukt, MSVariablen}) {
        // A table whose close fails, e.g. because its pending post is refused, has its edit
        // cancelled and is closed again; its message is collected and the remaining tables still
        // close.
        try {
            table->close();
        } catch (const OrdnixError& error) {
            failures += error.message() + QLatin1Char('\n');
            table->cancel();
            table->close();
        }
    }
    m_checkpointer.reset(); // before the file closes, which copies the rest of the log
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    if (m_held) {
        HeldFiles::release(m_path);
        m_held = false;
    }
    // Thrown only after the connection is removed and the file released, with one line per failed
    // table.
    if (!failures.isEmpty())
        throw OrdnixError(failures.trimmed());
}

void DataModule::reread()
{
    for (TableObject* table : std::as_const(m_tables)) {
        if (table->isActive())
            table->reread();
    }
}

int DataModule::execute(const QString& sql)
{
    // Refused before the statement reaches the database.
    if (m_readOnly)
        throw OrdnixError(QStringLiteral("Die Katalogdatenbank „%1“ ist schreibgeschützt; es kann nichts gelöscht "
                                         "oder geändert werden.")
                              .arg(QDir::toNativeSeparators(m_path)));
    QSqlQuery query(database());
    if (!query.exec(sql))
        throw OrdnixError(
            QStringLiteral("Die Anweisung „%1“ ist fehlgeschlagen:\n%2").arg(sql, query.lastError().text()));
    // QSqlQuery reports -1 here when the driver cannot determine the count.
    return query.numRowsAffected();
}

int DataModule::countRows(const QString& tableName)
{
    const TableDef& def = catalogueTable(tableName);
    QSqlQuery query(database());
    // The table name is quoted for the backend the catalogue location points to.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(sqlName(Catalogue::backendOf(m_path), def.name))) ||
        !query.next())
        throw OrdnixError(
            QStringLiteral("Die Tabelle „%1“ kann nicht gezählt werden:\n%2").arg(def.name, query.lastError().text()));
    return query.value(0).toInt();
}
