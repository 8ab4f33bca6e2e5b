/*
 * Prepares the Qt application before any window exists. setUpApplication runs setUpCoreApplication
 * first and then adds the display name, the desktop file name, the icon theme and the window icon.
 */
#include "app/ApplicationSetup.h"

#include "platform/SystemLocale.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void setUpCoreApplication(QCoreApplication& app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Ordnix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORDNIX_VERSION));
    settleSystemLocale();
    // German is made the default locale after settleSystemLocale, so locale-aware formatting is
    // German on any system.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase_de", "qt_de"}) {
        // Each translator is parented to app, so an installed one lives as long as the
        // application. One that fails to load is deleted at once, which only leaves Qt's texts
        // untranslated.
        auto* translator = new QTranslator(&app);
        if (translator->load(QLatin1String(name), folder))
            app.installTranslator(translator);
        else
            delete translator;
    }
}

void setUpApplication(QApplication& app)
{
    setUpCoreApplication(app);
    QApplication::setApplicationDisplayName(QStringLiteral("Ordnix"));
    QApplication::setDesktopFileName(QStringLiteral("ordnix"));
    // An empty or hicolor theme is replaced by Adwaita so fromTheme can find a themed icon.
    // Failing that, the bundled PNG is used.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ordnix"), QIcon(QStringLiteral(":/ordnix-256.png"))));
}
