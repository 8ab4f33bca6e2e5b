/*
 * Tests the CSV layer directly in this process: Csv::Reader on bytes in memory, Csv's writer and
 * its number and date formats, and CsvTable::Import against fresh catalogues in temporary folders.
 * readAll passes bytes through a QBuffer and collects records. Each import test creates a
 * catalogue, writes a file, runs an import whose first callback collects problem messages, and
 * then checks the outcome counts and the stored rows. Files that are refused are expected to throw
 * OrdnixError before anything is written.
 */
#include "data/Catalogue.h"
#include "data/CsvTable.h"
#include "data/DataModule.h"
#include "data/TableObject.h"
#include "platform/Csv.h"
#include "platform/OrdnixError.h"

#include <QBuffer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reading stops at the first result other than Record, so both the end of the data and any other
// result end the list.
QList<QStringList> readAll(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Csv::Reader reader(&buffer);
    QList<QStringList> records;
    QStringList fields;
    while (reader.next(fields) == Csv::Reader::Record)
        records.append(fields);
    return records;
}

// When QVERIFY fails here, it returns from this helper only; the calling test goes on, already
// marked failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestCsv : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void readerSplitsRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("records");
        // "c;" gives two fields, the second one empty, which compares equal to QString().
        const QList<QStringList> ab = {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QString()}};
        QTest::newRow("crlf with mark") << QByteArray("\xEF\xBB\xBF"
                                                      "a;b\r\nc;\r\n")
                                        << ab;
        // Neither a mark nor a final line end is needed: the last record is still returned.
        QTest::newRow("no mark, no last line end") << QByteArray("a;b\nc;") << ab;
        // \r, \n and \r\n each end a record. The trailing \r\n is an empty line, which reads as
        // one record with one empty field.
        QTest::newRow("mixed line ends") << QByteArray("a;b\rc;\n\r\n")
                                         << QList<QStringList>{ab[0], ab[1], {QString()}};
        // Inside quotes, the separator and CRLF are kept, and a doubled quote becomes one.
        QTest::newRow("quotes, separator and line ends inside a field")
            << QByteArray("\"x;\"\"y\"\"\r\nz\";2\n")
            << QList<QStringList>{{QStringLiteral("x;\"y\"\r\nz"), QStringLiteral("2")}};
        // A quote that does not open the field is taken as an ordinary character.
        QTest::newRow("quote inside an unquoted field")
            << QByteArray("5\" Diskette;b\n")
            << QList<QStringList>{{QStringLiteral("5\" Diskette"), QStringLiteral("b")}};
        QTest::newRow("utf-8 without mark") << QByteArray("Gr\xC3\xB6\xC3\x9F"
                                                          "e;\xE2\x82\xAC\n")
                                            << QList<QStringList>{{QStringLiteral("Größe"), QStringLiteral("€")}};
        // UTF-8 without a mark and windows-1252 bytes must both read as the same text as the row
        // above.
        QTest::newRow("windows-1252 bytes") << QByteArray("Gr\xF6\xDF"
                                                          "e;\x80\n")
                                            << QList<QStringList>{{QStringLiteral("Größe"), QStringLiteral("€")}};
    }
    void readerSplitsRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, records);
        QCOMPARE(readAll(bytes), records);
    }

    void writtenRecordsReadBack()
    {
        // The fields cover a separator, quotes, a line break, spaces at the edges, an empty field
        // and non-ASCII text. All of them must survive writing and reading twice in a row.
        const QStringList fields = {QStringLiteral("a;b"),
                                    QStringLiteral("\"zitiert\""),
                                    QStringLiteral("zwei\r\nZeilen"),
                                    QStringLiteral(" Rand "),
                                    QString(),
                                    QStringLiteral("Ärger €")};
        QByteArray bytes = Csv::byteOrderMark();
        Csv::appendRecord(bytes, fields);
        Csv::appendRecord(bytes, fields);
        QCOMPARE(readAll(bytes), (QList<QStringList>{fields, fields}));
        // Each written record ends in CRLF.
        QVERIFY(bytes.endsWith("\r\n"));
    }

    void numbersAndDates()
    {
        QCOMPARE(Csv::formatNumber(1234.5), QStringLiteral("1234,5"));
        // Whole numbers are written without a fraction, without thousands separators and without
        // an exponent.
        QCOMPARE(Csv::formatNumber(3000000), QStringLiteral("3000000"));
        double v = 0;
        // Parsing accepts a dot as thousands separator with a decimal comma ("1.234,5" gives
        // 1234.5), and also a plain decimal dot ("0.25").
        QVERIFY(Csv::parseNumber(QStringLiteral("1.234,5"), &v) && v == 1234.5);
        QVERIFY(Csv::parseNumber(QStringLiteral("0.25"), &v) && v == 0.25);
        QVERIFY(!Csv::parseNumber(QStringLiteral("zwölf"), &v));
        const QDateTime when(QDate(2024, 2, 29), QTime(7, 5, 9));
        QCOMPARE(Csv::formatDateTime(when), QStringLiteral("29.02.2024 07:05:09"));
        QCOMPARE(Csv::parseDateTime(QStringLiteral("29.02.2024 07:05:09")), when);
        // 31 February, given without a time, gives an invalid date-time rather than a shifted one.
        QVERIFY(!Csv::parseDateTime(QStringLiteral("31.02.2024")).isValid());
    }

    // Each failing row is reported with its line and skipped; the others go in, and a row whose
    // pair is catalogued updates exactly the columns the file has.
    void importReportsBadRowsAndUpdatesKnownPairs()
    {
        QTemporaryDir tmp;
        const QString db = tmp.filePath(QStringLiteral("media.db"));
        Catalogue::create(db);
        DataModule data(db);
        data.DataModuleCreate();
        TableObject* media = data.MSMedia;
        media->append();
        media->setValue(QStringLiteral("Dateipfad"), QStringLiteral("file:///m/"));
        media->setValue(QStringLiteral("Dateiname"), QStringLiteral("a.mp3"));
        media->setValue(QStringLiteral("Beschreibung"), QStringLiteral("alt"));
        media->setValue(QStringLiteral("Freifeld1"), QStringLiteral("bleibt"));
        media->setValue(QStringLiteral("Sonstiges"), QStringLiteral("weg"));
        media->post();

        const QString csv = tmp.filePath(QStringLiteral("media.csv"));
        writeFile(csv, QByteArray("Dateipfad;Dateiname;Beschreibung;Sonstiges;Groesse;Erstelldatum;Farbe\r\n"
                                  "file:///m/;a.mp3;neu;;1,5;;rot\r\n"               // line 2: update
                                  "file:///m/;b.mp3;;;2048;01.03.2020 10:11:12;\r\n" // 3: added
                                  "file:///m/;c.mp3;;;viel;;\r\n"                    // 4: bad number
                                  "file:///m/;d.mp3;;;;32.13.2020;\r\n"              // 5: bad date
                                  "file:///m/;e.mp3;;" +
                                  QByteArray(31, 'x') +
                                  ";;;\r\n"                                  // 6: too long
                                  "file:///m/;f.mp3\r\n"                     // 7: too few
                                  "\"file:///m/\";\"g\r\n.mp3\";;;;;\r\n")); // 8: added
        QStringList problems;
        // The empty first argument means no captions. The first callback collects problem
        // messages; the second is left empty.
        CsvTable::Import import(media, {}, {[&problems](const QString& m) { problems.append(m); }, {}});
        const CsvTable::ImportOutcome outcome = import.run(csv);

        QCOMPARE(outcome.added, 2);
        QCOMPARE(outcome.updated, 1);
        QCOMPARE(outcome.failed, 4);
        QCOMPARE(outcome.ignoredColumns, QStringList{QStringLiteral("Farbe")});
        QCOMPARE(problems.size(), 5);
        for (const char* line : {"Zeile 4:", "Zeile 5:", "Zeile 6:", "Zeile 7:"})
            QVERIFY2(problems.join(u'\n').contains(QLatin1String(line)), qPrintable(problems.join(u'\n')));
        // One row existed before and two were added, so three in all.
        QCOMPARE(media->recordCount(), 3);

        QVERIFY(media->locate(QStringLiteral("Dateipfad;Dateiname"),
                              {QStringLiteral("file:///m/"), QStringLiteral("a.mp3")}));
        QCOMPARE(media->value(QStringLiteral("Beschreibung")).toString(), QStringLiteral("neu"));
        // Freifeld1 is not in the file and keeps "bleibt". Sonstiges is in the file but empty
        // there, so it becomes null.
        QCOMPARE(media->value(QStringLiteral("Freifeld1")).toString(), QStringLiteral("bleibt"));
        QVERIFY(media->value(QStringLiteral("Sonstiges")).isNull());
        QCOMPARE(media->value(QStringLiteral("Groesse")).toDouble(), 1.5);
        QVERIFY(media->locate(QStringLiteral("Dateipfad;Dateiname"),
                              {QStringLiteral("file:///m/"), QStringLiteral("b.mp3")}));
        QCOMPARE(media->value(QStringLiteral("Erstelldatum")).toDateTime(),
                 QDateTime(QDate(2020, 3, 1), QTime(10, 11, 12)));
        // The quoted file name keeps its inner CRLF in the stored value.
        QVERIFY(media->locate(QStringLiteral("Dateipfad;Dateiname"),
                              {QStringLiteral("file:///m/"), QStringLiteral("g\r\n.mp3")}));
    }

    // A file that is no CSV of the table is refused before anything is written; an overlong
    // record ends the import with what came before it kept.
    void importRefusesFilesThatAreNoTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("ist leer");
        // A file holding only the mark counts as empty, just as a file of zero bytes.
        QTest::newRow("only a mark") << QByteArray("\xEF\xBB\xBF") << QStringLiteral("ist leer");
        QTest::newRow("comma separated") << QByteArray("Dateipfad,Dateiname\r\nfile:///m/,a.mp3\r\n")
                                         << QStringLiteral("nennt kein Feld der Tabelle „Media“");
        // 200 KiB of zero bytes with no line end is refused as no CSV at all.
        QTest::newRow("one long line of zeros")
            << QByteArray(200 * 1024, '\0') << QStringLiteral("ist keine CSV-Datei");
    }
    void importRefusesFilesThatAreNoTable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        const QString db = tmp.filePath(QStringLiteral("media.db"));
        Catalogue::create(db);
        DataModule data(db);
        data.DataModuleCreate();
        const QString csv = tmp.filePath(QStringLiteral("x.csv"));
        writeFile(csv, bytes);
        CsvTable::Import import(data.MSMedia);
        try {
            import.run(csv);
            QFAIL("not refused");
        } catch (const OrdnixError& error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
            // The message names either the file or the table.
            QVERIFY(error.message().contains(csv) || error.message().contains(QStringLiteral("Media")));
        }
        // Every refusal happens before any row is written.
        QCOMPARE(data.MSMedia->recordCount(), 0);
    }

    void overlongRecordEndsTheImport()
    {
        QTemporaryDir tmp;
        const QString db = tmp.filePath(QStringLiteral("media.db"));
        Catalogue::create(db);
        DataModule data(db);
        data.DataModuleCreate();
        const QString csv = tmp.filePath(QStringLiteral("x.csv"));
        writeFile(csv, "Dateiname;Beschreibung\na.mp3;kurz\nb.mp3;\"" + QByteArray(4096, 'y') + "\"\nc.mp3;nie\n");
        QStringList problems;
        CsvTable::Import import(data.MSMedia, {}, {[&problems](const QString& m) { problems.append(m); }, {}});
        import.setRecordLimit(1024);
        const CsvTable::ImportOutcome outcome = import.run(csv);
        QCOMPARE(outcome.added, 1);
        QCOMPARE(outcome.failed, 1);
        QVERIFY(problems.value(0).startsWith(QLatin1String("Zeile 3:")));
    }

    void captionsFromTheSettingsRecordNameColumns()
    {
        QTemporaryDir tmp;
        const QString db = tmp.filePath(QStringLiteral("media.db"));
        Catalogue::create(db);
        DataModule data(db);
        data.DataModuleCreate();
        data.MSVariablen->first();
        // Settings field a1 holds the caption Marke. The file's header "marke" is in lower case,
        // yet it must land in Automarke, so the match ignores case.
        data.MSVariablen->setValue(QStringLiteral("a1"), QStringLiteral("Marke"));
        data.MSVariablen->post();
        const QString csv = tmp.filePath(QStringLiteral("x.csv"));
        writeFile(csv, "Dateipfad;Dateiname;marke\nfile:///b/;a.jpg;Opel\n");
        CsvTable::Import import(data.MSBild, CsvTable::settingsCaptions(data.MSVariablen, QStringLiteral("Bilddaten")));
        QCOMPARE(import.run(csv).added, 1);
        QCOMPARE(data.MSBild->valueAt(0, data.MSBild->fieldIndex(QStringLiteral("Automarke"))).toString(),
                 QStringLiteral("Opel"));
    }
};

// Runs with a QCoreApplication only; no display is needed.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
