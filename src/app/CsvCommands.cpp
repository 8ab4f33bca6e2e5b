/*
 * Binds the CSV export and import commands to the main window. bindCsvCommands keeps a shared
 * QPointer to the grid whose context menu opened last. The export writes that grid's shown columns
 * and filtered rows, or those of the current page's main grid when no menu grid is set. The import
 * reads the first chosen file into the table picked on the setup page, matching headers by field
 * name, settings caption or grid caption. It then reports the counts and the first problems in one
 * message.
 */
#include "app/MainWindow.h"
#include "app/PageCommands.h"
#include "app/SetupPage.h"
#include "app/commands/CommandTable.h"
#include "data/CsvTable.h"
#include "data/DataModule.h"
#include "data/TableObject.h"
#include "discs/DiscPage.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/LongRun.h"
#include "images/ImagePage.h"
#include "media/MediaPage.h"
#include "platform/Context.h"

#include <QComboBox>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

#include <memory>

// "Als CSV exportieren…" in the grids' context menus and "Aus CSV importieren…" on the setup page.

namespace {

const QString csvFilter = QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*)");
// At most this many import problems are listed; the rest are summed up as a count.
constexpr int listedProblems = 50;
// Seconds the export message stays in the status bar, converted to milliseconds when shown.
constexpr int statusSeconds = 30;

// The grid whose context menu was opened last; without one, the main grid of the current page.
CatalogueGrid* exportGrid(MainWindow& window, const QPointer<CatalogueGrid>& lastMenuGrid)
{
    // The QPointer turns null once its grid is destroyed, so a deleted grid falls through to the
    // page default.
    if (lastMenuGrid)
        return lastMenuGrid;
    const QWidget* page = window.cxPageControl1->currentWidget();
    if (page == window.discPage)
        return window.discPage->cxGrid2;
    if (page == window.mediaPage)
        return window.mediaPage->cxGrid4;
    // Any other page, including the setup page, exports the image grid.
    return window.imagePage->cxGrid1;
}

void actCsvExportExecute(MainWindow& window, CatalogueGrid* grid)
{
    TableObject* table = grid->table();
    const QString path = window.context()->dialogs->saveFile(QStringLiteral("Als CSV exportieren"),
                                                             table->tableName() + QLatin1String(".csv"), csvFilter);
    // An empty path means the save dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    const QList<GridColumnObject*> columns = grid->shownColumns();
    // The lambda maps each index i from 0 to rows.size()-1 to a filtered row, so only rows that
    // pass the grid's filter are written, in the grid's order, with the shown columns only.
    const QList<int> rows = grid->filteredRows();
    QStringList header;
    for (const GridColumnObject* column : columns)
        header.append(column->caption());
    CsvTable::writeFile(path, header, int(rows.size()), [&](int i) {
        QStringList cells;
        for (const GridColumnObject* column : columns)
            cells.append(CsvTable::cellText(table, rows[i], column->fieldIndex()));
        return cells;
    });
    window.statusBar()->showMessage(QStringLiteral("%1 Zeilen nach „%2“ exportiert.").arg(rows.size()).arg(path),
                                    statusSeconds * 1000);
}

void actCsvImportExecute(MainWindow& window)
{
    DataModule* data = window.data();
    Dialogs* dialogs = window.context()->dialogs;
    const QString tableName = window.setupPage->cbCsvTabelle->currentData().toString();
    const QStringList files = dialogs->openFiles(csvFilter);
    if (files.isEmpty())
        return;
    // Only the first of the selected files is imported.
    const QString path = files.first();

    const TableDef& def = catalogueTable(tableName);
    TableObject* shared = data->table(def.objectName);
    // A detail table holds only one master's rows; the import reaches all of them.
    std::unique_ptr<TableObject> own;
    TableObject* table = shared;
    if (shared->master()) {
        own = std::make_unique<TableObject>(def);
        // The private table uses the shared database's connection, so its writes reach the same
        // database the shared table reads.
        own->setConnectionName(data->database().connectionName());
        own->open();
        table = own.get();
    }

    // Columns are named by field, by the settings record's captions or by the grids' captions.
    QHash<QString, QString> aliases = CsvTable::settingsCaptions(data->MSVariablen, tableName);
    // Only grids showing the shared table add aliases. Because insert replaces, a grid caption
    // overrides a settings caption with the same text. For example, a column captioned "Titel"
    // bound to field index 3 maps "Titel" to def.fields[3].name.
    for (const CatalogueGrid* grid : window.findChildren<CatalogueGrid*>()) {
        if (grid->table() != shared)
            continue;
        for (const GridColumnObject* column : grid->columns())
            aliases.insert(column->caption(), def.fields[column->fieldIndex()].name);
    }

    QStringList problems;
    CsvTable::ImportOutcome outcome;
    {
        LongRun bracket({shared});
        int rows = 0;
        CsvTable::Import import(table, aliases,
                                {[&problems](const QString& message) { problems.append(message); },
                                 [&rows](qint64, qint64) {
                                     // Repaints on every 256th row, e.g. twice after 512 rows.
                                     // Returning true lets the import go on.
                                     if (++rows % 256 == 0)
                                         LongRun::repaint();
                                     return true;
                                 }});
        // Declared after import, this guard runs first when the scope ends, even if run throws. It
        // closes the private table and refreshes the shared one so it shows the imported rows.
        const auto settle = qScopeGuard([&] {
            if (own) {
                own->close();
                shared->refresh();
            }
        });
        outcome = import.run(path);
    }

    QString text = QStringLiteral("„%1“: %2 Zeilen in die Tabelle „%3“ aufgenommen, %4 geändert, %5 übersprungen.")
                       .arg(path)
                       .arg(outcome.added)
                       .arg(tableName)
                       .arg(outcome.updated)
                       .arg(outcome.failed);
    if (!problems.isEmpty()) {
        // For example, 73 problems list the first 50 and end with "… und 23 weitere Meldungen."
        text += QStringLiteral("\n\n") + problems.mid(0, listedProblems).join(QLatin1Char('\n'));
        if (problems.size() > listedProblems)
            text += QStringLiteral("\n… und %1 weitere Meldungen.").arg(problems.size() - listedProblems);
    }
    dialogs->message(text);
}

} // namespace

void bindCsvCommands(MainWindow& window)
{
    CommandTable* c = window.commands();
    // Held in a shared_ptr so the menu handlers and the export binding share one pointer after
    // this function returns.
    auto lastMenuGrid = std::make_shared<QPointer<CatalogueGrid>>();
    for (CatalogueGrid* grid : window.findChildren<CatalogueGrid*>()) {
        if (QMenu* menu = grid->contextMenu())
            QObject::connect(menu, &QMenu::aboutToShow, grid, [grid, lastMenuGrid] {
                // The image grid's menu is also the drop-down of "Bilder laden": still that grid.
                *lastMenuGrid = grid;
            });
    }
    MainWindow* w = &window;
    c->bind(QStringLiteral("actCsvExportExecute"),
            [w, lastMenuGrid] { actCsvExportExecute(*w, exportGrid(*w, *lastMenuGrid)); });
    c->bind(QStringLiteral("actCsvImportExecute"), [w] { actCsvImportExecute(*w); });
    // The setup page's import button uses the command table's actCsvImport action as its default
    // action.
    window.setupPage->btnCsvImport->setDefaultAction(c->action(QStringLiteral("actCsvImport")));
}
