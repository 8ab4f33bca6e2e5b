#pragma once

#include "data/Catalogue.h"
#include "data/TableObject.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>

#include <memory>

class ChangeFeed;
class LogCheckpointer;

// A table object under the name the window's controls bind to.
class DataSource : public QObject
{
    Q_OBJECT

public:
    DataSource(TableObject* dataSet, const QString& name, QObject* parent)
        : QObject(parent)
        , m_dataSet(dataSet)
    {
        setObjectName(name);
    }
    TableObject* dataSet() const { return m_dataSet; }

private:
    TableObject* m_dataSet;
};

// The program's one gateway to the catalogue: the connection, the fourteen table objects and
// their data sources, opened and closed in a fixed order.
class DataModule : public QObject
{
    Q_OBJECT

public:
    explicit DataModule(const QString& databasePath, QObject* parent = nullptr);
    ~DataModule() override;

    // Asks for the catalogue to be opened read-only even where it could be written; before
    // DataModuleCreate.
    void requestReadOnly() { m_readOnlyRequested = true; }
    // Connects, checks the catalogue and opens every table. Throws OrdnixError naming the file.
    // A catalogue that cannot be written (a file without write permission, a read-only folder or
    // medium) is opened read-only.
    void DataModuleCreate();
    // Nothing may be written: every table refuses changes, and no command or editor should offer one.
    bool isReadOnly() const { return m_readOnly; }
    // Settles pending edits and closes every table and the connection.
    void DataModuleDestroy();

    // The catalogue's location: a file path or a server URI.
    const QString& databasePath() const { return m_path; }
    bool onServer() const { return Catalogue::isServerLocation(m_path); }
    // What opening found: the schema version, an upgrade, notes for the status bar.
    const Catalogue::OpenReport& openReport() const { return m_report; }
    // Brings other workstations' changes in; nullptr before the module is created, and for an
    // older catalogue that could not be upgraded.
    ChangeFeed* changeFeed() const { return m_feed.get(); }
    QSqlDatabase database() const;
    TableObject* table(const QString& objectName) const;
    DataSource* dataSource(const QString& objectName) const;
    QList<TableObject*> tables() const { return m_tables; }

    // "Aktualisieren": every open table reads the catalogue's current rows; pending edits stay.
    void reread();

    // Runs one statement that changes rows (the clean-up deletions); returns the rows affected.
    int execute(const QString& sql);
    // The number of rows the table holds in the database (a detail table's, too, not only the
    // rows of the current master record).
    int countRows(const QString& tableName);

    TableObject* MSBild;
    TableObject* MSTypen;
    TableObject* MSProduktbildvariante;
    TableObject* MSProduktbezeichnung;
    TableObject* MSSonstiges;
    TableObject* MSSpezialProdukt;
    TableObject* MSVariablen;
    TableObject* MScdmedium;
    TableObject* MScdrubrik;
    TableObject* MScdlagerort;
    TableObject* MSarchiv00;
    TableObject* MSarchiv01;
    TableObject* MSMedia;
    TableObject* MSMediaTyp;

    DataSource* DSBild;
    DataSource* DSTypen;
    DataSource* DSProduktbildvariante;
    DataSource* DSProduktbezeichnung;
    DataSource* DSSonstiges;
    DataSource* DSSpezialProdukt;
    DataSource* DSVAriablen;
    DataSource* DScdmedium;
    DataSource* DScdrubrik;
    DataSource* DSlagerort;
    DataSource* DSarchiv00;
    DataSource* DSarchiv01;
    DataSource* DSMedia;
    DataSource* DSMediaTyp;

private:
    TableObject* make(const QString& tableName, DataSource** source);

    QString m_path;
    QString m_connection;
    QList<TableObject*> m_tables;
    bool m_readOnlyRequested = false;
    bool m_readOnly = false;
    bool m_held = false; // the catalogue file is registered as held open by this process
    std::unique_ptr<LogCheckpointer> m_checkpointer;
    std::unique_ptr<ChangeFeed> m_feed;
    Catalogue::OpenReport m_report;
};
