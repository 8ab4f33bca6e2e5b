// CatalogueProxy: the sort order and the filter row.

#include "gridtools/CatalogueModels.h"

#include "data/TableObject.h"
#include "gridtools/CatalogueProxyNode.h"
#include "gridtools/GridCollation.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

using namespace CatalogueProxyDetail;

// --- sorting ---------------------------------------------------------------------------------

namespace {

bool isEmptyValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

const QString* textOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? static_cast<const QString*>(v.constData()) : nullptr;
}

// Two values with equal fingerprints are taken as equal: 128 bits make a mix-up among a
// column's values far less likely than a fault of the machine.
using Fingerprint = std::pair<quint64, quint64>;

quint64 mixed(quint64 x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

Fingerprint textPrint(QStringView text, quint64 tag)
{
    // A second hash of its own over the same letters, one multiply per letter.
    quint64 second = 0x9e3779b97f4a7c15ULL ^ tag;
    for (const QChar c : text)
        second = (second ^ c.unicode()) * 0x100000001b3ULL;
    return {quint64(qHash(text, size_t(tag))), mixed(second ^ quint64(text.size()))};
}

Fingerprint fingerprintOf(const QVariant& v)
{
    const int type = v.typeId();
    if (const QString* text = textOf(v))
        return textPrint(*text, 0);
    switch (type) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool: {
        const quint64 bits = quint64(v.toLongLong());
        return {mixed(bits ^ quint64(type) << 56), mixed(bits + 0x632be59bd9b4e019ULL * quint64(type))};
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        return {mixed(bits ^ quint64(type) << 56), mixed(bits + 0x632be59bd9b4e019ULL * quint64(type))};
    }
    default:
        return textPrint(v.toString(), quint64(type) + 1);
    }
}

// A text's letters without case and accents as bytes that memcmp orders as the collation's
// first pass does: each folded UTF-16 unit big-endian.
void appendSortBytes(std::string& out, const QString& text)
{
    const QString letters = GridCollation::primaryKey(text);
    for (const QChar c : letters) {
        out.push_back(char(c.unicode() >> 8));
        out.push_back(char(c.unicode() & 0xff));
    }
}

} // namespace

void CatalogueProxy::rebuildKeyColumns()
{
    Keys columns = m_groupKeys;
    for (const auto& key : std::as_const(m_sortKeys)) {
        const bool present =
            std::any_of(columns.begin(), columns.end(), [&](const auto& k) { return k.first == key.first; });
        if (!present)
            columns.append(key);
    }
    m_keyColumns = columns;
    // Columns already read are kept; a new one reads every row once. Of the columns no key and
    // no filter looks at any more, the two used last stay for a click back.
    constexpr size_t spareColumns = 2;
    const quint64 now = ++m_arrangements;
    std::vector<std::pair<quint64, int>> spare;
    for (auto& [position, column] : m_valueColumns) {
        const int p = position;
        const bool used = m_filters.contains(p) ||
                          std::any_of(columns.begin(), columns.end(), [&](const auto& k) { return k.first == p; });
        if (used)
            column.lastUsed = now;
        else
            spare.push_back({column.lastUsed, p});
    }
    std::sort(spare.begin(), spare.end(), std::greater<>());
    for (size_t i = spareColumns; i < spare.size(); ++i)
        m_valueColumns.erase(spare[i].second);
    m_keyValues.clear();
    for (const auto& key : std::as_const(m_keyColumns))
        m_keyValues.push_back(&valueColumn(key.first));
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        valueColumn(it.key());
}

CatalogueProxy::ValueColumn& CatalogueProxy::valueColumn(int position)
{
    auto it = m_valueColumns.find(position);
    if (it == m_valueColumns.end()) {
        it = m_valueColumns.emplace(position, ValueColumn()).first;
        it->second.lastUsed = m_arrangements;
        readColumn(position, it->second);
    }
    return it->second;
}

