/*
 * Converts field values between three forms: the typed values callers use, the stored values kept
 * in memory, and the text or numbers the database holds. Date-times are kept in memory as a packed
 * number, written to the database as text, and parsed back through a fixed-position fast path with
 * an ISO fallback. Reads of any cell go through storedAt, which picks the edit buffer, a small
 * picture cache or the row set. The Qt table-model overrides build on those reads, and setData
 * writes one cell at a time through moveTo, setValue and post.
 */
#include "data/TableObject.h"

#include "data/RowStore.h"
#include "platform/OrdnixError.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <cstdio>

// The values of a table object: conversions between the values the program works with, those
// kept in memory and those the database stores; reading the values of any row; and the table
// as views see it, a model of rows and fields.

namespace {

// Reads count decimal digits starting at from and returns their value; on the first non-digit it
// clears *ok and returns 0. It never sets *ok to true, so callers can chain several reads and
// check the flag once. The caller must make sure from + count does not pass the end of the text.
int digits(const QString& text, int from, int count, bool* ok)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            *ok = false;
            return 0;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

// In memory a date-time is its local clock reading packed as the number yyyyMMddHHmmsszzz: no
// time-zone arithmetic, no text on the heap, and it sorts like the time it stands for. In the
// database it is the text "yyyy-MM-ddTHH:mm:ss.zzz".
qint64 TableObject::packDateTime(const QDateTime& dateTime)
{
    // An invalid input packs to 0, and readers elsewhere in this file treat 0 as no value.
    if (!dateTime.isValid())
        return 0;
    // Other time specs are converted first, so the packed number is always the local clock
    // reading.
    const QDateTime local = dateTime.timeSpec() == Qt::LocalTime ? dateTime : dateTime.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Each field takes two decimal digits, except seconds and milliseconds, which share five; for
    // example minute 4, second 5, ms 6 make the number end in 0405006, and the year sits above the
    // 10^13 place.
    return ((((qint64(d.year()) * 100 + d.month()) * 100 + d.day()) * 100 + t.hour()) * 100 + t.minute()) * 100000 +
           t.second() * 1000 + t.msec();
}

namespace {

struct ClockReading
{
    int year, month, day, hour, minute, second, ms;
};

// Undoes the packing by peeling 3 digits for milliseconds, then 2 digits for each field up to the
// month; the year is whatever is left. Any qint64 is accepted, so a bad number simply yields
// fields out of range.
ClockReading split(qint64 packed)
{
    ClockReading r{};
    r.ms = int(packed % 1000);
    packed /= 1000;
    r.second = int(packed % 100);
    packed /= 100;
    r.minute = int(packed % 100);
    packed /= 100;
    r.hour = int(packed % 100);
    packed /= 100;
    r.day = int(packed % 100);
    packed /= 100;
    r.month = int(packed % 100);
    r.year = int(packed / 100);
    return r;
}

} // namespace

QDateTime TableObject::unpackDateTime(qint64 packed)
{
    const ClockReading r = split(packed);
    // The result has the default local time spec; out-of-range fields, as from packed 0, give an
    // invalid QDate and so an invalid QDateTime.
    return QDateTime(QDate(r.year, r.month, r.day), QTime(r.hour, r.minute, r.second, r.ms));
}

QString TableObject::packedToText(qint64 packed)
{
    const ClockReading r = split(packed);
    char buffer[48];
    // 48 bytes hold the longest possible output even for full-width ints; packed 0 formats as
    // all-zero digits.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", r.year, r.month, r.day, r.hour, r.minute,
                  r.second, r.ms);
    return QString::fromLatin1(buffer);
}

