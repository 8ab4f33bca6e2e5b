/*
 * Holds a table's rows column by column. Texts are stored as numbers into a TextPool that keeps
 * each distinct UTF-8 text once; integers and dates are stored as 64-bit values and floats as
 * their bits, each with a presence flag. Opened on a RowStore, the set first reads only the
 * rowids. Rows are then read a page at a time through readRange when one of their values is first
 * asked for, or whole columns through readColumn. m_rowRead and each column's complete flag record
 * what is already in memory. A column's vectors are allocated only when it first receives a value,
 * and seek and find rely on m_rowIds being in ascending order.
 */
#include "data/RowSet.h"

#include "data/RowStore.h"
#include "platform/OrdnixError.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>

namespace {

// Each pool block holds 1 MiB of length-prefixed texts.
constexpr qsizetype BlockSize = 1 << 20;
// Rows read together when one of them is first asked for: a few around a row reached by a jump
// (a sorted grid shows rows from all over the table), many more ahead when the rows are taken in
// order (a grid scrolled down, a run over every record).
constexpr int JumpRows = 8;
constexpr int RunRows = 512;

// Reads the four-byte length in front of a pooled text, using memcpy since a span may start at any
// byte offset.
quint32 lengthAt(const char* span)
{
    quint32 size;
    std::memcpy(&size, span, sizeof size);
    return size;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TextPool

TextPool::TextPool()
{
    clear();
}

void TextPool::clear()
{
    m_blocks.clear();
    m_blockUsed = m_blockSize = 0;
    m_spans.assign(1, nullptr); // number 0 is NULL
    // Slot value 0 marks a free slot; since no text gets number 0, a used slot is never 0.
    m_slots.assign(64, 0);
}

size_t TextPool::hashOf(const char* utf8, qsizetype size)
{
    // Upper bits matter too: they are kept in the slots.
    const quint64 hash = qHashBits(utf8, size_t(size), 0x5f3759df);
    return size_t(hash ^ (hash << 32) ^ (hash * 0x9E3779B97F4A7C15ULL));
}

quint64 TextPool::slotOf(size_t hash, quint32 id)
{
    // A slot keeps the upper 32 bits of the hash beside the text's number in the lower 32, so most
    // mismatches are rejected without reading the text.
    return (quint64(hash) & 0xFFFFFFFF00000000ULL) | id;
}

char* TextPool::place(qsizetype size)
{
    const qsizetype need = size + qsizetype(sizeof(quint32));
    // Each text takes its length plus four bytes. Blocks are never reallocated, so span pointers
    // stay valid until clear.
    if (m_blocks.empty() || m_blockUsed + need > m_blockSize) {
        // A text larger than a block gets a block of its own.
        m_blockSize = std::max(BlockSize, need);
        m_blocks.push_back(std::make_unique<char[]>(size_t(m_blockSize)));
        m_blockUsed = 0;
    }
    char* at = m_blocks.back().get() + m_blockUsed;
    m_blockUsed += need;
    return at;
}

void TextPool::rehash(size_t slotCount)
{
    m_slots.assign(slotCount, 0);
    const size_t mask = slotCount - 1;
    // Every text is placed again in number order, including the one just interned.
    for (quint32 id = 1; id < m_spans.size(); ++id) {
        const char* span = m_spans[id];
        const size_t hash = hashOf(span + sizeof(quint32), lengthAt(span));
        size_t i = hash & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = slotOf(hash, id);
    }
}

bool TextPool::holds(quint64 slot, size_t hash, const char* utf8, qsizetype size) const
{
    // The stored upper hash bits are compared first, then the length and the bytes.
    if ((slot >> 32) != (quint64(hash) >> 32))
        return false;
    const char* span = m_spans[quint32(slot)];
    return lengthAt(span) == quint32(size) &&
           (size == 0 || std::memcmp(span + sizeof(quint32), utf8, size_t(size)) == 0);
}

quint32 TextPool::find(const char* utf8, qsizetype size) const
{
    const size_t hash = hashOf(utf8, size);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i] != 0; i = (i + 1) & mask) {
        if (holds(m_slots[i], hash, utf8, size))
            return quint32(m_slots[i]);
    }
    return Null;
}