void CatalogueProxy::readColumn(int position, ValueColumn& column) const
{
    m_source->readColumns({position}); // the table reads the field of every row in one go
    const int n = m_source->rowCount();
    column.ids.assign(n, -1);
    column.values.clear();
    column.ranked = 0;
    // Each distinct value is kept once, found again by its fingerprint in an open table: one
    // look at memory per row, where comparing texts would look at two more.
    struct Slot
    {
        Fingerprint print;
        int id = -1;
    };
    size_t capacity = 1024;
    std::vector<Slot> table(capacity);
    auto place = [&](const Fingerprint& print) {
        size_t i = size_t(print.first) & (capacity - 1);
        while (table[i].id >= 0 && table[i].print != print)
            i = (i + 1) & (capacity - 1);
        return i;
    };
    // Rows are taken in small batches: the table slots of a batch are asked for from memory
    // while the batch's values are read, and are there when they are looked at.
    constexpr int batch = 16;
    std::array<QVariant, batch> read;
    std::array<Fingerprint, batch> prints;
    for (int first = 0; first < n; first += batch) {
        const int count = std::min(batch, n - first);
        for (int j = 0; j < count; ++j) {
            read[j] = m_source->rawValue(first + j, position);
            if (isEmptyValue(read[j]))
                continue;
            prints[j] = fingerprintOf(read[j]);
            __builtin_prefetch(&table[size_t(prints[j].first) & (capacity - 1)]);
        }
        for (int j = 0; j < count; ++j) {
            if (isEmptyValue(read[j]))
                continue;
            size_t i = place(prints[j]);
            if (table[i].id < 0) {
                table[i] = {prints[j], int(column.values.size())};
                column.values.push_back(std::move(read[j]));
                if (column.values.size() * 2 > capacity) {
                    std::vector<Slot> old = std::move(table);
                    capacity *= 2;
                    table.assign(capacity, Slot());
                    for (const Slot& slot : old) {
                        if (slot.id >= 0)
                            table[place(slot.print)] = slot;
                    }
                    i = place(prints[j]);
                }
            }
            column.ids[first + j] = table[i].id;
        }
    }
    rankColumn(column);
}

