/*
 * Builds the main window from four pages in one tab widget, binds every named command to its
 * handler, locks writing controls for a read-only catalogue and runs the setup done on each
 * activation. Construction order matters: the pages exist before their grids take context menus
 * from the command table, and bindCommands runs before FormCreate looks an action up in that
 * table. Activation is caught in changeEvent, with a deferred fallback from showEvent, and both
 * run FormActivate inside CommandGuard. Switching catalogue first probes the new location under a
 * separate connection name, then hands it to the context's reopen callback.
 */
#include "app/MainWindow.h"

#include "app/Captions.h"
#include "app/PageCommands.h"
#include "app/SetupPage.h"
#include "app/commands/CommandTable.h"
#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "discs/DiscPage.h"
#include "gridtools/CatalogueGrid.h"
#include "images/ImagePage.h"
#include "media/MediaPage.h"
#include "platform/CommandGuard.h"
#include "platform/Context.h"
#include "platform/Folders.h"

#include <QAction>
#include <QBoxLayout>
#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

MainWindow::MainWindow(DataModule* data, AppContext* context, QWidget* parent)
    : QMainWindow(parent)
    , m_data(data)
    , m_context(context)
{
    setObjectName(QStringLiteral("Form1"));
    // The open catalogue is named: with several catalogues (a server's, a file) it matters which.
    setWindowTitle(QStringLiteral("Ordnix – %1").arg(Catalogue::displayName(data->databasePath())));
    resize(1251, 884);

    // Created first: the grids' context menus and all the command bindings below are taken from
    // this table.
    m_commands = new CommandTable(this);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setToolTip(QStringLiteral("Rechte Maustaste: weitere Details"));
    imagePage = new ImagePage(data, context, cxPageControl1);
    discPage = new DiscPage(data, context, cxPageControl1);
    mediaPage = new MediaPage(data, context, cxPageControl1);
    setupPage = new SetupPage(data, context, cxPageControl1);
    cxPageControl1->addTab(imagePage, QIcon::fromTheme(QStringLiteral("image-x-generic")),
                           QStringLiteral("Bild - Verwaltung"));
    cxPageControl1->addTab(discPage, QIcon::fromTheme(QStringLiteral("media-optical")),
                           QStringLiteral("CD - Verwaltung"));
    cxPageControl1->addTab(mediaPage, QIcon::fromTheme(QStringLiteral("folder-music")),
                           QStringLiteral("Medien - Verwaltung"));
    cxPageControl1->addTab(setupPage, QIcon::fromTheme(QStringLiteral("preferences-system")), QStringLiteral("Setup"));
    setCentralWidget(cxPageControl1);

    // Each grid's right-click menu is looked up by its name in the command table.
    imagePage->cxGrid1->setContextMenu(m_commands->menu(QStringLiteral("dxBarPopupMenu1")));
    discPage->cxGrid2->setContextMenu(m_commands->menu(QStringLiteral("dxBarPopupMenu2")));
    discPage->cxGrid3->setContextMenu(m_commands->menu(QStringLiteral("dxBarPopupMenu5")));
    mediaPage->cxGrid4->setContextMenu(m_commands->menu(QStringLiteral("dxBarPopupMenu3")));
    mediaPage->cxGrid5->setContextMenu(m_commands->menu(QStringLiteral("dxBarPopupMenu4")));

    // Tab changes run their handler inside CommandGuard::run, the same wrapper used for activation
    // and for the setup page's buttons.
    connect(cxPageControl1, &QTabWidget::currentChanged, this,
            [this] { CommandGuard::run([this] { cxPageControl1Change(); }); });
    connect(setupPage->PageControl1, &QTabWidget::currentChanged, this,
            [this] { CommandGuard::run([this] { PageControl1Change(); }); });

    // Bindings come first, since FormCreate triggers an action that it looks up in the table.
    bindCommands();
    applyReadOnly();
    FormCreate();
    // The window's own status bar carries passing notes (an export, how the catalogue was opened);
    // it shows only while it has one, below the image page's status line.
    QStatusBar* notesBar = statusBar();
    // Hidden at first. The lambda below shows the bar whenever a non-empty message is set, and
    // hides it when the message is cleared or times out, because Qt then reports an empty message.
    notesBar->hide();
    connect(notesBar, &QStatusBar::messageChanged, notesBar,
            [notesBar](const QString& message) { notesBar->setVisible(!message.isEmpty()); });
    // Notes from opening the catalogue are joined with single spaces, e.g. notes "A" and "B" show
    // as "A B". No timeout is given, so the message stays until it is replaced or cleared.
    if (const QStringList notes = data->openReport().notes; !notes.isEmpty())
        statusBar()->showMessage(notes.join(QLatin1Char(' ')));
}