quint32 TextPool::intern(const char* utf8, qsizetype size)
{
    const size_t hash = hashOf(utf8, size);
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    for (; m_slots[i] != 0; i = (i + 1) & mask) {
        if (holds(m_slots[i], hash, utf8, size))
            return quint32(m_slots[i]);
    }
    char* span = place(size);
    const quint32 length = quint32(size);
    std::memcpy(span, &length, sizeof length);
    if (size > 0)
        std::memcpy(span + sizeof length, utf8, size_t(size));
    const auto id = quint32(m_spans.size());
    m_spans.push_back(span);
    // Keeps the slots at most half full: with 64 slots, the 32nd text makes 33 spans, 66 > 64
    // triggers growth, and the table becomes 128 slots. rehash then places the new text; otherwise
    // it goes into the free slot where the probe ended.
    if (m_spans.size() * 2 > m_slots.size()) {
        rehash(m_slots.size() * 2);
    } else {
        m_slots[i] = slotOf(hash, id);
    }
    return id;
}

quint32 TextPool::intern(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return intern(utf8.constData(), utf8.size());
}

QByteArrayView TextPool::bytes(quint32 id) const
{
    // Null, or a number beyond the pool, gives an empty view.
    if (id == Null || id >= m_spans.size())
        return {};
    const char* span = m_spans[id];
    return QByteArrayView(span + sizeof(quint32), lengthAt(span));
}

QString TextPool::text(quint32 id) const
{
    if (id == Null || id >= m_spans.size())
        return {};
    const char* span = m_spans[id];
    const quint32 size = lengthAt(span);
    // An empty text becomes an empty but non-null QString, kept apart from the null QString
    // returned for Null.
    return size == 0 ? QString(QLatin1String("")) : QString::fromUtf8(span + sizeof(quint32), size);
}

// ---------------------------------------------------------------------------------------------
// RowSet

RowSet::RowSet(const TableDef& definition)
{
    m_columns.resize(size_t(definition.fields.size()));
    for (int i = 0; i < definition.fields.size(); ++i) {
        Column& column = m_columns[size_t(i)];
        switch (definition.fields[i].type) {
        case FieldType::Text:
        case FieldType::Memo:
            column.kind = Kind::Text;
            break;
        case FieldType::Integer:
        case FieldType::Counter:
        case FieldType::Decimal:
        case FieldType::DateTime:
            // A DateTime is held as a packed 64-bit number.
            column.kind = Kind::Number;
            break;
        case FieldType::Float:
            column.kind = Kind::Real;
            break;
        case FieldType::Blob:
            // Blobs are never held: a None column stays unallocated and reads as NULL.
            column.kind = Kind::None;
            break;
        }
    }
}

void RowSet::openKeys(RowStore* store)
{
    // clear also drops the store, which is set again once the keys are read.
    clear();
    m_rowIds = store->readKeys();
    m_store = store;
    // No row is read yet, and only Blob columns count as complete, as they are never filled.
    m_rowRead.assign(m_rowIds.size(), false);
    for (Column& column : m_columns)
        column.complete = column.kind == Kind::None;
}

void RowSet::readColumns(const QList<int>& fields)
{
    if (!m_store)
        return;
    for (int field : fields) {
        Column& column = m_columns[size_t(field)];
        if (column.complete)
            continue;
        m_store->readColumn(*this, field);
        // Once complete, ensureRow no longer reads pages for this field.
        column.complete = true;
    }
}

void RowSet::ensureRow(int row, int field) const
{
    // Nothing to read without a store, for a row already read, or when the requested field is
    // complete; field -1 asks for the whole row.
    if (!m_store || m_rowRead[size_t(row)] || (field >= 0 && m_columns[size_t(field)].complete))
        return;
    try {
        // readPage changes only the cache behind the const accessors.
        const_cast<RowSet*>(this)->readPage(row);
    } catch (const OrdnixError&) {
        // Shown as empty for now; asked for again, the row is read again.
    }
}

void RowSet::readPage(int row)
{
    // A row just after the last page continues a run; any other row is a jump. Example: row 21 as
    // a jump reads rows 16 to 23; asking next for row 24 reads 24 to 535, capped at the table's
    // size.
    const bool onward = row == m_nextRow;
    const int first = onward ? row : row - row % JumpRows;
    const int last = std::min(first + (onward ? RunRows : JumpRows), size()) - 1;
    m_nextRow = last + 1;
    // The bounds are rowids, and the rows between them come back in key order, so seek moves
    // forward from at.
    const std::vector<StoredRow> stored = m_store->readRange(m_rowIds[size_t(first)], m_rowIds[size_t(last)]);
    int at = first;
    for (const StoredRow& values : stored) {
        const int found = seek(values.rowId, at);
        if (found < 0)
            continue; // come in meanwhile: the change feed brings it
        at = found;
        // A row already read, or filled by setValues, keeps its values.
        if (m_rowRead[size_t(at)])
            continue;
        for (size_t field = 0; field < m_columns.size(); ++field) {
            // Complete columns already hold their values and are not overwritten.
            if (!m_columns[field].complete)
                fillAt(at, int(field), values.values.value(qsizetype(field)));
        }
    }
    // Rows gone meanwhile stay empty until the change feed takes them out.
    for (int i = first; i <= last; ++i)
        m_rowRead[size_t(i)] = true;
}

