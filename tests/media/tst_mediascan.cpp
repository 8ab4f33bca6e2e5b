/*
 * Tests the media scan once per backend. The chosen media type's pattern selects files below a
 * picked folder, and each match becomes a Media record and a line of media.txt in the temp folder.
 * The page's label, list box, progress bar and grid then show the result. The helpers make files
 * of a given size, add a type row or Media rows through the fixture's DataModule callback, queue
 * the folder answer before triggering the scan action, and read Media back as
 * "folder|name|type|size" strings relative to the scanned root. Other slots cover rescans, a moved
 * folder, a missing type, a cancelled dialog, large files and dead links, a database failure in
 * mid-scan, the list file itself, and opening a record's file.
 */
#include "data/DataModule.h"
#include "gridtools/CatalogueGrid.h"
#include "media/MediaList.h"
#include "media/MediaPage.h"
#include "platform/CodePage.h"
#include "platform/FileUrl.h"
#include "platform/Fingerprint.h"
#include "support/Backends.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// Label41 shows the number of matching files followed by this text, e.g. "2 Mediensätze
// eingelesen".
const QString label41Suffix = QStringLiteral(" Mediensätze eingelesen");

// The size is set by resize without writing, so the file is filled with zeros up to size. The
// default of 1 is the size that appears in the expected records.
void makeFile(const QString& path, qint64 size = 1)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QVERIFY(file.resize(size));
}

void makeFiles(const QString& root, const QStringList& names)
{
    // Names are relative to root and may contain subfolders, which makeFile creates.
    for (const QString& name : names)
        makeFile(root + QLatin1Char('/') + name);
}

// Makes the type the chosen one, as a click on its row in the type grid does.
void chooseType(DataModule& d, const QString& pattern)
{
    // The row is posted at once. The pattern may be empty, as in withoutTypeNothingIsSearched.
    d.MSMediaTyp->append();
    d.MSMediaTyp->setValue(QStringLiteral("Dateityp"), pattern);
    d.MSMediaTyp->setValue(QStringLiteral("Beschreibung"), QStringLiteral("Test"));
    d.MSMediaTyp->post();
}

void runScan(WindowFixture& f, const QString& folder)
{
    // Queued before the trigger because the scan takes its folder from the next dialog answer;
    // with nothing queued the dialog counts as cancelled.
    f.dialogs.folderAnswers.enqueue(folder);
    f.action("AlleMediendatenladen1")->trigger();
}

// The Media records as "folder below the root|name|type|size", in table order.
QStringList records(DataModule& d, const QString& root)
{
    const QString rootUrl = folderToFileUrl(root);
    TableObject* t = d.MSMedia;
    QStringList out;
    for (int row = 0; row < t->recordCount(); ++row) {
        const QString url = t->valueAt(row, t->fieldIndex(QStringLiteral("Dateipfad"))).toString();
        const QString name = t->valueAt(row, t->fieldIndex(QStringLiteral("Dateiname"))).toString();
        // A record whose folder lies outside the root, or whose file does not exist, adds an extra
        // line before its own, so the comparison fails and names it.
        if (!url.startsWith(rootUrl) || !QFileInfo::exists(fileUrlToPath(url) + name))
            out.append(QStringLiteral("not the scanned file: ") + url + name);
        // For example, root/sub/b of size 1 with no extension gives "sub/|b||1".
        out.append(url.mid(rootUrl.size()) + QLatin1Char('|') + name + QLatin1Char('|') +
                   t->valueAt(row, t->fieldIndex(QStringLiteral("Dateityp"))).toString() + QLatin1Char('|') +
                   QString::number(t->valueAt(row, t->fieldIndex(QStringLiteral("Groesse"))).toLongLong()));
    }
    return out;
}

// UTF-8 literals, as the data tables write them.
QStringList names(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* text : texts)
        out.append(QString::fromUtf8(text));
    return out;
}

QStringList sorted(QStringList list)
{
    // Used where the order of the scan's records is not part of what is tested.
    list.sort();
    return list;
}

