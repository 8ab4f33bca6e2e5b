#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QIODevice;

// Comma-separated text as German spreadsheet programs read and write it: UTF-8 behind a
// byte-order mark, ';' between fields, fields quoted where they need it (RFC 4180), CR LF after
// every record, dates as "TT.MM.JJJJ hh:mm:ss" and numbers with ',' as the decimal mark.
namespace Csv {

constexpr char separator = ';';

QByteArray byteOrderMark();
// One record with its CR LF, each field quoted when it holds a separator, a quote or a line end.
void appendRecord(QByteArray& out, const QStringList& fields);

QString formatNumber(double value);
QString formatDateTime(const QDateTime& value);
// Accepts what formatNumber writes, a decimal point instead of the comma, and '.' grouping in
// front of a decimal comma ("1.234,5").
bool parseNumber(const QString& text, double* value);
// "TT.MM.JJJJ hh:mm:ss", without seconds or without a time, or the ISO form.
QDateTime parseDateTime(const QString& text);

// Reads records one at a time without holding more than one record in memory. A file without a
// byte-order mark is read as UTF-8 until a record is not valid UTF-8; from that record on it is
// read as windows-1252. Line ends may be CR LF, LF or CR, mixed; inside quotes they belong to
// the field. A quote inside an unquoted field is taken as it stands.
class Reader
{
public:
    enum Result
    {
        Record,
        End,
        TooLong, // the record is longer than the limit; reading stops
    };

    explicit Reader(QIODevice* device, qint64 recordLimit = 64 * 1024 * 1024);

    Result next(QStringList& fields);
    // The line the record last returned starts on, 1-based.
    int lineNumber() const { return m_recordLine; }
    qint64 bytesRead() const { return m_consumed; }
    bool sawWindows1252() const { return m_windows1252; }
    void setRecordLimit(qint64 limit) { m_limit = limit; }

private:
    bool fill();

    QIODevice* m_device;
    qint64 m_limit;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0;
    bool m_started = false;
    bool m_atEnd = false;
    bool m_windows1252 = false;
    int m_line = 1;
    int m_recordLine = 1;
};

} // namespace Csv