MainWindow::~MainWindow()
{
    // Emitted in the destructor body, before QObject deletes the child pages, so receivers can
    // still reach them.
    emit destroying();
}

// Binds the window-wide commands, then hands the same table to each catalogue's binder.
// actAktualisierenExecute goes straight to the data module's reread.
void MainWindow::bindCommands()
{
    CommandTable* c = m_commands;
    c->bind(QStringLiteral("actExitExecute"), [this] { actExitExecute(); });
    c->bind(QStringLiteral("actKatalogOeffnenExecute"), [this] { actKatalogOeffnenExecute(); });
    c->bind(QStringLiteral("Optionen1Click"), [this] { Optionen1Click(); });
    c->bind(QStringLiteral("dxBarLargeButton1Click"), [this] { dxBarLargeButton1Click(); });
    c->bind(QStringLiteral("dxBarButton10Click"), [this] { dxBarButton10Click(); });
    c->bind(QStringLiteral("dxBarButton9Click"), [this] { dxBarButton9Click(); });
    c->bind(QStringLiteral("Info1Click"), [this] { Info1Click(); });
    c->bind(QStringLiteral("actAktualisierenExecute"), [this] { m_data->reread(); });
    bindImageCommands(*this);
    bindDiscCommands(*this);
    bindMediaCommands(*this);
    bindGridCommands(*this);
    bindToolCommands(*this);
    bindCsvCommands(*this);
    bindHealthCommands(*this);
}

// A catalogue that cannot be written is browsed, filtered, zoomed and shown as galleries; what
// would change it is unavailable, and the status bar says why.
void MainWindow::applyReadOnly()
{
    // The font button and the three clean-up radio groups are switched directly, outside the
    // command table.
    const bool readOnly = m_data->isReadOnly();
    m_commands->setReadOnly(readOnly);
    setupPage->SpeedButton2->setEnabled(!readOnly);
    for (QWidget* cleanUp : {setupPage->cxRadioGroup1, setupPage->cxRadioGroup2, setupPage->cxRadioGroup3})
        cleanUp->setEnabled(!readOnly);
    // A writable catalogue gets no status bar label.
    if (!readOnly)
        return;
    // The label is parented to the image page's status bar. Position 1 in its box layout puts it
    // right after the first widget. If that layout is not a box layout, the label is created but
    // never inserted.
    auto* notice = new QLabel(QStringLiteral("schreibgeschützt"), imagePage->LMDStatusBar1);
    notice->setObjectName(QStringLiteral("LMDStatusBar1Schreibschutz"));
    notice->setFrameShape(QFrame::StyledPanel);
    notice->setToolTip(QStringLiteral("Die Katalogdatenbank „%1“ kann nicht geändert werden: Sie wird nur angezeigt.")
                           .arg(QDir::toNativeSeparators(m_data->databasePath())));
    if (auto* bar = qobject_cast<QBoxLayout*>(imagePage->LMDStatusBar1->layout()))
        bar->insertWidget(1, notice);
}

// A fixed address, handed to the shell by dxBarButton9Click.
QString MainWindow::makerWebSite()
{
    return QStringLiteral("https://www.quorvel.de/");
}

void MainWindow::FormCreate()
{
    // An in-memory buffer owned by the window and opened for both reading and writing.
    // actExitExecute deletes it before closing.
    LayoutMemoryStream = new QBuffer(this);
    LayoutMemoryStream->setObjectName(QStringLiteral("LayoutMemoryStream"));
    LayoutMemoryStream->open(QIODevice::ReadWrite);
    // The look-and-feel storing switch starts down; its handler belongs to the layout store.
    if (QAction* storing = m_commands->action(QStringLiteral("miStoringGridLookFeel"));
        storing && !storing->isChecked())
        storing->trigger();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // m_activating keeps an activation change that arrives while FormActivate runs from
    // re-entering it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_activating) {
        m_activating = true;
        // Records that a real activation arrived, so the deferred call queued by showEvent does
        // nothing.
        m_activatedOnce = true;
        CommandGuard::run([this] { FormActivate(); });
        m_activating = false;
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Without a window manager the first showing may never bring an activation; the window is
    // prepared all the same.
    if (!m_activatedOnce) {
        // A zero-delay timer runs after the pending events, giving a real activation the chance to
        // come first. The flag is checked again at that point, so the first showing runs
        // FormActivate only once.
        QTimer::singleShot(0, this, [this] {
            if (!m_activatedOnce && isVisible()) {
                m_activatedOnce = true;
                CommandGuard::run([this] { FormActivate(); });
            }
        });
    }
}

