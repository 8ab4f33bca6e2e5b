// CatalogueProxy: its source signals, a changed record finding its new place, its rows and what
// the view asks of them.

#include "gridtools/CatalogueModels.h"

#include "data/TableObject.h"
#include "gridtools/CatalogueProxyNode.h"
#include "gridtools/GridCollation.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <unordered_map>

using namespace CatalogueProxyDetail;

namespace CatalogueProxyDetail {
quint64 buildGeneration = 0;
quint64 flattenGeneration = 0;
} // namespace CatalogueProxyDetail

CatalogueProxy::CatalogueProxy(GridModel* source, const GridDef& definition, QObject* parent)
    : QAbstractTableModel(parent)
    , m_source(source)
    , m_footerSummaries(definition.footerSummaries)
    , m_groupSummaries(definition.groupSummaries)
    , m_groupFooters(definition.groupFooters)
    , m_root(std::make_unique<Node>())
{
    // Maps a column name to its index in the definition's columns, or -1 when no column has that
    // name.
    auto positionOf = [&definition](const QString& name) {
        for (int i = 0; i < definition.columns.size(); ++i) {
            if (definition.columns[i].name == name)
                return i;
        }
        return -1;
    };
    // Links naming unknown columns are dropped. An empty set means every grouping column, as
    // declared in the header.
    for (const QString& link : definition.groupSummaryLinks) {
        if (const int p = positionOf(link); p >= 0)
            m_footerLinks.insert(p);
    }
    // Footer and group summaries are both scanned. Only Sum summaries on known columns count, and
    // each position is listed once.
    for (const QList<GridSummary>* list : {&m_footerSummaries, &m_groupSummaries}) {
        for (const GridSummary& s : *list) {
            const int p = positionOf(s.column);
            if (s.kind == SummaryKind::Sum && p >= 0 && !m_summedColumns.contains(p))
                m_summedColumns.append(p);
        }
    }

    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // m_flat is cleared at once, so the view sees no rows during the reset. With m_rowsIndexed
        // true and an empty index, rowOf returns -1 instead of searching stale state.
        beginResetModel();
        m_flat.clear();
        m_rowOfSource.clear();
        m_rowsIndexed = true;
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        // The source has its new rows here, so every cache is rebuilt before endResetModel lets
        // the view read again.
        resetAll();
        endResetModel();
        emit rowsRelaidOut();
        emit summariesChanged();
    });
    connect(source, &QAbstractItemModel::dataChanged, this, &CatalogueProxy::sourceDataChanged);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { sourceRowsAboutToBeRemoved(first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { sourceRowsRemoved(first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { sourceRowsInserted(first, last); });
    connect(source, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                // Only horizontal headers are forwarded. The vertical header is this proxy's own
                // row indicator.
                if (orientation == Qt::Horizontal)
                    emit headerDataChanged(orientation, first, last);
            });
    // The indicator shows the current record's edit state.
    if (TableObject* table = source->table()) {
        connect(table, &TableObject::stateChanged, this, [this, table] {
            // The indicator row is repainted on a state change unless the table's controls are
            // disabled.
            if (const int row = indicatorRow(); row >= 0 && !table->controlsDisabled())
                emit headerDataChanged(Qt::Vertical, row, row);
        });
    }
    resetAll();
}

CatalogueProxy::~CatalogueProxy()
{
    // Group nodes are owned through m_nodes and m_dead and are deleted here.
    qDeleteAll(m_nodes);
    qDeleteAll(m_dead);
}

bool CatalogueProxy::isPending(int row) const
{
    const TableObject* table = m_source->table();
    // A record is pending while the table inserts it and it is the current record.
    return table && table->state() == TableObject::State::Insert && row == table->recNo();
}

void CatalogueProxy::takeOut(int row)
{
    // A pending record was never placed in m_sorted, so taking it out only forgets it.
    if (row == m_pendingRow) {
        m_pendingRow = -1;
        return;
    }
    // findSorted searches by the row's stored keys. changeRecord therefore calls this before
    // fetchKeys refreshes them.
    if (auto it = findSorted(m_sorted, row); it != m_sorted.end())
        m_sorted.erase(it);
    if (m_accepted[row]) {
        if (auto it = findSorted(m_order, row); it != m_order.end())
            m_order.erase(it);
    }
}

void CatalogueProxy::putIn(int row)
{
    // A record still being inserted is held apart as m_pendingRow instead of being sorted in.
    if (isPending(row)) {
        m_pendingRow = row;
        return;
    }
    insertSorted(m_sorted, row);
    if (m_accepted[row])
        insertSorted(m_order, row);
}

// A record changed: its cells show the new values; where its sort, group or filter values
// changed, it moves to its new place, or comes or goes.
void CatalogueProxy::changeRecord(int row)
{
    const TableObject* table = m_source->table();
    const bool editing = table && table->recNo() == row &&
                         (table->state() == TableObject::State::Edit || table->state() == TableObject::State::Insert);
    const bool wasPending = row == m_pendingRow;
    auto showCells = [this, row] {
        if (const int r = rowOf(row); r >= 0)
            emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    };
    // While suspended, a record is only queued and repainted; resume places it. A pending record
    // bypasses the queue.
    if (m_suspended > 0 && !wasPending) {
        m_dirty.insert(row);
        showCells();
        return;
    }
    // A record being edited keeps its place until it is posted.
    if (editing) {
        showCells();
        return;
    }
    const bool accept = accepts(row);
    // When neither acceptance nor the keys changed, the record keeps its place and only its sums
    // and cells are updated.
    if (!wasPending && accept == bool(m_accepted[row]) && !keysChanged(row)) {
        const Node* group = nullptr;
        // A group is looked up only when something is summed and the record is shown. Otherwise
        // resum gets counted and counts as false, and only the summand cache changes.
        if (!m_summedColumns.isEmpty() && m_accepted[row]) {
            const auto at = findSorted(m_order, row);
            if (at != m_order.end())
                group = groupAt(int(at - m_order.begin()));
        }
        // The same group serves as before and after: the old figure leaves and the new one joins
        // the same chain of sums.
        resum(row, group != nullptr, group != nullptr, group, group);
        fetchKeys(row); // a filtered column may hold another value that passes alike
        showCells();
        if (!m_summedColumns.isEmpty()) {
            showGroupsAround(group);
            emit summariesChanged();
        }
        return;
    }
    // moveRecord is tried first; when it does not handle the record, the general path below runs.
    if (!isPending(row) && moveRecord(row, accept))
        return;

    // Two layouts are built: middle without the record, and next with it at its new place. takeOut
    // comes before fetchKeys so the record is found by its old keys.
    takeOut(row);
    buildTree();
    std::vector<Entry> middle = flatten();
    fetchKeys(row);
    m_accepted[row] = accept;
    putIn(row);
    buildTree();
    std::vector<Entry> next = flatten();

    const Diff out = diffOf(m_flat, middle);
    const Diff in = diffOf(middle, next);
    const Entry moved = row;
    // When exactly one row leaves and one row comes and both are this record, it is one move. A
    // move keeps the row selected and current.
    if (out.removed == 1 && out.inserted == 0 && in.inserted == 1 && in.removed == 0 && m_flat[out.at] == moved &&
        next[in.at] == moved) {
        // One row changes place: a move keeps it selected and current.
        if (in.at != out.at) {
            // Qt's move destination counts rows before the move, so moving down needs one more.
            // Example: from 2 to 5 gives destination 6; from 5 to 2 gives destination 2.
            const int destination = in.at > out.at ? int(in.at) + 1 : int(in.at);
            beginMoveRows({}, int(out.at), int(out.at), {}, destination);
            m_flat = std::move(next);
            indexSources();
            endMoveRows();
        } else {
            // Same place: no row signal is needed, only a repaint of its cells.
            m_flat = std::move(next);
        }
        showCells();
        afterChange();
        return;
    }
    // Otherwise two sets of row signals run: first to the layout without the record, then to the
    // final one.
    apply(middle);
    apply(next);
    afterChange();
}

void CatalogueProxy::suspend()
{
    // Calls nest. Only the resume matching the outermost suspend processes the queue.
    ++m_suspended;
}

void CatalogueProxy::resume()
{
    // An extra resume at zero does nothing.
    if (m_suspended == 0 || --m_suspended > 0 || m_dirty.isEmpty())
        return;
    QList<int> rows = m_dirty.values();
    m_dirty.clear();
    // Up to 8 records are replayed one by one in source order. More than that become a single
    // layout change.
    if (rows.size() <= 8) {
        std::sort(rows.begin(), rows.end());
        for (int row : std::as_const(rows))
            changeRecord(row);
        return;
    }
    // Many changed records: one rearrangement. They leave the order by their old values and come
    // back by their new ones.
    relayout([&] {
        std::vector<char> dirty(m_accepted.size(), 0);
        std::vector<int> moved;
        for (int row : std::as_const(rows)) {
            // Rows outside the current range and the pending record are skipped.
            if (row < 0 || row >= int(dirty.size()) || row == m_pendingRow)
                continue;
            dirty[row] = 1;
            moved.push_back(row);
        }
        // Records leave m_sorted by their flag, not by a key search, so their old keys are not
        // needed.
        m_sorted.erase(std::remove_if(m_sorted.begin(), m_sorted.end(), [&](int r) { return dirty[r] != 0; }),
                       m_sorted.end());
        for (int row : moved) {
            fetchKeys(row);
            m_accepted[row] = accepts(row);
        }
        // Only the moved rows are sorted by their new keys, then merged into the rest. The whole
        // list is never sorted again.
        std::sort(moved.begin(), moved.end(), [this](int a, int b) { return lessThan(a, b); });
        const auto middle = m_sorted.insert(m_sorted.end(), moved.begin(), moved.end());
        std::inplace_merge(m_sorted.begin(), middle, m_sorted.end(), [this](int a, int b) { return lessThan(a, b); });
        rebuildOrder();
    });
}

// --- source signals --------------------------------------------------------------------------

void CatalogueProxy::resetAll()
{
    const int n = m_source->rowCount();
    m_flat.clear();
    m_dirty.clear();
    m_keyColumns.clear();
    m_valueColumns.clear();
    m_keyValues.clear();
    m_summands.clear();
    // Every row starts accepted; refilter then sets the real flags once the key and filter columns
    // are rebuilt.
    m_accepted.assign(n, 1);
    m_pendingRow = -1;
    // The source may already hold a record being inserted; it is found here so sorting leaves it
    // out.
    for (int r = 0; r < n; ++r) {
        if (isPending(r))
            m_pendingRow = r;
    }
    rebuildKeyColumns();
    refilter(false);
    sortAll();
    rebuildOrder();
    buildTree();
    m_flat = flatten();
    indexSources();
    dropDeadNodes();
    // Raising the generation makes every node drop its cached sums the next time summaryText reads
    // them.
    ++m_sumGeneration;
}

void CatalogueProxy::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    const int first = topLeft.column();
    const int last = bottomRight.column();
    auto inRange = [&](int position) { return position >= first && position <= last; };
    // A change can move a record only if it touches a key column or a filtered column. It can
    // change sums only if it touches a summed column.
    bool placing =
        std::any_of(m_keyColumns.begin(), m_keyColumns.end(), [&](const auto& k) { return inRange(k.first); });
    for (auto it = m_filters.cbegin(); !placing && it != m_filters.cend(); ++it)
        placing = inRange(it.key());
    const bool summed = std::any_of(m_summedColumns.begin(), m_summedColumns.end(), inRange);
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (placing || summed || row == m_pendingRow) {
            changeRecord(row);
        } else if (const int r = rowOf(row); r >= 0) {
            emit dataChanged(index(r, first), index(r, last));
        }
    }
}

