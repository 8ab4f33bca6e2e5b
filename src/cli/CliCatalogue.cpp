/*
 * Turns the location given on the command line into a catalogue file or server address, making the
 * standard catalogue file when it is missing, and opens it either as a whole data module or as a
 * named connection of its own.
 */
#include "cli/CliCatalogue.h"

#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "platform/OrdnixError.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace {

// The catalogue's location: a server address as given, a file made first when it is the standard one.
QString catalogueFile(const QString& location)
{
    if (Catalogue::isServerLocation(location))
        return location;
    const Paths paths = Paths::standard(location);
    if (!QFileInfo::exists(paths.database)) {
        // Only the standard catalogue is made on demand; a file the user named that does not exist
        // is an error, so a wrong path never yields a new empty catalogue.
        if (paths.databaseGiven)
            throw OrdnixError(QStringLiteral("Der Katalog „%1“ existiert nicht.").arg(paths.database));
        Catalogue::create(paths.database);
    }
    return paths.database;
}

} // namespace

std::unique_ptr<DataModule> openCliCatalogue(const QString& location)
{
    auto data = std::make_unique<DataModule>(catalogueFile(location));
    data->DataModuleCreate();
    return data;
}

CliConnection::CliConnection(const QString& location)
    : m_name(QStringLiteral("ordnix-cli"))
{
    Catalogue::connect(catalogueFile(location), m_name);
}

CliConnection::~CliConnection()
{
    // The handle from database(false) is a temporary that is gone before removeDatabase runs, so
    // no copy of the connection is still held when it is removed.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase CliConnection::database() const
{
    // Passing false returns the connection as it stands, without opening it again if it was
    // closed.
    return QSqlDatabase::database(m_name, false);
}
