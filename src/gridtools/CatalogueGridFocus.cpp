#include "gridtools/CatalogueGrid.h"

#include "data/TableObject.h"
#include "gridtools/CatalogueModels.h"
#include "platform/CommandGuard.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTableView>

// The grid's focused row, its row indicator and the table's current record are one record at
// every moment. The view's current row moves the table; the table's moves, removals, filters,
// groups opening and closing and posts that re-sort bring the view along. A focused group row
// stands for the first record in it.

int CatalogueGrid::recordOfRow(int proxyRow) const
{
    const int row = m_proxy->sourceRow(proxyRow);
    return row >= 0 ? row : m_proxy->firstRecordOf(proxyRow);
}

void CatalogueGrid::gridRowChanged(int proxyRow)
{
    if (m_syncing || m_rowsLeaving > 0 || proxyRow < 0)
        return;
    const int sourceRow = recordOfRow(proxyRow);
    if (sourceRow < 0) {
        // A group footer stands for no record: the focus goes back to the current one.
        followTable(m_table->recNo());
        return;
    }
    if (sourceRow == m_table->recNo())
        return;
    m_syncing = true;
    const bool moved = CommandGuard::run([&] { m_table->moveTo(sourceRow); });
    m_syncing = false;
    if (!moved || m_table->recNo() != sourceRow)
        followTable(m_table->recNo());
}

void CatalogueGrid::focusRow(int proxyRow)
{
    while (proxyRow > 0 && m_proxy->kind(proxyRow) == CatalogueProxy::RowKind::GroupFooter)
        --proxyRow;
    if (proxyRow < 0 || proxyRow >= m_proxy->rowCount())
        return;
    const QModelIndex current = m_view->currentIndex();
    const QModelIndex index = m_proxy->index(proxyRow, current.isValid() ? current.column() : 0);
    if (current.isValid() && current.row() == proxyRow) {
        m_view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        gridRowChanged(proxyRow);
    } else {
        m_view->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_view->scrollTo(index);
}

void CatalogueGrid::tableRowsLeaving(int first, int last)
{
    const int current = m_table->recNo();
    if (!m_proxy || m_table->controlsDisabled() || current < first || current > last)
        return;
    // The record shown next to the removed one takes its place: the one below, else the one above.
    int at = m_proxy->rowOf(current);
    if (at < 0)
        at = m_view->currentIndex().row();
    int next = -1;
    auto take = [&](int row) {
        const int record = recordOfRow(row);
        if (record >= 0 && (record < first || record > last))
            next = record;
    };
    for (int row = at + 1; row < m_proxy->rowCount() && next < 0; ++row)
        take(row);
    for (int row = at - 1; row >= 0 && next < 0; --row)
        take(row);
    m_afterRemoval = next >= 0 ? QPersistentModelIndex(m_model->index(next, 0)) : QPersistentModelIndex();
    m_removing = true;
}

void CatalogueGrid::tableMoved(int row)
{
    if (m_removing) {
        m_removing = false;
        const int next = m_afterRemoval.isValid() ? m_afterRemoval.row() : -1;
        m_afterRemoval = QPersistentModelIndex();
        // Its own notice brings the grid along.
        if (next >= 0 && next != row && CommandGuard::run([&] { m_table->moveTo(next); }) && m_table->recNo() == next)
            return;
    }
    followTable(row);
}

void CatalogueGrid::refocus(int fallbackRow)
{
    // Runs that bracket their moves in beginUpdate() are followed once, at endUpdate().
    if (m_syncing || m_removing || m_rowsLeaving > 0 || m_table->controlsDisabled() || m_updateDepth > 0)
        return;
    const int row = m_table->recNo();
    // The current record left the grid (filtered away): the row in its place takes the focus,
    // and the table follows it there.
    const bool gone = row >= 0 && m_proxy->rowOf(row) < 0 && !m_proxy->passesFilter(row);
    if (gone && fallbackRow >= 0 && fallbackRow < m_proxy->rowCount() && recordOfRow(fallbackRow) >= 0) {
        focusRow(fallbackRow);
        return;
    }
    followTable(row);
}

void CatalogueGrid::changeExpansion(const std::function<void()>& change)
{
    m_syncing = true;
    change();
    m_syncing = false;
    // A collapsed group that holds the current record takes the focus, and stands for its first
    // record.
    const int row = m_table->recNo();
    if (const int holding = m_proxy->groupRowHolding(row); holding >= 0)
        focusRow(holding);
    else
        followTable(row);
}

void CatalogueGrid::followTable(int row)
{
    if (m_syncing || m_table->controlsDisabled() || m_updateDepth > 0)
        return;
    QModelIndex current = m_view->currentIndex();
    int target = m_proxy->rowOf(row);
    if (row >= 0 && current.isValid() && m_proxy->firstRecordOf(current.row()) == row) {
        target = current.row(); // a focused group row stands for its first record
    } else if (target < 0 && m_proxy->groupRowHolding(row) >= 0) {
        // A record moved to inside a collapsed group: its groups open.
        m_syncing = true;
        m_proxy->reveal(row);
        m_syncing = false;
        target = m_proxy->rowOf(row);
        current = m_view->currentIndex();
    }
    QItemSelectionModel* selection = m_view->selectionModel();
    m_syncing = true;
    if (target < 0) {
        // The record is not in the grid: nothing is marked.
        if (current.isValid() || selection->hasSelection())
            selection->clear();
    } else if (!current.isValid() || current.row() != target) {
        const QModelIndex index = m_proxy->index(target, current.isValid() ? current.column() : 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(index);
    } else if (!selection->hasSelection()) {
        selection->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    m_syncing = false;
    m_proxy->setIndicatorRow(target);
}

bool CatalogueGrid::settleBeforePress(QMouseEvent* event)
{
    const TableObject::State state = m_table->state();
    if (state != TableObject::State::Edit && state != TableObject::State::Insert)
        return false;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = m_view->indexAt(pos);
    const int record = recordOfRow(index.row());
    if (!index.isValid() || record < 0 || record == m_table->recNo())
        return false;
    // The pending edit is settled before the press picks its row: its post may move rows under
    // the mouse, and the press belongs to the record that was clicked.
    const QPersistentModelIndex aimed(index);
    const int offset = pos.y() - m_view->visualRect(index).top();
    const bool settled = CommandGuard::run([&] {
        if (m_table->isModified())
            m_table->post();
        else
            m_table->cancel();
    });
    if (!settled)
        return true; // the edit stays open where it is
    if (!aimed.isValid())
        return true;
    if (aimed.row() == index.row())
        return false;
    m_view->scrollTo(aimed);
    m_pressShift = m_view->visualRect(aimed).top() + offset - pos.y();
    replayShifted(event);
    return true;
}

void CatalogueGrid::replayShifted(QMouseEvent* event)
{
    const QPointF local = event->position() + QPointF(0, m_pressShift);
    QMouseEvent shifted(event->type(), local, local, m_view->viewport()->mapToGlobal(local), event->button(),
                        event->buttons(), event->modifiers(), event->pointingDevice());
    m_replaying = true;
    QCoreApplication::sendEvent(m_view->viewport(), &shifted);
    m_replaying = false;
}
