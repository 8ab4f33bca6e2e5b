#pragma once

#include "data/RowSet.h"

#include <QList>
#include <QVariant>

#include <vector>

// The index behind a table object's locate: open addressing over row positions, keyed by a hash
// of the key fields' values as the rows keep them (a text by its number in the pool), so that a
// search by (Dateipfad, Dateiname) is one probe, not a scan. A NULL text and an empty one are the
// same key. It covers one list of fields at a time. Rows only ever join at the end; anything
// else that moves rows drops the index, and the next search builds it again.
class LocateIndex
{
public:
    const QList<int>& fields() const { return m_fields; }
    bool covers(const QList<int>& fields) const { return !m_slots.empty() && m_fields == fields; }
    bool contains(int field) const { return m_fields.contains(field); }
    void drop();
    void build(const RowSet& rows, const QList<int>& fields);
    // Adds a row appended at the end; an earlier row with the same key keeps its place.
    void add(const RowSet& rows, int row);
    bool isBuilt() const { return !m_slots.empty(); }
    // The first row, in table order, whose key fields equal key (one stored value per field).
    int find(const RowSet& rows, const QVariant* key) const;

private:
    struct Part
    {
        quint64 value = 0;
        bool present = false;
        bool operator==(const Part& other) const
        {
            return present == other.present && (!present || value == other.value);
        }
    };
    struct Slot
    {
        quint32 hash = 0;
        qint32 row = -1; // -1: free
    };
    Part rowPart(const RowSet& rows, int row, int field) const;
    quint32 rowHash(const RowSet& rows, int row) const;
    static quint32 hashOf(const Part* parts, int count);
    bool rowHasKey(const RowSet& rows, int row, const Part* key) const;
    void put(const RowSet& rows, int row, quint32 hash);

    QList<int> m_fields;
    std::vector<Slot> m_slots; // size a power of two, at most half full
    int m_count = 0;
};