// Fast path for the stored layout: only the digit positions are read and the separators between
// them are not checked. Text of 10 to 18 characters is taken as a date at midnight, and 19 to 22
// characters as having no milliseconds.
qint64 TableObject::packStoredText(const QString& text)
{
    // Anything shorter than the date part cannot be read and counts as no value.
    if (text.size() < 10)
        return 0;
    bool ok = true;
    const int year = digits(text, 0, 4, &ok);
    const int month = digits(text, 5, 2, &ok);
    const int day = digits(text, 8, 2, &ok);
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (text.size() >= 19) {
        hour = digits(text, 11, 2, &ok);
        minute = digits(text, 14, 2, &ok);
        second = digits(text, 17, 2, &ok);
        if (text.size() >= 23)
            ms = digits(text, 20, 3, &ok);
    }
    if (ok && QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second, ms))
        return ((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100000 + second * 1000 + ms;
    // Fallback for other ISO forms, such as one with a zone offset; these are converted to local
    // time by packDateTime. When this fails too, the result is 0.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    return parsed.isValid() ? packDateTime(parsed) : 0;
}

QString TableObject::storedDateTime(const QDateTime& dateTime)
{
    // An invalid date-time is written as an empty string, not as the all-zero text.
    if (!dateTime.isValid())
        return {};
    return packedToText(packDateTime(dateTime));
}

QDateTime TableObject::parseStoredDateTime(const QString& text)
{
    const qint64 packed = packStoredText(text);
    // A packed 0 means the text could not be read and gives an invalid QDateTime.
    return packed ? unpackDateTime(packed) : QDateTime();
}

QVariant TableObject::toStored(FieldType type, const QVariant& value)
{
    // A missing or null value is stored as a null QVariant whatever the field type.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
        return value.toString();
    case FieldType::Blob:
        return value.toByteArray();
    case FieldType::Integer:
    case FieldType::Counter:
    // Decimal fields are also stored as whole numbers here.
    case FieldType::Decimal: {
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            bool ok = false;
            // The current locale's format is tried first, then the C format; if both fail, the
            // error names the trimmed text.
            const qlonglong number = QLocale().toLongLong(text, &ok);
            if (ok)
                return number;
            const qlonglong plain = text.toLongLong(&ok);
            if (!ok)
                throw OrdnixError(QStringLiteral("„%1“ ist keine gültige ganze Zahl.").arg(text));
            return plain;
        }
        return value.toLongLong();
    }
    case FieldType::Float: {
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            bool ok = false;
            // Same order as for whole numbers: locale first, then the C format, and an error if
            // neither parses.
            double number = QLocale().toDouble(text, &ok);
            if (!ok)
                number = text.toDouble(&ok);
            if (!ok)
                throw OrdnixError(QStringLiteral("„%1“ ist keine gültige Zahl.").arg(text));
            return number;
        }
        return value.toDouble();
    }
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            return dt.isValid() ? QVariant(packDateTime(dt)) : QVariant();
        }
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().isValid() ? QVariant(packDateTime(QDateTime(value.toDate(), QTime(0, 0))))
                                            : QVariant();
        // A qint64 is taken to be already packed and passes through unchanged.
        if (value.typeId() == QMetaType::LongLong)
            return value;
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            // The day-first formats run from longest to shortest, and each must match the whole
            // text. The stored layout is tried after them.
            for (const QString& format : {QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("dd.MM.yyyy HH:mm"),
                                          QStringLiteral("dd.MM.yyyy")}) {
                const QDateTime parsed = QDateTime::fromString(text, format);
                if (parsed.isValid())
                    return packDateTime(parsed);
            }
            if (const qint64 packed = packStoredText(text))
                return packed;
            throw OrdnixError(QStringLiteral("„%1“ ist kein gültiges Datum.").arg(text));
        }
        // A date-time field given any other value type stores no value.
        return {};
    }
    // Field types not listed above are stored unchanged.
    return value;
}

QVariant TableObject::toTyped(FieldType type, const QVariant& stored)
{
    if (!stored.isValid())
        return {};
    switch (type) {
    case FieldType::DateTime:
        // A null stored value reads as 0 here and so unpacks to an invalid QDateTime.
        return unpackDateTime(stored.toLongLong());
    default:
        return stored;
    }
}

// ---------------------------------------------------------------------------------------------
// Values

void TableObject::loadBlob(int row, int field) const
{
    // Uncommitted rows, such as the row being inserted, have nothing in the store to read.
    if (!isCommitted(row) || !m_store)
        return;
    // The cache is keyed by row id, so it stays valid while rows move in the view.
    const qint64 rowId = m_rows.rowId(row);
    // A cached entry counts even when it holds an invalid value, so a failed read is not retried
    // until the cache is cleared.
    if (const auto it = m_blobs.constFind(rowId); it != m_blobs.constEnd() && it->contains(field))
        return;
    // Pictures are read when they are shown. Only a few stay: browsing a large table must not
    // gather them all in memory, and every one of them is in the database.
    if (m_blobs.size() >= 64)
        m_blobs.clear();
    // Read while views paint: a picture that cannot be read shows as none, as an empty one does.
    QVariant value;
    try {
        value = m_store->readField(rowId, field);
    } catch (const OrdnixError&) {
    }
    m_blobs[rowId].insert(field, value);
}

