/*
 * Converts text to and from windows-1252 and reads and writes list files with one record per line.
 * byteFor maps a code point to its byte, using the table for 0x80 to 0x9F and the code point
 * itself elsewhere. fitsWindows1252 and toWindows1252 test and encode with it, taking a Latin-1
 * shortcut when no unit needs the table. List files escape each line and use one encoding for the
 * whole file, windows-1252 or UTF-8 behind a mark, and decodeListFile reverses this: decode,
 * split, unescape.
 */
#include "platform/CodePage.h"

#include "platform/OrdnixError.h"
#include "platform/PrivateFile.h"

#include <algorithm>

#include <QStringView>

namespace {

// windows-1252 bytes 0x80 … 0x9F; 0 marks the five unassigned bytes.
constexpr char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                               0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                               0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int byteFor(char32_t c)
{
    // Below 0x80 and from 0xA0 to 0xFF the code point is its own byte; code points 0x80 to 0x9F
    // have none, so only the table's characters reach those bytes.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i) {
        if (high[i] != 0 && high[i] == c)
            return 0x80 + i;
    }
    // -1 tells callers the character has no byte.
    return -1;
}

// Text in the range where windows-1252 and Latin-1 agree: the common case, one byte per unit.
bool isPlainLatin1(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Units 0x80 to 0x9F mean other characters in windows-1252 than in Latin-1, so they take
        // the slow path; surrogates exceed 0xFF, so any character beyond the BMP does as well.
        if (u > 0xFF || (u >= 0x80 && u < 0xA0))
            return false;
    }
    return true;
}

} // namespace

bool CodePage::fitsWindows1252(const QString& text)
{
    if (isPlainLatin1(text))
        return true;
    // toUcs4 joins surrogate pairs, so a character beyond the BMP is tested once as a whole and
    // fails.
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (byteFor(c) < 0)
            return false;
    }
    return true;
}

QByteArray CodePage::toWindows1252(const QString& text, const std::function<QByteArray(char32_t)>& fallback)
{
    if (isPlainLatin1(text))
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size());
    // A character without a byte costs one fallback call or one '?', even when it is a surrogate
    // pair in the string.
    for (const char32_t c : text.toUcs4()) {
        const int b = byteFor(c);
        if (b >= 0)
            out.append(char(b));
        else if (fallback)
            out.append(fallback(c));
        else
            out.append('?');
    }
    return out;
}

QString CodePage::fromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Every other byte, the unassigned ones included, becomes the code point of equal value,
        // so decoding never fails and keeps every byte.
        if (b >= 0x80 && b <= 0x9F && high[b - 0x80] != 0)
            out.append(QChar(high[b - 0x80]));
        else
            out.append(QChar(char16_t(b)));
    }
    return out;
}

bool CodePage::listFileIsUtf8(const QStringList& lines)
{
    for (const QString& line : lines) {
        // One line that does not fit makes the whole file UTF-8.
        if (!fitsWindows1252(line))
            return true;
    }
    return false;
}

QString CodePage::escapeListLine(const QString& line)
{
    // A line without these three characters is returned unchanged, so its escaped form equals its
    // text.
    if (!line.contains(QLatin1Char('\\')) && !line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')))
        return line;
    QString out;
    out.reserve(line.size() + 8);
    for (const QChar c : line) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

QString CodePage::unescapeListLine(const QString& line)
{
    if (!line.contains(QLatin1Char('\\')))
        return line;
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A trailing lone backslash is kept as it is. Otherwise the escaped character is taken
        // literally unless it is r or n: "\\" gives one backslash, "\n" gives a line feed.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            const QChar next = line[++i];
            out += next == QLatin1Char('r') ? QChar(u'\r') : next == QLatin1Char('n') ? QChar(u'\n') : next;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray CodePage::encodeListLines(const QStringList& lines, qsizetype from, qsizetype to, bool utf8)
{
    QByteArray out;
    qsizetype size = 0;
    // The 2 counts the CR LF of each line.
    for (qsizetype i = from; i < to; ++i)
        size += lines[i].size() + 2;
    out.reserve(size); // exact for windows-1252 without escapes
    for (qsizetype i = from; i < to; ++i) {
        const QString line = escapeListLine(lines[i]);
        out.append(utf8 ? line.toUtf8() : toWindows1252(line));
        out.append("\r\n");
    }
    return out;
}

QByteArray CodePage::encodeListFile(const QStringList& lines)
{
    const bool utf8 = listFileIsUtf8(lines);
    const QByteArray body = encodeListLines(lines, 0, lines.size(), utf8);
    // The mark is written only for UTF-8, since reading decides the encoding by its presence.
    return utf8 ? QByteArrayLiteral("\xEF\xBB\xBF") + body : body;
}

QStringList CodePage::decodeListFile(const QByteArray& bytes)
{
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    const QString text = utf8 ? QString::fromUtf8(bytes.mid(3)) : fromWindows1252(bytes);
    // Splitting at LF and dropping a trailing CR reads both line ends; escaping took raw CR and LF
    // out of the lines, so every split is a line end.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = unescapeListLine(line);
    }
    // The CR LF after the last line leaves one empty piece, removed here; empty bytes give an
    // empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void CodePage::writeListFile(const QString& path, const QStringList& lines)
{
    PrivateFile file(path);
    // Once ok is false every later write is skipped, and the throw below reports it.
    bool ok = file.open(QIODevice::WriteOnly);
    const bool utf8 = listFileIsUtf8(lines);
    if (ok && utf8)
        ok = file.write("\xEF\xBB\xBF", 3) == 3;
    // In pieces: the list of a large tree is not held a second time.
    constexpr qsizetype piece = 4096;
    for (qsizetype from = 0; ok && from < lines.size(); from += piece) {
        const QByteArray bytes = encodeListLines(lines, from, std::min(lines.size(), from + piece), utf8);
        ok = file.write(bytes) == bytes.size();
    }
    // After a failed write commit is not called, because the condition stops at !ok.
    if (!ok || !file.commit())
        throw OrdnixError(
            QStringLiteral("Die Liste „%1“ kann nicht geschrieben werden: %2").arg(path, file.errorString()));
}
