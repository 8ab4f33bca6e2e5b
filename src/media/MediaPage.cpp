/*
 * Builds the media page: a type grid over DSMediaTyp, a progress row and a label on top, the media
 * grid over DSMedia below, both in a vertical splitter, plus a hidden list widget. A scan clears
 * the list files of earlier scans in the session's temporary folder, takes the file mask from the
 * chosen type row and asks for a folder. ScanRun then collects the sorted file list, and
 * MediaRecords turns each line into a record while the bar advances and the cancel control is
 * watched. A second command opens the file of the current media row.
 */
#include "media/MediaPage.h"

#include "data/DataModule.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/CollapsibleSplitter.h"
#include "gridtools/GridBuilder.h"
#include "gridtools/LongRun.h"
#include "media/MediaList.h"
#include "media/MediaRecords.h"
#include "media/MediaScan.h"
#include "media/ScanRun.h"
#include "platform/Context.h"
#include "platform/Folders.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace GridBuilder;

namespace {

// Every column name is the view name followed by the field's own name; the two lookup columns show
// text from MSTypen and MSSpezialProdukt. duplicates is handed to the grid's duplicate-group
// column.
GridDef mediaGrid(DataModule* d, const std::shared_ptr<DuplicateContents>& duplicates)
{
    GridDef g;
    g.gridName = QStringLiteral("cxGrid4");
    g.viewName = QStringLiteral("cxGrid4DBTableView1");
    const QString p = QStringLiteral("cxGrid4DBTableView1");
    const QString none;
    g.columns = {
        text(p + QLatin1String("Dateipfad"), QStringLiteral("Dateipfad")),
        text(p + QLatin1String("Dateiname"), QStringLiteral("Dateiname")),
        text(p + QLatin1String("Dateityp"), QStringLiteral("Dateityp")),
        text(p + QLatin1String("Beschreibung"), QStringLiteral("Beschreibung")),
        lookup(p + QLatin1String("Sonstiges"), QStringLiteral("Sonstiges"), none, d->MSTypen, {QStringLiteral("Typen")},
               false, QStringLiteral("cxGrid4DBTableView1SonstigesPropertiesNewLookupDisplayText")),
        lookup(p + QLatin1String("Sonstiges1"), QStringLiteral("Sonstiges1"), none, d->MSSpezialProdukt,
               {QStringLiteral("SpezialUniversalProdukt")}, false,
               QStringLiteral("cxGrid4DBTableView1Sonstiges1PropertiesNewLookupDisplayText")),
        text(p + QLatin1String("Groesse"), QStringLiteral("Groesse"), QStringLiteral("Größe (byte)")),
        text(p + QLatin1String("DBFreifeld1"), QStringLiteral("Freifeld1"), none, true),
        text(p + QLatin1String("DBFreifeld2"), QStringLiteral("Freifeld2"), none, true),
        text(p + QLatin1String("DBFreifeld3"), QStringLiteral("Freifeld3"), none, true),
        text(p + QLatin1String("Erstelldatum"), QStringLiteral("Erstelldatum")),
        text(p + QLatin1String("letzteAenderung"), QStringLiteral("letzteAenderung"),
             QStringLiteral("letzte Änderung am"), true),
        text(p + QLatin1String("letzterZugriff"), QStringLiteral("letzterZugriff"),
             QStringLiteral("letzter Zugriff am"), true),
        text(p + QLatin1String("fortlfnr"), QStringLiteral("fortlfnr"), none, true),
        fileStatus(p + QLatin1String("Dateistatus")),
        readOnly(
            text(p + QLatin1String("Pruefsumme"), QStringLiteral("Pruefsumme"), QStringLiteral("Prüfsumme"), true)),
        duplicateGroups(p + QLatin1String("Doppelt"), duplicates),
    };
    g.navigatorBar = true;
    // The footer counts the rows and adds up the sizes; each group counts its rows, and its footer
    // shows only while the group is expanded.
    g.footerSummaries = {{p + QLatin1String("Dateipfad"), SummaryKind::Count},
                         {p + QLatin1String("Groesse"), SummaryKind::Sum}};
    g.groupSummaries = {{p + QLatin1String("Dateipfad"), SummaryKind::Count}};
    g.groupSummaryLinks = {p + QLatin1String("Dateipfad"), p + QLatin1String("Dateiname"),
                           p + QLatin1String("Dateityp"), p + QLatin1String("Sonstiges"),
                           p + QLatin1String("Sonstiges1")};
    g.groupFooters = GroupFooterMode::WhileExpanded;
    return g;
}

// Sorted by description with single selection, so exactly one type row is current, and its
// Dateityp becomes the scan's mask.
GridDef typeGrid()
{
    GridDef g;
    g.gridName = QStringLiteral("cxGrid5");
    g.viewName = QStringLiteral("cxGrid5DBTableView1");
    g.columns = {
        text(QStringLiteral("Dateityp1"), QStringLiteral("Dateityp")),
        text(QStringLiteral("Beschreibung2"), QStringLiteral("Beschreibung")),
    };
    g.sort = {{QStringLiteral("Beschreibung2"), Qt::AscendingOrder}};
    g.navigatorBar = true;
    g.groupingPanel = false;
    g.multiSelect = false;
    return g;
}

} // namespace