// Puts the column's values in the grid's order and renumbers the rows: afterwards a number's
// order is its value's. Values that compare equal become one.
void CatalogueProxy::rankColumn(ValueColumn& column)
{
    const int distinct = int(column.values.size());
    // Folded letters, compared as bytes, decide between most texts; only texts with equal letters
    // need the full collation.
    std::string bytes;
    std::vector<size_t> offsets(distinct + 1, 0);
    std::vector<char> isText(distinct, 0);
    for (int i = 0; i < distinct; ++i) {
        offsets[i] = bytes.size();
        if (const QString* text = textOf(column.values[i])) {
            isText[i] = 1;
            appendSortBytes(bytes, *text);
        }
    }
    offsets[distinct] = bytes.size();
    auto compare = [&](int a, int b) {
        if (isText[a] && isText[b]) {
            const size_t la = offsets[a + 1] - offsets[a];
            const size_t lb = offsets[b + 1] - offsets[b];
            if (const int c = std::memcmp(bytes.data() + offsets[a], bytes.data() + offsets[b], std::min(la, lb)))
                return c;
            if (la != lb)
                return la < lb ? -1 : 1;
        }
        return GridCollation::compare(column.values[a], column.values[b]);
    };
    std::vector<int> order(distinct);
    for (int i = 0; i < distinct; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
    std::vector<int> renumbered(distinct);
    std::vector<QVariant> values;
    values.reserve(distinct);
    for (int i = 0; i < distinct; ++i) {
        if (i == 0 || compare(order[i - 1], order[i]) != 0)
            values.push_back(std::move(column.values[order[i]]));
        renumbered[order[i]] = int(values.size()) - 1;
    }
    for (int& id : column.ids)
        id = id < 0 ? -1 : renumbered[id];
    column.values = std::move(values);
    column.ranked = int(column.values.size());
}

// The number of a value, given to it when the column has not held it yet.
int CatalogueProxy::idOf(ValueColumn& column, const QVariant& value)
{
    if (isEmptyValue(value))
        return -1;
    const auto begin = column.values.begin();
    const auto end = begin + column.ranked;
    const auto at = std::lower_bound(
        begin, end, value, [](const QVariant& a, const QVariant& b) { return GridCollation::compare(a, b) < 0; });
    if (at != end && GridCollation::compare(*at, value) == 0)
        return int(at - begin);
    for (int id = column.ranked; id < int(column.values.size()); ++id) {
        if (GridCollation::compare(column.values[id], value) == 0)
            return id;
    }
    column.values.push_back(value);
    return int(column.values.size()) - 1;
}

int CatalogueProxy::compareIds(const ValueColumn& column, int a, int b)
{
    if (a == b)
        return 0;
    if (a < 0 || b < 0)
        return a < 0 ? -1 : 1;
    if (a < column.ranked && b < column.ranked)
        return a < b ? -1 : 1;
    return GridCollation::compare(column.values[a], column.values[b]);
}

void CatalogueProxy::fetchKeys(int row)
{
    for (auto& [position, column] : m_valueColumns)
        column.ids[row] = idOf(column, m_source->rawValue(row, position));
    for (auto& [position, values] : m_summands)
        values[row] = summandOf(row, position);
}

bool CatalogueProxy::keysChanged(int row) const
{
    for (int k = 0; k < m_keyColumns.size(); ++k) {
        const ValueColumn& column = *m_keyValues[k];
        const int id = column.ids[row];
        const QVariant now = m_source->rawValue(row, m_keyColumns[k].first);
        if (GridCollation::compare(id < 0 ? QVariant() : column.values[id], now) != 0)
            return true;
    }
    return false;
}

bool CatalogueProxy::lessThan(int a, int b) const
{
    for (int k = 0; k < m_keyColumns.size(); ++k) {
        const ValueColumn& column = *m_keyValues[k];
        const int c = compareIds(column, column.ids[a], column.ids[b]);
        if (c != 0)
            return m_keyColumns[k].second == Qt::AscendingOrder ? c < 0 : c > 0;
    }
    return a < b; // equal keys keep table order
}

void CatalogueProxy::sortAll()
{
    const int n = m_source->rowCount();
    m_sorted.clear();
    m_sorted.reserve(n);
    for (int r = 0; r < n; ++r) {
        if (r != m_pendingRow)
            m_sorted.push_back(r);
    }
    if (m_keyColumns.isEmpty())
        return;
    // The same order as lessThan(), which places single records later. The first two columns'
    // places make one number, so that most comparisons look at nothing else.
    std::vector<bool> ascending;
    for (int k = 0; k < m_keyColumns.size(); ++k) {
        if (m_keyValues[k]->ranked != int(m_keyValues[k]->values.size()))
            rankColumn(*m_keyValues[k]);
        ascending.push_back(m_keyColumns[k].second == Qt::AscendingOrder);
    }
    auto place = [&](size_t k, int row) -> quint64 {
        const ValueColumn& column = *m_keyValues[k];
        const qint64 rank = qint64(column.ids[row]) + 1; // empty values first
        return quint64(ascending[k] ? rank : qint64(column.ranked) + 1 - rank);
    };
    struct Item
    {
        quint64 key;
        int row;
    };
    std::vector<Item> items;
    items.reserve(m_sorted.size());
    const size_t keyCount = m_keyValues.size();
    for (int row : m_sorted)
        items.push_back({(place(0, row) << 32) | (keyCount > 1 ? place(1, row) : 0), row});
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.key != b.key)
            return a.key < b.key;
        for (size_t k = 2; k < keyCount; ++k) {
            const quint64 x = place(k, a.row);
            const quint64 y = place(k, b.row);
            if (x != y)
                return x < y;
        }
        return a.row < b.row;
    });
    for (size_t i = 0; i < items.size(); ++i)
        m_sorted[i] = items[i].row;
}

