#include "data/LocateIndex.h"

#include <QVarLengthArray>

#include <iterator>
#include <utility>

namespace {

// Room for the text of a key value that is not a string.
struct KeyScratch
{
    char16_t digits[24];
    QString text;
};

// The text a key field is compared by. Strings, the common case, are read in place; whole
// numbers (counters are keys too) are written out as toString() would, without allocating.
QStringView keyText(const QVariant& value, KeyScratch& scratch)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return *static_cast<const QString*>(value.constData());
    case QMetaType::LongLong:
    case QMetaType::Int: {
        const qint64 number = value.typeId() == QMetaType::Int ? *static_cast<const int*>(value.constData())
                                                               : *static_cast<const qlonglong*>(value.constData());
        quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
        char16_t* const end = scratch.digits + std::size(scratch.digits);
        char16_t* p = end;
        do {
            *--p = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (number < 0)
            *--p = u'-';
        return QStringView(p, end - p);
    }
    default:
        scratch.text = value.toString();
        return scratch.text;
    }
}

size_t combineKeyHash(size_t hash, QStringView text)
{
    return qHash(text, hash) ^ (hash * 0x9E3779B97F4A7C15ULL);
}

} // namespace

void LocateIndex::drop()
{
    m_fields.clear();
    m_slots.clear();
    m_count = 0;
}

size_t LocateIndex::rowHash(const StoredRow& row) const
{
    size_t hash = 0;
    KeyScratch scratch;
    for (int field : m_fields)
        hash = combineKeyHash(hash, keyText(row.values[field], scratch));
    return hash;
}

bool LocateIndex::rowHasKey(const StoredRow& row, const QVariant* key) const
{
    KeyScratch a;
    KeyScratch b;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (keyText(row.values[m_fields[i]], a) != keyText(key[i], b))
            return false;
    }
    return true;
}

void LocateIndex::add(const Rows& rows, int row)
{
    if (size_t(m_count + 1) * 2 > m_slots.size()) {
        // Grow: the rows are put in again in table order, so the first of equal keys stays.
        size_t size = 64;
        while (size < size_t(m_count + 1) * 2)
            size *= 2;
        const std::vector<Slot> previous = std::exchange(m_slots, std::vector<Slot>(size * 2));
        m_count = 0;
        for (const Slot& slot : previous) {
            if (slot.row >= 0) {
                size_t i = slot.hash & (m_slots.size() - 1);
                while (m_slots[i].row >= 0)
                    i = (i + 1) & (m_slots.size() - 1);
                m_slots[i] = slot;
                ++m_count;
            }
        }
    }
    const StoredRow& r = rows[size_t(row)];
    const size_t hash = rowHash(r);
    QVarLengthArray<QVariant, 4> key;
    for (int field : std::as_const(m_fields))
        key.append(r.values[field]);
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].row >= 0) {
        if (m_slots[i].hash == hash && rowHasKey(rows[size_t(m_slots[i].row)], key.constData()))
            return; // an earlier row has this key
        i = (i + 1) & mask;
    }
    m_slots[i] = {hash, row};
    ++m_count;
}

void LocateIndex::build(const Rows& rows, const QList<int>& fields)
{
    drop();
    m_fields = fields;
    size_t size = 64;
    while (size < rows.size() * 2 + 2)
        size *= 2;
    m_slots.assign(size, Slot());
    for (size_t row = 0; row < rows.size(); ++row)
        add(rows, int(row));
}

int LocateIndex::find(const Rows& rows, const QVariant* key) const
{
    if (m_slots.empty())
        return -1;
    size_t hash = 0;
    KeyScratch scratch;
    for (int i = 0; i < m_fields.size(); ++i)
        hash = combineKeyHash(hash, keyText(key[i], scratch));
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].row >= 0; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.hash == hash && rowHasKey(rows[size_t(slot.row)], key))
            return slot.row;
    }
    return -1;
}
