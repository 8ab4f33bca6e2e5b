/*
 * Builds the picture catalogue tab. It has a navigator strip, a grid of picture records that can
 * be swapped for a thumbnail wall, and a lower area split between a thumbnail and a stacked right
 * panel (bound detail fields, language memos or the large picture), with a status line under it
 * all. Grid clicks, navigator buttons, newly made in-place editors and clicks on the pictures go
 * through CommandGuard::run into showRecord or the zoom handlers. Those ask Preview which views to
 * switch to and which picture steps to take. The selection command writes the chosen rows to a
 * list file and hands it to a SelectionGallery run inside a LongRun bracket.
 */
#include "images/ImagePage.h"

#include "data/DataModule.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/CollapsibleSplitter.h"
#include "gridtools/FieldBinding.h"
#include "gridtools/GridBuilder.h"
#include "gridtools/LongRun.h"
#include "gridtools/LookupCombo.h"
#include "gridtools/NavigatorBar.h"
#include "gridtools/PictureField.h"
#include "images/ImportRun.h"
#include "images/Pictures.h"
#include "images/Preview.h"
#include "images/ResolutionRun.h"
#include "images/SelectionGallery.h"
#include "images/ThumbWall.h"
#include "images/Thumbnails.h"
#include "platform/CodePage.h"
#include "platform/CommandGuard.h"
#include "platform/Context.h"
#include "platform/FileUrl.h"
#include "platform/Folders.h"
#include "platform/OrdnixError.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

using namespace GridBuilder;

