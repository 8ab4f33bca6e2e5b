/*
 * Checks the gallery HTML byte for byte: each expected text is built here from templates in
 * windows-1252 with CR LF and compared with what GalleryWriter, GalleryPages and SelectionGallery
 * produce. pagesOf renders a page series into in-memory buffers through GalleryPages' per-page
 * callback, and the file-based tests compare what lands on disk with that rendering. The footer
 * helpers assemble the navigation of first, middle, last and only pages from shared pieces.
 * Further tests cover escaping, overwriting earlier runs, links in place of pages, a full disk and
 * a page that cannot be created.
 */
#include "images/GalleryWriter.h"
#include "images/SelectionGallery.h"
#include "platform/CodePage.h"
#include "platform/OrdnixError.h"

#include <csignal>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <sys/resource.h>

namespace {

// Heading, table width in percent and font face, in that order, as the expected head line and
// tables show; the golden texts below assume these values.
const GallerySettings settings{QStringLiteral("Bildergalerie"), QStringLiteral("65"), QStringLiteral("Arial")};

// Expected text as written: windows-1252 (all golden texts here are Latin-1) with CR LF.
QByteArray golden(const char* utf8)
{
    // Latin-1 and windows-1252 agree on every character the golden texts use, such as ö and ä; a
    // character outside Latin-1 would turn into a question mark and break the comparison.
    QByteArray text = QString::fromUtf8(utf8).toLatin1();
    // Inputs must hold bare line feeds only: "a\nb" becomes "a\r\nb", while an existing CR LF
    // would gain a second CR.
    text.replace("\n", "\r\n");
    return text;
}

GallerySlots picture(const QString& name)
{
    GallerySlots s;
    s.LinkFolder = QStringLiteral("file:///home/anna/Bilder/");
    s.FileName = name;
    s.ThumbFolder = QStringLiteral("file:///home/anna/Bilder/");
    // section(..., 0, -2) drops the last dot and what follows: "e12.jpg" gives stem "e12",
    // extension "jpg" and thumbnail "TN_e12.jpg".
    s.ThumbName = QStringLiteral("TN_") + name.section(QLatin1Char('.'), 0, -2) + QStringLiteral(".jpg");
    s.NameStem = name.section(QLatin1Char('.'), 0, -2);
    s.Ext = name.section(QLatin1Char('.'), -1);
    s.Description = QStringLiteral("Felge");
    s.SizeText = QStringLiteral("512");
    s.TypeText = s.Ext;
    s.ResolutionText = QStringLiteral(" 640 x 480");
    return s;
}

// Renders a single row with a fresh writer, so no head line precedes it.
QByteArray block(GalleryVariant variant, const GallerySlots& values, const GallerySettings& with = settings)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    GalleryWriter(&buffer, with).WriteGalleryRow(variant, values);
    return bytes;
}

// Runs the page series into memory: one text per page.
std::map<int, QByteArray> pagesOf(int entries, int perPage, const QString& prefix = QStringLiteral("e"))
{
    std::map<int, QByteArray> pages;
    // The callback receives each page number and returns a buffer over pages[page]; std::map keeps
    // that element in place while later pages are inserted, so each buffer's target stays valid.
    GalleryPages run(QString(), settings, perPage, [&pages](int page) {
        auto buffer = std::make_unique<QBuffer>(&pages[page]);
        buffer->open(QIODevice::WriteOnly);
        return buffer;
    });
    run.setEntryCount(entries);
    for (int i = 1; i <= entries; ++i)
        run.addEntry(GalleryVariant::Scan, picture(prefix + QStringLiteral("%1.jpg").arg(i)));
    run.close();
    return pages;
}

// Expected only at the top of page 1.
const char* headLine = "<HTML><HEAD><p align=\"center\"><FONT face=\"Arial\" size=\"4\">Bildergalerie</font><font "
                       "size=\"4\"></font></HEAD></p>\n";