int RowSet::seek(qint64 rowId, int from) const
{
    // Filling in key order, the key sought is most often the next one.
    for (int i = std::max(from, 0); i < std::min(from + 2, size()); ++i) {
        if (m_rowIds[size_t(i)] == rowId)
            return i;
    }
    // Only rows from from onward are searched; a rowid before from gives -1.
    const auto it = std::lower_bound(m_rowIds.begin() + std::clamp(from, 0, size()), m_rowIds.end(), rowId);
    return it != m_rowIds.end() && *it == rowId ? int(it - m_rowIds.begin()) : -1;
}

int RowSet::lowerBound(qint64 rowId) const
{
    return int(std::lower_bound(m_rowIds.begin(), m_rowIds.end(), rowId) - m_rowIds.begin());
}

int RowSet::find(qint64 rowId) const
{
    const int row = lowerBound(rowId);
    return row < size() && m_rowIds[size_t(row)] == rowId ? row : -1;
}

bool RowSet::holds(const Column& column) const
{
    // A column counts as held once its vectors are allocated; an unheld column reads as NULL in
    // every row.
    return column.kind == Kind::Text ? !column.ids.empty() : !column.numbers.empty();
}

bool RowSet::isNull(int row, int field) const
{
    ensureRow(row, field);
    const Column& column = m_columns[size_t(field)];
    if (!holds(column))
        return true;
    // Text NULL is the pool's Null number; numbers need the separate present flag, since 0 is a
    // valid value.
    return column.kind == Kind::Text ? column.ids[size_t(row)] == TextPool::Null : !column.present[size_t(row)];
}

quint32 RowSet::textId(int row, int field) const
{
    ensureRow(row, field);
    const Column& column = m_columns[size_t(field)];
    return column.kind == Kind::Text && holds(column) ? column.ids[size_t(row)] : TextPool::Null;
}

qint64 RowSet::number(int row, int field) const
{
    ensureRow(row, field);
    const Column& column = m_columns[size_t(field)];
    // Text columns give 0 here; Real columns give their raw bits.
    return column.kind != Kind::Text && holds(column) ? column.numbers[size_t(row)] : 0;
}

QVariant RowSet::value(int row, int field) const
{
    ensureRow(row, field);
    const Column& column = m_columns[size_t(field)];
    if (!holds(column))
        return {};
    switch (column.kind) {
    case Kind::Text: {
        const quint32 id = column.ids[size_t(row)];
        return id == TextPool::Null ? QVariant() : QVariant(m_texts.text(id));
    }
    case Kind::Number:
        return column.present[size_t(row)] ? QVariant(qlonglong(column.numbers[size_t(row)])) : QVariant();
    case Kind::Real: {
        if (!column.present[size_t(row)])
            return {};
        double value;
        std::memcpy(&value, &column.numbers[size_t(row)], sizeof value);
        return value;
    }
    case Kind::None:
        break;
    }
    return {};
}

QList<QVariant> RowSet::values(int row) const
{
    // One page read covers the whole row before the per-field reads, which then find it already
    // read.
    ensureRow(row, -1);
    QList<QVariant> out(qsizetype(m_columns.size()));
    for (size_t field = 0; field < m_columns.size(); ++field)
        out[qsizetype(field)] = value(row, int(field));
    return out;
}

void RowSet::materialize(Column& column)
{
    if (holds(column))
        return;
    if (column.kind == Kind::Text) {
        column.ids.assign(m_rowIds.size(), TextPool::Null);
    } else {
        column.numbers.assign(m_rowIds.size(), 0);
        column.present.assign(m_rowIds.size(), false);
    }
}

void RowSet::setText(int row, Column& column, quint32 id)
{
    // Storing NULL in a column not yet held leaves it unallocated.
    if (id == TextPool::Null && !holds(column))
        return;
    materialize(column);
    column.ids[size_t(row)] = id;
}

void RowSet::setBits(int row, Column& column, qint64 bits)
{
    materialize(column);
    column.numbers[size_t(row)] = bits;
    column.present[size_t(row)] = true;
}

void RowSet::setNull(int row, Column& column)
{
    if (!holds(column))
        return;
    if (column.kind == Kind::Text) {
        column.ids[size_t(row)] = TextPool::Null;
    } else {
        column.numbers[size_t(row)] = 0;
        column.present[size_t(row)] = false;
    }
}

void RowSet::setValue(int row, int field, const QVariant& stored)
{
    ensureRow(row, -1); // the other fields, before this one is no longer what the catalogue holds
    // Reading first also marks the row read, so no later page read overwrites the value set here.
    fillAt(row, field, stored);
}