void MainWindow::FormActivate()
{
    // On every activation the menu named Medialaden1 and large button 6 are disabled. Both are
    // looked up by name and skipped if absent.
    if (QMenu* media = m_commands->menu(QStringLiteral("Medialaden1")))
        media->menuAction()->setEnabled(false);
    if (QAction* button = m_commands->action(QStringLiteral("dxBarLargeButton6")))
        button->setEnabled(false);
    mediaPage->Label41->clear();
    variablelesen();
    for (QProgressBar* bar : {imagePage->LMDProgress1, mediaPage->LMDProgress2}) {
        bar->setValue(0);
        bar->hide();
    }
    m_context->values.ZoomActive = false;
    // The temporary folder is set only here, so it stays empty until the first activation, and
    // actExitExecute relies on that.
    m_context->values.TempFolder = sessionTempFolder(m_context->paths.tempFolder);
    // The current image row is shown only when the image table has records.
    if (!m_data->MSBild->isEmpty())
        imagePage->showCurrentRow();
}

void MainWindow::cxPageControl1Change()
{
    // Enables the commands for the newly shown page, whose index follows the Page enum order, then
    // rereads the settings.
    m_commands->applyPageEnabling(cxPageControl1->currentIndex());
    variablelesen();
}

void MainWindow::PageControl1Change()
{
    variablelesen();
}

// Forwards to the free function of the same name, passing the settings table, the context's
// values, this window and the command table.
void MainWindow::variablelesen()
{
    ::variablelesen(m_data->MSVariablen, m_context->values, this, m_commands);
}

void MainWindow::Optionen1Click()
{
    // Moves the settings table to its first record before switching to the settings tab, so the
    // setup page's bound editors show that record.
    m_data->MSVariablen->first();
    cxPageControl1->setCurrentIndex(SettingsPage);
}

// Each number becomes an action name, e.g. {6, false} disables dxBarLargeButton6. Numbers with no
// matching action are skipped.
void MainWindow::setLargeButtons(std::initializer_list<std::pair<int, bool>> states)
{
    for (const auto& [number, enabled] : states) {
        if (QAction* button = m_commands->action(QStringLiteral("dxBarLargeButton%1").arg(number)))
            button->setEnabled(enabled);
    }
}

void MainWindow::dxBarLargeButton1Click()
{
    cxPageControl1->setCurrentIndex(ImagesPage);
    setLargeButtons({{1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, false}});
}

void MainWindow::dxBarButton10Click()
{
    // Leaves large buttons 1, 4 and 5 enabled and 2, 3 and 6 disabled, then opens the help page in
    // the shell.
    setLargeButtons({{1, true}, {4, true}, {5, true}, {2, false}, {3, false}, {6, false}});
    m_context->shell->open(m_context->paths.helpPage);
}

void MainWindow::dxBarButton9Click()
{
    m_context->shell->open(makerWebSite());
}

void MainWindow::Info1Click()
{
    m_context->dialogs->about();
}

void MainWindow::actKatalogOeffnenExecute()
{
    const QString chosen = m_context->dialogs->chooseCatalogue(m_data->databasePath()).trimmed();
    // A cancelled dialog returns an empty string, and re-choosing the open catalogue does nothing.
    if (chosen.isEmpty() || chosen == m_data->databasePath())
        return;
    const bool server = Catalogue::isServerLocation(chosen);
    // A file location is made absolute, so the reopened catalogue does not depend on the working
    // directory. A server location is passed on as typed.
    const QString location = server ? chosen : QFileInfo(chosen).absoluteFilePath();
    // Looked at before this catalogue is left, so that a wrong choice keeps the user where he was.
    const QString probe = QStringLiteral("ordnix-probe");
    // The probe connects under its own name and leaves the open catalogue untouched. Any exception
    // other than PasswordNeeded leaves this method before reopen is called.
    try {
        Catalogue::connect(location, probe);
    } catch (const Catalogue::PasswordNeeded&) {
        // The new start asks for the password.
    }
    // The probe's connection name is removed both when it connected and when it asked for a
    // password.
    QSqlDatabase::removeDatabase(probe);
    // reopen may be unset; in that case the location is checked but never opened.
    if (m_context->reopen)
        m_context->reopen(location);
}

void MainWindow::actExitExecute()
{
    // Before the first activation there is no temporary folder, and nothing to remove.
    QString& folder = m_context->values.TempFolder;
    if (!folder.isEmpty()) {
        // folder is a reference, so chopping its last character changes the value stored in the
        // context itself.
        folder.chop(1);
        // Files matching each of the three masks are deleted from that folder.
        for (const char* mask : {"image_*.htm", "daten.txt", "media*.txt"})
            deleteMatchingFiles(QLatin1String(mask), folder);
    }
    // The pointer is reset after deletion, so no later code holds the deleted buffer.
    delete LayoutMemoryStream;
    LayoutMemoryStream = nullptr;
    close();
}
