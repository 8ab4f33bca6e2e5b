/*
 * Connects the image page's command names in the window's command table to handlers on that page.
 * Each lambda captures the page pointer read at binding time. One entry is not a plain binding:
 * the thumbnail wall is driven by the toggled signal of an action, with the page as the
 * connection's context object.
 */
#include "app/MainWindow.h"
#include "app/PageCommands.h"
#include "app/commands/CommandTable.h"
#include "images/ImagePage.h"

#include <QAction>

void bindImageCommands(MainWindow& window)
{
    CommandTable* c = window.commands();
    // Read once here, so the window's constructor must have created imagePage before bindCommands
    // calls this function, and it does.
    ImagePage* page = window.imagePage;
    c->bind(QStringLiteral("newopenClick"), [page] { page->newopenClick(); });
    c->bind(QStringLiteral("ffnenselektierteDatenstze1Click"), [page] { page->ffnenselektierteDatenstze1Click(); });
    c->bind(QStringLiteral("OhneVorschauffnenalleDatenstze1Click"),
            [page] { page->OhneVorschauffnenalleDatenstze1Click(); });
    c->bind(QStringLiteral("OhneVorschauffnenselektierteDatenstze1Click"),
            [page] { page->OhneVorschauffnenselektierteDatenstze1Click(); });
    c->bind(QStringLiteral("OrdnerbaumEinscannenClick"), [page] { page->OrdnerbaumEinscannenClick(); });
    // The toolbar buttons "Bildzoom an/aus" and "zus. Infos an/aus" share these handlers.
    c->bind(QStringLiteral("Image1Click"), [page] { page->Image1Click(); });
    c->bind(QStringLiteral("SpeedButton1Click"), [page] { page->SpeedButton1Click(); });
    // The wall follows the mark, whether the user set it or a restored layout did.
    QObject::connect(c->action(QStringLiteral("actMiniaturansicht")), &QAction::toggled, page,
                     [page](bool on) { page->setThumbWallShown(on); });
    c->bind(QStringLiteral("Bildauflsungberechnen1Click"), [page] { page->Bildauflsungberechnen1Click(); });
    c->bind(QStringLiteral("SelektierteDatenstzeimIEanzeigen1Click"),
            [page] { page->SelektierteDatenstzeimIEanzeigen1Click(); });
}