void CatalogueProxy::shiftRows(int from, int by)
{
    // Every stored source row at or after from moves by by. Group and footer entries are negative
    // and are left alone.
    auto shift = [&](int& row) {
        if (row >= from)
            row += by;
    };
    for (int& r : m_sorted)
        shift(r);
    for (int& r : m_order)
        shift(r);
    for (Entry& e : m_flat) {
        if (e >= 0)
            shift(e);
    }
    if (m_pendingRow >= 0)
        shift(m_pendingRow);
    // m_rowOfSource now holds old numbers, so rowOf falls back to placeOf until it is rebuilt.
    m_rowsIndexed = false;
    // QSet entries cannot be changed in place, so the queue is rebuilt with the shifted rows.
    QSet<int> dirty;
    for (int r : std::as_const(m_dirty)) {
        shift(r);
        dirty.insert(r);
    }
    m_dirty = dirty;
}

void CatalogueProxy::sourceRowsInserted(int first, int last)
{
    const int count = last - first + 1;
    // Shifting is needed only when rows are inserted before the end.
    if (first < int(m_accepted.size()))
        shiftRows(first, count);
    for (auto& [position, column] : m_valueColumns)
        column.ids.insert(column.ids.begin() + first, count, -1);
    for (auto& [position, values] : m_summands) {
        values.insert(values.begin() + first, count, 0);
        for (int row = first; row <= last; ++row)
            values[row] = summandOf(row, position);
    }
    m_accepted.insert(m_accepted.begin() + first, count, 1);
    for (int row = first; row <= last; ++row) {
        fetchKeys(row);
        m_accepted[row] = accepts(row);
        // Only one record is held as pending; further inserted rows are placed normally.
        if (m_pendingRow < 0 && isPending(row)) {
            // A new record stands last until it is posted: no group changes.
            const int at = int(m_flat.size());
            beginInsertRows({}, at, at);
            m_pendingRow = row;
            m_flat.push_back(row);
            m_rowsIndexed = false;
            endInsertRows();
            emit summariesChanged();
            continue;
        }
        // Each new row is placed and published separately, so the view gets one insertion per row.
        putIn(row);
        buildTree();
        publish();
    }
}