void addMedia(DataModule& d, const QString& url, const QString& name)
{
    // Only path and name are filled. The path is stored as given, so a test can hand in any URL
    // text.
    d.MSMedia->append();
    d.MSMedia->setValue(QStringLiteral("Dateipfad"), url);
    d.MSMedia->setValue(QStringLiteral("Dateiname"), name);
    d.MSMedia->post();
}

} // namespace

class TestMediaScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { Backends::addRows(); }
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { ORDNIX_INIT_BACKEND(); }

    // Each row gives a type pattern, the files to make below the root, and the expected records.
    // "*.*" also takes names without a dot, with an empty type. The type is the text after the
    // last dot, lowercased and cut short: lied.Audio gives audi and c.tar.gz gives gz. "*.MP3"
    // matches lower-case files. Hidden files and folders, semicolons, non-Latin names and line
    // breaks are all kept as they are.
    void scan_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing matches") << "*.mp3" << names({"a.txt", "sub/b.ogg"}) << QStringList{};
        QTest::newRow("every file") << "*.*" << names({"a.txt", "sub/b", "c.tar.gz"})
                                    << names({"sub/|b||1", "|a.txt|txt|1", "|c.tar.gz|gz|1"});
        QTest::newRow("extensions") << "*.*" << names({"README", "lied.Audio", "film.MP4"})
                                    << names({"|README||1", "|lied.Audio|audi|1", "|film.MP4|mp4|1"});
        QTest::newRow("hidden") << "*.mp3" << names({".versteckt/a.mp3", ".b.mp3", "c.txt"})
                                << names({".versteckt/|a.mp3|mp3|1", "|.b.mp3|mp3|1"});
        QTest::newRow("semicolons") << "*.mp3" << names({"a;b.mp3", "ordner;1/c;.mp3"})
                                    << names({"|a;b.mp3|mp3|1", "ordner;1/|c;.mp3|mp3|1"});
        QTest::newRow("same name twice") << "*.MP3" << names({"x/lied.mp3", "y/lied.mp3"})
                                         << names({"x/|lied.mp3|mp3|1", "y/|lied.mp3|mp3|1"});
        QTest::newRow("beyond windows-1252") << "*.mp3" << names({"Grüße/Ärger.mp3", "日本/東京.mp3"})
                                             << names({"Grüße/|Ärger.mp3|mp3|1", "日本/|東京.mp3|mp3|1"});
        QTest::newRow("line break in a name") << "*.mp3" << names({"zwei\nZeilen.mp3", "back\\slash.mp3"})
                                              << names({"|zwei\nZeilen.mp3|mp3|1", "|back\\slash.mp3|mp3|1"});
    }
    void scan()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        WindowFixture f([&](DataModule& d) { chooseType(d, pattern); });
        QTemporaryDir tree;
        makeFiles(tree.path(), files);

        runScan(f, tree.path());
        // The error texts are joined into the failure message, so a failing run shows them.
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(QLatin1Char('\n'))));
        QCOMPARE(sorted(records(*f.data, tree.path())), sorted(expected));
        MediaPage* page = f.window->mediaPage;
        // A successful scan leaves the progress bar visible at 100, one list box entry and one
        // grid row per record, and no override cursor.
        QCOMPARE(page->Label41->text(), QString::number(expected.size()) + label41Suffix);
        QCOMPARE(page->ListBox2->count(), expected.size());
        QCOMPARE(page->LMDProgress2->value(), 100);
        QVERIFY(!page->LMDProgress2->isHidden());
        QCOMPARE(page->cxGrid4->view()->model()->rowCount(), expected.size());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void listFile_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QByteArray>("expected"); // {root} stands for the scanned folder
        // Lines are path;size ended by CR LF and sorted ignoring case, so A.mp3 comes before
        // b.mp3.
        QTest::newRow("windows-1252, sorted ignoring case")
            << names({"b.mp3", "A.mp3", "sub/Grüße.mp3"})
            << QByteArray("{root}/A.mp3;1\r\n{root}/b.mp3;1\r\n{root}/sub/Gr\xFC\xDF"
                          "e.mp3;1\r\n");
        // A single name that windows-1252 cannot hold switches the whole file to UTF-8.
        QTest::newRow("UTF-8 for a name beyond windows-1252")
            << names({"東京.mp3"}) << QByteArray("\xEF\xBB\xBF{root}/\xE6\x9D\xB1\xE4\xBA\xAC.mp3;1\r\n");
        // A line break inside a name is written as backslash-r backslash-n, and a backslash is
        // doubled, so each entry stays on one line.
        QTest::newRow("line break and backslash in names")
            << names({"a\r\nb.mp3", "c\\d.mp3"}) << QByteArray("{root}/a\\r\\nb.mp3;1\r\n{root}/c\\\\d.mp3;1\r\n");
    }
    void listFile()
    {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, expected);
        WindowFixture f([](DataModule& d) { chooseType(d, QStringLiteral("*.mp3")); });
        const QString temp = f.context.paths.tempFolder;
        // The temp folder is made now so older files can be placed in it before the scan.
        QVERIFY(QDir().mkpath(temp));
        // media_alt.txt and MEDIA2.TXT look like earlier list files; daten.txt does not.
        makeFiles(temp, {QStringLiteral("media_alt.txt"), QStringLiteral("MEDIA2.TXT"), QStringLiteral("daten.txt")});
        QTemporaryDir tree;
        makeFiles(tree.path(), files);

        runScan(f, tree.path());
        // tempFolder is joined without a separator, so it already ends with one.
        QFile list(temp + QLatin1String("media.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QByteArray bytes = list.readAll();
        // QFile::encodeName gives the root in the local file name encoding to fill in {root}.
        QCOMPARE(bytes, expected.replace("{root}", QFile::encodeName(tree.path())));
        // Earlier list files are gone; other files stay.
        QCOMPARE(QDir(temp).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("daten.txt"), QStringLiteral("media.txt")}));
        QStringList shown;
        for (int i = 0; i < f.window->mediaPage->ListBox2->count(); ++i)
            shown.append(f.window->mediaPage->ListBox2->item(i)->text());
        // The list box shows the decoded lines of the file just written.
        QCOMPARE(shown, MediaList::decode(bytes));
        QCOMPARE(f.data->MSMedia->recordCount(), files.size());
    }

    void longListIsWrittenWhole_data()
    {
        QTest::addColumn<QString>("special"); // put into a line far down the list
        QTest::newRow("windows-1252") << QStringLiteral("Grüße\\x.mp3;7");
        // Every line before 9000 fits windows-1252, so the choice of UTF-8 can only come from that
        // late line.
        QTest::newRow("UTF-8 decided by a late line") << QStringLiteral("東京.mp3;7");
    }
    void longListIsWrittenWhole()
    {
        QFETCH(QString, special);
        QStringList lines;
        // For example, i = 1234 gives "/m/ordner12/datei1234.mp3;1234".
        for (int i = 0; i < 10000; ++i)
            lines.append(QStringLiteral("/m/ordner%1/datei%2.mp3;%2").arg(i / 100).arg(i));
        lines[9000] = special;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("media.txt"));
        MediaList::write(path, lines);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file must equal the encoding of all lines, and reading it back must give the same
        // 10000 lines.
        QCOMPARE(bytes, MediaList::encode(lines));
        QCOMPARE(MediaList::read(path), lines);
    }

    void rescanAddsOnlyNewFilesAndChangesNothing()
    {
        WindowFixture f([](DataModule& d) { chooseType(d, QStringLiteral("*.mp3")); });
        QTemporaryDir tree;
        makeFiles(tree.path(), {QStringLiteral("a.mp3"), QStringLiteral("sub/b.mp3")});
        runScan(f, tree.path());
        QCOMPARE(f.data->MSMedia->recordCount(), 2);
        TableObject* media = f.data->MSMedia;
        media->first();
        // A user edit that a rescan must not overwrite.
        media->setValue(QStringLiteral("Beschreibung"), QStringLiteral("mein Lied"));
        media->post();
        const QStringList before = records(*f.data, tree.path());

        // The same tree again: the records and the edit stay, and Label41 still says 2, so it
        // counts files found, not new records.
        runScan(f, tree.path());
        QCOMPARE(records(*f.data, tree.path()), before);
        QCOMPARE(f.window->mediaPage->Label41->text(), QStringLiteral("2") + label41Suffix);
        QCOMPARE(media->valueAt(0, media->fieldIndex(QStringLiteral("Beschreibung"))).toString(),
                 QStringLiteral("mein Lied"));

        makeFile(tree.filePath(QStringLiteral("c.mp3")));
        runScan(f, tree.path());
        QCOMPARE(records(*f.data, tree.path()), before + QStringList{QStringLiteral("|c.mp3|mp3|1")});
        // A new file's record carries its content fingerprint.
        QVERIFY(media->locate(QStringLiteral("Dateiname"), {QStringLiteral("c.mp3")}));
        // The fingerprint is compared as the hex text that fingerprintFile gives for the file on
        // disk.
        QCOMPARE(media->value(QStringLiteral("Pruefsumme")).toString(),
                 fingerprintFile(tree.filePath(QStringLiteral("c.mp3"))).hex);
        QCOMPARE(f.window->mediaPage->Label41->text(), QStringLiteral("3") + label41Suffix);
        // countRows checks the stored table, not only the loaded dataset, so the new record was
        // saved.
        QCOMPARE(f.data->countRows(QStringLiteral("Media")), 3);
    }

    // A folder moved outside the program: the scan of its new place moves the records along.
    void movedFolderIsFoundAgain()
    {
        WindowFixture f([](DataModule& d) { chooseType(d, QStringLiteral("*.mp3")); });
        QTemporaryDir tree;
        QDir().mkpath(tree.filePath(QStringLiteral("alt")));
        for (const char* name : {"a.mp3", "b.mp3"}) {
            // Each file holds its own name, so the two files differ in content.
            QFile file(tree.filePath(QStringLiteral("alt/") + QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
        runScan(f, tree.filePath(QStringLiteral("alt")));
        TableObject* media = f.data->MSMedia;
        QVERIFY(media->locate(QStringLiteral("Dateiname"), {QStringLiteral("a.mp3")}));
        media->setValue(QStringLiteral("Beschreibung"), QStringLiteral("mein Lied"));
        media->post();
        // The row id is kept so the same record can be found after the move.
        const qint64 id = media->rowIdAt(media->recNo());

        QVERIFY(QDir().rename(tree.filePath(QStringLiteral("alt")), tree.filePath(QStringLiteral("neu"))));
        // Only the new folder is scanned. The label reports both files as found again and the
        // count stays 2, so the records were moved rather than added.
        runScan(f, tree.filePath(QStringLiteral("neu")));
        QCOMPARE(f.window->mediaPage->Label41->text(),
                 QStringLiteral("2 Mediensätze eingelesen, davon 2 wiedergefunden"));
        QCOMPARE(media->recordCount(), 2);
        // The record keeps its row id and description, and its path is now the new folder's URL.
        const int row = media->rowOfRowId(id);
        QCOMPARE(media->valueAt(row, media->fieldIndex(QStringLiteral("Dateipfad"))).toString(),
                 folderToFileUrl(tree.filePath(QStringLiteral("neu/"))));
        QCOMPARE(media->valueAt(row, media->fieldIndex(QStringLiteral("Beschreibung"))).toString(),
                 QStringLiteral("mein Lied"));
    }

    void withoutTypeNothingIsSearched_data()
    {
        // true keeps one type with an empty pattern; false empties the type table.
        QTest::addColumn<bool>("typesLeft");
        QTest::newRow("type without pattern") << true;
        QTest::newRow("no types at all") << false;
    }
    void withoutTypeNothingIsSearched()
    {
        QFETCH(bool, typesLeft);
        WindowFixture f([&](DataModule& d) {
            if (typesLeft) {
                chooseType(d, QString());
            } else {
                while (!d.MSMediaTyp->isEmpty())
                    d.MSMediaTyp->deleteRecord();
            }
        });
        const QString temp = f.context.paths.tempFolder;
        QVERIFY(QDir().mkpath(temp));
        // An old list file and list entry, so the test can show both are cleared before the type
        // check stops the scan.
        makeFiles(temp, {QStringLiteral("media.txt")});
        f.window->mediaPage->ListBox2->addItem(QStringLiteral("alt"));
        QTemporaryDir tree;
        makeFiles(tree.path(), {QStringLiteral("a.mp3")});
        f.dialogs.folderAnswers.enqueue(tree.path());

        f.action("dxBarLargeButton5")->trigger();
        // One message, and no folder dialog answer is used up.
        QCOMPARE(f.dialogs.messages, QStringList{QStringLiteral("Sie müssen einen Dateityp auswählen !")});
        QCOMPARE(f.dialogs.folderAnswers.size(), 1); // the folder was never asked for
        QCOMPARE(f.data->MSMedia->recordCount(), 0);
        // The steps before the question have been done.
        QCOMPARE(f.window->cxPageControl1->currentIndex(), int(MainWindow::MediaFilesPage));
        QVERIFY(!QFile::exists(temp + QLatin1String("media.txt")));
        QCOMPARE(f.window->mediaPage->ListBox2->count(), 0);
    }

    void cancelledFolderDialogEndsTheScan()
    {
        WindowFixture f([](DataModule& d) { chooseType(d, QStringLiteral("*.*")); });
        // Run before the scan; the six toolbar actions are checked after the cancelled scan.
        f.window->dxBarLargeButton1Click();
        // No folder is queued, so the dialog returns none and the scan ends after showing exactly
        // one dialog.
        f.action("AlleMediendatenladen1")->trigger();
        QCOMPARE(f.dialogs.titles.size(), 1);
        QCOMPARE(f.data->MSMedia->recordCount(), 0);
        QCOMPARE(f.window->cxPageControl1->currentIndex(), int(MainWindow::MediaFilesPage));
        // After the cancel, buttons 2 and 3 are disabled and the others enabled.
        const std::pair<const char*, bool> buttons[] = {{"dxBarLargeButton1", true},  {"dxBarLargeButton2", false},
                                                        {"dxBarLargeButton3", false}, {"dxBarLargeButton4", true},
                                                        {"dxBarLargeButton5", true},  {"dxBarLargeButton6", true}};
        for (const auto& [name, enabled] : buttons)
            QVERIFY2(f.action(name)->isEnabled() == enabled, name);
    }

    void largeFilesAndUnreadableTimes()
    {
        WindowFixture f([](DataModule& d) { chooseType(d, QStringLiteral("*.iso")); });
        QTemporaryDir tree;
        // 4294967297 is 2^32 + 1, too large for 32 bits. The stored size is read as a double,
        // which holds it exactly.
        makeFile(tree.filePath(QStringLiteral("gross.iso")), 4294967297LL);
        // A link whose file is gone is listed, but its times cannot be read.
        QVERIFY(QFile::link(tree.filePath(QStringLiteral("weg.iso")), tree.filePath(QStringLiteral("tot.iso"))));
        runScan(f, tree.path());

        TableObject* media = f.data->MSMedia;
        QCOMPARE(media->recordCount(), 2);
        const int size = media->fieldIndex(QStringLiteral("Groesse"));
        const int modified = media->fieldIndex(QStringLiteral("letzteAenderung"));
        QCOMPARE(media->valueAt(0, size).toDouble(), 4294967297.0);
        QCOMPARE(media->valueAt(0, modified).toDateTime(),
                 QFileInfo(tree.filePath(QStringLiteral("gross.iso"))).lastModified());
        // The dead link is the second record, with no valid creation, access or change time.
        QCOMPARE(media->valueAt(1, media->fieldIndex(QStringLiteral("Dateiname"))).toString(),
                 QStringLiteral("tot.iso"));
        for (const char* field : {"Erstelldatum", "letzterZugriff", "letzteAenderung"})
            QVERIFY2(!media->valueAt(1, media->fieldIndex(QLatin1String(field))).isValid(), field);
    }

    void databaseErrorRestoresTheWindow()
    {
        // A trigger made before the window opens refuses only the insert of c.mp3. The server
        // backend uses a PostgreSQL plpgsql function, where unquoted names fold to lower case; the
        // other backend uses a SQLite RAISE(ABORT).
        WindowFixture f([](DataModule& d) {
            chooseType(d, QStringLiteral("*.mp3"));
            QSqlQuery q(d.database());
            if (Backends::onServer()) {
                QVERIFY(q.exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                              "RAISE EXCEPTION 'abgelehnt'; END $$")));
                QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON media FOR EACH ROW "
                                              "WHEN (NEW.dateiname = 'c.mp3') EXECUTE FUNCTION refuse()")));
            } else {
                QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Media WHEN NEW.Dateiname = "
                                              "'c.mp3' BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END")));
            }
        });
        QTemporaryDir tree;
        makeFiles(tree.path(),
                  {QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3"), QStringLiteral("d.mp3")});
        // Files are scanned a, b, c, d. a and b are stored, c is refused, and d is not stored
        // either.
        runScan(f, tree.path());

        // Exactly one error is shown, and it names the Media table.
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors.first().contains(QLatin1String("Media")), qPrintable(f.dialogs.errors.first()));
        QCOMPARE(records(*f.data, tree.path()),
                 (QStringList{QStringLiteral("|a.mp3|mp3|1"), QStringLiteral("|b.mp3|mp3|1")}));
        // After the failure the cursor, progress bar, dataset state and controls are back to
        // normal, and only the two stored rows show in the grid and the table.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(f.window->mediaPage->LMDProgress2->isHidden());
        TableObject* media = f.data->MSMedia;
        QCOMPARE(media->state(), TableObject::State::Browse);
        QVERIFY(!media->controlsDisabled());
        QCOMPARE(f.window->mediaPage->cxGrid4->view()->model()->rowCount(), 2);
        QCOMPARE(f.data->countRows(QStringLiteral("Media")), 2);
    }

    void openingHandsTheExactText_data()
    {
        QTest::addColumn<QString>("Dateipfad");
        QTest::addColumn<QString>("Dateiname");
        QTest::addColumn<QString>("action");
        // The second row uses a URL with an empty host before the share path and a name with a
        // space and #. Both must reach the shell unchanged.
        QTest::newRow("context menu") << "file:///musik/"
                                      << "lied.mp3"
                                      << "dxBarButton2";
        QTest::newRow("toolbar, network share") << "file:////server/share/Musik/"
                                                << "Track #1.mp3"
                                                << "dxBarLargeButton6";
    }
    void openingHandsTheExactText()
    {
        QFETCH(QString, Dateipfad);
        QFETCH(QString, Dateiname);
        QFETCH(QString, action);
        WindowFixture f([&](DataModule& d) {
            addMedia(d, QStringLiteral("file:///anderes/"), QStringLiteral("erstes.mp3"));
            addMedia(d, Dateipfad, Dateiname);
            addMedia(d, QStringLiteral("file:///anderes/"), QStringLiteral("letztes.mp3"));
            // The wanted record is the middle one of three, so opening must use the current record
            // and not the first or last.
            d.MSMedia->moveTo(1);
        });
        // The action is enabled directly so the trigger runs it.
        f.action(action.toLatin1().constData())->setEnabled(true);
        f.action(action.toLatin1().constData())->trigger();
        QCOMPARE(f.shell.opened, QStringList{Dateipfad + Dateiname});
        // Opening leaves the current record, its state and the record count unchanged.
        QCOMPARE(f.data->MSMedia->recNo(), 1);
        QCOMPARE(f.data->MSMedia->state(), TableObject::State::Browse);
        QCOMPARE(f.data->MSMedia->recordCount(), 3);
    }

    void openingWithoutRecordDoesNothing()
    {
        WindowFixture f;
        // With an empty Media table the context-menu action opens nothing and reports no error.
        f.action("dxBarButton2")->trigger();
        QVERIFY(f.shell.opened.isEmpty());
        QVERIFY(f.dialogs.errors.isEmpty());
    }
};

QTEST_MAIN(TestMediaScan)
#include "tst_mediascan.moc"
