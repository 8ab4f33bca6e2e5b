/*
 * Builds a page that stacks two catalogue grids in a vertical collapsible splitter. The upper
 * group holds a progress bar with long-run controls and the disc grid bound to DSarchiv00; the
 * lower group holds the contents grid bound to DSarchiv01. The button handlers scan a chosen
 * folder into disc and track records through MSarchiv00 and MSarchiv01, open the file of the
 * current contents row through the shell, and open or close the drive door. Long work runs inside
 * a LongRun, which is created with the tables it works on in the scan case, and the progress bar
 * is reset whenever a scan begins or fails.
 */
#include "discs/DiscPage.h"

#include "data/DataModule.h"
#include "discs/DiscRecords.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/CollapsibleSplitter.h"
#include "gridtools/GridBuilder.h"
#include "gridtools/LongRun.h"
#include "media/MediaList.h"
#include "media/MediaPage.h"
#include "media/MediaScan.h"
#include "media/ScanRun.h"
#include "platform/Context.h"
#include "platform/Folders.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace GridBuilder;

namespace {

// Describes the disc grid: its columns, including lookups into the medium, category and
// storage-place tables; a row count in the footer; and group counts linked to several columns,
// with group footers shown only while a group is expanded.
GridDef discGrid(DataModule* d)
{
    GridDef g;
    g.gridName = QStringLiteral("cxGrid2");
    g.viewName = QStringLiteral("View2");
    const QString none;
    g.columns = {
        text(QStringLiteral("nr"), QStringLiteral("recnr"), QStringLiteral("fortlf Nr")),
        text(QStringLiteral("Bezeichnung"), QStringLiteral("Name")),
        lookup(QStringLiteral("Medium"), QStringLiteral("Medium"), none, d->MScdmedium, {QStringLiteral("Medium")},
               true, QStringLiteral("MediumPropertiesNewLookupDisplayText")),
        lookup(QStringLiteral("Kategorie"), QStringLiteral("Rubrik"), QStringLiteral("Kategorie"), d->MScdrubrik,
               {QStringLiteral("Rubrik")}, true, QStringLiteral("KategoriePropertiesNewLookupDisplayText")),
        masked(QStringLiteral("Anzahl"), QStringLiteral("Anzahl"), QStringLiteral("9 vo\\n 9;_")),
        lookup(QStringLiteral("Lagerort"), QStringLiteral("Lagerort"), none, d->MScdlagerort,
               {QStringLiteral("Lagerort")}, true, QStringLiteral("LagerortPropertiesNewLookupDisplayText")),
        text(QStringLiteral("Freifeld1"), QStringLiteral("Freifeld1"), none, true),
        text(QStringLiteral("Freifeld2"), QStringLiteral("Freifeld2"), none, true),
        text(QStringLiteral("Freifeld3"), QStringLiteral("Freifeld3"), none, true),
        text(QStringLiteral("Datum"), QStringLiteral("Datum")),
    };
    g.navigatorBar = true;
    g.columnsFitWidth = true;
    g.footerSummaries = {{QStringLiteral("nr"), SummaryKind::Count}};
    g.groupSummaries = {{QStringLiteral("Bezeichnung"), SummaryKind::Count}};
    g.groupSummaryLinks = {QStringLiteral("nr"), QStringLiteral("Medium"), QStringLiteral("Kategorie"),
                           QStringLiteral("Anzahl"), QStringLiteral("Lagerort")};
    g.groupFooters = GroupFooterMode::WhileExpanded;
    return g;
}

// Describes the contents grid: one row per track, with no row indicator, a track count in the
// footer and group footers that are always shown.
GridDef contentsGrid()
{
    GridDef g;
    g.gridName = QStringLiteral("cxGrid3");
    g.viewName = QStringLiteral("View3");
    const QString none;
    g.columns = {
        text(QStringLiteral("Liednr"), QStringLiteral("Liednr")),
        text(QStringLiteral("Titel"), QStringLiteral("Titel")),
        memo(QStringLiteral("Songtext"), QStringLiteral("Songtext")),
        text(QStringLiteral("Interpret"), QStringLiteral("Interpret")),
        text(QStringLiteral("Laenge"), QStringLiteral("Laenge"), QStringLiteral("Länge")),
        text(QStringLiteral("View3DBColumn1Dateipfad"), QStringLiteral("Dateipfad"), none, true),
        text(QStringLiteral("View3DBColumn1fortlfnr"), QStringLiteral("fortlfnr"), none, true),
    };
    g.navigatorBar = true;
    g.columnsFitWidth = true;
    g.rowIndicator = false;
    g.footerSummaries = {{QStringLiteral("Liednr"), SummaryKind::Count}};
    g.groupSummaries = {{QStringLiteral("Liednr"), SummaryKind::Count}};
    g.groupFooters = GroupFooterMode::Always;
    return g;
}

} // namespace