void CatalogueProxy::sourceRowsAboutToBeRemoved(int first, int last)
{
    // Rows are removed from last to first while their numbers are still the old ones.
    // sourceRowsRemoved shifts the later rows afterwards.
    for (int row = last; row >= first; --row) {
        m_dirty.remove(row);
        // A pending record that was given up is taken away only where it stands last in m_flat.
        if (row == m_pendingRow && !m_flat.empty() && m_flat.back() == row) {
            // A new record given up: it stood last.
            const int at = int(m_flat.size()) - 1;
            beginRemoveRows({}, at, at);
            m_flat.pop_back();
            m_pendingRow = -1;
            m_rowsIndexed = false;
            endRemoveRows();
            emit summariesChanged();
            continue;
        }
        takeOut(row);
        buildTree();
        publish();
    }
}

void CatalogueProxy::sourceRowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    // Rows need shifting only when some follow the removed ones.
    const bool shifting = last + 1 < int(m_accepted.size());
    for (auto& [position, column] : m_valueColumns)
        column.ids.erase(column.ids.begin() + first, column.ids.begin() + first + count);
    for (auto& [position, values] : m_summands)
        values.erase(values.begin() + first, values.begin() + first + count);
    m_accepted.erase(m_accepted.begin() + first, m_accepted.begin() + first + count);
    // Rows after the removed ones move up; removed ones were taken out of the shown rows before.
    if (shifting)
        shiftRows(last + 1, -count);
}