void RowSet::fillAt(int row, int field, const QVariant& stored)
{
    Column& column = m_columns[size_t(field)];
    // An invalid value, a NULL, and any value for a Blob column all store NULL.
    if (!stored.isValid() || stored.isNull() || column.kind == Kind::None) {
        setNull(row, column);
        return;
    }
    switch (column.kind) {
    case Kind::Text:
        // Every text goes through the pool, so equal texts share one number.
        setText(row, column, m_texts.intern(stored.toString()));
        break;
    case Kind::Number:
        setBits(row, column, stored.toLongLong());
        break;
    case Kind::Real: {
        const double value = stored.toDouble();
        qint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        setBits(row, column, bits);
        break;
    }
    case Kind::None:
        break;
    }
}

void RowSet::setValues(int row, const QList<QVariant>& stored)
{
    for (size_t field = 0; field < m_columns.size(); ++field)
        fillAt(row, int(field), stored.value(qsizetype(field)));
    // With no store there is no m_rowRead to mark.
    if (m_store)
        m_rowRead[size_t(row)] = true;
}

void RowSet::insert(int at, qint64 rowId, const QList<QVariant>& stored)
{
    m_rowIds.insert(m_rowIds.begin() + at, rowId);
    // A row inserted locally counts as read, so no page read overwrites it.
    if (m_store)
        m_rowRead.insert(m_rowRead.begin() + at, true);
    for (Column& column : m_columns) {
        // Unheld columns stay unallocated; setValues allocates one if a value needs it.
        if (!holds(column))
            continue;
        if (column.kind == Kind::Text) {
            column.ids.insert(column.ids.begin() + at, TextPool::Null);
        } else {
            column.numbers.insert(column.numbers.begin() + at, 0);
            column.present.insert(column.present.begin() + at, false);
        }
    }
    setValues(at, stored);
}

void RowSet::erase(int row)
{
    m_rowIds.erase(m_rowIds.begin() + row);
    if (m_store)
        m_rowRead.erase(m_rowRead.begin() + row);
    for (Column& column : m_columns) {
        if (!holds(column))
            continue;
        if (column.kind == Kind::Text) {
            column.ids.erase(column.ids.begin() + row);
        } else {
            column.numbers.erase(column.numbers.begin() + row);
            column.present.erase(column.present.begin() + row);
        }
    }
}

void RowSet::clear()
{
    m_rowIds = {};
    // Without a store every column counts as complete, so ensureRow reads nothing.
    m_store = nullptr;
    m_rowRead = {};
    m_nextRow = -1;
    for (Column& column : m_columns) {
        column.complete = true;
        column.ids = {};
        column.numbers = {};
        column.present = {};
        // The recent entries hold pool numbers, so they are reset along with the pool.
        column.recent.fill(TextPool::Null);
    }
    m_texts.clear();
}

void RowSet::appendNulls(qint64 rowId)
{
    // Each held column gets a NULL entry for the new row.
    m_rowIds.push_back(rowId);
    if (m_store)
        m_rowRead.push_back(true);
    for (Column& column : m_columns) {
        if (!holds(column))
            continue;
        if (column.kind == Kind::Text) {
            column.ids.push_back(TextPool::Null);
        } else {
            column.numbers.push_back(0);
            column.present.push_back(false);
        }
    }
}

void RowSet::setTextAt(int row, int field, const char* utf8, qsizetype length)
{
    Column& column = m_columns[size_t(field)];
    // A cheap probe from the length and the first, last and middle bytes picks one remembered text
    // number per column; for "abc" it is 3·31 + 97 + 99·7 + 98·13 = 2157 before the modulo.
    size_t probe = size_t(length) * 31;
    if (length > 0)
        probe += uchar(utf8[0]) + uchar(utf8[length - 1]) * 7u + uchar(utf8[length / 2]) * 13u;
    quint32& recent = column.recent[probe % column.recent.size()];
    const QByteArrayView known = m_texts.bytes(recent);
    // Only when the remembered text differs is the pool searched, and the probe's entry then
    // remembers the new number.
    if (recent == TextPool::Null || known.size() != length ||
        (length > 0 && std::memcmp(known.data(), utf8, size_t(length)) != 0))
        recent = m_texts.intern(utf8, length);
    setText(row, column, recent);
}

void RowSet::setNumberAt(int row, int field, qint64 value)
{
    setBits(row, m_columns[size_t(field)], value);
}

void RowSet::setRealAt(int row, int field, double value)
{
    qint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The double is kept as its bits in the numbers vector, which value() copies back into a
    // double.
    setBits(row, m_columns[size_t(field)], bits);
}
