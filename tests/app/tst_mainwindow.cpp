/*
 * Checks the main window as a whole: its four pages and their grids, what activation resets and
 * reads, the help, options, catalogue-opening and exit commands, and cancelling a new grid row.
 * Each test builds a window fixture, optionally seeding the catalogue through a callback that gets
 * the data module. It then acts through named actions and widgets and inspects the recorded
 * dialogs, shell openings and context values. The picture helper adds complete records so the
 * status summary and thumbnail can be checked. The last test redirects TMPDIR and plants links in
 * a writable temporary folder to show that the session moves to a fresh private one.
 */
#include "app/MainWindow.h"
#include "app/SetupPage.h"
#include "app/commands/CommandTable.h"
#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "discs/DiscPage.h"
#include "gridtools/CatalogueGrid.h"
#include "images/ImagePage.h"
#include "media/MediaPage.h"
#include "platform/Context.h"
#include "platform/FileUrl.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Appends and posts one picture record with a fixed resolution, make and description, then moves
// to the first record, so later calls don't leave the table on the newest row.
void addPicture(DataModule& d, const QString& folder, const QString& name, const QString& thumb)
{
    TableObject* t = d.MSBild;
    t->append();
    t->setValue(QStringLiteral("Dateipfad"), folderToFileUrl(folder));
    t->setValue(QStringLiteral("Dateiname"), name);
    t->setValue(QStringLiteral("Thumbname"), thumb);
    t->setValue(QStringLiteral("Aufloesung"), QStringLiteral(" 640 x 480"));
    t->setValue(QStringLiteral("Automarke"), QStringLiteral("Audi"));
    t->setValue(QStringLiteral("Beschreibung"), QStringLiteral("Felge"));
    t->post();
    t->first();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void pagesAndGridsShowTheCatalogue()
    {
        WindowFixture f([](DataModule& d) {
            addPicture(d, QStringLiteral("/bilder"), QStringLiteral("a.jpg"), QStringLiteral("TN_a.jpg"));
            addPicture(d, QStringLiteral("/bilder"), QStringLiteral("b.jpg"), QStringLiteral("TN_b.jpg"));
        });
        QTabWidget* pages = f.window->cxPageControl1;
        QCOMPARE(pages->count(), 4);
        const QStringList captions = {QStringLiteral("Bild - Verwaltung"), QStringLiteral("CD - Verwaltung"),
                                      QStringLiteral("Medien - Verwaltung"), QStringLiteral("Setup")};
        // Object names don't follow tab positions: the disc page is cxTabSheet2, but the media
        // page is cxTabSheet4 and the settings page cxTabSheet3, so captions and names are checked
        // pairwise per index.
        const QStringList names = {QStringLiteral("cxTabSheet1"), QStringLiteral("cxTabSheet2"),
                                   QStringLiteral("cxTabSheet4"), QStringLiteral("cxTabSheet3")};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(pages->tabText(i), captions[i]);
            QCOMPARE(pages->widget(i)->objectName(), names[i]);
        }
        QCOMPARE(pages->currentIndex(), 0);

        // Expected row counts: the two pictures added here in cxGrid1, no discs, tracks or media,
        // and 8 rows in cxGrid5 that the fixture's catalogue holds without this test adding any.
        const std::pair<const char*, int> grids[] = {
            {"cxGrid1", 2}, {"cxGrid2", 0}, {"cxGrid3", 0}, {"cxGrid4", 0}, {"cxGrid5", 8}};
        for (const auto& [name, rows] : grids) {
            auto* grid = f.window->findChild<CatalogueGrid*>(QLatin1String(name));
            QVERIFY2(grid, name);
            QCOMPARE(grid->view()->model()->rowCount(), rows);
        }
        // The image grid: design captions, hidden columns and sort.
        CatalogueGrid* images = f.window->imagePage->cxGrid1;
        QCOMPARE(images->view()->objectName(), QStringLiteral("View1"));
        QCOMPARE(images->column(QStringLiteral("Erstausruestung"))->caption(), QStringLiteral("Fundus"));
        QVERIFY(images->view()->isColumnHidden(images->column(QStringLiteral("Thumbname"))->position()));
        QVERIFY(!images->view()->isColumnHidden(images->column(QStringLiteral("Dateipfad"))->position()));
        // Two sort keys, the first on SpezialUniversalProdukt.
        QCOMPARE(images->sortKeys().size(), 2);
        QCOMPARE(images->sortKeys().first().column, QStringLiteral("SpezialUniversalProdukt"));
        // The file types are listed by description.
        CatalogueGrid* types = f.window->mediaPage->cxGrid5;
        QStringList shown;
        // visibleRows gives the rows in display order; comparing their texts with a
        // case-insensitive sort of the same texts shows that column 1 is ordered without regard to
        // case.
        for (int row : types->visibleRows())
            shown.append(types->table()->valueAt(row, 1).toString());
        QStringList sorted = shown;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(shown, sorted);
    }

    void activationPreparesTheWindow()
    {
        // A real 160 x 120 thumbnail on disk, so that activation has a picture to load into
        // Image1.
        QTemporaryDir pictures;
        QDir(pictures.path()).mkpath(QStringLiteral("thumbnail"));
        QImage thumb(160, 120, QImage::Format_RGB32);
        thumb.fill(Qt::red);
        QVERIFY(thumb.save(pictures.path() + QStringLiteral("/thumbnail/TN_a.jpg")));
        WindowFixture f([&](DataModule& d) {
            addPicture(d, pictures.path(), QStringLiteral("a.jpg"), QStringLiteral("TN_a.jpg"));
        });
        // Leftovers of earlier use: the media page current, a stale result text, a visible bar and
        // zoom switched on. FormActivate is expected to clear each of them.
        f.window->cxPageControl1->setCurrentIndex(MainWindow::MediaFilesPage);
        f.window->mediaPage->Label41->setText(QStringLiteral("12 Mediensätze eingelesen"));
        f.window->imagePage->LMDProgress1->show();
        f.context.values.ZoomActive = true;

        f.window->FormActivate();

        QVERIFY(!f.window->commands()->menu(QStringLiteral("Medialaden1"))->menuAction()->isEnabled());
        QVERIFY(!f.action("dxBarLargeButton6")->isEnabled());
        QVERIFY(f.window->mediaPage->Label41->text().isEmpty());
        QVERIFY(f.window->imagePage->LMDProgress1->isHidden());
        QVERIFY(!f.context.values.ZoomActive);
        QCOMPARE(f.context.values.TempFolder, f.context.paths.tempFolder);
        // Masking with 0x7777 keeps only Qt's permission flags; the expected value has the owner
        // and user flags and no group or other flag, so the folder is open to the current user
        // alone.
        QCOMPARE(QFile::permissions(f.context.paths.tempFolder) & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                                              QFile::ExeOwner | QFile::ReadUser |
                                                                              QFile::WriteUser | QFile::ExeUser);
        // The folder's file URL is followed directly by the file name, then the resolution (with
        // its leading space), make and description, joined by "**".
        QCOMPARE(f.window->imagePage->statusSummary->text(),
                 folderToFileUrl(pictures.path()) + QStringLiteral("a.jpg** 640 x 480**Audi**Felge"));
        QVERIFY(!f.window->imagePage->Image1->pixmap().isNull());
        // Activation also reads the gallery heading and table width from the fixture's settings
        // record into the context.
        QCOMPARE(f.context.values.HtmlHeading, QStringLiteral("Bildergalerie"));
        QCOMPARE(f.context.values.HtmlTableWidth, QStringLiteral("65"));

        // Another page and back enables the media commands again.
        f.window->cxPageControl1->setCurrentIndex(MainWindow::ImagesPage);
        f.window->cxPageControl1->setCurrentIndex(MainWindow::MediaFilesPage);
        QVERIFY(f.window->commands()->menu(QStringLiteral("Medialaden1"))->menuAction()->isEnabled());
        QVERIFY(f.action("dxBarLargeButton6")->isEnabled());
        QVERIFY(f.dialogs.errors.isEmpty());
    }

    void activationWithoutUsableThumbnail_data()
    {
        QTest::addColumn<bool>("withRow");
        QTest::newRow("empty catalogue") << false;
        QTest::newRow("thumbnail missing") << true;
    }

    // Activating twice checks that a repeated activation without a usable thumbnail raises no
    // error. The summary is still filled when a record exists; only the picture stays empty.
    void activationWithoutUsableThumbnail()
    {
        QFETCH(bool, withRow);
        WindowFixture f([&](DataModule& d) {
            if (withRow)
                addPicture(d, QStringLiteral("/nirgends"), QStringLiteral("a.jpg"), QStringLiteral("TN_a.jpg"));
        });
        f.window->FormActivate();
        f.window->FormActivate();
        QVERIFY(f.dialogs.errors.isEmpty());
        QVERIFY(f.window->imagePage->Image1->pixmap().isNull());
        QCOMPARE(f.window->imagePage->statusSummary->text().isEmpty(), !withRow);
    }

    // The settings page is already current, so Optionen1 must not emit currentChanged; refresh
    // rereads from the database to prove that the typed heading was posted and not just held in
    // the record.
    void optionsSavesTheSettingsWithoutPageChangeWhenAlreadyThere()
    {
        WindowFixture f;
        f.window->cxPageControl1->setCurrentIndex(MainWindow::SettingsPage);
        int changes = 0;
        connect(f.window->cxPageControl1, &QTabWidget::currentChanged, this, [&] { ++changes; });
        TableObject* settings = f.data->MSVariablen;
        settings->setValue(QStringLiteral("Wert"), QStringLiteral("Neue Überschrift"));
        f.action("Optionen1")->trigger();
        QCOMPARE(changes, 0);
        QCOMPARE(settings->state(), TableObject::State::Browse);
        settings->refresh();
        QCOMPARE(settings->value(QStringLiteral("Wert")).toString(), QStringLiteral("Neue Überschrift"));
    }

    void helpDisablesTheImageButtonsAndOpensThePage()
    {
        WindowFixture f;
        f.window->cxPageControl1->setCurrentIndex(MainWindow::MediaFilesPage);
        f.window->cxPageControl1->setCurrentIndex(MainWindow::ImagesPage);
        QVERIFY(f.action("dxBarLargeButton2")->isEnabled());
        // Help disables large buttons 2, 3 and 6 of the image page, keeps 4 enabled, and opens the
        // help page through the shell.
        f.action("dxBarButton10")->trigger();
        QVERIFY(!f.action("dxBarLargeButton2")->isEnabled());
        QVERIFY(!f.action("dxBarLargeButton3")->isEnabled());
        QVERIFY(!f.action("dxBarLargeButton6")->isEnabled());
        QVERIFY(f.action("dxBarLargeButton4")->isEnabled());
        QCOMPARE(f.shell.opened, QStringList{f.context.paths.helpPage});
        f.action("dxBarButton9")->trigger();
        // The site address is compared with what MainWindow reports, so the test doesn't depend on
        // its value.
        QCOMPARE(f.shell.opened.last(), MainWindow::makerWebSite());
        f.action("Info1")->trigger();
        QCOMPARE(f.dialogs.aboutShown, 1);
        // "Bilder laden" brings back the image page's buttons.
        f.window->cxPageControl1->setCurrentIndex(MainWindow::DiscsPage);
        // From the disc page, dxBarLargeButton1 switches back to the image page and enables button
        // 2, while button 6 stays disabled.
        f.action("dxBarLargeButton1")->trigger();
        QCOMPARE(f.window->cxPageControl1->currentIndex(), int(MainWindow::ImagesPage));
        QVERIFY(f.action("dxBarLargeButton2")->isEnabled());
        QVERIFY(!f.action("dxBarLargeButton6")->isEnabled());
    }

    void openCatalogueStartsAnewOnlyOnACatalogue_data()
    {
        QTest::addColumn<QString>("answer"); // relative to the test folder; "-" cancels
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<QString>("error");

        QTest::newRow("another catalogue") << QStringLiteral("zweiter.db") << true << QString();
        QTest::newRow("cancelled") << QStringLiteral("-") << false << QString();
        QTest::newRow("no such file") << QStringLiteral("fehlt.db") << false << QStringLiteral("gibt es nicht");
        QTest::newRow("not a catalogue") << QStringLiteral("kein.db") << false
                                         << QStringLiteral("keine Katalogdatenbank");
    }

    void openCatalogueStartsAnewOnlyOnACatalogue()
    {
        QFETCH(QString, answer);
        QFETCH(bool, reopened);
        QFETCH(QString, error);
        WindowFixture f;
        Catalogue::create(f.dir.filePath(QStringLiteral("zweiter.db")));
        // 4096 bytes of 'x' make a file that exists but holds no catalogue, for the last row.
        QFile junk(f.dir.filePath(QStringLiteral("kein.db")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QStringList opened;
        // reopen is replaced by a recorder, so choosing a catalogue only notes its path instead of
        // restarting the session.
        f.context.reopen = [&opened](const QString& location) { opened.append(location); };
        // With nothing queued, the catalogue dialog gets no answer; the "-" row relies on that to
        // cancel.
        if (answer != QLatin1String("-"))
            f.dialogs.catalogueAnswers.enqueue(f.dir.filePath(answer));

        f.action("actKatalogOeffnen")->trigger();

        // The dialog is opened exactly once, starting at the current catalogue's path, whatever
        // the answer.
        QCOMPARE(f.dialogs.catalogueRequests, QStringList{f.context.paths.database});
        QCOMPARE(opened, reopened ? QStringList{f.dir.filePath(answer)} : QStringList());
        if (error.isEmpty())
            QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(QLatin1Char('\n'))));
        else
            QVERIFY2(f.dialogs.errors.size() == 1 && f.dialogs.errors.first().contains(error),
                     qPrintable(f.dialogs.errors.join(QLatin1Char('\n'))));
    }

    void discPageDisablesTheBrowserCommand()
    {
        WindowFixture f;
        f.window->cxPageControl1->setCurrentIndex(MainWindow::DiscsPage);
        QVERIFY(!f.action("SelektierteDatenstzeimIEanzeigen2")->isEnabled());
        f.window->cxPageControl1->setCurrentIndex(MainWindow::ImagesPage);
        QVERIFY(f.action("SelektierteDatenstzeimIEanzeigen2")->isEnabled());
    }

    void cancellingANewRowShownInAGridDropsIt()
    {
        WindowFixture f([](DataModule& d) {
            for (const char* name : {"A", "B", "C"}) {
                d.MSarchiv00->append();
                d.MSarchiv00->setValue(QStringLiteral("Name"), QLatin1String(name));
                d.MSarchiv00->post();
            }
        });
        f.window->cxPageControl1->setCurrentIndex(MainWindow::DiscsPage);
        TableObject* discs = f.data->MSarchiv00;
        discs->append();
        discs->setValue(QStringLiteral("Name"), QStringLiteral("Neue Scheibe"));
        // cancel must drop the appended row from both the database and the table object and return
        // to Browse, leaving A, B and C.
        discs->cancel();
        QCOMPARE(f.data->countRows(QStringLiteral("archiv00")), 3);
        QCOMPARE(discs->recordCount(), 3);
        QCOMPARE(discs->state(), TableObject::State::Browse);
    }

    void exitRemovesOnlyTheTemporaryFiles_data()
    {
        QTest::addColumn<bool>("byExitCommand");
        QTest::newRow("E&xit") << true;
        QTest::newRow("close box") << false;
    }

    void exitRemovesOnlyTheTemporaryFiles()
    {
        QFETCH(bool, byExitCommand);
        WindowFixture f;
        f.window->FormActivate();
        const QString temp = f.context.paths.tempFolder;
        // ours are names the session removes, including the two-digit image_12.htm. others differ
        // only slightly (image_1.html) or are foreign, and must survive.
        const QStringList ours = {QStringLiteral("image_1.htm"), QStringLiteral("image_12.htm"),
                                  QStringLiteral("daten.txt"), QStringLiteral("media.txt"),
                                  QStringLiteral("media2.txt")};
        const QStringList others = {QStringLiteral("image_1.html"), QStringLiteral("notiz.txt"),
                                    QStringLiteral("bild.jpg")};
        for (const QString& name : ours + others) {
            QFile file(temp + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // A folder named like a list file must survive as well.
        QVERIFY(QDir(temp).mkpath(QStringLiteral("media_ordner.txt")));
        f.window->show();
        // Only the Exit command removes the files; the close box hides the window but leaves even
        // ours in place.
        if (byExitCommand)
            f.action("beenden1")->trigger();
        else
            f.window->close();
        QVERIFY(!f.window->isVisible());
        for (const QString& name : ours)
            QCOMPARE(QFile::exists(temp + name), !byExitCommand);
        for (const QString& name : others)
            QVERIFY(QFile::exists(temp + name));
        QVERIFY(QDir(temp + QStringLiteral("media_ordner.txt")).exists());
    }

    // A temporary folder that others could write to, with links planted in it, is left alone:
    // the session writes its pages and list to a fresh private folder, opens the page from there
    // and clears that one at exit.
    void plantedTemporaryFolderIsLeftAlone()
    {
        // TMPDIR is pointed at this QTemporaryDir, so the fresh folder the session creates can be
        // found and is removed with it; the old value is restored after exit.
        QTemporaryDir system; // the system's temporary folder, for the fresh one
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(system.path()));
        WindowFixture f;
        const QString planted = f.context.paths.tempFolder;
        QVERIFY(QDir().mkpath(planted));
        // 0x7777 sets every permission flag Qt defines, so any user may write into this folder.
        QVERIFY(QFile::setPermissions(planted, QFileDevice::Permissions(0x7777)));
        const QString victim = f.dir.filePath(QStringLiteral("eigene.txt"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("wichtig");
        }
        // Each name the session writes becomes a link to eigene.txt in the fixture folder, so
        // writing through any of them would replace "wichtig".
        for (const char* name : {"image_1.htm", "daten.txt", "media.txt"})
            QVERIFY(QFile::link(victim, planted + QLatin1String(name)));

        f.window->FormActivate();
        const QString temp = f.context.values.TempFolder;
        // The session must have switched to a new folder under the redirected TMPDIR, with the
        // prefix checked here.
        QVERIFY2(temp.startsWith(system.path() + QStringLiteral("/ordnix-")), qPrintable(temp));
        // Showing the records in the browser writes image_1.htm and daten.txt into the fresh
        // folder and opens the page from there.
        f.action("SelektierteDatenstzeimIEanzeigen2")->trigger();
        QVERIFY(f.dialogs.errors.isEmpty());
        QCOMPARE(f.shell.opened, QStringList{temp + QStringLiteral("image_1.htm")});
        QVERIFY(QFileInfo(temp + QStringLiteral("daten.txt")).isFile());

        f.window->show();
        f.action("beenden1")->trigger();
        qputenv("TMPDIR", oldTmp);
        // After exit, the fresh folder is empty, the linked file still reads "wichtig", and the
        // planted folder still lists its three links.
        QVERIFY(QDir(temp).isEmpty());
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("wichtig"));
        QCOMPARE(QDir(planted).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 3);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
