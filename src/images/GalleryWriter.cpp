/*
 * Writes HTML gallery pages as raw bytes. GalleryWriter turns settings and per-image values into
 * markup, escaping text and link parts differently, and throws OrdnixError on a short write.
 * GalleryPages spreads entries over image_1.htm, image_2.htm and so on, imagesPerPage to a file.
 * When a page fills, it writes a footer of page links and opens the next page. Each page goes
 * through PageFile, which leaves an unchanged page untouched and otherwise builds the new one in a
 * temporary file committed on close. setEntryCount must come before addEntry, since page ends and
 * footers are computed from the count.
 */
#include "images/GalleryWriter.h"

#include "images/Thumbnails.h"
#include "platform/CodePage.h"
#include "platform/OrdnixError.h"
#include "platform/PrivateFile.h"

#include <cstring>

#include <QFile>
#include <QIODevice>

namespace {

// Bytes of a template text, which is Latin-1 throughout.
QByteArray t(const char16_t* text)
{
    return QString::fromUtf16(text).toLatin1();
}

// In a link: what would end the address or the path early, and the control characters, which
// browsers drop from an address (a TAB, CR or LF in a name would point at another file).
bool cutsLink(char32_t c)
{
    return c == '%' || c == '#' || c == '?' || c < 0x20 || c == 0x7F;
}

// Anything outside ASCII and the four HTML-special characters is escaped; in links, so is what
// cutsLink names.
bool needsEscape(char16_t u, bool inLink)
{
    return u >= 0x80 || u == '&' || u == '<' || u == '>' || u == '"' || (inLink && cutsLink(u));
}

void appendHex(QByteArray& out, uchar byte)
{
    // Upper-case hex, high nibble first: '#' (0x23) becomes "%23".
    static const char digits[] = "0123456789ABCDEF";
    out.append('%').append(digits[byte >> 4]).append(digits[byte & 0xF]);
}

QByteArray escaped(const QString& text, bool inLink)
{
    // Fast path: text made only of harmless ASCII is returned as its bytes unchanged.
    bool plain = true;
    for (const QChar c : text) {
        if (needsEscape(c.unicode(), inLink)) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size() + 16);
    // Works on code points, so a character outside the BMP is encoded whole rather than as two
    // surrogates.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case '&':
            out.append("&amp;");
            continue;
        case '<':
            out.append("&lt;");
            continue;
        case '>':
            out.append("&gt;");
            continue;
        case '"':
            out.append("&quot;");
            continue;
        default:
            break;
        }
        if (c < 0x80) {
            if (inLink && cutsLink(c))
                appendHex(out, uchar(c));
            else
                out.append(char(c));
            continue;
        }
        const QString ch = QString::fromUcs4(&c, 1);
        // Non-ASCII order of choice: a Windows-1252 byte where one exists; otherwise UTF-8
        // percent-encoded in links and a decimal reference in text, e.g. "中" (U+4E2D) gives
        // "%E4%B8%AD" or "&#20013;".
        if (CodePage::fitsWindows1252(ch)) {
            out.append(CodePage::toWindows1252(ch));
        } else if (inLink) {
            for (const char byte : ch.toUtf8())
                appendHex(out, uchar(byte));
        } else {
            out.append("&#").append(QByteArray::number(uint(c))).append(';');
        }
    }
    return out;
}

QString deviceName(QIODevice* device)
{
    // PageFile is no QFile but takes its path as object name, so the message names the file either
    // way.
    if (auto* file = qobject_cast<QFile*>(device))
        return file->fileName();
    return device->objectName();
}

const QByteArray crlf("\r\n");

} // namespace

GalleryWriter::GalleryWriter(QIODevice* device, const GallerySettings& settings)
    : m_device(device)
    , m_heading(html(settings.HtmlHeading))
    , m_font(html(settings.HtmlFontName))
{
    // Markup shared by every row, built once with the configured table width; it ends inside an
    // href attribute, where each row continues with its link.
    m_rowStart = "<div align=\"center\">\r\n<center>\r\n<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" "
                 "style=\"border-collapse: collapse\" bordercolor=\"#111111\" width=\"" +
                 html(settings.HtmlTableWidth) +
                 "%\" id=\"AutoNumber1\">\r\n<tr>\r\n<td align=\"center\" colspan=\"1\" width=\"179\">\r\n"
                 "<p align=\"center\">\r\n<a href=\"";
}

QByteArray GalleryWriter::html(const QString& text)
{
    return escaped(text, false);
}

QByteArray GalleryWriter::url(const QString& link)
{
    return escaped(link, true);
}

