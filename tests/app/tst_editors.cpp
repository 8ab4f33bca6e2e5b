/*
 * Tests the main window's detail and grid editors against what ends up in the database. Values an
 * editor cannot hold must come back unchanged, and editors must follow whether an image record
 * exists. The chin picture field must load, paste, copy and clear pictures, and a read-only
 * catalogue must disable writing while browsing still works. Each test builds a WindowFixture,
 * usually seeded through pictures, and drives widgets and actions. It then reads the database
 * through its own PlainConnection in stored, often after destroying window and data module so
 * pending changes are written first. initTestCase_data runs every test once per backend row, with
 * portable adapting the SQL for the server.
 */
#include "app/MainWindow.h"
#include "app/SetupPage.h"
#include "data/DataModule.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/LookupCombo.h"
#include "gridtools/NavigatorBar.h"
#include "gridtools/PictureField.h"
#include "images/ImagePage.h"
#include "platform/FileUrl.h"
#include "support/Backends.h"
#include "support/PlainConnection.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QImage filled(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY here returns only from writeFile, so a failed open is recorded as a failure while
    // the caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The image is encoded into memory, so the files below receive exactly these bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Image records whose pictures and thumbnails lie in dir/Bilder/.
std::function<void(DataModule&)> pictures(const QString& dir, int count)
{
    // The closure copies dir and count, so it stays valid after pictures returns. Each call writes
    // p0.png, p1.png and so on (50 by 20, green), each with a 16 by 12 thumbnail TN_p0.jpg and so
    // on and one record, then moves to the first record.
    return [dir, count](DataModule& d) {
        const QString folder = dir + QStringLiteral("/Bilder/");
        QDir().mkpath(folder + QStringLiteral("thumbnail"));
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("p%1.png").arg(i);
            const QString thumb = QStringLiteral("TN_p%1.jpg").arg(i);
            writeFile(folder + name, encoded(filled(50, 20, Qt::green), "png"));
            writeFile(folder + QStringLiteral("thumbnail/") + thumb, encoded(filled(16, 12, Qt::green), "jpeg"));
            TableObject* t = d.MSBild;
            t->append();
            t->setValue(QStringLiteral("Dateipfad"), folderToFileUrl(folder));
            t->setValue(QStringLiteral("Dateiname"), name);
            t->setValue(QStringLiteral("Thumbname"), thumb);
            t->post();
        }
        d.MSBild->first();
    };
}

void showWindow(WindowFixture& f)
{
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QTest::qWait(20); // the first activation
}

// Every page once and back, with a setup tab change and a new activation on the way.
void lookEverywhere(WindowFixture& f)
{
    // processEvents after each page change lets that page's handlers run before the next change.
    for (int page : {MainWindow::SettingsPage, MainWindow::DiscsPage, MainWindow::MediaFilesPage,
                     MainWindow::ImagesPage, MainWindow::SettingsPage}) {
        f.window->cxPageControl1->setCurrentIndex(page);
        QApplication::processEvents();
    }
    // The setup tab goes away and back, then FormActivate is called, so the editors go through a
    // tab change and a fresh activation as well.
    f.window->setupPage->PageControl1->setCurrentIndex(1);
    f.window->setupPage->PageControl1->setCurrentIndex(0);
    f.window->FormActivate();
    f.window->cxPageControl1->setCurrentIndex(MainWindow::ImagesPage);
    f.action("dxBarLargeButton1")->trigger(); // enables the large buttons of the scans
}

QString errors(const WindowFixture& f)
{
    return f.dialogs.errors.join(QLatin1Char('\n'));
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    // A file that cannot be read hashes to an empty array, which differs from any SHA-256 digest.
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

QVariant stored(const QString& database, const QString& sql)
{
    // Reading through a separate connection shows what reached the database, not what the window's
    // tables hold in memory.
    PlainConnection plain(database);
    const QList<QVariantList> rows = plain.rows(sql);
    // With no rows the result is the text <keine Zeile>, which matches none of the expected values
    // here.
    return rows.isEmpty() ? QVariant(QStringLiteral("<keine Zeile>")) : rows.first().first();
}

// The test's SQLite statements in the server's words where these differ.
QString portable(QString sql)
{
    // For example, 'a' || char(13, 10) || 'b' becomes 'a' || chr(13) || chr(10) || 'b' on the
    // server, while SQLite keeps it as written.
    if (Backends::onServer())
        sql.replace(u"char(13, 10)"_s, u"chr(13) || chr(10)"_s).replace(u"char(13)"_s, u"chr(13)"_s);
    return sql;
}

PictureField* chinField(WindowFixture& f)
{
    return f.window->findChild<PictureField*>(QStringLiteral("cxDBImagechin"));
}

} // namespace

class TestEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { Backends::addRows(); }
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        ORDNIX_INIT_BACKEND();
        if (Backends::onServer() && QTest::currentTestFunction() == QByteArrayLiteral("readOnlyCatalogue"))
            QSKIP("opening read-only is a matter of a catalogue file");
    }

    // Values an editor cannot hold as they are: showing them, page changes, activations and the
    // end of the program leave them as stored.
    void storedValuesSurviveLooking_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariant>("expected");
        // The first two rows store widths beyond the width spin box's range. The check is that
        // showing and leaving them writes nothing back.
        QTest::newRow("table width above the spin range")
            << u"UPDATE Variablen SET HTMLBreite = 120"_s << u"SELECT HTMLBreite FROM Variablen"_s << QVariant(120);
        QTest::newRow("table width below the spin range")
            << u"UPDATE Variablen SET HTMLBreite = 10"_s << u"SELECT HTMLBreite FROM Variablen"_s << QVariant(10);
        QTest::newRow("notes with CR LF line breaks")
            << u"UPDATE Bilddaten SET Hinweise = 'Zeile 1' || char(13, 10) || 'Zeile 2'"_s
            << u"SELECT Hinweise FROM Bilddaten"_s << QVariant(u"Zeile 1\r\nZeile 2"_s);
        QTest::newRow("translation with a lone CR") << u"UPDATE Bilddaten SET engl = 'a' || char(13) || 'b'"_s
                                                    << u"SELECT engl FROM Bilddaten"_s << QVariant(u"a\rb"_s);
        // Automarke gets a value that Typen does not list, and Typen must still be empty
        // afterwards.
        QTest::newRow("make missing from its lookup list")
            << u"UPDATE Bilddaten SET Automarke = 'Unbekannt'"_s << u"SELECT count(*) FROM Typen"_s << QVariant(0);
    }

    void storedValuesSurviveLooking()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, query);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        // The fixture sits in a unique_ptr so window and data module can be destroyed in order
        // before the database is read.
        auto f = std::make_unique<WindowFixture>([&](DataModule& d) {
            pictures(dir.path(), 2)(d);
            // The setup SQL bypasses the tables, so every table is refreshed to load the changed
            // values.
            d.execute(portable(setUp));
            for (TableObject* table : d.tables())
                table->refresh();
        });
        showWindow(*f);
        lookEverywhere(*f);
        // Leaving a lookup field without typing adds nothing to its list.
        auto* make = f->window->findChild<LookupCombo*>(QStringLiteral("cxDBLookupComboBoxAutomarke"));
        QVERIFY(make);
        // editingFinished is emitted without any typing, as when the user leaves the lookup field
        // untouched.
        emit make->lineEdit()->editingFinished();
        // The cursor moves off the record and back before the pages are visited again.
        f->data->MSBild->next();
        f->data->MSBild->first();
        lookEverywhere(*f);

        // Every table must be back in Browse, so no editor has left a record in edit mode.
        for (TableObject* table : f->data->tables())
            QVERIFY2(table->state() == TableObject::State::Browse, qPrintable(table->tableName()));
        QVERIFY2(f->dialogs.errors.isEmpty(), qPrintable(errors(*f)));
        f->window.reset();
        f->data.reset(); // closing posts what is pending
        QCOMPARE(stored(f->context.paths.database, query).toString(), expected.toString());
    }

    // An in-place editor of a grid opened on a value it cannot hold as it is, and left untouched.
    void gridEditorsLeftUntouchedWriteNothing_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fixed list without the stored value")
            << u"cxGrid1"_s << u"FeinGrobDaten"_s << u"UPDATE Bilddaten SET FeinGrobDaten = 'Mittel'"_s
            << u"SELECT FeinGrobDaten FROM Bilddaten"_s << u"Mittel"_s;
        const QString longText = QString(300, QLatin1Char('x'));
        QTest::newRow("text longer than its field")
            << u"cxGrid1"_s << u"Beschreibung"_s << u"UPDATE Bilddaten SET Beschreibung = '%1'"_s.arg(longText)
            << u"SELECT Beschreibung FROM Bilddaten"_s << longText;
        QTest::newRow("count that its mask cannot hold")
            << u"cxGrid2"_s << u"Anzahl"_s << u"UPDATE archiv00 SET Anzahl = '12 von 20'"_s
            << u"SELECT Anzahl FROM archiv00"_s << u"12 von 20"_s;
        QTest::newRow("song text with CR LF")
            << u"cxGrid3"_s << u"Songtext"_s << u"UPDATE Archiv01 SET Songtext = 'a' || char(13, 10) || 'b'"_s
            << u"SELECT Songtext FROM Archiv01"_s << u"a\r\nb"_s;
    }

    void gridEditorsLeftUntouchedWriteNothing()
    {
        QFETCH(QString, grid);
        QFETCH(QString, column);
        QFETCH(QString, setUp);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        auto f = std::make_unique<WindowFixture>([&](DataModule& d) {
            pictures(dir.path(), 1)(d);
            // A disc and one of its tracks give cxGrid2 and cxGrid3 a row 0 to open an editor on.
            d.execute(u"INSERT INTO archiv00 (recnr, Name, Anzahl) VALUES (1, 'Disc', '1 von 1')"_s);
            d.execute(u"INSERT INTO Archiv01 (fortlfnr, recnr, Titel) VALUES (1, 1, 'Lied')"_s);
            d.execute(portable(setUp));
            for (TableObject* table : d.tables())
                table->refresh();
        });
        showWindow(*f);
        // cxGrid1 is on the images page, and the other grids here are on the discs page.
        f->window->cxPageControl1->setCurrentIndex(grid == u"cxGrid1"_s ? MainWindow::ImagesPage
                                                                        : MainWindow::DiscsPage);
        auto* target = f->window->findChild<CatalogueGrid*>(grid);
        QVERIFY(target);
        QTableView* view = target->view();
        const QModelIndex cell = view->model()->index(0, target->column(column)->position());
        view->setCurrentIndex(cell);
        view->edit(cell);
        QVERIFY(view->indexWidget(cell));
        // Moving the current index to another column of the same row closes the editor without any
        // input; column 1 is used when the edited column is 0.
        view->setCurrentIndex(view->model()->index(0, cell.column() == 0 ? 1 : 0)); // leaves the editor
        QVERIFY(!view->indexWidget(cell));

        QVERIFY2(f->dialogs.errors.isEmpty(), qPrintable(errors(*f)));
        f->window.reset();
        f->data.reset();
        // The stored value must match what the setup wrote, so the untouched editor wrote nothing
        // back.
        QCOMPARE(stored(f->context.paths.database, query).toString(), expected);
    }

    void tableWidthIsShownAndUsedAsStored()
    {
        WindowFixture f([](DataModule& d) {
            d.execute(u"UPDATE Variablen SET HTMLBreite = 120"_s);
            d.MSVariablen->refresh();
        });
        showWindow(f);
        f.window->cxPageControl1->setCurrentIndex(MainWindow::SettingsPage);
        // The spin box shows the stored 120, and the context holds the same width as text.
        QCOMPARE(f.window->setupPage->tableWidth->value(), 120);
        QCOMPARE(f.context.values.HtmlTableWidth, u"120"_s);
        // A change of the user's is held to the range.
        f.window->setupPage->tableWidth->stepDown();
        QCOMPARE(f.data->MSVariablen->value(u"HTMLBreite"_s).toInt(), 100);
        // The context's HtmlTableWidth is checked after a page change and must then hold the 100
        // now stored.
        f.window->cxPageControl1->setCurrentIndex(MainWindow::ImagesPage);
        QCOMPARE(f.context.values.HtmlTableWidth, u"100"_s);
    }

    // With no image record the detail editors take no input; with one they do.
    void editorsWaitForARecord()
    {
        WindowFixture f;
        showWindow(f);
        ImagePage* page = f.window->imagePage;
        auto* description = f.window->findChild<QLineEdit*>(u"cxDBTextEditBeschreibung"_s);
        auto* notes = f.window->findChild<QPlainTextEdit*>(u"cxDBMemoHinweise"_s);
        auto* make = f.window->findChild<QComboBox*>(u"cxDBLookupComboBoxAutomarke"_s);
        auto* fixed = f.window->findChild<QComboBox*>(u"cxDBComboBoxFeinGrobDaten"_s);
        auto* english = f.window->findChild<QPlainTextEdit*>(u"cxDBMemoengl"_s);
        QVERIFY(description && notes && make && fixed && english && chinField(f));

        // Text editors count by their read-only state and combo boxes by their enabled state, six
        // flags in all.
        const auto takesInput = [&] {
            return QList<bool>{!description->isReadOnly(), !notes->isReadOnly(),   make->isEnabled(),
                               fixed->isEnabled(),         !english->isReadOnly(), !chinField(f)->isReadOnly()};
        };
        QCOMPARE(takesInput(), QList<bool>(6, false));
        // Keys typed while there is no record must neither reach the editor nor create a record.
        QTest::keyClicks(description, u"verloren"_s);
        QCOMPARE(description->text(), QString());
        QVERIFY(f.data->MSBild->isEmpty());

        // Once Append gives the page a record, all six editors take input, and typed text goes
        // into that record's Beschreibung.
        page->abcNavPanel2->button(NavButton::Append)->click();
        QCOMPARE(takesInput(), QList<bool>(6, true));
        QTest::keyClicks(description, u"Front"_s);
        QCOMPARE(f.data->MSBild->value(u"Beschreibung"_s).toString(), u"Front"_s);

        // Gone again: nothing to type into.
        page->abcNavPanel2->button(NavButton::Cancel)->click();
        // Cancel drops the appended record, so the table is empty again.
        QVERIFY(f.data->MSBild->isEmpty());
        QCOMPARE(takesInput(), QList<bool>(6, false));
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(errors(f)));
    }

    // Every way of putting a picture into the chin field: the record goes into edit mode, is
    // posted like any other change, and holds the picture as JPEG.
    void chinPictureIsFilled_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Ctrl+V") << u"keys"_s;
        QTest::newRow("Einfügen in the context menu") << u"paste"_s;
        QTest::newRow("a picture file on the clipboard") << u"pasteFile"_s;
        QTest::newRow("double-click") << u"doubleClick"_s;
        QTest::newRow("Bild laden… in the context menu") << u"load"_s;
    }

    void chinPictureIsFilled()
    {
        QFETCH(QString, way);
        QTemporaryDir dir;
        WindowFixture f(pictures(dir.path(), 1));
        showWindow(f);
        PictureField* chin = chinField(f);
        QVERIFY(chin && !chin->isReadOnly());
        // Half transparent: a JPEG has no transparency, the field's pictures lie on white.
        QImage picture(40, 30, QImage::Format_ARGB32);
        // Columns x = 0 to 19 stay opaque red, and columns x = 20 to 39 become fully transparent.
        picture.fill(QColor(255, 0, 0, 255));
        for (int y = 0; y < 30; ++y)
            for (int x = 20; x < 40; ++x)
                picture.setPixel(x, y, qRgba(0, 0, 0, 0));
        const QString file = dir.filePath(u"zeichen.png"_s);
        writeFile(file, encoded(picture, "png"));

        if (way == u"keys"_s) {
            // Ctrl+V reaches the field only in an active window, with the panel holding the field
            // shown and the field focused.
            QApplication::clipboard()->setImage(picture);
            f.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
            f.action("dxBarLargeButton3")->trigger(); // the extra-languages panel
            QVERIFY(chin->isVisible());
            chin->setFocus();
            QTest::keyClick(chin, Qt::Key_V, Qt::ControlModifier);
        } else if (way == u"paste"_s) {
            QApplication::clipboard()->setImage(picture);
            chin->pasteAction()->trigger();
        } else if (way == u"pasteFile"_s) {
            auto* mime = new QMimeData;
            // The clipboard holds only a file URL, so the field has to load the file it names.
            // QClipboard takes ownership of the QMimeData.
            mime->setUrls({QUrl::fromLocalFile(file)});
            QApplication::clipboard()->setMimeData(mime);
            chin->pasteAction()->trigger();
        } else {
            // Both remaining ways ask for a file, answered from the queue. An empty queue
            // afterwards shows that the question was asked.
            f.dialogs.fileAnswers.enqueue({file});
            if (way == u"doubleClick"_s)
                QTest::mouseDClick(chin, Qt::LeftButton);
            else
                chin->loadAction()->trigger();
            QVERIFY(f.dialogs.fileAnswers.isEmpty());
        }
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(errors(f)));
        // The new picture alone must put the record into edit mode, as typing would.
        QCOMPARE(f.data->MSBild->state(), TableObject::State::Edit);
        QCOMPARE(chin->picture().size(), QSize(40, 30));

        f.window->imagePage->abcNavPanel2->button(NavButton::Post)->click();
        const QByteArray bytes = stored(f.context.paths.database, u"SELECT chin FROM Bilddaten"_s).toByteArray();
        // The stored bytes must decode as JPEG at the full 40 by 30.
        QVERIFY(bytes.startsWith("\xFF\xD8\xFF"));
        const QImage back = QImage::fromData(bytes, "JPEG");
        QCOMPARE(back.size(), QSize(40, 30));
        // Pixel (5, 15) lies in the red half and must stay red. Pixel (35, 15) lies in the
        // transparent half and must come out light.
        QVERIFY(qRed(back.pixel(5, 15)) > 200 && qGreen(back.pixel(5, 15)) < 60);
        QVERIFY(qGray(back.pixel(35, 15)) > 200);
    }

    void chinPictureIsCopiedAndCleared()
    {
        QTemporaryDir dir;
        WindowFixture f([&](DataModule& d) {
            pictures(dir.path(), 1)(d);
            // The picture is stored through PictureField::toJpeg and posted before the window
            // opens.
            d.MSBild->setValue(u"chin"_s, PictureField::toJpeg(filled(24, 12, Qt::blue)));
            d.MSBild->post();
        });
        showWindow(f);
        PictureField* chin = chinField(f);
        QCOMPARE(chin->picture().size(), QSize(24, 12));

        QApplication::clipboard()->clear();
        chin->copyAction()->trigger();
        QCOMPARE(QApplication::clipboard()->image().size(), QSize(24, 12));
        // Copying must not put the record into edit mode.
        QCOMPARE(f.data->MSBild->state(), TableObject::State::Browse);

        chin->clearAction()->trigger();
        QVERIFY(chin->picture().isNull());
        // The table is posted directly, and the column must then hold NULL rather than an empty
        // picture.
        f.data->MSBild->post();
        QVERIFY(stored(f.context.paths.database, u"SELECT chin IS NULL FROM Bilddaten"_s).toBool());
    }

    void chinRefusesWhatIsNoPicture_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("text file") << u"notiz.txt"_s << QByteArray("kein Bild");
        QTest::newRow("broken picture named .jpg") << u"kaputt.jpg"_s << QByteArray("\xFF\xD8\xFF\xE0 abgebrochen");
        QTest::newRow("missing file") << u"fehlt.png"_s << QByteArray();
    }

    void chinRefusesWhatIsNoPicture()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        WindowFixture f(pictures(dir.path(), 1));
        showWindow(f);
        const QString file = dir.filePath(fileName);
        // Empty contents mean no file is written, which gives the missing-file case.
        if (!contents.isEmpty())
            writeFile(file, contents);
        f.dialogs.fileAnswers.enqueue({file});
        chinField(f)->loadAction()->trigger();

        // Exactly one error, naming the file, and the record stays in Browse with no picture.
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors.first().contains(fileName), qPrintable(errors(f)));
        QCOMPARE(f.data->MSBild->state(), TableObject::State::Browse);
        QVERIFY(chinField(f)->picture().isNull());

        // Nothing fit to paste either.
        QApplication::clipboard()->setText(u"nur Text"_s);
        chinField(f)->pasteAction()->trigger();
        QCOMPARE(f.dialogs.errors.size(), 2);
        QCOMPARE(f.data->MSBild->state(), TableObject::State::Browse);
    }

    // The same window on a writable and on a read-only catalogue.
    void readOnlyCatalogue_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("writable") << false;
        QTest::newRow("read-only") << true;
    }

    void readOnlyCatalogue()
    {
        QFETCH(bool, readOnly);
        QTemporaryDir dir;
        // The second argument opens the catalogue read-only, and the database file is hashed
        // before the window is shown.
        WindowFixture f(pictures(dir.path(), 3), readOnly);
        const QByteArray before = fileHash(f.context.paths.database);
        showWindow(f);
        lookEverywhere(f);

        auto* notice = f.window->findChild<QLabel*>(u"LMDStatusBar1Schreibschutz"_s);
        QCOMPARE(notice != nullptr, readOnly);
        if (notice)
            QCOMPARE(notice->text(), u"schreibgeschützt"_s);

        // Scans, derive, replace and the resolution run: also where the page would enable them.
        for (const char* name :
             {"newopen", "ffnenselektierteDatenstze1", "OhneVorschauffnenalleDatenstze1",
              "OhneVorschauffnenselektierteDatenstze1", "AlleMediendatenladen1", "Aut1",
              "AutomarkeausDateinameableiten1", "Bildauflsungberechnen1", "dxBarButton4", "dxBarButton5",
              "dxBarButton12", "dxBarEdit2", "dxBarEdit3", "dxBarEdit8", "dxBarLargeButton4", "dxBarLargeButton5"})
            QVERIFY2(f.action(name)->isEnabled() == !readOnly, name);
        // These viewing actions stay enabled whether or not the catalogue is read-only.
        for (const char* name :
             {"SelektierteDatenstzeimIEanzeigen2", "dxBarLargeButton2", "dxBarLargeButton3", "Store1"})
            QVERIFY2(f.action(name)->isEnabled(), name);

        ImagePage* page = f.window->imagePage;
        for (NavButton kind : {NavButton::Append, NavButton::Edit, NavButton::Delete})
            QCOMPARE(page->abcNavPanel2->button(kind)->isEnabled(), !readOnly);
        QCOMPARE(f.window->findChild<QLineEdit*>(u"cxDBTextEditBeschreibung"_s)->isReadOnly(), readOnly);
        QCOMPARE(chinField(f)->isReadOnly(), readOnly);
        QCOMPARE(f.window->findChild<QLineEdit*>(u"cxDBTextEditWert"_s)->isReadOnly(), readOnly);
        QCOMPARE(f.window->setupPage->SpeedButton2->isEnabled(), !readOnly);
        QCOMPARE(f.window->setupPage->cxRadioGroup1->isEnabled(), !readOnly);
        const QModelIndex cell = page->cxGrid1->view()->model()->index(0, 1);
        // The first image row's cell loses its editable flag on a read-only catalogue.
        QCOMPARE(bool(cell.flags() & Qt::ItemIsEditable), !readOnly);

        // Browsing, zoom and the gallery of the selected records work all the same.
        f.action("dxBarLargeButton2")->trigger();
        // Last, then Prior, between the two triggers of dxBarLargeButton2, must work without
        // errors in both modes.
        page->abcNavPanel2->button(NavButton::Last)->click();
        page->abcNavPanel2->button(NavButton::Prior)->click();
        f.action("dxBarLargeButton2")->trigger();
        page->cxGrid1->setMultiSelect(true);
        page->cxGrid1->view()->selectAll();
        f.action("SelektierteDatenstzeimIEanzeigen2")->trigger();
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(errors(f)));
        // Exactly one file is opened: image_1.htm in the context's temporary folder.
        QCOMPARE(f.shell.opened, QStringList{f.context.values.TempFolder + u"image_1.htm"_s});

        if (readOnly) {
            f.window.reset();
            f.data.reset();
            // After teardown the read-only catalogue file must hash as before, so nothing was
            // written to it.
            QCOMPARE(fileHash(f.context.paths.database), before);
        }
    }
};

QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