std::vector<int>::iterator CatalogueProxy::findSorted(std::vector<int>& rows, int row)
{
    auto it = std::lower_bound(rows.begin(), rows.end(), row, [this](int a, int b) { return lessThan(a, b); });
    if (it != rows.end() && *it == row)
        return it;
    return std::find(rows.begin(), rows.end(), row);
}

void CatalogueProxy::insertSorted(std::vector<int>& rows, int row)
{
    auto it = std::lower_bound(rows.begin(), rows.end(), row, [this](int a, int b) { return lessThan(a, b); });
    rows.insert(it, row);
}

void CatalogueProxy::setSortKeys(const Keys& keys)
{
    if (keys == m_sortKeys)
        return;
    relayout([&] {
        m_sortKeys = keys;
        rebuildKeyColumns();
        sortAll();
        rebuildOrder();
    });
}

void CatalogueProxy::setGroupKeys(const Keys& keys)
{
    if (keys == m_groupKeys)
        return;
    relayout([&] {
        m_groupKeys = keys;
        rebuildKeyColumns();
        sortAll();
        rebuildOrder();
    });
}

// --- filtering -------------------------------------------------------------------------------

bool CatalogueProxy::accepts(int row) const
{
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        if (!it.value().matches(m_source->displayText(row, it.key())))
            return false;
    }
    return true;
}

void CatalogueProxy::refilter(bool onlyAccepted)
{
    // Rows with equal values show equal texts: each filter looks at each distinct value once.
    // The record being edited, and those changed while the grid is suspended, show values their
    // numbers do not stand for yet: they are looked at by themselves.
    const TableObject* table = m_source->table();
    const int edited =
        table && (table->state() == TableObject::State::Edit || table->state() == TableObject::State::Insert)
            ? table->recNo()
            : -1;
    struct Test
    {
        int position;
        const GridFilter* filter;
        const ValueColumn* column;
        std::vector<signed char> verdicts; // per value: -1 not yet looked at
    };
    std::vector<Test> tests;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const ValueColumn& column = valueColumn(it.key());
        tests.push_back({it.key(), &it.value(), &column, std::vector<signed char>(column.values.size(), -1)});
    }
    const int n = int(m_accepted.size());
    for (int r = 0; r < n; ++r) {
        if (onlyAccepted && !m_accepted[r])
            continue;
        bool pass = true;
        for (size_t t = 0; pass && t < tests.size(); ++t) {
            Test& test = tests[t];
            const int id = r < int(test.column->ids.size()) ? test.column->ids[r] : -1;
            if (id < 0 || r == edited || r == m_pendingRow || (!m_dirty.isEmpty() && m_dirty.contains(r))) {
                pass = test.filter->matches(m_source->displayText(r, test.position));
                continue;
            }
            signed char& verdict = test.verdicts[id];
            if (verdict < 0)
                verdict = test.filter->matches(m_source->displayText(r, test.position)) ? 1 : 0;
            pass = verdict != 0;
        }
        m_accepted[r] = pass;
    }
}

void CatalogueProxy::rebuildOrder()
{
    m_order.clear();
    m_order.reserve(m_sorted.size());
    for (int r : m_sorted) {
        if (m_accepted[r])
            m_order.push_back(r);
    }
}

void CatalogueProxy::setFilter(int position, const QString& text)
{
    const GridFilter next(text);
    if (next.text() == m_filters.value(position).text())
        return;
    setFilter(position, next);
}

void CatalogueProxy::setFilter(int position, const GridFilter& next)
{
    const GridFilter previous = m_filters.value(position);
    // A longer text of the same kind only takes rows away: the rows it hid stay hidden.
    const bool narrowing = next.narrows(previous);
    relayout([&] {
        if (next.isEmpty() && next.matches(QString()))
            m_filters.remove(position);
        else
            m_filters.insert(position, next);
        rebuildKeyColumns();
        refilter(narrowing);
        rebuildOrder();
    });
}

QString CatalogueProxy::filter(int position) const
{
    return m_filters.value(position).text();
}
