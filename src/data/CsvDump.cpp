/*
 * Writes one catalogue table to a CSV file, one row per line, with the field names as the header
 * line. dumpTable counts the rows, then reads them in rowid order. On SQLite it reads through the
 * raw sqlite3 statement; on any other driver it reads through QSqlQuery and appendCell. Both paths
 * append cells to one shared buffer, which Output writes to a save file in large pieces. The file
 * is committed only after the last row. A file whose writing fails or is cancelled does not appear
 * at all.
 */
#include "data/CsvDump.h"

#include "data/Schema.h"
#include "data/TableObject.h"
#include "platform/Csv.h"
#include "platform/OrdnixError.h"

#include <QSaveFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sqlite3.h>

#include <cstring>

namespace CsvTable {

namespace {

// Size of the buffer, one mebibyte, at which flushSome passes it on to the file.
constexpr qsizetype flushAt = 1024 * 1024;

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Lists the fields in the order of def.fields, so that result column f matches def.fields[f] in
// both read paths.
QString selectAll(const TableDef& def)
{
    QStringList names;
    for (const FieldDef& field : def.fields)
        names.append(quoted(field.name));
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(names.join(QLatin1Char(',')), quoted(def.name));
}

// Returns null unless the driver hands out a handle typed "sqlite3*". With null, dumpTable takes
// the QSqlQuery path.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Writes only the last two decimal digits of value, padded with a leading zero, so 7 gives "07".
void appendTwo(QByteArray& out, int value)
{
    out.append(char('0' + value / 10 % 10));
    out.append(char('0' + value % 10));
}

// "TT.MM.JJJJ hh:mm:ss" of a date in the catalogue's stored form ("JJJJ-MM-TTThh:mm:ss.zzz").
void appendStoredDate(QByteArray& out, const char* text, int length)
{
    // A zero from packStoredText means the text has no packable date. Such text, and text under
    // ten bytes, is copied unchanged.
    const qint64 packed = length >= 10 ? TableObject::packStoredText(QString::fromLatin1(text, length)) : 0;
    if (!packed) {
        out.append(text, length);
        return;
    }
    // Reads the packed value as the digits yyyyMMddhhmmss followed by three more. packed / 1000 %
    // 100 takes the seconds, and after dividing by 100000 each further step of 100 peels off
    // minute, hour, day and month. What is left is the year.
    qint64 rest = packed / 100000;
    const int second = int(packed / 1000 % 100);
    const int minute = int(rest % 100);
    rest /= 100;
    const int hour = int(rest % 100);
    rest /= 100;
    const int day = int(rest % 100);
    rest /= 100;
    const int month = int(rest % 100);
    const int year = int(rest / 100);
    appendTwo(out, day);
    out.append('.');
    appendTwo(out, month);
    out.append('.');
    // The year is written as two pairs, so years of four digits come out whole.
    appendTwo(out, year / 100);
    appendTwo(out, year % 100);
    out.append(' ');
    appendTwo(out, hour);
    out.append(':');
    appendTwo(out, minute);
    out.append(':');
    appendTwo(out, second);
}

// A text field as UTF-8 bytes, quoted where it needs it.
void appendText(QByteArray& out, const char* text, int length)
{
    // Leading or trailing blanks or tabs force quotes so they survive reading. The loop then looks
    // for the separator, a quote or a line break.
    bool quote =
        length > 0 && (text[0] == ' ' || text[0] == '\t' || text[length - 1] == ' ' || text[length - 1] == '\t');
    for (int i = 0; i < length && !quote; ++i) {
        const char c = text[i];
        quote = c == Csv::separator || c == '"' || c == '\n' || c == '\r';
    }
    if (!quote) {
        out.append(text, length);
        return;
    }
    out.append('"');
    // Each quote inside is doubled, so a"b is written as "a""b".
    for (int i = 0; i < length; ++i) {
        if (text[i] == '"')
            out.append('"');
        out.append(text[i]);
    }
    out.append('"');
}

// Owns the QSaveFile and the pending bytes. Every failure throws OrdnixError with the file name
// and the file's error text.
class Output
{
public:
    explicit Output(const QString& path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            fail();
        // The byte-order mark comes first and goes out with the first flush.
        m_buffer = Csv::byteOrderMark();
    }
    QByteArray& buffer() { return m_buffer; }
    void flushSome()
    {
        if (m_buffer.size() >= flushAt)
            flush();
    }
    void flush()
    {
        if (m_file.write(m_buffer) != m_buffer.size())
            fail();
        m_buffer.clear();
    }
    void commit()
    {
        flush();
        if (!m_file.commit())
            fail();
    }
    // Drops everything written so far. The target path keeps whatever it held before.
    void cancel() { m_file.cancelWriting(); }

private:
    [[noreturn]] void fail()
    {
        throw OrdnixError(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                              .arg(m_file.fileName(), m_file.errorString()));
    }
    QSaveFile m_file;
    QByteArray m_buffer;
};

QString readError(const TableDef& def, const QString& detail)
{
    return QStringLiteral("Die Tabelle „%1“ kann nicht gelesen werden: %2").arg(def.name, detail);
}

int countRows(const QSqlDatabase& db, const TableDef& def)
{
    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(def.name))) || !count.next())
        throw OrdnixError(readError(def, count.lastError().text()));
    return count.value(0).toInt();
}