DiscPage::DiscPage(DataModule* data, AppContext* context, QWidget* parent)
    : QWidget(parent)
    , m_data(data)
    , m_context(context)
{
    setObjectName(QStringLiteral("cxTabSheet2"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxSplitter4 = new CollapsibleSplitter(
        Qt::Vertical, 0, QStringLiteral("1x klick gross/klein - LM gedrückt halten/ziehen : verschieben"), this);
    cxSplitter4->setObjectName(QStringLiteral("cxSplitter4"));

    cxGroupBox5 = new QGroupBox(cxSplitter4);
    cxGroupBox5->setObjectName(QStringLiteral("cxGroupBox5"));
    auto* upper = new QVBoxLayout(cxGroupBox5);
    upper->setContentsMargins(2, 2, 2, 2);
    LMDProgress3 = new QProgressBar(cxGroupBox5);
    LMDProgress3->setObjectName(QStringLiteral("LMDProgress3"));
    LMDProgress3->setRange(0, 100);
    LMDProgress3->setValue(0);
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(LMDProgress3, 1);
    // The long-run controls sit on the same row as the progress bar, to its right.
    LongRun::addControls(barRow, cxGroupBox5);
    upper->addLayout(barRow);
    cxGrid2 = new CatalogueGrid(discGrid(data), data->DSarchiv00, cxGroupBox5);
    cxGrid2->setToolTip(QStringLiteral("Rechte Maustaste: Starten"));
    // The disc grid's own colours: a calm blue-grey body with a stronger selection.
    cxGrid2->view()->setStyleSheet(
        QStringLiteral("QTableView { background: #f4f7fb; alternate-background-color: #e8eef6; }"
                       "QTableView::item:selected { background: #3d6fa8; color: white; }"));
    cxGrid2->view()->setAlternatingRowColors(true);
    upper->addWidget(cxGrid2, 1);
    cxSplitter4->addWidget(cxGroupBox5);

    cxGroupBox6 = new QGroupBox(cxSplitter4);
    cxGroupBox6->setObjectName(QStringLiteral("cxGroupBox6"));
    auto* lower = new QVBoxLayout(cxGroupBox6);
    lower->setContentsMargins(2, 2, 2, 2);
    cxGrid3 = new CatalogueGrid(contentsGrid(), data->DSarchiv01, cxGroupBox6);
    cxGrid3->setToolTip(QStringLiteral("Rechte Maustaste: Starten"));
    lower->addWidget(cxGrid3, 1);
    cxSplitter4->addWidget(cxGroupBox6);
    // Starting heights in pixels for the upper disc group and the lower contents group.
    cxSplitter4->setSizes({433, 300});
    layout->addWidget(cxSplitter4);
}

void DiscPage::dxBarButton12Click(QListWidget* ListBox2, QLabel* Label41)
{
    // The scan list lives in the media page's scan folder, and files there matching the clear mask
    // are deleted first.
    const QString temp = MediaPage::scanListFolder(m_context);
    deleteMatchingFiles(MediaList::clearMask(), temp);
    // The list and the progress bar are cleared before the folder is chosen, so cancelling the
    // dialog still leaves them empty.
    ListBox2->clear();
    LMDProgress3->setValue(0);

    // Every file of the disc counts, whatever the media page's file types say.
    const QString folder = m_context->dialogs->chooseFolder(QString());
    if (folder.isEmpty())
        return;

    // Both archive tables are handed to the run for as long as this function lasts.
    LongRun run({m_data->MSarchiv00, m_data->MSarchiv01}, this);
    try {
        // Collects the file lines of the folder into the list file, showing them in ListBox2 and
        // Label41 as it goes.
        const QStringList lines =
            ScanRun::collect(folder, QStringLiteral("*.*"), temp + MediaList::fileName(), ListBox2, Label41);
        // Each record gets the date from the context clock, taken once for the whole scan.
        DiscRecords records(m_data->MSarchiv00, m_data->MSarchiv01, m_context->clock->now().date());
        ScanRun::Progress progress(LMDProgress3, lines.size());
        // One record is added per line. The progress bar is stepped by line index, and the cancel
        // check is asked through LongRun.
        const MediaScan::Outcome outcome = MediaScan::makeRecords(
            lines, [&records](const QString& line) { records.add(line); },
            {[&progress](qsizetype index) { progress.step(index); }, [] { return LongRun::cancelled(); }});
        // On cancel the progress bar is left where it stopped and finish is not called.
        if (outcome.cancelled) {
            // The disc row stays with the files read so far.
            const QString text = ScanRun::cancelledText(records.tracks(), int(lines.size()));
            // The same text goes to the page's label and, if there is one, to the run's label.
            Label41->setText(text);
            if (QLabel* label = LongRun::runLabel(this))
                label->setText(text);
            return;
        }
        progress.finish();
    } catch (...) {
        // Any failure resets the bar to zero before the exception is passed on.
        LMDProgress3->setValue(0);
        throw;
    }
}

void DiscPage::dxBarButton14Click()
{
    TableObject* files = m_data->MSarchiv01;
    // With no current track row there is no file to open.
    if (files->recNo() < 0)
        return;
    // Path and title are joined with no separator added, so the stored path must end with one.
    const QString target =
        files->value(QStringLiteral("Dateipfad")).toString() + files->value(QStringLiteral("Titel")).toString();
    if (!target.isEmpty())
        m_context->shell->open(target);
}

void DiscPage::moveDoor(bool open)
{
    // Without a drive-door service the buttons do nothing.
    DriveDoor* door = m_context->driveDoor;
    if (!door)
        return;
    LongRun run;
    // The door pointer and the direction are copied into the task that runs aside.
    ScanRun::runAside([door, open] {
        if (open)
            door->open();
        else
            door->close();
    });
}

void DiscPage::dxBarButton15Click()
{
    moveDoor(true);
}

void DiscPage::dxBarButton16Click()
{
    moveDoor(false);
}