// --- rows ------------------------------------------------------------------------------------

CatalogueProxy::RowKind CatalogueProxy::kind(int row) const
{
    // Rows out of range report Data.
    return row >= 0 && row < int(m_flat.size()) ? kindOf(m_flat[row]) : RowKind::Data;
}

int CatalogueProxy::level(int row) const
{
    if (row < 0 || row >= int(m_flat.size()))
        return 0;
    const Node* node = nodeOf(m_flat[row]);
    // Data rows and footers report the number of group keys, the deepest level. Example: with two
    // group keys, a data row is level 2 and an outer group row is level 1.
    return node ? node->level : int(m_groupKeys.size());
}

bool CatalogueProxy::isExpanded(int row) const
{
    return kind(row) == RowKind::Group && nodeOf(m_flat[row])->expanded;
}

int CatalogueProxy::sourceRow(int row) const
{
    if (row < 0 || row >= int(m_flat.size()) || m_flat[row] < 0)
        return -1;
    return m_flat[row];
}

int CatalogueProxy::rowOf(int sourceRow) const
{
    // When the index is stale after a shift, placeOf finds the record's row instead.
    if (!m_rowsIndexed)
        return placeOf(sourceRow);
    return sourceRow >= 0 && sourceRow < int(m_rowOfSource.size()) ? m_rowOfSource[sourceRow] : -1;
}

int CatalogueProxy::firstRecordOf(int row) const
{
    if (kind(row) != RowKind::Group)
        return -1;
    const Node* node = nodeOf(m_flat[row]);
    // A group holds m_order positions begin to end-1, so the first one is its first record.
    return node->begin < node->end ? m_order[node->begin] : -1;
}