// A null value leaves the cell empty. Integer-like fields go out as whole numbers, and blobs as
// Base64.
void appendCell(QByteArray& out, const FieldDef& field, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return;
    switch (field.type) {
    case FieldType::Blob:
        out.append(value.toByteArray().toBase64());
        return;
    case FieldType::Integer:
    case FieldType::Counter:
    case FieldType::Decimal:
        out.append(QByteArray::number(value.toLongLong()));
        return;
    case FieldType::Float:
        out.append(Csv::formatNumber(value.toDouble()).toUtf8());
        return;
    case FieldType::DateTime:
        // A driver may return a date as QDateTime or as the stored text. Only the text form goes
        // through appendStoredDate.
        if (value.typeId() == QMetaType::QDateTime) {
            out.append(Csv::formatDateTime(value.toDateTime()).toUtf8());
        } else {
            const QByteArray text = value.toString().toUtf8();
            appendStoredDate(out, text.constData(), int(text.size()));
        }
        return;
    case FieldType::Text:
    case FieldType::Memo: {
        const QByteArray text = value.toString().toUtf8();
        appendText(out, text.constData(), int(text.size()));
        return;
    }
    }
}

} // namespace

int dumpTable(const QSqlDatabase& db, const TableDef& def, const QString& path,
              const std::function<bool(int, int)>& progress)
{
    // The read runs inside a transaction that is always rolled back when the function leaves,
    // whether it returns or throws. Nothing is written to the catalogue.
    QSqlDatabase connection = db;
    connection.transaction();
    const auto endRead = qScopeGuard([&connection] { connection.rollback(); });
    // The total is passed to progress only; the loop itself stops at the end of the result, not at
    // this count.
    const int total = countRows(db, def);
    const int fieldCount = int(def.fields.size());

    Output out(path);
    QStringList header;
    for (const FieldDef& field : def.fields)
        header.append(field.name);
    Csv::appendRecord(out.buffer(), header);

    int done = 0;
    // Progress is asked at row 0 and then every 1024 rows. A false answer cancels the file, and
    // dumpTable returns the number of rows written until then.
    const auto stepOn = [&] {
        if (progress && (done & 1023) == 0 && !progress(done, total)) {
            out.cancel();
            return false;
        }
        return true;
    };

    if (sqlite3* raw = sqliteHandle(db)) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = selectAll(def).toUtf8();
        if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            throw OrdnixError(readError(def, QString::fromUtf8(sqlite3_errmsg(raw))));
        const auto finish = qScopeGuard([st] { sqlite3_finalize(st); });
        for (;;) {
            const int step = sqlite3_step(st);
            if (step == SQLITE_DONE)
                break;
            if (step != SQLITE_ROW)
                throw OrdnixError(readError(def, QString::fromUtf8(sqlite3_errmsg(raw))));
            if (!stepOn())
                return done;
            QByteArray& line = out.buffer();
            for (int f = 0; f < fieldCount; ++f) {
                if (f > 0)
                    line.append(Csv::separator);
                // A NULL column gets no text, so the cell stays empty between two separators.
                const int type = sqlite3_column_type(st, f);
                if (type == SQLITE_NULL)
                    continue;
                const FieldDef& field = def.fields[f];
                switch (field.type) {
                case FieldType::Blob: {
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, f));
                    line.append(QByteArray::fromRawData(bytes, sqlite3_column_bytes(st, f)).toBase64());
                    break;
                }
                case FieldType::Integer:
                case FieldType::Counter:
                case FieldType::Decimal:
                    // SQLite may store a value of any type in an integer field. A float is
                    // truncated by sqlite3_column_int64, and anything else is written as text.
                    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
                        line.append(QByteArray::number(qlonglong(sqlite3_column_int64(st, f))));
                    else
                        appendText(line, reinterpret_cast<const char*>(sqlite3_column_text(st, f)),
                                   sqlite3_column_bytes(st, f));
                    break;
                case FieldType::Float:
                    line.append(Csv::formatNumber(sqlite3_column_double(st, f)).toUtf8());
                    break;
                case FieldType::DateTime:
                    // Dates are stored as text, so they take the same conversion as in appendCell.
                    appendStoredDate(line, reinterpret_cast<const char*>(sqlite3_column_text(st, f)),
                                     sqlite3_column_bytes(st, f));
                    break;
                case FieldType::Text:
                case FieldType::Memo:
                    appendText(line, reinterpret_cast<const char*>(sqlite3_column_text(st, f)),
                               sqlite3_column_bytes(st, f));
                    break;
                }
            }
            // Each record ends with CR LF, on both read paths.
            line.append("\r\n", 2);
            ++done;
            out.flushSome();
        }
    } else {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(selectAll(def)))
            throw OrdnixError(readError(def, query.lastError().text()));
        while (query.next()) {
            if (!stepOn())
                return done;
            QByteArray& line = out.buffer();
            for (int f = 0; f < fieldCount; ++f) {
                if (f > 0)
                    line.append(Csv::separator);
                appendCell(line, def.fields[f], query.value(f));
            }
            line.append("\r\n", 2);
            ++done;
            out.flushSome();
        }
    }
    // commit flushes the rest and puts the file in place; a failure here throws. The last progress
    // call reports the final count, and its answer is ignored.
    out.commit();
    if (progress)
        progress(done, total);
    return done;
}

} // namespace CsvTable