const char* pageBar = "&nbsp;<P align=\"center\"><FONT face=\"Arial\"> <B> <font size=\"2\">Page:</font></B><font "
                      "size=\"2\">&nbsp;&nbsp;</font></FONT><font size=\"2\">";

// Numbered link to page n's file, image_n.htm.
QByteArray link(int n)
{
    return golden(qPrintable(
        QStringLiteral("<A HREF=\"image_%1.htm\"><FONT face=\"Arial\" size=\"2\">%1</FONT></A>&nbsp;\n").arg(n)));
}

// Page bar (with what a first page adds to it), page numbers, navigation line, closing line.
QByteArray footer(const QByteArray& barEnd, const QByteArray& numbers, const char* navigation)
{
    // Order on every page: page bar, what the first page adds to it, a line break, the page
    // numbers, the navigation line and the closing line.
    return golden(pageBar) + golden(barEnd) + golden("\n") + numbers + golden(navigation) +
           golden("</DIV></BODY></HTML>\n");
}

// Separator between the Prev and Next labels.
const char* gap = " ]&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;[ ";

QByteArray onlyFooter()
{
    // With a single page, page 1 appears in bold without a link and neither Prev nor Next links
    // anywhere.
    return footer(
        {}, golden("<face=\"Arial\" size=\"2\"><B>1</B></FONT>&nbsp</font><P align=\"center\">\n"),
        qPrintable(QStringLiteral("</TD></TR><P align=\"center\">[ <FONT face=\"Arial\" size=\"2\">Prev</FONT>") +
                   QLatin1String(gap) + QStringLiteral("<FONT face=\"Arial\" size=\"2\">Next</FONT></A> ]\n")));
}

QByteArray firstFooter(int pageCount)
{
    QByteArray links;
    // Links to every other page: pageCount 3 gives links to 2 and 3, while the bold 1 sits in the
    // bar end instead.
    for (int n = 2; n <= pageCount; ++n)
        links += link(n);
    return footer(
        "<FONT face=\"Arial\" size=\"2\"><B>1</B></FONT>&nbsp;", links,
        qPrintable(QStringLiteral("</TD></TR><P align=\"center\">[ <FONT face=\"Arial\" size=\"2\">Prev</FONT>") +
                   QLatin1String(gap) +
                   QStringLiteral("<A HREF=\"image_2.htm\"><FONT face=\"Arial\" size=\"2\">Next</FONT></A> ]\n")));
}

QByteArray middleFooterOf3()
{
    // Fixed to three pages: links to 1 and 3 around a bold 2, Prev to image_1 and Next to image_3,
    // in a font face that ignores the settings.
    return footer({}, link(1) + golden("<FONT face=\"Arial\" size=\"2\"><B>2</B></FONT>&nbsp\n") + link(3),
                  qPrintable(QStringLiteral("</TD></TR></TD></TR><P align=\"center\">[ <A HREF=\"image_1.htm\"><FONT "
                                            "face=\"Verdana, Arial, Helvetica, Sans-Serif\">Prev</FONT></A>") +
                             QLatin1String(gap) +
                             QStringLiteral("<A HREF=\"image_3.htm\"><FONT face=\"Verdana, Arial, Helvetica, "
                                            "Sans-Serif\">Next</FONT></A> ]</font>\n")));
}

QByteArray lastFooter(int pageCount)
{
    QByteArray numbers;
    // pageCount 2 gives a link to 1, a bold 2 and Prev pointing at image_1; Next is not a link.
    for (int n = 1; n < pageCount; ++n)
        numbers += link(n);
    numbers += golden(
        qPrintable(QStringLiteral("<face=\"Arial\" size=\"2\"><B>%1</B></FONT>&nbsp</font><P align=\"center\">\n")
                       .arg(pageCount)));
    return footer({}, numbers,
                  qPrintable(QStringLiteral("</TD></TR></TD></TR><P align=\"center\">[ <A HREF=\"image_%1.htm\"><FONT "
                                            "face=\"Arial\" size=\"2\">Prev</FONT></A>")
                                 .arg(pageCount - 1) +
                             QLatin1String(gap) + QStringLiteral("<FONT face=\"Arial\" size=\"2\">Next</FONT> ]\n")));
}

} // namespace