int CatalogueProxy::groupRowHolding(int sourceRow) const
{
    // Only an accepted, hidden, non-pending record in a grouped grid has a holding group row.
    if (m_groupKeys.isEmpty() || rowOf(sourceRow) >= 0 || sourceRow < 0 || sourceRow >= int(m_accepted.size()) ||
        !m_accepted[sourceRow] || sourceRow == m_pendingRow)
        return -1;
    // A binary search by sort order finds the record quickly. If it lands on another record that
    // compares equal, a linear search finds the right one.
    auto at =
        std::lower_bound(m_order.begin(), m_order.end(), sourceRow, [this](int a, int b) { return lessThan(a, b); });
    if (at == m_order.end() || *at != sourceRow)
        at = std::find(m_order.begin(), m_order.end(), sourceRow);
    if (at == m_order.end())
        return -1;
    // The innermost group row shown around it.
    for (const Node* node = groupAt(int(at - m_order.begin())); node && node != m_root.get(); node = node->parent) {
        if (isShown(node))
            return node->row;
    }
    return -1;
}

void CatalogueProxy::reveal(int sourceRow)
{
    // Example: a record inside collapsed group B, inside collapsed group A. First A's row is found
    // and expanded, which shows B. Then B is expanded, and the record gets a row, so the loop
    // ends. It also stops at a group that is already expanded.
    for (int row = groupRowHolding(sourceRow); row >= 0; row = groupRowHolding(sourceRow)) {
        Node* node = nodeOf(m_flat[row]);
        if (node->expanded)
            break;
        node->expanded = true;
        m_expanded.insert(node->path);
        publish();
    }
}

void CatalogueProxy::setIndicatorRow(int row)
{
    const int old = indicatorRow();
    // A persistent index follows its row through moves and layout changes, so the mark stays on
    // the same row.
    m_indicator = row >= 0 && row < rowCount() ? QPersistentModelIndex(index(row, 0)) : QPersistentModelIndex();
    if (old == row)
        return;
    // Both the old and the new indicator rows are repainted, so the mark leaves one and appears on
    // the other.
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
}

QModelIndex CatalogueProxy::mapToSource(const QModelIndex& index) const
{
    const int row = sourceRow(index.row());
    // Group rows and footers map to no source index.
    return row < 0 ? QModelIndex() : m_source->index(row, index.column());
}

