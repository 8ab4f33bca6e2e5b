/*
 * Implements the locate index. Each key field's value becomes a Part: the pool number of a text,
 * or the stored bits of a number. The Parts are hashed into 32 bits, and rows sit in a
 * linear-probing table of slots that hold that hash and the row. The full key is compared only
 * when a slot's hash matches. put keeps the first row of each key, so find returns the earliest
 * one.
 */
#include "data/LocateIndex.h"

#include <QVarLengthArray>

#include <cstring>
#include <utility>

void LocateIndex::drop()
{
    m_fields.clear();
    m_slots = {};
    m_count = 0;
}

LocateIndex::Part LocateIndex::rowPart(const RowSet& rows, int row, int field) const
{
    if (rows.isText(field)) {
        const quint32 id = rows.textId(row, field);
        // An empty text gives the same absent Part as NULL, so the two are one key.
        if (id == TextPool::Null || rows.texts().bytes(id).isEmpty())
            return {};
        return {id, true};
    }
    if (rows.isNull(row, field))
        return {};
    return {quint64(rows.number(row, field)), true};
}

quint32 LocateIndex::hashOf(const Part* parts, int count)
{
    quint64 hash = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < count; ++i) {
        // An absent Part and a present zero mix in different values, so they hash apart.
        hash ^= parts[i].value + (parts[i].present ? 0x632BE59BD9B4E019ULL : 0) + (hash << 6) + (hash >> 2);
        hash *= 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 33;
    }
    return quint32(hash ^ (hash >> 32));
}

quint32 LocateIndex::rowHash(const RowSet& rows, int row) const
{
    QVarLengthArray<Part, 4> parts;
    for (int field : m_fields)
        parts.append(rowPart(rows, row, field));
    return hashOf(parts.constData(), int(parts.size()));
}

bool LocateIndex::rowHasKey(const RowSet& rows, int row, const Part* key) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!(rowPart(rows, row, m_fields[i]) == key[i]))
            return false;
    }
    return true;
}

void LocateIndex::put(const RowSet& rows, int row, quint32 hash)
{
    QVarLengthArray<Part, 4> key;
    for (int field : std::as_const(m_fields))
        key.append(rowPart(rows, row, field));
    // m_slots.size() is a power of two, so masking wraps the probe around the table.
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].row >= 0) {
        if (m_slots[i].hash == hash && rowHasKey(rows, m_slots[i].row, key.constData()))
            return; // an earlier row has this key
        i = (i + 1) & mask;
    }
    m_slots[i] = {hash, row};
    ++m_count;
}

void LocateIndex::add(const RowSet& rows, int row)
{
    // Example: with 64 slots and 32 rows, the 33rd row needs 66 > 64, so size becomes 128 and the
    // table is rebuilt with 256 slots.
    if (size_t(m_count + 1) * 2 > m_slots.size()) {
        // Grow: the rows are put in again in table order, so the first of equal keys stays.
        size_t size = 64;
        while (size < size_t(m_count + 1) * 2)
            size *= 2;
        const std::vector<Slot> previous = std::exchange(m_slots, std::vector<Slot>(size * 2));
        m_count = 0;
        for (const Slot& slot : previous) {
            if (slot.row >= 0) {
                // Old slots are placed by their stored hash without comparing keys, because no two
                // of them share a key.
                size_t i = slot.hash & (m_slots.size() - 1);
                while (m_slots[i].row >= 0)
                    i = (i + 1) & (m_slots.size() - 1);
                m_slots[i] = slot;
                ++m_count;
            }
        }
    }
    put(rows, row, rowHash(rows, row));
}

void LocateIndex::build(const RowSet& rows, const QList<int>& fields)
{
    drop();
    m_fields = fields;
    size_t size = 64;
    // Starts at 64 and doubles until it holds at least twice the rows plus two: 100 rows need 202
    // and get 256 slots.
    while (size < size_t(rows.size()) * 2 + 2)
        size *= 2;
    m_slots.assign(size, Slot());
    for (int row = 0; row < rows.size(); ++row)
        put(rows, row, rowHash(rows, row));
}

int LocateIndex::find(const RowSet& rows, const QVariant* key) const
{
    if (m_slots.empty())
        return -1;
    QVarLengthArray<Part, 4> parts;
    for (int i = 0; i < m_fields.size(); ++i) {
        const int field = m_fields[i];
        const QVariant& value = key[i];
        if (!value.isValid() || value.isNull()) {
            parts.append({});
        } else if (rows.isText(field)) {
            const QByteArray utf8 = value.toString().toUtf8();
            if (utf8.isEmpty()) {
                parts.append({});
                continue;
            }
            // find, not intern: a text absent from the pool cannot be in any row, so the search
            // ends here without adding it.
            const quint32 id = rows.texts().find(utf8.constData(), utf8.size());
            if (id == TextPool::Null)
                return -1; // no row holds this text
            parts.append({id, true});
        } else if (value.typeId() == QMetaType::Double) {
            const double number = value.toDouble();
            quint64 bits;
            std::memcpy(&bits, &number, sizeof bits);
            parts.append({bits, true});
        } else {
            parts.append({quint64(value.toLongLong()), true});
        }
    }
    const quint32 hash = hashOf(parts.constData(), int(parts.size()));
    const size_t mask = m_slots.size() - 1;
    // The probe ends at the first free slot, since slots are only ever filled, never freed,
    // between builds.
    for (size_t i = hash & mask; m_slots[i].row >= 0; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.hash == hash && rowHasKey(rows, slot.row, parts.constData()))
            return slot.row;
    }
    return -1;
}