// Data-driven cases follow QTest's pattern: each slot ending in _data declares columns and rows,
// and the slot of the same name fetches one row per run.
class TestGallery : public QObject
{
    Q_OBJECT

private slots:
    void blockIsTheTemplate_data()
    {
        // The variant travels as int and is cast back, so the column needs no metatype for the
        // enum.
        QTest::addColumn<int>("variant");
        QTest::addColumn<QByteArray>("line11");
        // The two variants differ only in this line: Scan closes the DIV after the description,
        // Selection opens one there and closes it after the resolution.
        QTest::newRow("scan")
            << int(GalleryVariant::Scan)
            << golden("&nbsp <FONT face=\"Arial\" size=\"2\">Name&nbsp; : a.jpg<BR>&nbsp; Beschreibung : "
                      "Felge</DIV><DIV align=left>&nbsp; Größe : 512 Byte</DIV><DIV align=left>&nbsp; "
                      "Dateityp : jpg</DIV><DIV align=left>&nbsp; Auflösung :  640 x 480\n");
        QTest::newRow("selection")
            << int(GalleryVariant::Selection)
            << golden("&nbsp <FONT face=\"Arial\" size=\"2\">Name&nbsp; : a.jpg<BR>&nbsp; Beschreibung : Felge<DIV "
                      "align=left>&nbsp; Größe : 512 Byte</DIV><DIV align=left>&nbsp; Dateityp : jpg</DIV><DIV "
                      "align=left>&nbsp; Auflösung :  640 x 480</DIV>\n");
    }

    void blockIsTheTemplate()
    {
        QFETCH(int, variant);
        QFETCH(QByteArray, line11);
        // The link is LinkFolder plus FileName, the thumbnail ThumbFolder plus thumbnail/ plus
        // ThumbName, and the alt text is the bare file name.
        const QByteArray expected =
            golden("<div align=\"center\">\n<center>\n<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" "
                   "style=\"border-collapse: collapse\" bordercolor=\"#111111\" width=\"65%\" id=\"AutoNumber1\">\n"
                   "<tr>\n<td align=\"center\" colspan=\"1\" width=\"179\">\n<p align=\"center\">\n"
                   "<a href=\"file:///home/anna/Bilder/a.jpg\"><IMG alt=\"a.jpg\" "
                   "src=\"file:///home/anna/Bilder/thumbnail/TN_a.jpg\" WITH=\"160\" HEIGHT=\"120\" border=\"0\" "
                   "align=\"left\" xthumbnail-orig-image=\"a.jpg\" >\n</a>\n</td>\n<td with=\"85%\">\n") +
            line11 + golden("<p>&nbsp;\n<BR><BR><BR>\n</td>\n</tr>\n</table>\n</center>\n</div>\n");
        QCOMPARE(block(GalleryVariant(variant), picture(QStringLiteral("a.jpg"))), expected);
    }

