/*
 * CatalogueGrid turns named sort and group keys into column positions for its CatalogueProxy and
 * keeps the header's sort marks and the grouping panel in step with them. Every change goes
 * through setSortKeys or setGroupKeys; groupBy, ungroup and header clicks only edit a list of
 * named keys and hand it over. After each rearrangement the grid calls followTable with the
 * table's current record number. Group rows span every column: m_spansSet records whether any span
 * was set, so updateSpans clears and rebuilds them all, while respanMovedRows repairs only the
 * rows around a single move.
 */
#include "gridtools/CatalogueGrid.h"

#include "gridtools/CatalogueModels.h"
#include "gridtools/GridWidgets.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

// The grid's sort order, its groups and the group rows' spans.

// --- sorting and grouping --------------------------------------------------------------------

namespace {

// Names that match no column are skipped, and a second key on a column already listed is dropped,
// so the first mention wins. Example: {A asc, X asc, A desc, B desc} with X unknown gives {(pos A,
// asc), (pos B, desc)}.
CatalogueProxy::Keys positionsOf(const CatalogueGrid* grid, const QList<GridSortKey>& keys)
{
    CatalogueProxy::Keys positions;
    for (const GridSortKey& key : keys) {
        const GridColumnObject* c = grid->column(key.column);
        if (!c)
            continue;
        const bool present =
            std::any_of(positions.begin(), positions.end(), [&](const auto& p) { return p.first == c->position(); });
        if (!present)
            positions.append({c->position(), key.order});
    }
    return positions;
}

} // namespace

void CatalogueGrid::setSortKeys(const QList<GridSortKey>& keys)
{
    // The header marks list the group keys before the sort keys, the same precedence the proxy
    // uses when it orders rows.
    m_proxy->setSortKeys(positionsOf(this, keys));
    m_header->setSortMarks(m_proxy->groupKeys() + m_proxy->sortKeys());
    followTable(m_table->recNo());
}

QList<GridSortKey> CatalogueGrid::sortKeys() const
{
    QList<GridSortKey> keys;
    // Turns the proxy's positions back into column names, so unknown or duplicate names passed to
    // setSortKeys do not come back.
    for (const auto& [position, order] : m_proxy->sortKeys())
        keys.append({m_columns[position]->objectName(), order});
    return keys;
}

void CatalogueGrid::setGroupKeys(const QList<GridSortKey>& groups)
{
    m_proxy->setGroupKeys(positionsOf(this, groups));
    m_header->setSortMarks(m_proxy->groupKeys() + m_proxy->sortKeys());
    // The panel is refreshed from the keys the proxy accepted, not from the list passed in.
    updateGroupingPanel();
    followTable(m_table->recNo());
}

QList<GridSortKey> CatalogueGrid::groupKeys() const
{
    QList<GridSortKey> keys;
    for (const auto& [position, order] : m_proxy->groupKeys())
        keys.append({m_columns[position]->objectName(), order});
    return keys;
}

// An unknown name is ignored. A column that is already grouped keeps its order and moves to the
// new level. A new grouping column starts ascending. A level below 0 or past the end appends the
// column as the innermost group.
void CatalogueGrid::groupBy(const QString& name, int level)
{
    if (!column(name))
        return;
    QList<GridSortKey> groups = groupKeys();
    Qt::SortOrder order = Qt::AscendingOrder;
    for (int i = 0; i < groups.size(); ++i) {
        if (groups[i].column == name) {
            order = groups[i].order;
            // Moving a level further in counts without the place it leaves.
            if (level > i)
                --level;
            groups.removeAt(i);
            break;
        }
    }
    if (level < 0 || level > groups.size())
        level = int(groups.size());
    groups.insert(level, {name, order});
    setGroupKeys(groups);
}

void CatalogueGrid::ungroup(const QString& name)
{
    QList<GridSortKey> groups = groupKeys();
    const auto removed = groups.removeIf([&](const GridSortKey& g) { return g.column == name; });
    // With no matching group, nothing is set, so the rows are not rearranged for nothing.
    if (removed > 0)
        setGroupKeys(groups);
}

void CatalogueGrid::setAllExpanded(bool expanded)
{
    // Goes through changeExpansion in the same way as toggleGroupAt.
    changeExpansion([&] { m_proxy->setAllExpanded(expanded); });
}