QVariant TableObject::storedAt(int row, int field) const
{
    if (field < 0 || field >= m_def.fields.size())
        return {};
    // The current row in Edit or Insert reads from the edit buffer. The one exception is an
    // unmodified picture field in Edit, which falls through and is read as committed.
    if ((m_state == State::Edit || m_state == State::Insert) && row == m_current &&
        !(m_state == State::Edit && m_def.fields[field].type == FieldType::Blob && !m_modified.testBit(field)))
        return m_buffer.value(field);
    // The insert row lies beyond the committed rows; when it is not the current row it reads as no
    // value.
    if (!isCommitted(row))
        return {};
    if (m_def.fields[field].type == FieldType::Blob) {
        loadBlob(row, field);
        return m_blobs.value(m_rows.rowId(row)).value(field);
    }
    return m_rows.value(row, field);
}

void TableObject::readColumns(const QList<int>& fields) const
{
    try {
        // The cast lets const readers preload columns; read errors are dropped here.
        const_cast<RowSet&>(m_rows).readColumns(fields);
    } catch (const OrdnixError&) {
    }
}

QVariant TableObject::valueAt(int row, int field) const
{
    if (field < 0 || field >= m_def.fields.size())
        return {};
    return toTyped(m_def.fields[field].type, storedAt(row, field));
}

QVariant TableObject::value(int field) const
{
    // No current row reads as null for every field.
    if (m_current < 0)
        return {};
    return valueAt(m_current, field);
}

QVariant TableObject::value(const QString& field) const
{
    // A name whose index falls outside the fields reads as null through the range check in
    // valueAt.
    return value(fieldIndex(field));
}

QString TableObject::displayText(int row, int field) const
{
    // A field out of range gives an invalid value here and returns before the field list is
    // indexed.
    const QVariant stored = storedAt(row, field);
    if (!stored.isValid())
        return {};
    switch (m_def.fields[field].type) {
    case FieldType::Float: {
        const double v = stored.toDouble();
        // Whole values below 10^15 print as plain integers with no group separators, so 3.0 shows
        // as "3". Other values use up to 15 significant digits in the locale's format.
        if (std::floor(v) == v && std::fabs(v) < 1e15)
            return QString::number(qint64(v));
        return QLocale().toString(v, 'g', 15);
    }
    case FieldType::DateTime: {
        const QDateTime dt = unpackDateTime(stored.toLongLong());
        if (!dt.isValid())
            return stored.toString();
        // A midnight time is shown as the date alone.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case FieldType::Blob:
        // Picture bytes are never shown as text, only a fixed marker when there are any.
        return stored.toByteArray().isEmpty() ? QString() : QStringLiteral("(Bild)");
    default:
        return stored.toString();
    }
}

void TableObject::emitRowChanged(int row)
{
    // Nothing is emitted while controls are disabled, and rows outside the model are ignored.
    if (controlsDisabled() || row < 0 || row >= rowCount())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// ---------------------------------------------------------------------------------------------
// Model

int TableObject::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // In Insert state the model shows one extra row after the committed ones.
    return int(m_rows.size()) + (m_state == State::Insert ? 1 : 0);
}

int TableObject::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_def.fields.size());
}

QVariant TableObject::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return valueAt(index.row(), index.column());
    // RawRole gives the in-memory form, so a date-time comes back as the packed number.
    case RawRole:
        return storedAt(index.row(), index.column());
    default:
        return {};
    }
}

bool TableObject::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Every accepted edit moves to its row and posts at once, so each cell edit is written on its
    // own.
    moveTo(index.row());
    setValue(index.column(), value);
    post();
    return true;
}

Qt::ItemFlags TableObject::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Counter columns and read-only tables are never editable.
    if (m_def.fields[index.column()].type != FieldType::Counter && !m_readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TableObject::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Horizontal headers show the field names; all other requests go to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_def.fields.size())
        return m_def.fields[section].name;
    return QAbstractTableModel::headerData(section, orientation, role);
}