// 1 page gives Only; page 1 of 3 First; 2 of 3 Middle; 3 of 3, or any page past the count, Last.
GalleryWriter::PageKind GalleryWriter::kindOf(int page, int pageCount)
{
    if (pageCount <= 1)
        return PageKind::Only;
    if (page == 1)
        return PageKind::First;
    if (page >= pageCount)
        return PageKind::Last;
    return PageKind::Middle;
}

void GalleryWriter::write(const char* data, qsizetype size)
{
    // Zero-length writes are skipped; a write that takes fewer bytes than given throws.
    if (size > 0 && m_device->write(data, size) != size)
        throw OrdnixError(QStringLiteral("Die Galerieseite „%1“ kann nicht geschrieben werden: %2")
                              .arg(deviceName(m_device), m_device->errorString()));
}

void GalleryWriter::writeHeadLine()
{
    write("<HTML><HEAD><p align=\"center\"><FONT face=\"" + m_font + "\" size=\"4\">" + m_heading +
          "</font><font size=\"4\"></font></HEAD></p>\r\n");
}

void GalleryWriter::WriteGalleryRow(GalleryVariant variant, const GallerySlots& values)
{
    // Rows normally share one link folder, so it is escaped again only when it changes.
    if (values.LinkFolder != m_linkFolder || m_linkFolderBytes.isEmpty()) {
        m_linkFolder = values.LinkFolder;
        m_linkFolderBytes = url(m_linkFolder);
    }
    const QByteArray fileName = html(values.FileName);
    QByteArray& b = m_block;
    b.clear();
    b += m_rowStart;
    b += m_linkFolderBytes;
    b += url(values.FileName);
    b += "\"><IMG alt=\"";
    b += fileName;
    b += "\" src=\"";
    b += url(Thumbnails::thumbnailLink(values.ThumbFolder, values.ThumbName));
    b += "\" WITH=\"160\" HEIGHT=\"120\" border=\"0\" align=\"left\" xthumbnail-orig-image=\"";
    b += fileName;
    b += "\" >\r\n</a>\r\n</td>\r\n<td with=\"85%\">\r\n&nbsp <FONT face=\"";
    b += m_font;
    b += "\" size=\"2\">Name&nbsp; : ";
    b += html(values.NameStem);
    b += '.';
    b += html(values.Ext);
    b += "<BR>&nbsp; Beschreibung : ";
    b += html(values.Description);
    // The variants close a DIV at different points: Scan before the size line, Selection after the
    // resolution.
    if (variant == GalleryVariant::Scan)
        b += "</DIV>";
    // Made once through t because these pieces hold non-ASCII letters that must be written as
    // Latin-1 bytes.
    static const QByteArray size = t(u"<DIV align=left>&nbsp; Größe : ");
    static const QByteArray resolution = t(u"</DIV><DIV align=left>&nbsp; Auflösung : ");
    b += size;
    b += html(values.SizeText);
    b += " Byte</DIV><DIV align=left>&nbsp; Dateityp : ";
    b += html(values.TypeText);
    b += resolution;
    b += html(values.ResolutionText);
    if (variant == GalleryVariant::Selection)
        b += "</DIV>";
    b += "\r\n<p>&nbsp;\r\n<BR><BR><BR>\r\n</td>\r\n</tr>\r\n</table>\r\n</center>\r\n</div>\r\n";
    write(b);
}

void GalleryWriter::preparePageLinks(int pageCount)
{
    // The link lines depend only on the page count and font, so they are built once per count and
    // reused by every footer.
    if (m_linksFor == pageCount)
        return;
    m_linksFor = pageCount;
    m_links.clear();
    // m_linkStart[n] is where link n starts and m_linkStart[n + 1] where it ends; for 3 pages: 0,
    // 0, L1, L1+L2, L1+L2+L3, with Ln the length of link n.
    m_linkStart = {0, 0}; // entries 1 … P + 1; entry 0 unused
    for (int n = 1; n <= pageCount; ++n) {
        m_links += "<A HREF=\"image_" + QByteArray::number(n) + ".htm\"><FONT face=\"" + m_font + "\" size=\"2\">" +
                   QByteArray::number(n) + "</FONT></A>&nbsp;\r\n";
        m_linkStart.append(m_links.size());
    }
}