void CatalogueGrid::headerClicked(int section)
{
    // Clicks are ignored while the header reports isLeaving.
    if (m_header->isLeaving())
        return;
    // value() yields null for a section past the columns, so such a click yields an empty name and
    // returns.
    const QString name = m_columns.value(section) ? m_columns[section]->objectName() : QString();
    if (name.isEmpty())
        return;
    // The header of a grouping column turns the group order round.
    QList<GridSortKey> groups = groupKeys();
    for (GridSortKey& g : groups) {
        if (g.column == name) {
            g.order = g.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
            setGroupKeys(groups);
            return;
        }
    }
    // A click sorts by that column alone (again: the other way round); with Shift it adds the
    // column as a further key.
    QList<GridSortKey> keys = sortKeys();
    // Shift flips a key that is already listed in place, keeping its rank, or appends the column
    // as the last key, ascending.
    const bool extend = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    auto it = std::find_if(keys.begin(), keys.end(), [&](const GridSortKey& k) { return k.column == name; });
    if (extend) {
        if (it != keys.end())
            it->order = it->order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        else
            keys.append({name, Qt::AscendingOrder});
    } else {
        Qt::SortOrder order = Qt::AscendingOrder;
        // Only a lone ascending key on this column flips to descending. Example: [A asc], click A
        // gives [A desc]; click again gives [A asc]. [A asc, B asc], click A gives [A asc] alone.
        if (it != keys.end() && keys.size() == 1 && it->order == Qt::AscendingOrder)
            order = Qt::DescendingOrder;
        keys = {{name, order}};
    }
    setSortKeys(keys);
}

void CatalogueGrid::updateGroupingPanel()
{
    QList<GroupingPanel::Group> groups;
    // Groups go to the panel outermost first, each with its name, caption and order.
    for (const GridSortKey& key : groupKeys())
        groups.append({key.column, column(key.column)->caption(), key.order});
    m_groupPanel->setGroups(groups);
}

void CatalogueGrid::spanGroupRows(int first, int last)
{
    const int columns = m_proxy->columnCount();
    // Each group row in first..last spans from column 0 across the proxy's full width. Data rows
    // and footers are left as they are.
    for (int row = first; row <= last; ++row) {
        if (m_proxy->kind(row) == CatalogueProxy::RowKind::Group) {
            m_view->setSpan(row, 0, 1, columns);
            m_spansSet = true;
        }
    }
}

void CatalogueGrid::updateSpans()
{
    // clearSpans runs only when spans were set since the last clear.
    if (m_spansSet) {
        m_view->clearSpans();
        m_spansSet = false;
    }
    // Without group keys there are no group rows to span. An empty proxy gives last = -1, and the
    // loop does not run.
    if (!m_proxy->groupKeys().isEmpty())
        spanGroupRows(0, m_proxy->rowCount() - 1);
    followTable(m_table->recNo());
}

bool CatalogueGrid::toggleGroupAt(int row)
{
    // Returns false for data rows and footers, so the caller can treat the click another way.
    if (m_proxy->kind(row) != CatalogueProxy::RowKind::Group)
        return false;
    changeExpansion([&] { m_proxy->setExpanded(row, !m_proxy->isExpanded(row)); });
    return true;
}

// A row that moved shifts the rows between its two places by one: the group rows among them
// take their spans along. A stale span can only stand beside a group row.
void CatalogueGrid::respanMovedRows(int start, int destination)
{
    // With no spans set, no row can hold a stale one.
    if (!m_spansSet)
        return;
    const int columns = m_proxy->columnCount();
    // The range reaches one row past each end of the move, because a row shifted next to a group
    // row can carry a span it no longer needs. Example: start 5 and destination 2 give rows 1 to
    // 6, with the end clamped to the last row.
    const int first = std::max(std::min(start, destination) - 1, 0);
    const int last = std::min(std::max(start, destination) + 1, m_proxy->rowCount() - 1);
    auto unspan = [&](int row) {
        if (row >= 0 && row < m_proxy->rowCount() && m_proxy->kind(row) != CatalogueProxy::RowKind::Group &&
            m_view->columnSpan(row, 0) > 1)
            m_view->setSpan(row, 0, 1, 1);
    };
    // Each group row in range gets the full span back if it lacks it. Its neighbours lose any span
    // wider than one column, unless they are group rows themselves.
    for (int row = first; row <= last; ++row) {
        if (m_proxy->kind(row) != CatalogueProxy::RowKind::Group)
            continue;
        if (m_view->columnSpan(row, 0) != columns)
            m_view->setSpan(row, 0, 1, columns);
        unspan(row - 1);
        unspan(row + 1);
    }
}