    // Values are escaped for HTML; links percent-encode what would cut a URL; nothing is lost.
    void valuesAreEscaped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Expected fragments are raw bytes, not passed through golden, so they can spell out
        // windows-1252 bytes such as \xE4 directly.
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("markup in the name")
            << "FileName" << QStringLiteral("a<b>&\"c\".jpg")
            << QByteArray("<a href=\"file:///home/anna/Bilder/a&lt;b&gt;&amp;&quot;c&quot;.jpg\"><IMG "
                          "alt=\"a&lt;b&gt;&amp;&quot;c&quot;.jpg\"");
        // #, % and ? would end or alter a URL, so the link encodes them as %23, %25 and %3F, while
        // the alt text keeps them and spaces stay in both.
        QTest::newRow("url cutters in the name")
            << "FileName" << QStringLiteral("Urlaub #1 100%?.jpg")
            << QByteArray("<a href=\"file:///home/anna/Bilder/Urlaub %231 100%25%3F.jpg\"><IMG alt=\"Urlaub #1 "
                          "100%?.jpg\"");
        QTest::newRow("umlaut, paragraph and semicolon stay windows-1252")
            << "FileName" << QStringLiteral("Bär §3;x.jpg")
            << QByteArray("<a href=\"file:///home/anna/Bilder/B\xE4r \xA7"
                          "3;x.jpg\"><IMG alt=\"B\xE4r \xA7"
                          "3;x.jpg\"");
        // Ω has no windows-1252 byte: the link carries its UTF-8 bytes percent-encoded, the alt
        // text the character reference &#937;.
        QTest::newRow("outside windows-1252 in the name")
            << "FileName" << QStringLiteral("Ωmega.jpg")
            << QByteArray("<a href=\"file:///home/anna/Bilder/%CE%A9mega.jpg\"><IMG alt=\"&#937;mega.jpg\"");
        QTest::newRow("emoji in the folder") << "ThumbFolder" << QStringLiteral("file:///home/anna/\U0001F697/")
                                             << QByteArray("src=\"file:///home/anna/%F0%9F%9A%97/thumbnail/TN_a.jpg\"");
        // Browsers drop these from an address, which would then name another file.
        QTest::newRow("control characters in the name")
            << "FileName" << QStringLiteral("a\tb\r\nc\x01.jpg")
            << QByteArray("<a href=\"file:///home/anna/Bilder/a%09b%0D%0Ac%01.jpg\"><IMG alt=\"a\tb\r\nc\x01.jpg\"");
        // A line feed inside a folder is encoded as %0A in the thumbnail path as well.
        QTest::newRow("line break in the folder")
            << "ThumbFolder" << QStringLiteral("file:///home/anna/Juni\n2024/")
            << QByteArray("src=\"file:///home/anna/Juni%0A2024/thumbnail/TN_a.jpg\"");
        QTest::newRow("markup in the description")
            << "Description" << QStringLiteral("<b>Felge</b> & Reifen")
            << QByteArray("Beschreibung : &lt;b&gt;Felge&lt;/b&gt; &amp; Reifen</DIV>");
        // The source is UTF-8, so the ö in the expected literal is two bytes and is replaced by
        // the single windows-1252 byte \xF6.
        QTest::newRow("resolution") << "ResolutionText" << QStringLiteral("<640>")
                                    << QByteArray("Auflösung : &lt;640&gt;").replace("ö", "\xF6");
        // The value serves as both heading and font, so one fragment checks escaping in the face
        // attribute and in the heading text; ✓ becomes &#10003;.
        QTest::newRow("heading and font")
            << "settings" << QStringLiteral("Audi & \"VW\" ✓")
            << QByteArray("<FONT face=\"Audi &amp; &quot;VW&quot; &#10003;\" size=\"4\">Audi &amp; &quot;VW&quot; "
                          "&#10003;</font>");
    }

    void valuesAreEscaped()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QByteArray, expected);
        // Every row starts from the a.jpg slots and default settings and changes a single field.
        GallerySlots values = picture(QStringLiteral("a.jpg"));
        GallerySettings with = settings;
        if (field == QLatin1String("FileName"))
            values.FileName = value;
        else if (field == QLatin1String("ThumbFolder"))
            values.ThumbFolder = value;
        else if (field == QLatin1String("Description"))
            values.Description = value;
        else if (field == QLatin1String("ResolutionText"))
            values.ResolutionText = value;
        else
            with = GallerySettings{value, QStringLiteral("65"), value};
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        GalleryWriter writer(&buffer, with);
        // The head line is written first so the heading rows have something to find; contains()
        // matches the fragment anywhere, and the whole output is printed on failure.
        writer.writeHeadLine();
        writer.WriteGalleryRow(GalleryVariant::Scan, values);
        QVERIFY2(bytes.contains(expected), bytes.constData());
    }

    void pagesFollowTheLayout_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QList<int>>("blocks");
        QTest::addColumn<QList<QByteArray>>("footers");
        // blocks lists the rows per page and footers the footer of each page, page 1 first: 12
        // entries at 5 per page give 5, 5 and 2 rows on three pages.
        QTest::newRow("12 by 5: the worked layout")
            << 12 << 5 << QList<int>{5, 5, 2} << QList<QByteArray>{firstFooter(3), middleFooterOf3(), lastFooter(3)};
        QTest::newRow("5 by 5: only page") << 5 << 5 << QList<int>{5} << QList<QByteArray>{onlyFooter()};
        QTest::newRow("3 by 5") << 3 << 5 << QList<int>{3} << QList<QByteArray>{onlyFooter()};
        QTest::newRow("6 by 5") << 6 << 5 << QList<int>{5, 1} << QList<QByteArray>{firstFooter(2), lastFooter(2)};
        QTest::newRow("3 by 1") << 3 << 1 << QList<int>{1, 1, 1}
                                << QList<QByteArray>{firstFooter(3), middleFooterOf3(), lastFooter(3)};
        // Without entries there is still one page, holding the head line and no footer.
        QTest::newRow("none: head line only") << 0 << 5 << QList<int>{0} << QList<QByteArray>{QByteArray()};
    }

    void pagesFollowTheLayout()
    {
        QFETCH(int, entries);
        QFETCH(int, perPage);
        QFETCH(QList<int>, blocks);
        QFETCH(QList<QByteArray>, footers);
        const std::map<int, QByteArray> pages = pagesOf(entries, perPage);
        // Checked first so that a wrong page count fails here rather than as an exception from
        // at() below.
        QCOMPARE(int(pages.size()), int(blocks.size()));
        // Entries are numbered across pages, matching the names pagesOf gave them: with 5 per
        // page, page 2 starts at e6.jpg.
        int entry = 0;
        for (int page = 1; page <= int(blocks.size()); ++page) {
            QByteArray expected = page == 1 ? golden(headLine) : QByteArray();
            for (int i = 0; i < blocks[page - 1]; ++i)
                expected += block(GalleryVariant::Scan, picture(QStringLiteral("e%1.jpg").arg(++entry)));
            expected += footers[page - 1];
            QCOMPARE(pages.at(page), expected);
        }
    }

    void settingsShapeEveryPage()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // An empty heading, a width of 80 and Verdana.
        GalleryWriter writer(&buffer, {QString(), QStringLiteral("80"), QStringLiteral("Verdana")});
        writer.writeHeadLine();
        writer.WriteGalleryRow(GalleryVariant::Scan, picture(QStringLiteral("a.jpg")));
        writer.WriteGalleryRow(GalleryVariant::Selection, picture(QStringLiteral("b.jpg")));
        // An empty heading leaves the heading FONT element empty.
        QVERIFY(bytes.startsWith("<HTML><HEAD><p align=\"center\"><FONT face=\"Verdana\" size=\"4\"></font>"));
        // The width reaches the table of each row, whichever variant wrote it.
        QCOMPARE(bytes.count("bordercolor=\"#111111\" width=\"80%\" id=\"AutoNumber1\">\r\n"), 2);
    }

    // Each run writes its pages over those of the run before, longer or shorter; a shorter run
    // leaves the pages it does not reach, and links only to its own.
    void runsWriteOverEarlierPages()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // Yields an empty array for a page that cannot be opened, so a missing page compares as
        // empty.
        const auto pageText = [&](int page) {
            QFile file(GalleryPages::pageFile(folder, page));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QByteArray fourth;
        // With one entry per page the runs make 4, then 2, then 3 pages in the same folder, each
        // with its own file names so stale content would show.
        for (const auto& [entries, prefix] : {std::pair{4, "lang"}, std::pair{2, "kurz"}, std::pair{3, "x"}}) {
            GalleryPages pages(folder, settings, 1);
            pages.setEntryCount(entries);
            for (int i = 1; i <= entries; ++i)
                pages.addEntry(GalleryVariant::Scan, picture(QLatin1String(prefix) + QStringLiteral("%1.jpg").arg(i)));
            pages.close();
            // Each file on disk must match the in-memory rendering of the same run.
            for (const auto& [page, text] : pagesOf(entries, 1, QLatin1String(prefix)))
                QCOMPARE(pageText(page), text);
            if (entries == 4)
                fourth = pageText(4);
        }
        // Page 4 lies beyond the last two runs, so it must still hold the text of the first run.
        QCOMPARE(pageText(4), fourth);
        // Page 1 now comes from the three-page run, which must not link to the leftover page 4.
        QVERIFY(!pageText(1).contains("image_4.htm"));
    }

    // Two selected records give two blocks, whatever line breaks and tabs their texts hold, and
    // their links and thumbnails point at their own files.
    void selectedRecordsWithLineBreaksKeepTheirBlocks()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const QString list = folder + QStringLiteral("daten.txt");
        // The first record carries a line feed in its folder, tabs in its names and CR LF in its
        // description; the second has a bare line feed as description and a null QVariant in place
        // of the first's "1 x 1".
        QStringList lines{
            SelectionGallery::listLine({QStringLiteral("file:///B/Juni\n2024/"), QStringLiteral("a\tb.jpg"),
                                        QStringLiteral("Zeile 1\r\nZeile 2"), 5.0, QStringLiteral("1 x 1"),
                                        QStringLiteral("TN_a\tb.jpg")}),
            SelectionGallery::listLine({QStringLiteral("file:///B/"), QStringLiteral("c.jpg"), QStringLiteral("\n"),
                                        7.0, QVariant(), QStringLiteral("TN_c.jpg")}),
        };
        lines.sort();
        CodePage::writeListFile(list, lines);

        SelectionGallery::Run run;
        run.folder = folder;
        run.listFile = list;
        run.settings = settings;
        QCOMPARE(run.CreateHTML2(), 1);

        QFile page(GalleryPages::pageFile(folder, 1));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray html = page.readAll();
        // Each record yields exactly one block, counted by its opening div.
        QCOMPARE(html.count("<div align=\"center\">"), 2);
        // Tab and line feed are percent-encoded in links and thumbnail paths, while the
        // description keeps its CR LF as written.
        QVERIFY(html.contains("<a href=\"file:///B/Juni%0A2024/a%09b.jpg\">"));
        QVERIFY(html.contains("src=\"file:///B/Juni%0A2024/thumbnail/TN_a%09b.jpg\""));
        QVERIFY(html.contains("Beschreibung : Zeile 1\r\nZeile 2<DIV"));
        QVERIFY(html.contains("<a href=\"file:///B/c.jpg\">"));
        QVERIFY(html.contains("src=\"file:///B/thumbnail/TN_c.jpg\""));
    }

    // A planted link in place of a page is replaced, never written through; pages are the
    // user's alone.
    void pagesNeverGoThroughALink()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // A file outside the gallery pages that the links point at.
        const QString victim = dir.filePath(QStringLiteral("eigene.txt"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("wichtig");
        }
        // Pages 1 and 2 are links to that file, page 3 a link to a file that does not exist.
        QVERIFY(QFile::link(victim, GalleryPages::pageFile(folder, 1)));
        QVERIFY(QFile::link(victim, GalleryPages::pageFile(folder, 2)));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("fehlt")), GalleryPages::pageFile(folder, 3)));

        GalleryPages pages(folder, settings, 1);
        pages.setEntryCount(3);
        for (int i = 1; i <= 3; ++i)
            pages.addEntry(GalleryVariant::Scan, picture(QStringLiteral("e%1.jpg").arg(i)));
        pages.close();

        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The link target keeps its content.
        QCOMPARE(file.readAll(), QByteArray("wichtig"));
        const std::map<int, QByteArray> expected = pagesOf(3, 1);
        for (int page = 1; page <= 3; ++page) {
            const QFileInfo info(GalleryPages::pageFile(folder, page));
            // Each page must be a regular file again and hold the same text as the in-memory
            // rendering.
            QVERIFY(!info.isSymLink());
            // The mask keeps all permission flags, so any group, other or execute flag fails the
            // comparison: only owner read and write may remain.
            QCOMPARE(info.permissions() & 0x7777,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
            QFile written(info.filePath());
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), expected.at(page));
        }
    }

    // A page that does not fit on the disk leaves the page of the run before, never a cut one.
    void fullDiskLeavesTheEarlierPage()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const auto runOf = [&](int entries, const QString& prefix) {
            // 100 entries per page keep every run on the single page image_1.htm.
            GalleryPages pages(folder, settings, 100);
            pages.setEntryCount(entries);
            for (int i = 1; i <= entries; ++i)
                pages.addEntry(GalleryVariant::Scan, picture(prefix + QStringLiteral("%1.jpg").arg(i)));
            pages.close();
        };
        runOf(2, QStringLiteral("alt"));
        // The expected text of the first run, rendered in memory.
        const QByteArray earlier = pagesOf(2, 100, QStringLiteral("alt")).at(1);
        {
            rlimit old{};
            ::getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            // A 16 KiB file size limit for this process; the test expects 60 rows to exceed it.
            small.rlim_cur = 16 * 1024;
            // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending
            // the process.
            const auto signal = std::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &small);
            // The old limit and handler are restored on both paths before any check, since QFAIL
            // and a failing QVERIFY2 return from the test function.
            try {
                runOf(60, QStringLiteral("neu"));
                ::setrlimit(RLIMIT_FSIZE, &old);
                std::signal(SIGXFSZ, signal);
                QFAIL("the page was written");
            } catch (const OrdnixError& error) {
                ::setrlimit(RLIMIT_FSIZE, &old);
                std::signal(SIGXFSZ, signal);
                // The error must name the page that could not be written.
                QVERIFY2(error.message().contains(GalleryPages::pageFile(folder, 1)), qPrintable(error.message()));
            }
        }
        QFile page(GalleryPages::pageFile(folder, 1));
        QVERIFY(page.open(QIODevice::ReadOnly));
        // The earlier page is intact and no temporary or partial file remains beside it.
        QCOMPARE(page.readAll(), earlier);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("image_1.htm")});
    }

    void pageThatCannotBeMadeNamesTheFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // A directory with the name of page 2 makes that page impossible to create.
        QVERIFY(QDir(folder).mkdir(QStringLiteral("image_2.htm")));
        GalleryPages pages(folder, settings, 1);
        pages.setEntryCount(2);
        // With one entry per page and two entries announced, the test expects the failure already
        // during the first addEntry.
        try {
            pages.addEntry(GalleryVariant::Scan, picture(QStringLiteral("a.jpg")));
            QFAIL("page 2 was made");
        } catch (const OrdnixError& error) {
            QVERIFY2(error.message().contains(folder + QStringLiteral("image_2.htm")), qPrintable(error.message()));
        }
        QFile first(GalleryPages::pageFile(folder, 1));
        QVERIFY(first.open(QIODevice::ReadOnly));
        // Page 1 is still finished with its closing line.
        QVERIFY(first.readAll().endsWith("</DIV></BODY></HTML>\r\n"));
    }
};

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestGallery)
#include "tst_gallery.moc"
