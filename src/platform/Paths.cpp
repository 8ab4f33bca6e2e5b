/*
 * Builds the program's disk places either from the user's standard locations or below one given
 * folder. standard() resolves the database override and searches for the help page. inside() only
 * appends fixed names and leaves databaseGiven false.
 */
#include "platform/Paths.h"

#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString Paths::defaultDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1String("/media.db");
}

QString Paths::findHelpPage()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString candidates[] = {
        appDir + QLatin1String("/mediahelp.htm"),
        appDir + QLatin1String("/../share/ordnix/mediahelp.htm"),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).canonicalFilePath();
    }
    // When neither candidate exists, the installed-share path is still returned, cleaned but not
    // resolved: "/opt/x/bin/../share/ordnix/mediahelp.htm" becomes
    // "/opt/x/share/ordnix/mediahelp.htm".
    return QDir::cleanPath(candidates[1]);
}

Paths Paths::standard(const QString& databaseOverride)
{
    Paths paths;
    paths.databaseGiven = !databaseOverride.isEmpty();
    // A server catalogue is named by its connection URI, which stays as it is.
    const bool uri = databaseOverride.contains(QLatin1String("://"));
    // An empty override picks the default file. A relative name such as "media.db" is made
    // absolute against the current working folder, so a later change of that folder does not move
    // the catalogue.
    paths.database = !paths.databaseGiven ? defaultDatabase()
                     : uri                ? databaseOverride
                                          : QFileInfo(databaseOverride).absoluteFilePath();
    // Only the name is formed here; nothing is created or checked at this point.
    paths.tempFolder = QDir::tempPath() + QLatin1String("/ordnix-") + loginName() + QLatin1Char('/');
    paths.configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    paths.helpPage = findHelpPage();
    paths.thumbnailCache =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1String("/thumbnails/");
    return paths;
}

Paths Paths::inside(const QString& folder)
{
    Paths paths;
    paths.database = folder + QLatin1String("/media.db");
    paths.tempFolder = folder + QLatin1String("/temp/");
    paths.configFolder = folder + QLatin1String("/config");
    paths.helpPage = folder + QLatin1String("/mediahelp.htm");
    paths.thumbnailCache = folder + QLatin1String("/cache/thumbnails/");
    return paths;
}
