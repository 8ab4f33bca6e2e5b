/*
 * Runs the command-line program and the window program as child processes against catalogues in a
 * temporary folder, and checks exit codes, output texts, files left behind and row counts.
 * initTestCase builds a filled source catalogue (m_db), a separate catalogue for scans (m_scanDb),
 * and the CSV files and folder trees that the data rows name. It must run first, since every test
 * reads these paths. cli() starts a process with no display and with XDG folders inside the
 * temporary folder, and collects its Outcome. expand() turns %db, %scandb and %tmp in table data
 * into those paths, and rowsOf() rereads a table as text so that counts and contents before and
 * after a run can be compared.
 */
#include "data/Catalogue.h"
#include "data/DataModule.h"
#include "data/TableObject.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>
#include <sys/types.h>

namespace {

// Result of one child run. exitCode stays -1 when the process did not finish in time or did not
// exit normally, so a row expecting 0, 1 or 2 fails in those cases too.
struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The catalogue rows the round trip carries: text with separators, quotes, line ends and
// umlauts, numbers with a fraction, dates with milliseconds, a picture, and discs whose numbers
// have gaps so that their contents must keep them.
void fillSource(DataModule& data)
{
    // The three picture rows share a path and differ in file name (IMG_0 to IMG_2) and size
    // (123456 to 123458), so each (Dateipfad, Dateiname) pair is distinct.
    TableObject* bild = data.MSBild;
    for (int i = 0; i < 3; ++i) {
        bild->append();
        bild->setValue(QStringLiteral("Dateipfad"), QStringLiteral("file:///home/anna/Bilder/Ürlaub; 2024/"));
        bild->setValue(QStringLiteral("Dateiname"), QStringLiteral("IMG_%1.jpg").arg(i));
        bild->setValue(QStringLiteral("Beschreibung"), QStringLiteral("Der \"rote\" Wagen; vorn"));
        bild->setValue(QStringLiteral("Hinweise"), QStringLiteral("Zeile 1\r\nZeile 2\nZeile 3"));
        bild->setValue(QStringLiteral("Groesse"), 123456.0 + i);
        bild->setValue(QStringLiteral("Automarke"), QStringLiteral("Škoda"));
        // The milliseconds (765) never reach a comparison, because rowsOf cuts date-times to the
        // second.
        bild->setValue(QStringLiteral("erstelldatum"), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58, 765)));
        // Only the middle row gets a value in chin, so the round trip carries both a null and a
        // filled byte field.
        if (i == 1)
            bild->setValue(QStringLiteral("chin"), QByteArray("\xFF\xD8\xFF\xE0 nicht wirklich ein Bild\0\x01", 28));
        bild->post();
    }
    TableObject* media = data.MSMedia;
    media->append();
    media->setValue(QStringLiteral("Dateipfad"), QStringLiteral("file:///musik/"));
    media->setValue(QStringLiteral("Dateiname"), QStringLiteral("lied.mp3"));
    media->setValue(QStringLiteral("Groesse"), 0.5);
    media->setValue(QStringLiteral("letzteAenderung"), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    media->post();
    TableObject* discs = data.MSarchiv00;
    TableObject* contents = data.MSarchiv01;
    // Disc numbers 5 and 9 leave gaps, and each disc's date uses its number as the day (5 and 9
    // January 2020). Each disc gets two contents rows, four in all, with lengths 181 and 182.
    for (int recnr : {5, 9}) {
        discs->append();
        discs->setValue(QStringLiteral("recnr"), recnr);
        discs->setValue(QStringLiteral("Name"), QStringLiteral("Disc %1").arg(recnr));
        discs->setValue(QStringLiteral("Datum"), QDate(2020, 1, recnr));
        discs->post();
        for (int track = 1; track <= 2; ++track) {
            contents->append();
            contents->setValue(QStringLiteral("Titel"), QStringLiteral("Titel %1-%2").arg(recnr).arg(track));
            contents->setValue(QStringLiteral("Liednr"), track);
            contents->setValue(QStringLiteral("Laenge"), 180 + track);
            contents->post();
        }
    }
}

