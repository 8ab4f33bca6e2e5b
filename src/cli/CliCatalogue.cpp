#include "cli/CliCatalogue.h"

#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "platform/OrdnixError.h"
#include "platform/Paths.h"

#include <QFileInfo>

std::unique_ptr<DataModule> openCliCatalogue(const QString& location)
{
    const Paths paths = Paths::standard(location);
    if (paths.databaseGiven && !QFileInfo::exists(paths.database))
        throw OrdnixError(QStringLiteral("Der Katalog „%1“ existiert nicht.").arg(paths.database));
    if (!paths.databaseGiven && !QFileInfo::exists(paths.database))
        Catalogue::create(paths.database);
    auto data = std::make_unique<DataModule>(paths.database);
    data->DataModuleCreate();
    return data;
}