MediaPage::MediaPage(DataModule* data, AppContext* context, QWidget* parent)
    : QWidget(parent)
    , m_data(data)
    , m_context(context)
{
    setObjectName(QStringLiteral("cxTabSheet4"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxSplitter6 = new CollapsibleSplitter(
        Qt::Vertical, 0, QStringLiteral("1x klick gross/klein - LM gedrückt halten/ziehen : verschieben"), this);
    cxSplitter6->setObjectName(QStringLiteral("cxSplitter6"));

    Panel4 = new QWidget(cxSplitter6);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* top = new QGridLayout(Panel4);
    top->setContentsMargins(4, 4, 4, 4);
    auto* heading = new QLabel(QStringLiteral("Welcher Dateityp soll eingelesen werden ? :"), Panel4);
    heading->setObjectName(QStringLiteral("Label40"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    top->addWidget(heading, 0, 0, 1, 2);
    cxGrid5 = new CatalogueGrid(typeGrid(), data->DSMediaTyp, Panel4);
    cxGrid5->setToolTip(QStringLiteral("Rechte Maustaste: starten"));
    top->addWidget(cxGrid5, 1, 0, 2, 1);
    LMDProgress2 = new QProgressBar(Panel4);
    LMDProgress2->setObjectName(QStringLiteral("LMDProgress2"));
    LMDProgress2->setRange(0, 100);
    LMDProgress2->hide();
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(LMDProgress2, 1);
    // LongRun's controls share the bar's row in the top panel.
    LongRun::addControls(barRow, Panel4);
    top->addLayout(barRow, 1, 1);
    Label41 = new QLabel(Panel4);
    Label41->setObjectName(QStringLiteral("Label41"));
    top->addWidget(Label41, 2, 1, Qt::AlignTop);
    top->setColumnStretch(0, 1);
    top->setColumnStretch(1, 1);
    cxSplitter6->addWidget(Panel4);

    cxGrid4 = new CatalogueGrid(mediaGrid(data, duplicateContents), data->DSMedia, cxSplitter6);
    cxGrid4->setToolTip(QStringLiteral("Rechte Maustaste: Starten"));
    cxSplitter6->addWidget(cxGrid4);
    // The first heights are 141 and 600, and only the media grid stretches when the page grows.
    cxSplitter6->setSizes({141, 600});
    cxSplitter6->setStretchFactor(1, 1);
    layout->addWidget(cxSplitter6);

    // Never shown: it is handed to ScanRun::collect along with the label.
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->hide();
}

// The folder is stored in the shared values as well as returned, so other code reading TempFolder
// sees the same place.
QString MediaPage::scanListFolder(AppContext* context)
{
    // As at every activation: only a private place, made again when it was removed meanwhile.
    context->values.TempFolder = sessionTempFolder(context->paths.tempFolder);
    return context->values.TempFolder;
}

void MediaPage::AlleMediendatenladen1Click()
{
    const QString temp = scanListFolder(m_context);
    // The old list files are removed before the type is checked, so even a scan given up at either
    // question leaves none behind.
    deleteMatchingFiles(MediaList::clearMask(), temp);
    ListBox2->clear();
    LMDProgress2->setValue(0);

    TableObject* types = m_data->MSMediaTyp;
    // recNo() below 0 means no current row; the mask is then empty, and the user is told to choose
    // a type.
    const QString mask = types->recNo() >= 0 ? types->value(QStringLiteral("Dateityp")).toString() : QString();
    if (mask.isEmpty()) {
        m_context->dialogs->message(QStringLiteral("Sie müssen einen Dateityp auswählen !"));
        return;
    }
    const QString folder = m_context->dialogs->chooseFolder(QString());
    if (folder.isEmpty())
        return;

    // The bracket begins only after both questions are answered, and lasts through collecting and
    // recording.
    LongRun run({m_data->MSMedia}, this);
    try {
        // The sorted lines are also kept in the list file "media.txt" of the temporary folder.
        const QStringList lines = ScanRun::collect(folder, mask, temp + MediaList::fileName(), ListBox2, Label41);
        MediaRecords records(m_data->MSMedia);
        ScanRun::Progress progress(LMDProgress2, lines.size());
        // Each line goes to records.add; the hooks move the bar by line index and stop the run
        // once LongRun reports a cancel.
        const MediaScan::Outcome outcome = MediaScan::makeRecords(
            lines, [&records](const QString& line) { records.add(line); },
            {[&progress](qsizetype index) { progress.step(index); }, [] { return LongRun::cancelled(); }});
        const QString found = records.foundAgain() > 0
                                  ? QStringLiteral(", davon %1 wiedergefunden").arg(records.foundAgain())
                                  : QString();
        // A cancelled run reports how many of its lines were done, and progress.finish is never
        // called.
        if (outcome.cancelled) {
            Label41->setText(ScanRun::cancelledText(int(outcome.done), int(lines.size())) + found);
            return;
        }
        // The count of records found again is added to the label text the scan has left.
        Label41->setText(Label41->text() + found);
        progress.finish();
    } catch (...) {
        // A scan that failed leaves no half-way percentage behind.
        LMDProgress2->setValue(0);
        LMDProgress2->hide();
        throw;
    }
}

void MediaPage::dxBarButton2Click()
{
    TableObject* media = m_data->MSMedia;
    if (media->recNo() < 0)
        return;
    // Dateipfad holds the folder in file-URL form, so the target is that URL with the file name
    // appended; it is empty only when both fields are empty.
    const QString target =
        media->value(QStringLiteral("Dateipfad")).toString() + media->value(QStringLiteral("Dateiname")).toString();
    if (!target.isEmpty())
        m_context->shell->open(target);
}