QModelIndex CatalogueProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    const int row = rowOf(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QList<int> CatalogueProxy::dataRows() const
{
    QList<int> rows;
    rows.reserve(int(m_flat.size()));
    for (const Entry e : m_flat) {
        if (e >= 0)
            rows.append(e);
    }
    return rows;
}

// --- summaries -------------------------------------------------------------------------------

double CatalogueProxy::summandOf(int row, int position) const
{
    bool ok = false;
    const double d = m_source->rawValue(row, position).toDouble(&ok);
    // A value that does not convert to a number adds 0.
    return ok ? d : 0;
}

const std::vector<double>& CatalogueProxy::summands(int position) const
{
    // A column's summands are read for every source row the first time a sum is shown. After that,
    // row inserts, removals and resum keep them up to date.
    auto it = m_summands.find(position);
    if (it == m_summands.end()) {
        std::vector<double> values(m_source->rowCount());
        for (int r = 0; r < int(values.size()); ++r)
            values[r] = summandOf(r, position);
        it = m_summands.emplace(position, std::move(values)).first;
    }
    return it->second;
}

double CatalogueProxy::sumOf(int position, int begin, int end) const
{
    const std::vector<double>& values = summands(position);
    double sum = 0;
    // The range covers positions in m_order, the accepted records in display order, collapsed ones
    // included.
    for (int i = begin; i < end; ++i)
        sum += values[m_order[i]];
    return sum;
}

void CatalogueProxy::addToSums(const Node* node, int position, double amount)
{
    for (; node; node = node->parent) {
        // Nodes with sums from an older generation are skipped, because summaryText will add them
        // up again. Only positions already cached are adjusted.
        if (node->sumsOf != m_sumGeneration)
            continue;
        if (const auto it = node->sums.find(position); it != node->sums.end())
            it.value() += amount;
    }
}

// The sums shown keep their figures: a changed record takes its old figure from the groups it
// left and adds its new one to those it came to. Nothing is added up anew.
void CatalogueProxy::resum(int row, bool counted, bool counts, const Node* before, const Node* after)
{
    for (auto& [position, values] : m_summands) {
        const double old = values[row];
        const double now = summandOf(row, position);
        values[row] = now;
        if (counted)
            addToSums(before, position, -old);
        if (counts)
            addToSums(after, position, now);
    }
}

QString CatalogueProxy::summaryText(const QList<GridSummary>& summaries, int position, const Node* node) const
{
    const GridColumnObject* column = m_source->column(position);
    if (!column)
        return {};
    const QLocale locale;
    QStringList parts;
    for (const GridSummary& s : summaries) {
        if (s.column != column->objectName())
            continue;
        if (s.kind == SummaryKind::Count) {
            // Count is the number of records in the node's range, including those in collapsed
            // groups.
            parts.append(tr("Anzahl: %1").arg(locale.toString(node->end - node->begin)));
            continue;
        }
        if (node->sumsOf != m_sumGeneration) {
            node->sums.clear();
            node->sumsOf = m_sumGeneration;
        }
        auto it = node->sums.find(position);
        if (it == node->sums.end())
            it = node->sums.insert(position, sumOf(position, node->begin, node->end));
        const double sum = it.value();
        // Whole sums below 1e15 are shown as integers; others get two decimals. Example: 12.0
        // shows 12, and 12.5 shows 12.50, both in the default locale's format.
        const bool whole = sum == std::floor(sum) && std::fabs(sum) < 1e15;
        parts.append(tr("Summe: %1").arg(whole ? locale.toString(qint64(sum)) : locale.toString(sum, 'f', 2)));
    }
    return parts.join(QLatin1String("  "));
}

QString CatalogueProxy::footerText(int position) const
{
    return summaryText(m_footerSummaries, position, m_root.get());
}

QString CatalogueProxy::groupText(const Node* node) const
{
    // Level 1 is the outermost group, so it reads the first group key.
    const int position = m_groupKeys[node->level - 1].first;
    const GridColumnObject* column = m_source->column(position);
    // The label shows the display text of the group's first record. An empty group or value shows
    // the translated placeholder instead.
    QString value = node->begin < node->end ? m_source->displayText(m_order[node->begin], position) : QString();
    if (value.isEmpty())
        value = tr("(leer)");
    return (column ? column->caption() : QString()) + QLatin1String(" : ") + value;
}

// --- model -----------------------------------------------------------------------------------

int CatalogueProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_flat.size());
}

int CatalogueProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant CatalogueProxy::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_flat.size()))
        return {};
    const Entry e = m_flat[index.row()];
    const Node* node = nodeOf(e);
    // The kind and level roles are answered for every row, so a delegate can tell rows apart
    // before reading anything else.
    if (role == RowKindRole)
        return int(kindOf(e));
    if (role == LevelRole)
        return node ? node->level : int(m_groupKeys.size());
    switch (kindOf(e)) {
    case RowKind::Data:
        return m_source->data(m_source->index(e, index.column()), role);
    case RowKind::Group:
        if (role == ExpandedRole)
            return node->expanded;
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return index.column() == 0 ? groupText(node) : QString();
        return {};
    case RowKind::GroupFooter:
        if (role == Qt::DisplayRole)
            return summaryText(m_groupSummaries, index.column(), node);
        return {};
    }
    return {};
}

Qt::ItemFlags CatalogueProxy::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= int(m_flat.size()))
        return Qt::NoItemFlags;
    const Entry e = m_flat[index.row()];
    // Group rows and footers are enabled but cannot be selected or edited.
    if (e < 0)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return m_source->flags(m_source->index(e, index.column()));
}

QVariant CatalogueProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal)
        return m_source->headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        // The focused row carries the mark, shown by the current record's edit state.
        const TableObject* table = m_source->table();
        // Only the indicator row carries a mark, and its symbol follows the table's state: edit,
        // insert, or otherwise.
        if (section != indicatorRow() || !table)
            return QString();
        switch (table->state()) {
        case TableObject::State::Edit:
            return QStringLiteral("✎");
        case TableObject::State::Insert:
            return QStringLiteral("✱");
        default:
            return QStringLiteral("▶");
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}