namespace {

// Passed as the hint of both collapsible splitters built in the constructor.
const QString splitterHint = QStringLiteral("1x klick gross/klein - LM gedrückt halten/ziehen : verschieben");

// Builds the column, sort and summary definition that the constructor hands to CatalogueGrid.
// Lookup columns read their lists from the DataModule tables passed in, and the duplicate column
// gets the same duplicates object the page passes, so both work on one set of groups.
GridDef imageGrid(DataModule* d, const std::shared_ptr<DuplicateContents>& duplicates)
{
    GridDef g;
    g.gridName = QStringLiteral("cxGrid1");
    g.viewName = QStringLiteral("View1");
    // Fills the optional third argument wherever a column gives no value of its own for it.
    const QString none;
    g.columns = {
        text(QStringLiteral("Dateipfad"), QStringLiteral("Dateipfad")),
        text(QStringLiteral("Dateiname"), QStringLiteral("Dateiname")),
        text(QStringLiteral("Beschreibung"), QStringLiteral("Beschreibung")),
        text(QStringLiteral("Aufloesung"), QStringLiteral("Aufloesung"), QStringLiteral("Auflösung"), true),
        text(QStringLiteral("Groesse"), QStringLiteral("Groesse"), QStringLiteral("Größe"), true),
        text(QStringLiteral("Dateityp"), QStringLiteral("Dateityp"), none, true),
        lookup(QStringLiteral("Automarke"), QStringLiteral("Automarke"), none, d->MSTypen, {QStringLiteral("Typen")},
               true, QStringLiteral("AutomarkePropertiesNewLookupDisplayText")),
        lookup(QStringLiteral("SpezialUniversalProdukt"), QStringLiteral("SpezialUniversalProdukt"),
               QStringLiteral("Automodell"), d->MSSpezialProdukt,
               {QStringLiteral("SpezialUniversalProdukt"), QStringLiteral("Bemerkungen")}, true,
               QStringLiteral("SpezialUniversalProduktPropertiesNewLookupDisplayText")),
        fixedList(QStringLiteral("FeinGrobDaten"), QStringLiteral("FeinGrobDaten"), QStringLiteral("FeinGrob"),
                  {QStringLiteral("Feindaten"), QStringLiteral("Grobdaten")}),
        lookup(QStringLiteral("Produktgruppe"), QStringLiteral("Produktgruppe"), none, d->MSProduktbezeichnung,
               {QStringLiteral("Produktbez"), QStringLiteral("Beschreibung")}, true,
               QStringLiteral("ProduktgruppePropertiesNewLookupDisplayText")),
        lookup(QStringLiteral("Produktbildvariante"), QStringLiteral("Produktbildvariante"), none,
               d->MSProduktbildvariante, {QStringLiteral("Produktbildvariante")}, true,
               QStringLiteral("ProduktbildvariantePropertiesNewLookupDisplayText")),
        fixedList(QStringLiteral("Erstausruestung"), QStringLiteral("Erstausruestung"), QStringLiteral("Fundus"),
                  {QStringLiteral("Erstausrüstung"), QStringLiteral("Nachrüstung")}),
        lookup(QStringLiteral("Sonstiges"), QStringLiteral("Sonstiges"), none, d->MSSonstiges,
               {QStringLiteral("Sonstiges")}, true, QStringLiteral("SonstigesPropertiesNewLookupDisplayText")),
        // Hidden at start; a typed value grows the list like the details editor of the same field.
        lookup(QStringLiteral("Sonstiges1"), QStringLiteral("Sonstiges1"), none, d->MSSonstiges,
               {QStringLiteral("Sonstiges")}, true, QStringLiteral("SonstigesPropertiesNewLookupDisplayText"), true),
        memo(QStringLiteral("Hinweise"), QStringLiteral("Hinweise"), none, true),
        text(QStringLiteral("Thumbname"), QStringLiteral("Thumbname"), none, true),
        text(QStringLiteral("Erstelldatum"), QStringLiteral("erstelldatum"), QStringLiteral("Erstelldatum")),
        text(QStringLiteral("letzteAenderung"), QStringLiteral("letzteAenderung"), QStringLiteral("letzte Änderung am"),
             true),
        text(QStringLiteral("letzterZugriff"), QStringLiteral("letzterZugriff"), QStringLiteral("letzter Zugriff"),
             true),
        text(QStringLiteral("fortlfnr"), QStringLiteral("fortlfnr"), none, true),
        fileStatus(QStringLiteral("Dateistatus")),
        readOnly(text(QStringLiteral("Pruefsumme"), QStringLiteral("Pruefsumme"), QStringLiteral("Prüfsumme"), true)),
        duplicateGroups(QStringLiteral("Doppelt"), duplicates),
    };
    // Rows sort first by model, then by fine/coarse data, both ascending.
    g.sort = {{QStringLiteral("SpezialUniversalProdukt"), Qt::AscendingOrder},
              {QStringLiteral("FeinGrobDaten"), Qt::AscendingOrder}};
    g.alwaysShowEditButtons = true;
    // The footer and every group summary both count Dateiname values, so each shows the number of
    // records it covers.
    g.footerSummaries = {{QStringLiteral("Dateiname"), SummaryKind::Count}};
    g.groupSummaries = {{QStringLiteral("Dateiname"), SummaryKind::Count}};
    g.groupSummaryLinks = {QStringLiteral("Dateipfad"),       QStringLiteral("Aufloesung"),
                           QStringLiteral("Groesse"),         QStringLiteral("Dateityp"),
                           QStringLiteral("Automarke"),       QStringLiteral("FeinGrobDaten"),
                           QStringLiteral("Erstausruestung"), QStringLiteral("SpezialUniversalProdukt"),
                           QStringLiteral("Produktgruppe")};
    g.groupFooters = GroupFooterMode::WhileExpanded;
    return g;
}

// Each entry pairs a NavButton kind with its object name and hint text. The fourth value is true
// for exactly four buttons, jump back, previous, next and jump forward, the ones whose hints say
// they repeat while held.
QList<NavButtonSpec> recordNavigatorButtons()
{
    auto entry = [](NavButton kind, const char* name, const char* hint, bool repeat = false) {
        return NavButtonSpec{kind, QLatin1String(name), QString::fromUtf8(hint), repeat};
    };
    return {
        entry(NavButton::First, "abcnpFirst1", "First|Move to the first record"),
        entry(NavButton::JumpBack, "abcnpJumpBack1", "Jump Back|Move back 10 records (hold down to repeat)", true),
        entry(NavButton::Prior, "abcnpPrev1", "Previous|Move back to previous record (hold down to accelerate)", true),
        entry(NavButton::Next, "abcnpNext1", "Next|Move forward to next record (hold down to accelerate)", true),
        entry(NavButton::JumpForward, "abcnpJumpFwd1", "Jump Forward|Move forward 10 records (hold down to repeat)",
              true),
        entry(NavButton::Last, "abcnpLast1", "Last|Move to last record"),
        entry(NavButton::Append, "abcnpInsert1", "Append New Record|Add a new record after the last record"),
        entry(NavButton::Edit, "abcnpEdit1", "Edit|Edit the current record"),
        entry(NavButton::Delete, "abcnpDelete1", "Delete|Delete the current record"),
        entry(NavButton::Cancel, "abcnpCancel1",
              "Cancel Changes|Cancel new or changed record updates without saving changes"),
        entry(NavButton::Post, "abcnpPost1", "Save Changes|Save new or changed records to the database"),
        entry(NavButton::Refresh, "abcnpRefresh1", "Refresh Records|Refresh the screen display from the database"),
    };
}

// A picture scaled proportionally to fit the box, never enlarged.
QPixmap fitted(const QImage& image, const QSize& box)
{
    // An image that already fits in both directions is shown at its own size. Otherwise it is
    // scaled by the smaller ratio: 4000x3000 into 185x120 takes 120/3000 = 0.04 over 185/4000 =
    // 0.046 and gives 160x120.
    if (image.width() <= box.width() && image.height() <= box.height())
        return QPixmap::fromImage(image);
    return QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QLabel* label(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// Widgets are built top-down before any signal is connected. The order matters: cxThumbWall needs
// cxGrid1, and buildDetails and buildLanguages parent their widgets to Panel1, so Panel1 must
// exist before they run.
ImagePage::ImagePage(DataModule* data, AppContext* context, QWidget* parent)
    : QWidget(parent)
    , m_data(data)
    , m_context(context)
    , m_binding(new FieldBinding(data->MSBild, this))
{
    // Picture readers and the thumbnail cache root are set before any connected signal can ask for
    // a picture.
    Pictures::registerReaders();
    Thumbnails::setCacheRoot(context->paths.thumbnailCache);
    setObjectName(QStringLiteral("cxTabSheet1"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setAutoFillBackground(true);
    QPalette pal = panel2->palette();
    pal.setColor(QPalette::Window, QColor(217, 232, 240));
    panel2->setPalette(pal);
    outer->addWidget(panel2);
    auto* layout = new QVBoxLayout(panel2);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);

    // Navigator strip
    auto* strip = new QWidget(panel2);
    strip->setObjectName(QStringLiteral("abcNavPanel2Strip"));
    strip->setFixedHeight(41);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    abcNavPanel2 = new NavigatorBar(data->MSBild, recordNavigatorButtons(), strip);
    abcNavPanel2->setObjectName(QStringLiteral("abcNavPanel2"));
    stripLayout->addWidget(abcNavPanel2);
    SpinEdit1 = new QSpinBox(strip);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // The value 5 is set before valueChanged is connected, so it is not copied into ImagesPerPage.
    // CreateHTML2 reads the spin box directly, while SpinEdit1Change copies only later changes.
    SpinEdit1->setRange(1, 25);
    SpinEdit1->setValue(5);
    SpinEdit1->setToolTip(QStringLiteral("Max. Anzahl Bilder/Seite"));
    stripLayout->addWidget(SpinEdit1);
    LMDProgress1 = new QProgressBar(strip);
    LMDProgress1->setObjectName(QStringLiteral("LMDProgress1"));
    // Counts percent. It stays hidden until CreateHTML2 shows it for the length of one run.
    LMDProgress1->setRange(0, 100);
    LMDProgress1->setTextVisible(true);
    LMDProgress1->setMinimumWidth(250);
    LMDProgress1->hide();
    stripLayout->addWidget(LMDProgress1);
    LongRun::addControls(stripLayout, strip);
    stripLayout->addStretch(1);
    layout->addWidget(strip);

    // Upper area: the image grid
    cxSplitter1 = new CollapsibleSplitter(Qt::Vertical, 0, splitterHint, panel2);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxGroupBox1 = new QGroupBox(cxSplitter1);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    auto* gridLayout = new QVBoxLayout(cxGroupBox1);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    // The grid and its duplicate column share duplicateContents with the page.
    cxGrid1 = new CatalogueGrid(imageGrid(data, duplicateContents), data->DSBild, cxGroupBox1);
    cxGrid1->setToolTip(QStringLiteral("RM : selektierte Datensätze anzeigen"));
    gridLayout->addWidget(cxGrid1);
    // The wall sits in the same box as the grid, hidden at first. setThumbWallShown keeps exactly
    // one of the two visible.
    cxThumbWall = new ThumbWall(cxGrid1, cxGroupBox1);
    cxThumbWall->hide();
    gridLayout->addWidget(cxThumbWall);
    cxSplitter1->addWidget(cxGroupBox1);

    // Lower area: thumbnail | details, languages or large picture
    cxSplitter3 = new CollapsibleSplitter(Qt::Horizontal, 0, splitterHint, cxSplitter1);
    cxSplitter3->setObjectName(QStringLiteral("cxSplitter3"));
    cxGroupBox2 = new QGroupBox(cxSplitter3);
    cxGroupBox2->setObjectName(QStringLiteral("cxGroupBox2"));
    auto* thumbLayout = new QVBoxLayout(cxGroupBox2);
    Image1 = new QLabel(cxGroupBox2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(160, 120);
    Image1->setToolTip(QStringLiteral("Zoom gross: Mit linker Maustaste in Bild klicken!"));
    thumbLayout->addWidget(Image1, 1);
    SpeedButton1 = new QPushButton(QStringLiteral("zus. Info an/aus"), cxGroupBox2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("zusätzliche Infos wie z.B. andere Sprachen werden angezeigt"));
    thumbLayout->addWidget(SpeedButton1);
    cxSplitter3->addWidget(cxGroupBox2);

    Panel1 = new QWidget(cxSplitter3);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Stack order is details, languages, large picture. showRightArea and rightArea pick and
    // recognise these pages by widget, not by index.
    m_rightStack = new QStackedLayout(Panel1);
    m_rightStack->addWidget(buildDetails());
    m_rightStack->addWidget(buildLanguages());
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAlignment(Qt::AlignCenter);
    // The picture follows the panel's size; it never holds the panel (or the window) at its own.
    Image2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Image2->setToolTip(QStringLiteral("Zoom klein: Mit linker Maustaste in Bild klicken!"));
    m_rightStack->addWidget(Image2);
    // Lives in Panel1 but outside the stack and stays hidden. It holds the sorted selection lines,
    // and CreateHTML2 uses its count in the cancel message.
    ListBox1 = new QListWidget(Panel1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->hide();
    cxSplitter3->addWidget(Panel1);
    // Extra width goes to the right panel; the thumbnail side starts at 189 of 1089 pixels.
    cxSplitter3->setStretchFactor(1, 1);
    cxSplitter3->setSizes({189, 900});

    cxSplitter1->addWidget(cxSplitter3);
    // Extra height goes to the grid box.
    cxSplitter1->setStretchFactor(0, 1);
    cxSplitter1->setSizes({372, 400});
    layout->addWidget(cxSplitter1, 1);

    // Status line: user, summary of the current image row, date and time
    LMDStatusBar1 = new QWidget(panel2);
    LMDStatusBar1->setObjectName(QStringLiteral("LMDStatusBar1"));
    auto* statusLayout = new QHBoxLayout(LMDStatusBar1);
    statusLayout->setContentsMargins(4, 2, 4, 2);
    statusUser = label(QStringLiteral("LMDStatusBar1User"), loginName(), LMDStatusBar1);
    statusSummary = label(QStringLiteral("LMDStatusBar1Summary"), QString(), LMDStatusBar1);
    statusSummary->setAlignment(Qt::AlignCenter);
    QFont serif(QStringLiteral("Serif"));
    serif.setStyleHint(QFont::Serif);
    statusSummary->setFont(serif);
    statusSummary->setStyleSheet(QStringLiteral("color: #0000c0;"));
    statusSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long file name is cut where the window ends; it never makes the window wider than the screen.
    statusSummary->setMinimumWidth(1);
    statusSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusClock = label(QStringLiteral("LMDStatusBar1Clock"), QString(), LMDStatusBar1);
    // Only the user and clock labels get a frame; the summary stretches between them.
    for (QLabel* l : {statusUser, statusClock})
        l->setFrameShape(QFrame::StyledPanel);
    statusLayout->addWidget(statusUser);
    statusLayout->addWidget(statusSummary, 1);
    statusLayout->addWidget(statusClock);
    layout->addWidget(LMDStatusBar1);

    // The preview follows clicks, the start of editing and the navigator, not keyboard moves.
    connect(cxGrid1, &CatalogueGrid::cellClicked, this, [this] { CommandGuard::run([this] { View1CellClick(); }); });
    connect(cxGrid1, &CatalogueGrid::keyPressed, this, [this] { View1KeyDown(); });
    // A click on the wall is a click on the grid's row; a double-click also zooms.
    connect(cxThumbWall, &ThumbWall::recordClicked, this, [this] { CommandGuard::run([this] { View1CellClick(); }); });
    // The double-click opens the zoom only while the right area does not yet show the large
    // picture.
    connect(cxThumbWall, &ThumbWall::recordDoubleClicked, this, [this] {
        if (rightArea() != RightArea::Picture)
            CommandGuard::run([this] { Image1Click(); });
    });
    // The viewport filter sees in-place editors as they are created (see eventFilter), which
    // starts the Editing trigger.
    cxGrid1->view()->viewport()->installEventFilter(this);
    // The navigator strip moves over the records the grid shows.
    abcNavPanel2->setShownRecords([this](int row) { return cxGrid1->showsRecord(row); });
    connect(cxGrid1, &CatalogueGrid::shownRecordsChanged, abcNavPanel2, &NavigatorBar::updateStates);
    // All move buttons except Prior refresh the preview with the Navigate trigger, and Prior with
    // Previous. Append, edit, delete, cancel, post and refresh fall to default and leave the
    // preview as it is.
    connect(abcNavPanel2, &NavigatorBar::clicked, this, [this](NavButton kind) {
        switch (kind) {
        case NavButton::First:
        case NavButton::JumpBack:
        case NavButton::Next:
        case NavButton::JumpForward:
        case NavButton::Last:
            CommandGuard::run([this] { abcnpNext1Click(); });
            break;
        case NavButton::Prior:
            CommandGuard::run([this] { abcnpPrev1Click(); });
            break;
        default:
            break;
        }
    });
    // The filter turns a double-click on the navigator into a zoom (see eventFilter).
    abcNavPanel2->installEventFilter(this);
    Image1->installEventFilter(this);
    Image2->installEventFilter(this);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { CommandGuard::run([this] { SpeedButton1Click(); }); });
    // Not run under CommandGuard::run, because the handler only copies the value.
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { SpinEdit1Change(); });

    // The clock ticks each second. The direct call fills the label at once rather than after the
    // first tick.
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &ImagePage::updateClock);
    clock->start(1000);
    updateClock();
}

// Builds the details page: bound editors in a form on the left and the Hinweise memo on the right,
// both columns stretching equally. Each editor's object name is a prefix plus the field, for
// example "cxDBTextEdit" + "Dateiname". It sets cxGroupBox3, which showRightArea and rightArea
// compare against.
QWidget* ImagePage::buildDetails()
{
    cxGroupBox3 = new QGroupBox(Panel1);
    cxGroupBox3->setObjectName(QStringLiteral("cxGroupBox3"));
    auto* grid = new QGridLayout(cxGroupBox3);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    grid->addLayout(form, 0, 0);
    DataModule* d = m_data;

    // The lambdas capture form and the layout by reference and are called only inside this
    // function.
    auto addText = [&](const char* labelName, const char* caption, const char* field) {
        auto* edit = new QLineEdit(cxGroupBox3);
        edit->setObjectName(QStringLiteral("cxDBTextEdit") + QLatin1String(field));
        m_binding->bindLineEdit(edit, QLatin1String(field));
        form->addRow(label(QLatin1String(labelName), QString::fromUtf8(caption), cxGroupBox3), edit);
    };
    auto addLookup = [&](const char* labelName, const char* caption, const char* field, TableObject* list,
                         QStringList columns, const char* handler) {
        auto* combo = new LookupCombo({list, columns, false, QLatin1String(handler)}, cxGroupBox3);
        combo->setObjectName(QStringLiteral("cxDBLookupComboBox") + QLatin1String(field));
        m_binding->bindCombo(combo, QLatin1String(field));
        form->addRow(label(QLatin1String(labelName), QString::fromUtf8(caption), cxGroupBox3), combo);
    };
    auto addFixed = [&](const char* labelName, const char* caption, const char* field, QStringList items) {
        auto* combo = new QComboBox(cxGroupBox3);
        combo->setObjectName(QStringLiteral("cxDBComboBox") + QLatin1String(field));
        combo->addItems(items);
        m_binding->bindCombo(combo, QLatin1String(field));
        form->addRow(label(QLatin1String(labelName), QString::fromUtf8(caption), cxGroupBox3), combo);
    };

    addText("LabelDateiname", "Dateiname :", "Dateiname");
    addText("LabelBeschreibung", "Beschreibung :", "Beschreibung");
    addText("LabelAufloesung", "Auflösung :", "Aufloesung");
    addText("LabelGroesse", "Größe :", "Groesse");
    addText("LabelDateityp", "Dateityp :", "Dateityp");
    addLookup("Label13", "Automarke :", "Automarke", d->MSTypen, {QStringLiteral("Typen")},
              "AutomarkePropertiesNewLookupDisplayText");
    addLookup("Label5", "Automodell :", "SpezialUniversalProdukt", d->MSSpezialProdukt,
              {QStringLiteral("SpezialUniversalProdukt")}, "SpezialUniversalProduktPropertiesNewLookupDisplayText");
    addFixed("LabelFeinGrobDaten", "Fein/Grobdaten :", "FeinGrobDaten",
             {QStringLiteral("Feindaten"), QStringLiteral("Grobdaten")});
    addLookup("Label3", "Produktbildvariante :", "Produktbildvariante", d->MSProduktbildvariante,
              {QStringLiteral("Produktbildvariante")}, "ProduktbildvariantePropertiesNewLookupDisplayText");
    addLookup("Label4", "Produktgruppe :", "Produktgruppe", d->MSProduktbezeichnung,
              {QStringLiteral("Produktbez"), QStringLiteral("Beschreibung")},
              "ProduktgruppePropertiesNewLookupDisplayText");
    addFixed("LabelErstausruestung", "Fundus :", "Erstausruestung",
             {QStringLiteral("Erstausrüstung"), QStringLiteral("Nachrüstung")});
    // The caption "Sonstiges 1" binds the field Sonstiges and "Sonstiges 2" binds Sonstiges1. Both
    // take their list from MSSonstiges, as the two grid columns do.
    addLookup("Label7", "Sonstiges 1 :", "Sonstiges", d->MSSonstiges, {QStringLiteral("Sonstiges")},
              "SonstigesPropertiesNewLookupDisplayText");
    addLookup("Label20", "Sonstiges 2 :", "Sonstiges1", d->MSSonstiges, {QStringLiteral("Sonstiges")},
              "SonstigesPropertiesNewLookupDisplayText");

    auto* notes = new QVBoxLayout;
    notes->addWidget(label(QStringLiteral("LabelHinweise"), QStringLiteral("Hinweise :"), cxGroupBox3));
    auto* memo = new QPlainTextEdit(cxGroupBox3);
    memo->setObjectName(QStringLiteral("cxDBMemoHinweise"));
    m_binding->bindMemo(memo, QStringLiteral("Hinweise"));
    notes->addWidget(memo, 1);
    grid->addLayout(notes, 0, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return cxGroupBox3;
}

// Five language memos are laid out three to a row, each under its caption. Caption row is (i/3)*2,
// memo row one below, column i%3. For i = 4 that is caption at row 2, column 1, memo at row 3. The
// chin picture field fills the free cell at column 2, rows 2 and 3.
QWidget* ImagePage::buildLanguages()
{
    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* grid = new QGridLayout(Panel3);
    const std::pair<const char*, const char*> languages[] = {
        {"deutsch :", "dt"}, {"englisch :", "engl"}, {"franz :", "franz"}, {"ital :", "ital"}, {"span :", "span"}};
    int i = 0;
    for (const auto& [caption, field] : languages) {
        auto* memo = new QPlainTextEdit(Panel3);
        memo->setObjectName(QStringLiteral("cxDBMemo") + QLatin1String(field));
        m_binding->bindMemo(memo, QLatin1String(field));
        grid->addWidget(new QLabel(QLatin1String(caption), Panel3), (i / 3) * 2, i % 3);
        grid->addWidget(memo, (i / 3) * 2 + 1, i % 3);
        ++i;
    }
    auto* chin = new PictureField(Panel3);
    chin->setObjectName(QStringLiteral("cxDBImagechin"));
    chin->setToolTip(QStringLiteral("Strg+V: Bild einfügen – Doppelklick: Bild laden"));
    chin->setDialogs(m_context->dialogs);
    chin->setMinimumSize(120, 60);
    m_binding->bindPicture(chin, QStringLiteral("chin"));
    grid->addWidget(new QLabel(QStringLiteral("chin :"), Panel3), 2, 2);
    grid->addWidget(chin, 3, 2);
    return Panel3;
}

void ImagePage::showRightArea(RightArea area)
{
    switch (area) {
    case RightArea::Details:
        m_rightStack->setCurrentWidget(cxGroupBox3);
        break;
    case RightArea::Languages:
        m_rightStack->setCurrentWidget(Panel3);
        break;
    case RightArea::Picture:
        m_rightStack->setCurrentWidget(Image2);
        break;
    }
}

// Any current page other than Panel3 or Image2 counts as Details.
ImagePage::RightArea ImagePage::rightArea() const
{
    QWidget* current = m_rightStack->currentWidget();
    if (current == Panel3)
        return RightArea::Languages;
    if (current == Image2)
        return RightArea::Picture;
    return RightArea::Details;
}

QString ImagePage::statusSummaryText(DataModule* data)
{
    return Preview::statusLine(data->MSBild);
}

QString ImagePage::thumbnailPath(const QString& dateipfad, const QString& thumbname)
{
    return Thumbnails::thumbnailFile(dateipfad, thumbname);
}

// Unlike showRecord, this raises no error: a missing file or a picture that cannot be read only
// empties the thumbnail. It does not touch the large picture or the resolution field.
void ImagePage::showCurrentRow()
{
    TableObject* t = m_data->MSBild;
    // A long run moves through many records; the preview follows once it has ended.
    if (t->controlsDisabled())
        return;
    if (t->isEmpty()) {
        statusSummary->clear();
        Image1->clear();
        return;
    }
    statusSummary->setText(statusSummaryText(m_data));
    BuildPreviewPaths();
    const QSize box = thumbnailBox();
    const QString path = Pictures::findPicture(PreviewThumbnailPath);
    QImage thumbnail;
    // Only an existing regular file is decoded; anything else leaves thumbnail null and clears
    // Image1.
    if (QFileInfo(path).isFile())
        thumbnail = Pictures::loadPicture(path, box).image;
    if (thumbnail.isNull())
        Image1->clear();
    else
        Image1->setPixmap(fitted(thumbnail, box));
}

// Must run before loadThumbnail, loadLargePicture or measurePicture, because they read the two
// members set here, not the current record.
void ImagePage::BuildPreviewPaths()
{
    const Preview::Paths paths = Preview::BuildPreviewPaths(m_data->MSBild);
    PreviewPicturePath = paths.picture;
    PreviewThumbnailPath = paths.thumbnail;
}

QSize ImagePage::thumbnailBox() const
{
    // Never smaller than 185x120. A label still 0x0 before its first layout, or at its 160x120
    // minimum, still decodes at 185x120.
    return Image1->contentsRect().size().expandedTo(QSize(185, 120));
}

QSize ImagePage::largePictureBox() const
{
    return Panel1->contentsRect().size().expandedTo(QSize(185, 120));
}

// This is the box handed to loadPicture for the large picture. It is the screen size, or 1920x1200
// when the widget has no screen, grown to the panel if the panel is larger. A 900x500 panel on a
// 1920x1080 screen gives 1920x1080.
QSize ImagePage::largePictureDecodeBox() const
{
    // As large as the panel can grow on this screen: the decoded copy fits the panel again after
    // any resize, without the memory of a camera-sized picture.
    const QSize screen = this->screen() ? this->screen()->size() : QSize(1920, 1200);
    return screen.expandedTo(largePictureBox());
}

// With quiet set, a loader error only clears Image1; without it, the loader's message is raised as
// OrdnixError and Image1 keeps its old picture.
void ImagePage::loadThumbnail(bool quiet)
{
    const QSize box = thumbnailBox();
    const Pictures::Loaded loaded = Pictures::loadPicture(PreviewThumbnailPath, box);
    if (!loaded.error.isEmpty() && quiet) {
        Image1->clear();
        return;
    }
    if (!loaded.error.isEmpty())
        throw OrdnixError(loaded.error);
    Image1->setPixmap(fitted(loaded.image, box));
}

// On error it throws before showLargePicture, so the previously shown picture and m_largeSize
// stay.
void ImagePage::loadLargePicture()
{
    Pictures::Loaded loaded = Pictures::loadPicture(PreviewPicturePath, largePictureDecodeBox());
    if (!loaded.error.isEmpty())
        throw OrdnixError(loaded.error);
    showLargePicture(std::move(loaded.image), loaded.size);
}

// Clearing m_largeBox makes fitLargePicture rescale even when the panel kept its size.
void ImagePage::showLargePicture(QImage image, const QSize& fullSize)
{
    m_largeSize = fullSize;
    m_largeShown = std::move(image);
    m_largeBox = QSize();
    fitLargePicture();
}

// Every Resize of Image2 lands here. It skips when nothing is decoded or the box is unchanged, and
// always scales from the decoded copy, never from the last pixmap, so shrinking and growing again
// loses no detail.
void ImagePage::fitLargePicture()
{
    const QSize box = largePictureBox();
    if (m_largeShown.isNull() || box == m_largeBox)
        return;
    m_largeBox = box;
    Image2->setPixmap(fitted(m_largeShown, box));
}

// Writes the resolution text into Aufloesung and posts it between the grid's beginUpdate and
// endUpdate. The scope guard makes endUpdate run also when edit or post throws.
void ImagePage::storeResolution(const QSize& size)
{
    TableObject* t = m_data->MSBild;
    cxGrid1->beginUpdate();
    const auto resume = qScopeGuard([this] { cxGrid1->endUpdate(); });
    t->edit();
    t->setValue(QStringLiteral("Aufloesung"), Preview::resolutionText(size));
    t->post();
}

// Refreshes status line, paths and thumbnail for the current record, then follows Preview's steps
// for the large picture. Keep leaves size invalid, Load decodes and takes the full size from the
// loader, and Header reads only the size from the file. An inactive or empty table only clears the
// status line and thumbnail.
void ImagePage::showRecord(Preview::Trigger trigger)
{
    TableObject* t = m_data->MSBild;
    if (!t->isActive() || t->isEmpty()) {
        statusSummary->clear();
        Image1->clear();
        return;
    }
    statusSummary->setText(Preview::statusLine(t));
    BuildPreviewPaths();
    // An error dialog would interrupt the editor the grid is opening; there an unreadable
    // thumbnail only leaves the preview empty.
    loadThumbnail(trigger == Preview::Trigger::Editing);
    // Preview gets the trigger and whether the large picture is on screen now.
    const Preview::Steps steps = Preview::stepsFor(trigger, rightArea() == RightArea::Picture);
    QSize size;
    switch (steps.large) {
    case Preview::LargePicture::Keep:
        break;
    case Preview::LargePicture::Load:
        loadLargePicture();
        size = m_largeSize;
        break;
    case Preview::LargePicture::Header: {
        const Pictures::Measured measured = Pictures::measurePicture(PreviewPicturePath);
        if (!measured.error.isEmpty())
            throw OrdnixError(measured.error);
        size = measured.size;
        break;
    }
    }
    // A read-only catalogue is shown, never written.
    if (steps.storeResolution && !m_data->MSBild->isReadOnly())
        storeResolution(size);
}

// Maps the current stack page to a Preview::Area and pairs it with the ZoomActive flag from the
// program values.
Preview::Views ImagePage::views() const
{
    const RightArea area = rightArea();
    const Preview::Area shown = area == RightArea::Picture     ? Preview::Area::Picture
                                : area == RightArea::Languages ? Preview::Area::Languages
                                                               : Preview::Area::Details;
    return {shown, m_context->values.ZoomActive};
}

// Only the Details case also shows the grid, thumbnail and both lower boxes; the other areas just
// switch the stack page. The zoom flag is copied back to the program values in every case.
void ImagePage::setViews(const Preview::Views& views)
{
    switch (views.area) {
    case Preview::Area::Details:
        cxGrid1->show();
        Image1->show();
        Panel1->show();
        cxGroupBox2->show();
        showRightArea(RightArea::Details);
        break;
    case Preview::Area::Languages:
        showRightArea(RightArea::Languages);
        break;
    case Preview::Area::Picture:
        showRightArea(RightArea::Picture);
        break;
    }
    m_context->values.ZoomActive = views.zoomActive;
}

void ImagePage::View1CellClick()
{
    showRecord(Preview::Trigger::CellClick);
}

void ImagePage::View1Editing()
{
    // Editing goes ahead whatever the preview makes of the record.
    showRecord(Preview::Trigger::Editing);
}

void ImagePage::abcnpNext1Click()
{
    showRecord(Preview::Trigger::Navigate);
}

void ImagePage::abcnpPrev1Click()
{
    showRecord(Preview::Trigger::Previous);
}

// When Preview says the zoom does not open, only the views change. Otherwise the wait cursor is
// set and restored by the scope guard, also on a throw, and the large picture is loaded. On an
// empty table the views still switch and the flag is set, but nothing is loaded.
void ImagePage::Image1Click()
{
    const Preview::Views now = views();
    if (!Preview::zoomOpens(now)) {
        setViews(Preview::afterZoom(now));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The views switch first; when a picture fails the flag stays off and the next zoom tries again.
    setViews({Preview::Area::Picture, false});
    BuildPreviewPaths();
    if (!m_data->MSBild->isEmpty()) {
        loadThumbnail();
        loadLargePicture();
    }
    m_context->values.ZoomActive = true;
}

void ImagePage::Image2Click()
{
    setViews(Preview::afterLargePictureClick(views()));
}

void ImagePage::SpeedButton1Click()
{
    setViews(Preview::afterExtraInfo(views()));
}

void ImagePage::SpinEdit1Change()
{
    m_context->values.ImagesPerPage = SpinEdit1->value();
}

// A left press on either picture is consumed and runs the matching click handler. A Resize of
// Image2 refits the large picture and passes on. A double-click on the navigator zooms and is
// consumed.
bool ImagePage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == Image1 || watched == Image2) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Image1)
            CommandGuard::run([this] { Image1Click(); });
        else
            CommandGuard::run([this] { Image2Click(); });
        return true;
    }
    if (watched == Image2 && event->type() == QEvent::Resize)
        fitLargePicture();
    if (watched == abcNavPanel2 && event->type() == QEvent::MouseButtonDblClick) {
        CommandGuard::run([this] { Image1Click(); });
        return true;
    }
    // The grid's in-place editors are made as children of its viewport.
    if (watched == cxGrid1->view()->viewport() && event->type() == QEvent::ChildAdded &&
        static_cast<QChildEvent*>(event)->child()->isWidgetType())
        CommandGuard::run([this] { View1Editing(); });
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Selected records in the browser

void ImagePage::SelektierteDatenstzeimIEanzeigen1Click()
{
    scan.GallerySource = 2;
    ListBox1->clear();
    QStringList lines;
    // Rows come from the wall or the grid, whichever is shown. The six values are read by column
    // name and handed to listLine in this order.
    for (int row : selectedImageRows()) {
        auto v = [this, row](const char* column) { return cxGrid1->value(row, QLatin1String(column)); };
        lines.append(SelectionGallery::listLine(
            {v("Dateipfad"), v("Dateiname"), v("Beschreibung"), v("Groesse"), v("Aufloesung"), v("Thumbname")}));
    }
    // Sorting gives the list box and the file the same order, whatever order the rows were
    // selected in.
    lines.sort();
    ListBox1->addItems(lines);
    // The file is written before CreateHTML2, which reads this same path as run.listFile.
    CodePage::writeListFile(tempFolder() + QLatin1String("daten.txt"), lines);
    CreateHTML2();
}

void ImagePage::setThumbWallShown(bool on)
{
    // Does nothing when already in the asked state. Otherwise it swaps visibility and gives focus
    // to the one now shown.
    if (on == thumbWallShown())
        return;
    cxGrid1->setVisible(!on);
    cxThumbWall->setVisible(on);
    if (on)
        cxThumbWall->setFocus();
    else
        cxGrid1->view()->setFocus();
}

bool ImagePage::thumbWallShown() const
{
    // isHidden reports the wall's own state even while the page itself is not visible, where
    // isVisible would be false.
    return !cxThumbWall->isHidden();
}

QList<int> ImagePage::selectedImageRows() const
{
    return thumbWallShown() ? cxThumbWall->selectedRows() : cxGrid1->selectedRows();
}

// Runs SelectionGallery over the list file with the program's HTML settings and the spin box's
// pictures per page. Progress moves LMDProgress1, and the run inside a LongRun bracket over MSBild
// can be cancelled. finish runs on success and on any exception, and then the exception goes on to
// the caller.
void ImagePage::CreateHTML2()
{
    TableObject* t = m_data->MSBild;
    const QString folder = tempFolder();
    const ProgramValues& values = m_context->values;
    SelectionGallery::Run run;
    run.folder = folder;
    run.listFile = folder + QLatin1String("daten.txt");
    run.settings = {values.HtmlHeading, values.HtmlTableWidth, values.HtmlFontName};
    run.imagesPerPage = SpinEdit1->value();
    int done = 0;
    // done counts progress calls and feeds the count in the cancel message. It is captured by
    // reference, which holds because run does not outlive this function.
    run.progress = [this, &done](int percent) {
        ++done;
        LongRun::progress(LMDProgress1, percent);
    };
    run.cancelled = [] { return LongRun::cancelled(); };

    // Held in an optional so finish can end the bracket before moving the table back to its first
    // record.
    std::optional<LongRun> bracket(std::in_place, QList<TableObject*>{t}, this);
    // Page 1 is opened also after a failure, with the pages written up to it; a run the user
    // stopped opens nothing.
    const auto finish = [&] {
        if (LongRun::cancelled())
            showRunLabel(LongRun::cancelledText(QStringLiteral("Anzeige im Browser"), done, ListBox1->count(),
                                                QStringLiteral("Datensätzen geschrieben")));
        else if (m_context->shell)
            m_context->shell->open(GalleryPages::pageFile(folder, 1));
        LMDProgress1->hide();
        bracket.reset();
        // After the run the current record returns to the first one, unless the table is empty.
        if (!t->isEmpty())
            t->first();
    };
    LMDProgress1->setValue(0);
    LMDProgress1->show();
    try {
        run.CreateHTML2();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void ImagePage::updateClock()
{
    // Takes the time from the context's clock when one is set, otherwise from the system, and
    // shows it as two-digit day, month and year with seconds.
    const QDateTime now = m_context->clock ? m_context->clock->now() : QDateTime::currentDateTime();
    statusClock->setText(now.toString(QStringLiteral("dd/MM/yy HH:mm:ss")));
}