void GalleryWriter::writeFooter(int page, int pageCount)
{
    preparePageLinks(pageCount);
    const PageKind kind = kindOf(page, pageCount);
    const QByteArray face = "<FONT face=\"" + m_font + "\" size=\"2\">";
    // The link lines from number `from` up to, not including, number `to`.
    const auto links = [this](int from, int to) {
        // Writes straight from the cached bytes, e.g. links(2, 4) writes the links to pages 2 and
        // 3.
        write(m_links.constData() + m_linkStart[from], m_linkStart[to] - m_linkStart[from]);
    };

    QByteArray bar = "&nbsp;<P align=\"center\"><FONT face=\"" + m_font +
                     "\"> <B> <font size=\"2\">Page:</font></B><font size=\"2\">&nbsp;&nbsp;</font></FONT>"
                     "<font size=\"2\">";
    if (kind == PageKind::First)
        bar += face + "<B>1</B></FONT>&nbsp;";
    write(bar + crlf);

    switch (kind) {
    case PageKind::Only:
    case PageKind::Last:
        links(1, pageCount);
        write("<face=\"" + m_font + "\" size=\"2\"><B>" + QByteArray::number(pageCount) +
              "</B></FONT>&nbsp</font><P align=\"center\">\r\n");
        break;
    case PageKind::First:
        links(2, pageCount + 1);
        break;
    case PageKind::Middle:
        // Example page 3 of 5: links 1 and 2, bold 3, then links 4 and 5; Only and Last write
        // links 1 … P-1 and then the bold P.
        links(1, page);
        write(face + "<B>" + QByteArray::number(page) + "</B></FONT>&nbsp\r\n");
        links(page + 1, pageCount + 1);
        break;
    }

    const QByteArray gap = " ]&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;[ ";
    // Prev and Next are links only where such a page exists: First links Next to page 2, Last
    // links Prev to page P-1, Middle both, Only neither.
    switch (kind) {
    case PageKind::Only:
        write("</TD></TR><P align=\"center\">[ " + face + "Prev</FONT>" + gap + face + "Next</FONT></A> ]\r\n");
        break;
    case PageKind::First:
        write("</TD></TR><P align=\"center\">[ " + face + "Prev</FONT>" + gap + "<A HREF=\"image_2.htm\">" + face +
              "Next</FONT></A> ]\r\n");
        break;
    case PageKind::Middle: {
        const QByteArray fixed = "<FONT face=\"Verdana, Arial, Helvetica, Sans-Serif\">";
        write("</TD></TR></TD></TR><P align=\"center\">[ <A HREF=\"image_" + QByteArray::number(page - 1) + ".htm\">" +
              fixed + "Prev</FONT></A>" + gap + "<A HREF=\"image_" + QByteArray::number(page + 1) + ".htm\">" + fixed +
              "Next</FONT></A> ]</font>\r\n");
        break;
    }
    case PageKind::Last:
        write("</TD></TR></TD></TR><P align=\"center\">[ <A HREF=\"image_" + QByteArray::number(pageCount - 1) +
              ".htm\">" + face + "Prev</FONT></A>" + gap + face + "Next</FONT> ]\r\n");
        break;
    }
    write("</DIV></BODY></HTML>\r\n");
}

// ---------------------------------------------------------------------------------------------

// A page file that is written only from where its new text starts to differ from what it holds:
// a rescan gives the same pages again, and their page bars grow with the square of the page count.
// A changed page goes to a private file under a temporary name that replaces the old page when it
// is complete, so a full disk leaves the old page, never a truncated one.
class PageFile final : public QIODevice
{
public:
    explicit PageFile(const QString& path)
        : m_old(path)
        , m_save(path)
    {
        setObjectName(path);
    }

    ~PageFile() override { release(); }

    bool openPage()
    {
        // An old page is compared only when it is a plain file; anything else is replaced.
        if (openPlainFile(m_old, objectName())) {
            m_oldSize = m_old.size();
            if (m_oldSize > 0)
                m_oldBytes = m_old.map(0, m_oldSize);
            // An empty old page, or one that could not be mapped, counts as no old page.
            if (!m_oldBytes)
                m_oldSize = 0;
        }
        // Without an old page the new one is made at once, so a folder that takes no files fails here.
        if (m_oldSize == 0 && !diverge())
            return false;
        return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Puts the page in place and closes it; false when that failed (the old page then stays).
    bool finish()
    {
        if (!isOpen())
            return true;
        bool ok = true;
        // If the new text matched so far but is shorter than the old page, a new file is still
        // needed.
        if (m_same && m_written < m_oldSize)
            ok = diverge(); // the new page is a beginning of the old one
        // A page that matched in content and length commits nothing, so the old file is left
        // untouched.
        if (!m_same && ok)
            ok = m_save.commit();
        if (!ok)
            setErrorString(m_save.errorString());
        release();
        return ok;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_same) {
            // A chunk is accepted unwritten when it lies within the old page and equals its bytes
            // there; one that runs past the end or differs switches to writing.
            if (m_written + size <= m_oldSize && std::memcmp(m_oldBytes + m_written, data, size_t(size)) == 0) {
                m_written += size;
                return size;
            }
            if (!diverge())
                return -1;
        }
        if (m_save.write(data, size) != size) {
            setErrorString(m_save.errorString());
            return -1;
        }
        m_written += size;
        return size;
    }

private:
    // From here on the page differs: a new file with what the old one had in common.
    bool diverge()
    {
        // m_same is cleared first so later writes go straight to m_save; the matched prefix is
        // copied from the mapping, e.g. 4000 matching bytes are written before the differing
        // chunk.
        m_same = false;
        const bool ok = m_save.open(QIODevice::WriteOnly) &&
                        m_save.write(reinterpret_cast<const char*>(m_oldBytes), m_written) == m_written;
        if (!ok)
            setErrorString(m_save.errorString());
        return ok;
    }

