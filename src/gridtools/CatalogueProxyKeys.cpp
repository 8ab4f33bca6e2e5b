// CatalogueProxy: the sort order and the filter row.

#include "gridtools/CatalogueModels.h"

#include "data/TableObject.h"
#include "gridtools/CatalogueProxyNode.h"
#include "gridtools/GridCollation.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <unordered_map>

using namespace CatalogueProxyDetail;

// --- sorting ---------------------------------------------------------------------------------

void CatalogueProxy::rebuildKeyColumns()
{
    Keys columns = m_groupKeys;
    for (const auto& key : std::as_const(m_sortKeys)) {
        const bool present =
            std::any_of(columns.begin(), columns.end(), [&](const auto& k) { return k.first == key.first; });
        if (!present)
            columns.append(key);
    }
    // Values already read for a column are kept; a new key column reads every row once.
    std::vector<std::vector<QVariant>> keys(columns.size());
    std::vector<std::vector<int>> ranks(columns.size());
    const int n = m_source->rowCount();
    for (int k = 0; k < columns.size(); ++k) {
        int old = -1;
        for (int j = 0; j < m_keyColumns.size(); ++j) {
            if (m_keyColumns[j].first == columns[k].first)
                old = j;
        }
        if (old >= 0) {
            keys[k] = std::move(m_keys[old]);
            ranks[k] = std::move(m_ranks[old]);
            continue;
        }
        keys[k].resize(n);
        for (int r = 0; r < n; ++r)
            keys[k][r] = m_source->rawValue(r, columns[k].first);
    }
    m_keyColumns = columns;
    m_keys = std::move(keys);
    m_ranks = std::move(ranks);
}

void CatalogueProxy::fetchKeys(int row)
{
    forgetRanks();
    for (int k = 0; k < m_keyColumns.size(); ++k)
        m_keys[k][row] = m_source->rawValue(row, m_keyColumns[k].first);
}

bool CatalogueProxy::keysChanged(int row) const
{
    for (int k = 0; k < m_keyColumns.size(); ++k) {
        if (GridCollation::compare(m_keys[k][row], m_source->rawValue(row, m_keyColumns[k].first)) != 0)
            return true;
    }
    return false;
}

bool CatalogueProxy::lessThan(int a, int b) const
{
    for (int k = 0; k < m_keyColumns.size(); ++k) {
        const int c = GridCollation::compare(m_keys[k][a], m_keys[k][b]);
        if (c != 0)
            return m_keyColumns[k].second == Qt::AscendingOrder ? c < 0 : c > 0;
    }
    return a < b; // equal keys keep table order
}

namespace {

bool isEmptyValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

const QString* textOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? static_cast<const QString*>(v.constData()) : nullptr;
}

struct ViewHash
{
    size_t operator()(QStringView text) const noexcept { return qHash(text, 0); }
};

// The place of each row's value among all values of a column, equal values alike, nulls first:
// sorting by these compares numbers only. Each distinct value is found by hashing and collated
// once.
std::vector<int> ranksOf(const std::vector<QVariant>& values)
{
    const int n = int(values.size());
    std::vector<int> id(n, -1);
    std::vector<int> firstRow; // per distinct value
    // The views stay valid: values holds the texts while this runs.
    std::unordered_map<QStringView, int, ViewHash> textIds;
    textIds.reserve(n);
    QHash<QString, int> otherIds;
    for (int r = 0; r < n; ++r) {
        const QVariant& v = values[r];
        if (isEmptyValue(v))
            continue;
        if (const QString* text = textOf(v)) {
            id[r] = textIds.try_emplace(QStringView(*text), int(firstRow.size())).first->second;
        } else {
            const QString key =
                QString::number(v.typeId()) + QLatin1Char(':') +
                (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
            id[r] = otherIds.insert(key, otherIds.value(key, int(firstRow.size()))).value();
        }
        if (id[r] == int(firstRow.size()))
            firstRow.push_back(r);
    }

    const int distinct = int(firstRow.size());
    std::vector<QString> letters(distinct);
    for (int i = 0; i < distinct; ++i) {
        if (const QString* text = textOf(values[firstRow[i]]))
            letters[i] = GridCollation::primaryKey(*text);
    }
    // Folded letters compare fast; only texts with equal letters need the full collation.
    auto compare = [&](int a, int b) {
        if (textOf(values[firstRow[a]]) && textOf(values[firstRow[b]])) {
            if (const int c = QStringView(letters[a]).compare(QStringView(letters[b])))
                return c;
        }
        return GridCollation::compare(values[firstRow[a]], values[firstRow[b]]);
    };
    std::vector<int> order(distinct);
    for (int i = 0; i < distinct; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
    std::vector<int> rankOfId(distinct);
    int rank = -1;
    for (int i = 0; i < distinct; ++i) {
        if (i == 0 || compare(order[i - 1], order[i]) != 0)
            ++rank;
        rankOfId[order[i]] = rank;
    }
    for (int r = 0; r < n; ++r)
        id[r] = id[r] < 0 ? -1 : rankOfId[id[r]];
    return id;
}

} // namespace

void CatalogueProxy::forgetRanks()
{
    for (auto& ranks : m_ranks)
        ranks.clear();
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
    std::vector<const std::vector<int>*> ranks;
    std::vector<bool> ascending;
    for (int k = 0; k < m_keyColumns.size(); ++k) {
        if (int(m_ranks[k].size()) != n)
            m_ranks[k] = ranksOf(m_keys[k]);
        ranks.push_back(&m_ranks[k]);
        ascending.push_back(m_keyColumns[k].second == Qt::AscendingOrder);
    }
    auto place = [&](size_t k, int row) -> quint64 {
        const qint64 rank = qint64((*ranks[k])[row]) + 1; // empty values rank -1
        return quint64(ascending[k] ? rank : qint64(n) + 1 - rank);
    };
    struct Item
    {
        quint64 key;
        int row;
    };
    std::vector<Item> items;
    items.reserve(m_sorted.size());
    for (int row : m_sorted)
        items.push_back({(place(0, row) << 32) | (ranks.size() > 1 ? place(1, row) : 0), row});
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.key != b.key)
            return a.key < b.key;
        for (size_t k = 2; k < ranks.size(); ++k) {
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
    const int n = int(m_accepted.size());
    for (int r = 0; r < n; ++r) {
        if (!onlyAccepted || m_accepted[r])
            m_accepted[r] = accepts(r);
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
        refilter(narrowing);
        rebuildOrder();
    });
}

QString CatalogueProxy::filter(int position) const
{
    return m_filters.value(position).text();
}
