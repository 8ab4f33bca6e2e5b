#include "app/MainWindow.h"
#include "app/PageCommands.h"
#include "app/commands/CommandTable.h"
#include "data/DataModule.h"
#include "gridtools/GridTools.h"
#include "gridtools/LookupCombo.h"
#include "images/ImagePage.h"
#include "media/MediaPage.h"

#include <memory>

// Binds the tool commands of the main window's command table. It installs a single runner that
// lookup drop-downs call with a handler name and typed text. It binds each column-replacement edit
// of the image and media pages to a bulk replace over that page's grid. It binds four commands
// that derive a column from a file name or path, passing the data module's MSTypen under the name
// Typen. The replacement and derive bindings capture the window by reference, so they must not
// outlive it.
void bindToolCommands(MainWindow& window)
{
    CommandTable* c = window.commands();
    DataModule* d = window.data();

    // Growing lookup lists: every drop-down hands a typed value its list lacks to this runner.
    auto lists = std::make_shared<LookupLists>(d);
    // The runner lambda holds the shared_ptr, so the LookupLists object stays alive for as long as
    // that runner is installed.
    LookupHandlers::setRunner([lists](const QString& handler, const QString& text) { lists->run(handler, text); });
    // Installing an empty runner when the window is destroyed drops the lambda holding lists,
    // which was built from the window's data module.
    QObject::connect(&window, &QObject::destroyed, [] { LookupHandlers::setRunner({}); });

    // Replacing a column's value in every row the grid shows.
    const std::pair<const char*, const char*> imageEdits[] = {{"dxBarEdit3Change", "Beschreibung"},
                                                              {"dxBarEdit2Change", "SpezialUniversalProdukt"},
                                                              {"dxBarEdit4Change", "Produktgruppe"},
                                                              {"dxBarEdit5Change", "Produktbildvariante"},
                                                              {"dxBarEdit6Change", "Sonstiges"}};
    for (const auto& [handler, field] : imageEdits) {
        // target is a QString copied into each lambda, because the arrays here end with this
        // function while the bindings live on.
        const QString target = QLatin1String(field);
        c->bindText(QLatin1String(handler), [&window, target](const QString& text) {
            // imagePage and its grid are read when the edit fires, not at bind time, so the page
            // must exist by then.
            BulkReplace::run(window.imagePage->cxGrid1, target, text, window.imagePage->LMDProgress1);
        });
    }
    const std::pair<const char*, const char*> mediaEdits[] = {
        {"dxBarEdit8Change", "Beschreibung"}, {"dxBarEdit9Change", "Sonstiges"}, {"dxBarEdit10Change", "Sonstiges1"}};
    for (const auto& [handler, field] : mediaEdits) {
        const QString target = QLatin1String(field);
        c->bindText(QLatin1String(handler), [&window, target](const QString& text) {
            BulkReplace::run(window.mediaPage->cxGrid4, target, text, window.mediaPage->LMDProgress2);
        });
    }

    // Deriving a classification from the file name or folder.
    auto derive = [&window, d](TableObject* table, const char* search, const char* target, QProgressBar* bar) {
        Derive::run(table, QLatin1String(search), QLatin1String(target), d->MSTypen, QStringLiteral("Typen"), bar);
    };
    c->bind(QStringLiteral("AutomarkeausDateinameableiten1Click"),
            [&window, d, derive] { derive(d->MSBild, "Dateiname", "Automarke", window.imagePage->LMDProgress1); });
    c->bind(QStringLiteral("Aut1Click"),
            [&window, d, derive] { derive(d->MSBild, "Dateipfad", "Automarke", window.imagePage->LMDProgress1); });
    c->bind(QStringLiteral("dxBarButton4Click"),
            [&window, d, derive] { derive(d->MSMedia, "Dateipfad", "Sonstiges", window.mediaPage->LMDProgress2); });
    // This one searches the file name, whatever its caption says.
    c->bind(QStringLiteral("dxBarButton5Click"),
            [&window, d, derive] { derive(d->MSMedia, "Dateiname", "Sonstiges1", window.mediaPage->LMDProgress2); });
}