    void release()
    {
        // The mapping is released before the file closes; m_save, never committed here, later
        // drops its temporary file.
        if (m_oldBytes)
            m_old.unmap(const_cast<uchar*>(m_oldBytes));
        m_oldBytes = nullptr;
        m_old.close();
        QIODevice::close();
    }

    QFile m_old;
    PrivateFile m_save; // discards its temporary file unless committed
    const uchar* m_oldBytes = nullptr;
    qint64 m_oldSize = 0;
    qint64 m_written = 0;
    bool m_same = true;
};

GalleryPages::GalleryPages(const QString& folder, const GallerySettings& settings, int imagesPerPage, PageOpener opener)
    : m_folder(folder)
    , m_perPage(std::max(1, imagesPerPage))
    , m_opener(std::move(opener))
    , m_writer(nullptr, settings)
{
    // The writer starts without a device, and open(1) attaches the first page; imagesPerPage below
    // 1 was raised to 1.
    open(1);
    // Only page 1 gets the heading line; addEntry opens the later pages without one.
    m_writer.writeHeadLine();
}

GalleryPages::~GalleryPages()
{
    // After a failure the page written so far stays as it is.
    try {
        close();
    } catch (const OrdnixError&) {
    }
}

QString GalleryPages::pageFile(const QString& folder, int page)
{
    // The folder is joined as given, so it must end in a separator: "C:/g/" and 3 give
    // "C:/g/image_3.htm".
    return folder + QStringLiteral("image_%1.htm").arg(page);
}

void GalleryPages::open(int page)
{
    // An opener's devices are written directly, with no comparing or committing, and are only
    // closed at the end.
    if (m_opener) {
        m_device = m_opener(page);
    } else {
        auto file = std::make_unique<PageFile>(pageFile(m_folder, page));
        if (!file->openPage())
            throw OrdnixError(QStringLiteral("Die Galerieseite „%1“ kann nicht angelegt werden: %2")
                                  .arg(file->objectName(), file->errorString()));
        // The raw pointer is taken before ownership moves into m_device, so close() can still
        // finish the PageFile.
        m_file = file.get();
        m_device = std::move(file);
    }
    m_writer.setDevice(m_device.get());
    m_page = page;
}

void GalleryPages::setEntryCount(int count)
{
    m_count = count;
    // Rounds up: 25 entries at 10 per page give 3 pages.
    m_pageCount = (count + m_perPage - 1) / m_perPage;
}

void GalleryPages::addEntry(GalleryVariant variant, const GallerySlots& values)
{
    m_writer.WriteGalleryRow(variant, values);
    const int entry = m_entry++;
    // With 10 per page and 25 entries, pages end after entries 9, 19 and 24; the last page stays
    // open for close().
    if (entry != std::min(m_page * m_perPage, m_count) - 1)
        return;
    m_writer.writeFooter(m_page, m_pageCount);
    if (m_page < m_pageCount) {
        close();
        open(m_page + 1);
    }
}

void GalleryPages::cutShort()
{
    // A run stopped early gets a footer that treats the current page as the last, so no link
    // points at a page never written: after 14 of 25 entries, page 2 gets writeFooter(2, 2).
    if (m_device && m_entry < std::min(m_page * m_perPage, m_count))
        m_writer.writeFooter(m_page, m_page);
}

void GalleryPages::close()
{
    if (!m_device)
        return;
    // The device is moved out first, so even when finish throws, m_device is empty and the device
    // is destroyed on leaving.
    const std::unique_ptr<QIODevice> device = std::move(m_device);
    PageFile* file = std::exchange(m_file, nullptr);
    m_writer.setDevice(nullptr);
    if (file && !file->finish())
        throw OrdnixError(QStringLiteral("Die Galerieseite „%1“ kann nicht geschrieben werden: %2")
                              .arg(file->objectName(), file->errorString()));
    device->close();
}
