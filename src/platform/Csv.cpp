/*
 * Writes CSV records in UTF-8 with German number and date texts, and reads records back with
 * Reader. appendRecord quotes a field only when needed and doubles its quotes. Reader pulls the
 * device in 64 KiB chunks into a buffer and splits off one record per next call, keeping
 * separators and line breaks that stand inside quotes. It decodes fields as UTF-8 until one fails,
 * then reads every field from then on as windows-1252.
 */
#include "platform/Csv.h"

#include "platform/CodePage.h"

#include <QIODevice>
#include <QLocale>
#include <QStringDecoder>

namespace Csv {

namespace {

constexpr qint64 chunkSize = 64 * 1024;

const QLocale& germanNumbers()
{
    static const QLocale locale = [] {
        QLocale l(QLocale::German, QLocale::Germany);
        // Without group separators 1234.5 is written as "1234,5" rather than "1.234,5";
        // parseNumber reads either.
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return locale;
}

bool needsQuotes(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u';' || u == u'"' || u == u'\n' || u == u'\r')
            return true;
    }
    // Leading or trailing blanks survive a spreadsheet only inside quotes.
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

} // namespace

QByteArray byteOrderMark()
{
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

void appendRecord(QByteArray& out, const QStringList& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(separator);
        const QString& field = fields[i];
        if (needsQuotes(field)) {
            QString quoted = field;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            out.append('"');
            out.append(quoted.toUtf8());
            out.append('"');
        } else {
            out.append(field.toUtf8());
        }
    }
    out.append("\r\n", 2);
}

QString formatNumber(double value)
{
    // The shortest digits that read back to the same double, with a decimal comma: 2.5 becomes
    // "2,5".
    return germanNumbers().toString(value, 'f', QLocale::FloatingPointShortest);
}

QString formatDateTime(const QDateTime& value)
{
    return value.isValid() ? value.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
}

bool parseNumber(const QString& text, double* value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Example: "1.234,5" becomes "1234.5". A text without a comma keeps its dot as the decimal
    // point, so "1.5" reads as 1.5.
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (ok)
        *value = v;
    return ok;
}

QDateTime parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // The forms are tried in order, with ISO as the last resort; the text of formatDateTime
    // matches the first.
    for (const char* format : {"d.M.yyyy H:mm:ss", "d.M.yyyy H:mm", "d.M.yyyy"}) {
        const QDateTime parsed = QDateTime::fromString(t, QLatin1String(format));
        if (parsed.isValid())
            return parsed;
    }
    return QDateTime::fromString(t, Qt::ISODate);
}

Reader::Reader(QIODevice* device, qint64 recordLimit)
    : m_device(device)
    , m_limit(recordLimit)
{}

bool Reader::fill()
{
    if (m_atEnd)
        return false;
    // Consumed bytes are dropped before reading on, so the buffer holds only the unread rest plus
    // one new chunk.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + chunkSize);
    const qint64 got = m_device->read(m_buffer.data() + had, chunkSize);
    // A failed read (-1) counts as no bytes.
    m_buffer.resize(had + std::max<qint64>(got, 0));
    if (got <= 0) {
        m_atEnd = true;
        return false;
    }
    return true;
}

Reader::Result Reader::next(QStringList& fields)
{
    fields.clear();
    if (!m_started) {
        m_started = true;
        // Reads until three bytes are there for the mark check, or until the device ends.
        while (m_buffer.size() < 3 && fill()) {
        }
        if (m_buffer.startsWith(byteOrderMark())) {
            m_pos = 3;
            m_consumed = 3;
        }
    }
    // m_recordLine keeps the line this record starts on, while m_line moves on with its line
    // breaks.
    m_recordLine = m_line;

    QList<QByteArray> raw;
    QByteArray field;
    bool inQuotes = false;
    bool fieldStart = true;
    bool any = false;
    qint64 size = 0;
    // The byte after the current one, reading on when the buffer ends; -1 at the end.
    const auto peek = [this]() -> int {
        if (m_pos >= m_buffer.size() && !fill())
            return -1;
        return static_cast<unsigned char>(m_buffer[m_pos]);
    };
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill()) {
            // A last record without a line end still counts; End comes only when this call read no
            // byte.
            if (!any)
                return End;
            raw.append(field);
            break;
        }
        const char c = m_buffer[m_pos++];
        ++m_consumed;
        any = true;
        // size counts every raw byte of this record, separators and quotes included.
        if (++size > m_limit)
            return TooLong;
        if (inQuotes) {
            if (c == '"') {
                // Inside quotes a doubled quote is one literal quote and a single one closes the
                // quotes: "a""b" gives a"b.
                if (peek() == '"') {
                    ++m_pos;
                    ++m_consumed;
                    field.append('"');
                } else {
                    inQuotes = false;
                }
                continue;
            }
            // A CR followed by LF inside quotes counts as one line, counted at the LF.
            if (c == '\n' || (c == '\r' && peek() != '\n'))
                ++m_line;
            field.append(c);
            continue;
        }
        if (c == separator) {
            raw.append(field);
            field.clear();
            fieldStart = true;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // CR LF, a lone CR and a lone LF each end one record.
            if (c == '\r' && peek() == '\n') {
                ++m_pos;
                ++m_consumed;
            }
            ++m_line;
            raw.append(field);
            break;
        }
        // A quote opens quoting only at a field's start; elsewhere it is kept as a byte.
        if (c == '"' && fieldStart) {
            inQuotes = true;
            fieldStart = false;
            continue;
        }
        fieldStart = false;
        field.append(c);
    }

    fields.reserve(raw.size());
    if (!m_windows1252) {
        for (const QByteArray& bytes : raw) {
            // A fresh stateless decoder per field, so one field's error is not carried into the
            // next.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = decoder.decode(bytes);
            if (decoder.hasError()) {
                // The fields decoded so far are dropped and decoded again below, and m_windows1252
                // stays set for every later record.
                m_windows1252 = true;
                fields.clear();
                break;
            }
            fields.append(std::move(text));
        }
    }
    if (m_windows1252) {
        for (const QByteArray& bytes : raw)
            fields.append(CodePage::fromWindows1252(bytes));
    }
    return Record;
}

} // namespace Csv
