#pragma once

#include "data/RowStore.h"

#include <QList>
#include <QVariant>

#include <vector>

// The index behind a table object's locate: open addressing over row positions, keyed by a hash
// of the key fields' texts, so that a search by (Dateipfad, Dateiname) is one probe, not a scan.
// It covers one list of fields at a time. Rows only ever join at the end; anything else that
// moves rows drops the index, and the next search builds it again.
class LocateIndex
{
public:
    using Rows = std::vector<StoredRow>;

    const QList<int>& fields() const { return m_fields; }
    bool covers(const QList<int>& fields) const { return !m_slots.empty() && m_fields == fields; }
    bool contains(int field) const { return m_fields.contains(field); }
    void drop();
    void build(const Rows& rows, const QList<int>& fields);
    // Adds a row appended at the end; an earlier row with the same key keeps its place.
    void add(const Rows& rows, int row);
    bool isBuilt() const { return !m_slots.empty(); }
    // The first row, in table order, whose key fields equal key (one stored value per field).
    int find(const Rows& rows, const QVariant* key) const;

private:
    struct Slot
    {
        size_t hash = 0;
        int row = -1; // -1: free
    };
    size_t rowHash(const StoredRow& row) const;
    bool rowHasKey(const StoredRow& row, const QVariant* key) const;

    QList<int> m_fields;
    std::vector<Slot> m_slots; // size a power of two, at most half full
    int m_count = 0;
};