// Every row of a table as texts, dates to the second.
QList<QStringList> rowsOf(const QString& database, const QString& table)
{
    // Opens the file afresh on each call, so counts taken before and after a child run both come
    // from what is stored in the file.
    DataModule data(database);
    data.DataModuleCreate();
    // The table is built from the catalogue's definition by name, so any table named in the test
    // data can be read, not only the DataModule's members.
    TableObject all(catalogueTable(table));
    all.setConnectionName(data.database().connectionName());
    all.open();
    QList<QStringList> rows;
    for (int row = 0; row < all.recordCount(); ++row) {
        QStringList cells;
        for (int f = 0; f < all.fieldCount(); ++f) {
            QVariant v = all.valueAt(row, f);
            // Values are turned into text so that whole tables compare as string lists. For
            // example, 2023-12-31 23:59:58.765 becomes "2023-12-31 23:59:58" and bytes become hex.
            // Null becomes "<null>", so it stays distinct from an empty string.
            if (v.typeId() == QMetaType::QDateTime)
                v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else if (v.typeId() == QMetaType::QByteArray)
                v = QString::fromLatin1(v.toByteArray().toHex());
            cells.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        rows.append(cells);
    }
    all.close();
    data.DataModuleDestroy();
    return rows;
}

// When QVERIFY fails here, it returns from this helper only; the calling test is already marked
// failed but goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // The filled source catalogue. Export rows and most error rows use it, and the rows that name
    // no table in "grows" check that its Media table keeps its count.
    QString m_db;
    QString m_scanDb; // the scans' own catalogue: the round trips stay with their rows

    // The saved format follows the file's extension, so .png and .jpg names give files of those
    // kinds.
    void writePicture(const QString& path)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(path));
    }

    // By default this runs the command-line program whose path the build passes in; the window
    // tests pass the other program.
    Outcome cli(const QStringList& arguments, const QString& program = QStringLiteral(ORDNIX_CLI))
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both programs run as on a server without a display.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // With the XDG folders inside the temporary folder, a run without --database creates its
        // standard catalogue and settings there. picturesAreScannedAndMeasured looks for that
        // catalogue under xdg-data.
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_tmp.filePath(QStringLiteral("xdg-data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("xdg-config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_tmp.filePath(QStringLiteral("xdg-cache")));
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        Outcome outcome;
        // After two minutes without an end, this returns an Outcome with exit code -1 and empty
        // texts.
        if (!process.waitForFinished(120000))
            return outcome;
        // A crash counts as -1 rather than as whatever exitCode() reports for it.
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    // The replacements apply to arguments and expected texts alike, so one data row can name the
    // same path in both.
    QString expand(QString text) const
    {
        text.replace(QLatin1String("%scandb"), m_scanDb);
        text.replace(QLatin1String("%db"), m_db);
        text.replace(QLatin1String("%tmp"), m_tmp.path());
        return text;
    }

private slots:
    void initTestCase()
    {
        // Test mode keeps this process's QStandardPaths out of the user's real folders. The child
        // processes get their folders from the XDG variables set in cli().
        QStandardPaths::setTestModeEnabled(true);
        m_db = m_tmp.filePath(QStringLiteral("media.db"));
        // The catalogue is created, filled and closed by DataModuleDestroy before any child
        // process opens the same file.
        Catalogue::create(m_db);
        DataModule data(m_db);
        data.DataModuleCreate();
        fillSource(data);
        data.DataModuleDestroy();

        const QString dir = m_tmp.path() + QLatin1Char('/');
        // leer.csv serves the "import: empty file" row. komma.csv uses commas, which gives the
        // "wrong separator" row.
        writeFile(dir + QLatin1String("leer.csv"), {});
        writeFile(dir + QLatin1String("komma.csv"), "Dateipfad,Dateiname\r\nfile:///x/,a.mp3\r\n");
        // Spreadsheet output of an older program: windows-1252, no mark, mixed line ends.
        writeFile(dir + QLatin1String("ansi.csv"), "Dateipfad;Dateiname;Beschreibung\r\nfile:///x/;\xE4.mp3;Gr\xF6\xDF"
                                                   "e\nfile:///x/;b.mp3;\"5\"\" Zoll\"\r");
        // A gigabyte that is no text at all; sparse, so it costs no disk.
        QFile huge(dir + QLatin1String("gross.csv"));
        // resize on a new file extends it with zero bytes up to 1 << 30 = 1073741824 bytes.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 30));

        // Scan rows write into this second catalogue, so the rows they add never change the tables
        // the round trips compare in m_db.
        m_scanDb = m_tmp.filePath(QStringLiteral("scan.db"));
        Catalogue::create(m_scanDb);
        // A tree with the program's own thumbnail folder and a link back up (a loop).
        const QString tree = dir + QLatin1String("baum/");
        // The tree holds x.png, a/y.jpg, a/thumbnail/TN_z.jpg and b/c/w.png. That is four
        // pictures, one of them already in a thumbnail folder, and the "tree" row expects three
        // new ones.
        for (const char* sub : {"a/thumbnail", "b/c"})
            QVERIFY(QDir().mkpath(tree + QLatin1String(sub)));
        for (const char* name : {"x.png", "a/y.jpg", "a/thumbnail/TN_z.jpg", "b/c/w.png"})
            writePicture(tree + QLatin1String(name));
        // The link is relative, so b/c/hoch resolves to baum/b, a folder above itself. The "tree"
        // row expects it reported as skipped and counted as the one error.
        QVERIFY(QFile::link(QStringLiteral(".."), tree + QLatin1String("b/c/hoch")));
        // Media files of two types, the extension in either case; and an empty folder.
        for (const char* name : {"musik/a.mp3", "musik/alben/b.MP3", "musik/alben/d.ogg", "musik/alben/x/c.mp3"}) {
            QVERIFY(QDir().mkpath(QFileInfo(dir + QLatin1String(name)).path()));
            writeFile(dir + QLatin1String(name), "ID3");
        }
        QVERIFY(QDir().mkpath(dir + QLatin1String("leer")));
    }

    void commands_data()
    {
        QTest::addColumn<QString>("arguments"); // '|' between arguments
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("absent"); // a file the command must not leave
        QTest::addColumn<QString>("grows");  // "Tabelle+N" in the scans' catalogue; else Media stays

        // An empty expected out or err checks nothing, since every text contains the empty string.
        QTest::newRow("overview") << "--help" << 0 << "Befehle:"
                                  << ""
                                  << ""
                                  << "";
        // An empty arguments column makes commands() pass no arguments at all, rather than one
        // empty argument.
        QTest::newRow("no command") << "" << 2 << ""
                                    << "Aufruf: ordnix-cli BEFEHL"
                                    << ""
                                    << "";
        QTest::newRow("unknown command") << "scannen" << 2 << ""
                                         << "Unbekannter Befehl „scannen“"
                                         << ""
                                         << "";
        QTest::newRow("command help") << "import|--help" << 0 << "Aufruf: ordnix-cli import"
                                      << ""
                                      << ""
                                      << "";
        // "absent" names the target CSV: a command refused for its arguments must not create the
        // file.
        QTest::newRow("unknown option") << "export|--tabelle|Media|--schnell|%tmp/a.csv|--database|%db" << 2 << ""
                                        << "schnell"
                                        << "%tmp/a.csv"
                                        << "";
        QTest::newRow("no table") << "export|%tmp/a.csv|--database|%db" << 2 << ""
                                  << "--tabelle fehlt"
                                  << "%tmp/a.csv"
                                  << "";
        QTest::newRow("unknown table") << "export|--tabelle|Fotos|%tmp/a.csv|--database|%db" << 2 << ""
                                       << "Die Tabelle „Fotos“ gibt es nicht"
                                       << "%tmp/a.csv"
                                       << "";
        QTest::newRow("no file") << "export|--tabelle|Media|--database|%db" << 2 << ""
                                 << "DATEI.csv fehlt"
                                 << ""
                                 << "";
        // The rows pair exit code 2 with wrong usage and 1 with failures at run time. Here the
        // catalogue named must also not be created by the attempt.
        QTest::newRow("missing catalogue") << "export|--tabelle|Media|%tmp/a.csv|--database|%tmp/nix.db" << 1 << ""
                                           << "Der Katalog „%tmp/nix.db“ existiert nicht"
                                           << "%tmp/nix.db"
                                           << "";
        // The missing folder fehlt must not be created just to write the target.
        QTest::newRow("unwritable target") << "export|--tabelle|Media|%tmp/fehlt/a.csv|--database|%db" << 1 << ""
                                           << "„%tmp/fehlt/a.csv“ kann nicht geschrieben werden"
                                           << "%tmp/fehlt"
                                           << "";
        QTest::newRow("import: no such file") << "import|--tabelle|Media|%tmp/nix.csv|--database|%db" << 1 << ""
                                              << "„%tmp/nix.csv“ kann nicht gelesen werden"
                                              << ""
                                              << "";
        QTest::newRow("import: empty file") << "import|--tabelle|Media|%tmp/leer.csv|--database|%db" << 1 << ""
                                            << "„%tmp/leer.csv“ ist leer"
                                            << ""
                                            << "";
        QTest::newRow("import: wrong separator") << "import|--tabelle|Media|%tmp/komma.csv|--database|%db" << 1 << ""
                                                 << "nennt kein Feld der Tabelle „Media“"
                                                 << ""
                                                 << "";
        QTest::newRow("import: a gigabyte of zeros")
            << "import|--tabelle|Media|%tmp/gross.csv|--database|%db" << 1 << ""
            << "„%tmp/gross.csv“ ist keine CSV-Datei"
            << ""
            << "";
        QTest::newRow("scan: no such folder") << "bilder-einlesen|%tmp/keine-bilder|--database|%db" << 1 << ""
                                              << "Der Ordner „%tmp/keine-bilder“ existiert nicht"
                                              << "%tmp/keine-bilder"
                                              << "";
        // Exit code 1 comes from the one error, even though the three pictures are taken. Folder b
        // has no pictures of its own, so no thumbnail folder may appear there.
        QTest::newRow("tree") << "bilder-einlesen|--rekursiv|%tmp/baum|--database|%scandb" << 1
                              << "Ordnerbaum eingelesen: 3 Ordner, 3 neue Bilder, 1 Fehler."
                              << "„%tmp/baum/b/c/hoch/“ wurde übersprungen: Er verweist zurück auf „%tmp/baum/b“"
                              << "%tmp/baum/b/thumbnail"
                              << "";
        // Relies on running after "tree" against the same m_scanDb, since QTest runs data rows in
        // the order they are added. No thumbnail folder may be made inside an existing one.
        QTest::newRow("tree again") << "bilder-einlesen|--rekursiv|%tmp/baum|--database|%scandb" << 1
                                    << "Ordnerbaum eingelesen: 3 Ordner, 0 neue Bilder, 1 Fehler."
                                    << "bilder-einlesen: 100 % (3 Bilder)"
                                    << "%tmp/baum/a/thumbnail/thumbnail"
                                    << "";
        QTest::newRow("tree: no such folder")
            << "bilder-einlesen|--rekursiv|%tmp/kein-baum|--database|%scandb" << 1 << ""
            << "Der Ordner „%tmp/kein-baum“ existiert nicht"
            << ""
            << "";
        QTest::newRow("media help") << "medien-einlesen|--help" << 0
                                    << "Aufruf: ordnix-cli medien-einlesen [Optionen] --typ TYP ORDNER"
                                    << ""
                                    << ""
                                    << "";
        // "Media+3" makes commands() count the Media rows of m_scanDb before and after, and expect
        // three more.
        QTest::newRow("media") << "medien-einlesen|--typ|mp3|%tmp/musik|--database|%scandb" << 0
                               << "3 Dateien „*.mp3“ gefunden, 3 neu aufgenommen, 0 schon im Katalog."
                               << "medien-einlesen: 100 % (3 von 3 Dateien)"
                               << ""
                               << "Media+3";
        // The type given as *.MP3 is reported as *.mp3 and finds the same three files, which are
        // all in the catalogue after the previous row, so Media grows by 0.
        QTest::newRow("media again") << "medien-einlesen|--typ|*.MP3|%tmp/musik|--database|%scandb" << 0
                                     << "3 Dateien „*.mp3“ gefunden, 0 neu aufgenommen, 3 schon im Katalog."
                                     << ""
                                     << ""
                                     << "Media+0";
        QTest::newRow("media: unknown type") << "medien-einlesen|--typ|xyz|%tmp/musik|--database|%scandb" << 2 << ""
                                             << "Den Dateityp „xyz“ gibt es in der Liste der Dateitypen nicht"
                                             << ""
                                             << "Media+0";
        QTest::newRow("media: no type") << "medien-einlesen|%tmp/musik|--database|%scandb" << 2 << ""
                                        << "--typ fehlt"
                                        << ""
                                        << "Media+0";
        QTest::newRow("media: no such folder")
            << "medien-einlesen|--typ|mp3|%tmp/keine-musik|--database|%scandb" << 1 << ""
            << "Der Ordner „%tmp/keine-musik“ existiert nicht"
            << ""
            << "Media+0";
        // The disc takes all four files, ogg included, and is number 1 as the first disc in the
        // scan catalogue. Archiv01 grows by one row per file.
        QTest::newRow("disc") << "disc-einlesen|%tmp/musik|--name|Meine CD|--database|%scandb" << 0
                              << "Disc „Meine CD“ (Nr. 1) mit 4 Dateien aus „%tmp/musik“ angelegt."
                              << "disc-einlesen: 100 % (4 von 4 Dateien)"
                              << ""
                              << "Archiv01+4";
        // Without --name, only the tail of the message is checked. This second disc is number 2
        // and adds one archiv00 row.
        QTest::newRow("disc again") << "disc-einlesen|%tmp/musik|--database|%scandb" << 0
                                    << "(Nr. 2) mit 4 Dateien aus „%tmp/musik“ angelegt."
                                    << ""
                                    << ""
                                    << "archiv00+1";
        QTest::newRow("disc: no files") << "disc-einlesen|%tmp/leer|--database|%scandb" << 1 << ""
                                        << "„%tmp/leer“ enthält keine Dateien; es wurde keine Disc angelegt"
                                        << ""
                                        << "archiv00+0";
        QTest::newRow("disc: no such folder") << "disc-einlesen|%tmp/keine-disc|--database|%scandb" << 1 << ""
                                              << "Der Ordner „%tmp/keine-disc“ existiert nicht"
                                              << ""
                                              << "archiv00+0";
        // The "||" gives an empty argument after the split, which --name must refuse.
        QTest::newRow("disc: empty name") << "disc-einlesen|%tmp/musik|--name||--database|%scandb" << 2 << ""
                                          << "--name braucht einen Namen"
                                          << ""
                                          << "archiv00+0";
    }
    void commands()
    {
        QFETCH(QString, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, absent);
        QFETCH(QString, grows);
        // Examples: "Archiv01+4" gives table Archiv01 in m_scanDb. An empty value gives Media in
        // m_db, which must keep its count.
        const QString table = grows.isEmpty() ? QStringLiteral("Media") : grows.section(QLatin1Char('+'), 0, 0);
        const QString database = grows.isEmpty() ? m_db : m_scanDb;
        const int before = int(rowsOf(database, table).size());
        // expand runs before the split, so placeholders inside an argument become whole paths.
        const Outcome o = cli(arguments.isEmpty() ? QStringList() : expand(arguments).split(QLatin1Char('|')));
        // On failure, the message shows the actual exit code followed by both outputs.
        QVERIFY2(o.exitCode == exitCode, qPrintable(QStringLiteral("exit %1: %2%3").arg(o.exitCode).arg(o.out, o.err)));
        QVERIFY2(o.out.contains(expand(out)), qPrintable(o.out));
        QVERIFY2(o.err.contains(expand(err)), qPrintable(o.err));
        if (!absent.isEmpty())
            QVERIFY(!QFileInfo::exists(expand(absent)));
        // section(1) of "Media+3" is "3". For an empty "grows" it is empty, and toInt() gives 0,
        // so the count must stay the same.
        QCOMPARE(int(rowsOf(database, table).size()), before + grows.section(QLatin1Char('+'), 1).toInt());
    }

    // The window program makes a catalogue, and tells its options and version, without a display.
    void windowProgramWorksWithoutADisplay_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << "--help" << 0 << "--create-catalogue <ORT>"
                              << "";
        QTest::newRow("version") << "--version" << 0 << "Ordnix "
                                 << "";
        // Creates a new catalogue file in the temporary folder.
        QTest::newRow("new catalogue") << "--create-catalogue|%tmp/neu.db" << 0 << "ist angelegt"
                                       << "";
        // m_db exists already, so creating a catalogue there must fail with exit code 1.
        QTest::newRow("existing file") << "--create-catalogue|%db" << 1 << ""
                                       << "gibt es schon";
    }

    void windowProgramWorksWithoutADisplay()
    {
        QFETCH(QString, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // The window program gets the same environment as the command-line program, with DISPLAY,
        // WAYLAND_DISPLAY and QT_QPA_PLATFORM removed.
        const Outcome o = cli(expand(arguments).split(QLatin1Char('|')), QStringLiteral(ORDNIX_WINDOW));
        QVERIFY2(o.exitCode == exitCode, qPrintable(QStringLiteral("exit %1: %2%3").arg(o.exitCode).arg(o.out, o.err)));
        QVERIFY2(o.out.contains(out), qPrintable(o.out));
        QVERIFY2(o.err.contains(err), qPrintable(o.err));
    }

    void exportThenImportGivesBackTheSameRows_data()
    {
        QTest::addColumn<QString>("table");
        for (const char* table : {"Bilddaten", "Media", "archiv00", "Archiv01"})
            QTest::newRow(table) << QString::fromLatin1(table);
    }
    void exportThenImportGivesBackTheSameRows()
    {
        QFETCH(QString, table);
        // Each data row gets its own empty target catalogue, so the tables cannot see each other's
        // imports.
        QTemporaryDir target;
        const QString copy = target.filePath(QStringLiteral("kopie.db"));
        Catalogue::create(copy);
        const QString csv = target.filePath(table + QLatin1String(".csv"));

        const Outcome exported = cli(
            {QStringLiteral("export"), QStringLiteral("--tabelle"), table, csv, QStringLiteral("--database"), m_db});
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        const Outcome imported = cli(
            {QStringLiteral("import"), QStringLiteral("--tabelle"), table, csv, QStringLiteral("--database"), copy});
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
        const QList<QStringList> source = rowsOf(m_db, table);
        // A non-empty source keeps the comparison below from passing on two empty tables.
        QVERIFY(!source.isEmpty());
        // The import reports the number of rows it took, which must equal the source's row count.
        QVERIFY(imported.out.contains(QStringLiteral("%1 Zeilen in die Tabelle").arg(source.size())));
        // The comparison is of rowsOf text, so dates count to the second and byte fields as hex.
        QCOMPARE(rowsOf(copy, table), source);

        // Again: the pairs are catalogued now, so the rows are updated, not added twice.
        const Outcome again = cli(
            {QStringLiteral("import"), QStringLiteral("--tabelle"), table, csv, QStringLiteral("--database"), copy});
        QCOMPARE(again.exitCode, 0);
        // The full comparison after the second import covers only Bilddaten and Media; for the
        // disc tables only the exit code is checked.
        if (table == QLatin1String("Bilddaten") || table == QLatin1String("Media"))
            QCOMPARE(rowsOf(copy, table), source);
    }

    void exportWritesTheSpreadsheetForm()
    {
        const QString csv = m_tmp.filePath(QStringLiteral("media.csv"));
        // The table is named in lower case ("media"), and the export still succeeds.
        const Outcome o = cli({QStringLiteral("export"), QStringLiteral("--tabelle"), QStringLiteral("media"), csv,
                               QStringLiteral("--database"), m_db});
        QCOMPARE(o.exitCode, 0);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with the three bytes that Csv::byteOrderMark also writes in tst_csv.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // The expected text shows the form: semicolons, CRLF after each line, a decimal comma
        // (0,5), dates as dd.MM.yyyy HH:mm:ss, and empty fields for nulls.
        QCOMPARE(QString::fromUtf8(bytes.mid(3)),
                 QStringLiteral("Dateipfad;Dateiname;Dateityp;Beschreibung;Sonstiges;Sonstiges1;Groesse;Freifeld1;"
                                "Freifeld2;Freifeld3;Erstelldatum;letzteAenderung;letzterZugriff;fortlfnr;"
                                "Dateistatus;StatusRechner;StatusGeprueft;Pruefsumme\r\n"
                                "file:///musik/;lied.mp3;;;;;0,5;;;;;03.02.2001 04:05:06;;1;;;;\r\n"));
    }

    void importReadsWindows1252WithMixedLineEnds()
    {
        QTemporaryDir target;
        const QString copy = target.filePath(QStringLiteral("kopie.db"));
        Catalogue::create(copy);
        const Outcome o = cli({QStringLiteral("import"), QStringLiteral("--tabelle"), QStringLiteral("Media"),
                               m_tmp.filePath(QStringLiteral("ansi.csv")), QStringLiteral("--database"), copy});
        QVERIFY2(o.exitCode == 0, qPrintable(o.err));
        const QList<QStringList> rows = rowsOf(copy, QStringLiteral("Media"));
        QCOMPARE(rows.size(), 2);
        // Indexes 1 and 3 are Dateiname and Beschreibung in Media's column order (see the export
        // header above). The first record ends in a bare \n.
        QCOMPARE(rows[0].mid(1, 1) + rows[0].mid(3, 1),
                 (QStringList{QStringLiteral("ä.mp3"), QStringLiteral("Größe")}));
        // The second record ends in a lone \r, and its doubled quote inside the quoted field reads
        // as one quote.
        QCOMPARE(rows[1][3], QStringLiteral("5\" Zoll"));
    }

    // Ctrl+C ends an import after the row it is on: every row reported as added is in the
    // catalogue, and the rest of the file is not read.
    void interruptEndsAnImportBetweenRows()
    {
        QTemporaryDir target;
        const QString copy = target.filePath(QStringLiteral("kopie.db"));
        Catalogue::create(copy);
        const QString csv = target.filePath(QStringLiteral("viele.csv"));
        // 200000 rows keep the import busy long enough for the signal to arrive before the end.
        QByteArray bytes("Dateipfad;Dateiname;Beschreibung\r\n");
        for (int i = 0; i < 200000; ++i)
            bytes += "file:///viele/;" + QByteArray::number(i) + ".mp3;Lied " + QByteArray::number(i) + "\r\n";
        writeFile(csv, bytes);

        QProcess process;
        process.start(QStringLiteral(ORDNIX_CLI), {QStringLiteral("import"), QStringLiteral("--tabelle"),
                                                   QStringLiteral("Media"), csv, QStringLiteral("--database"), copy});
        QVERIFY(process.waitForStarted());
        // The first progress line: the import is under way.
        while (!process.readAllStandardError().contains("import: ") && process.state() == QProcess::Running)
            process.waitForReadyRead(1000);
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(60000));
        // A normal exit with code 1 shows that the program handled the signal and ended by itself
        // rather than being killed.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("Abgebrochen")), qPrintable(out));
        // The first word of stdout is the number of rows added; for example, "1234 ..." gives
        // 1234.
        const int added = out.section(QLatin1Char(' '), 0, 0).toInt();
        QVERIFY2(added > 0 && added < 200000, qPrintable(out));
        // The stored row count must equal the reported one: no row beyond those reported, and none
        // of those missing.
        QCOMPARE(int(rowsOf(copy, QStringLiteral("Media")).size()), added);
    }

    // Ctrl+C ends a media scan after the file it is on: every file reported as taken is in the
    // catalogue, and the rest is not.
    void interruptEndsAMediaScanBetweenFiles()
    {
        QTemporaryDir target;
        const QString copy = target.filePath(QStringLiteral("kopie.db"));
        Catalogue::create(copy);
        const QString folder = target.filePath(QStringLiteral("viele"));
        QVERIFY(QDir().mkpath(folder));
        constexpr int files = 60000; // seconds of work, so that the signal comes well before the end
        for (int i = 0; i < files; ++i)
            writeFile(folder + QStringLiteral("/%1.mp3").arg(i), {});

        QProcess process;
        process.start(QStringLiteral(ORDNIX_CLI), {QStringLiteral("medien-einlesen"), QStringLiteral("--typ"),
                                                   QStringLiteral("mp3"), folder, QStringLiteral("--database"), copy});
        QVERIFY(process.waitForStarted());
        // The first progress line: the records are under way.
        while (!process.readAllStandardError().contains("medien-einlesen: 0 %") && process.state() == QProcess::Running)
            process.waitForReadyRead(1000);
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // Captures the number taken and the "after N of 60000" position; the test requires both to
        // be the same number.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("(\\d+) neu aufgenommen.* Abgebrochen nach (\\d+) von %1").arg(files))
                .match(out);
        QVERIFY2(match.hasMatch(), qPrintable(out));
        const int added = match.captured(1).toInt();
        QVERIFY2(added > 0 && added < files, qPrintable(out));
        QCOMPARE(match.captured(2).toInt(), added);
        QCOMPARE(int(rowsOf(copy, QStringLiteral("Media")).size()), added);
    }

    // A folder scan as the window's, without gallery pages; the resolution run after it; and the
    // standard catalogue when no --database is given.
    void picturesAreScannedAndMeasured()
    {
        // The folder holds two 40 by 30 pictures, one jpg and one png.
        const QString folder = m_tmp.filePath(QStringLiteral("Bilder"));
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : {"a.jpg", "b.png"}) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            QVERIFY(image.save(folder + QLatin1Char('/') + QLatin1String(name)));
        }
        // This is the standard catalogue under the XDG_DATA_HOME that cli() sets. It must not
        // exist yet, so the first scan without --database has to create it.
        const QString standard = m_tmp.filePath(QStringLiteral("xdg-data/Quorvel/Ordnix/media.db"));
        QVERIFY(!QFileInfo::exists(standard));

        Outcome o = cli({QStringLiteral("bilder-einlesen"), folder});
        QVERIFY2(o.exitCode == 0, qPrintable(o.err));
        QVERIFY2(o.out.contains(QStringLiteral("2 Bilder, 2 neu aufgenommen, 0 schon im Katalog")), qPrintable(o.out));
        QVERIFY2(o.err.contains(QStringLiteral("bilder-einlesen: 100 %")), qPrintable(o.err));
        // The scan makes thumbnails but, unlike the window, no .htm gallery pages.
        QVERIFY(QFileInfo::exists(folder + QLatin1String("/thumbnail/TN_a.jpg")));
        QCOMPARE(QDir(folder).entryList(QStringList{QStringLiteral("*.htm")}), QStringList());
        QVERIFY(QFileInfo::exists(standard));

        // The second scan finds both pictures already catalogued.
        o = cli({QStringLiteral("bilder-einlesen"), folder});
        QVERIFY2(o.out.contains(QStringLiteral("2 Bilder, 0 neu aufgenommen, 2 schon im Katalog")), qPrintable(o.out));

        // With no arguments and no --database, the resolution run works on the same standard
        // catalogue.
        o = cli({QStringLiteral("aufloesung")});
        QVERIFY2(o.exitCode == 0, qPrintable(o.err));
        QVERIFY(o.out.contains(QStringLiteral("2 Bilder vermessen")));
        const QList<QStringList> rows = rowsOf(standard, QStringLiteral("Bilddaten"));
        QCOMPARE(rows.size(), 2);
        // The column index comes from the catalogue definition, so the check does not depend on
        // where Aufloesung sits.
        const int aufloesung = catalogueTable(QStringLiteral("Bilddaten")).fieldIndex(QStringLiteral("Aufloesung"));
        // The stored value has a leading space and matches the 40 by 30 pictures written above.
        QCOMPARE(rows[0][aufloesung], QStringLiteral(" 40 x 30"));
    }
};

// Runs with a QCoreApplication only, so the tests themselves need no display either.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
