// CatalogueProxy: the group tree over the ordered rows and the flat list of rows shown.

#include "gridtools/CatalogueModels.h"

#include "data/TableObject.h"
#include "gridtools/CatalogueProxyNode.h"
#include "gridtools/GridCollation.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <unordered_map>

using namespace CatalogueProxyDetail;

// --- groups and the flat list ----------------------------------------------------------------

QString CatalogueProxy::pathSegment(int level, const QVariant& key) const
{
    QString segment = QLatin1Char('\x1f') + QString::number(m_groupKeys[level - 1].first) + QLatin1Char(':');
    if (!key.isValid() || key.isNull())
        return segment + QLatin1Char('-');
    if (key.typeId() == QMetaType::QString)
        return segment + QLatin1Char('s') + key.toString();
    return segment + QLatin1Char('n') + QString::number(key.typeId()) + QLatin1Char(':') + key.toString();
}

void CatalogueProxy::buildTree()
{
    const quint64 generation = ++buildGeneration;
    m_root->children.clear();
    m_root->begin = 0;
    m_root->end = int(m_order.size());
    m_root->builtIn = generation;
    if (!m_groupKeys.isEmpty())
        buildLevel(m_root.get(), 1, 0, int(m_order.size()));
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        if (it.value()->builtIn != generation) {
            m_dead.push_back(it.value());
            it = m_nodes.erase(it);
        } else {
            ++it;
        }
    }
    m_nodeList.clear();
    m_nodeList.reserve(m_nodes.size());
    std::vector<const Node*> pending{m_root.get()};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        if (node != m_root.get())
            m_nodeList.push_back(const_cast<Node*>(node));
        pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
    }
}

void CatalogueProxy::buildLevel(Node* parent, int level, int begin, int end)
{
    const ValueColumn& column = *m_keyValues[level - 1];
    const std::vector<int>& ids = column.ids;
    const bool innermost = level == m_groupKeys.size();
    int i = begin;
    while (i < end) {
        const int id = ids[m_order[i]];
        const QVariant key = id < 0 ? QVariant() : column.values[id];
        int j = i + 1;
        while (j < end && ids[m_order[j]] == id)
            ++j;
        const QString path = parent->path + pathSegment(level, key);
        Node*& node = m_nodes[path];
        if (!node) {
            node = new Node;
            node->path = path;
            if (m_freeSlots.empty()) {
                node->slot = int(m_slots.size());
                m_slots.push_back(node);
            } else {
                node->slot = m_freeSlots.back();
                m_freeSlots.pop_back();
                m_slots[node->slot] = node;
            }
            node->expanded = m_expanded.contains(path);
        }
        node->parent = parent;
        node->level = level;
        node->key = key;
        node->begin = i;
        node->end = j;
        node->builtIn = buildGeneration;
        node->children.clear();
        parent->children.push_back(node);
        if (!innermost)
            buildLevel(node, level + 1, i, j);
        i = j;
    }
}

bool CatalogueProxy::hasFooter(const Node* node) const
{
    if (m_groupFooters == GroupFooterMode::Hidden || m_groupSummaries.isEmpty() || node->level < 1)
        return false;
    return m_footerLinks.isEmpty() || m_footerLinks.contains(m_groupKeys[node->level - 1].first);
}

std::vector<CatalogueProxy::Entry> CatalogueProxy::flatten()
{
    ++flattenGeneration;
    std::vector<Entry> out;
    out.reserve(m_flat.size() + 16);
    if (m_groupKeys.isEmpty()) {
        out.insert(out.end(), m_order.begin(), m_order.end());
    } else {
        flattenNode(m_root.get(), out);
    }
    if (m_pendingRow >= 0)
        out.push_back(m_pendingRow);
    return out;
}

void CatalogueProxy::flattenNode(const Node* node, std::vector<Entry>& out)
{
    const int depth = int(m_groupKeys.size());
    for (Node* child : node->children) {
        child->shownIn = flattenGeneration;
        child->row = int(out.size());
        child->footerRow = -1;
        out.push_back(groupEntry(child));
        if (child->expanded) {
            if (child->level == depth) {
                out.insert(out.end(), m_order.begin() + child->begin, m_order.begin() + child->end);
            } else {
                flattenNode(child, out);
            }
        }
        if (hasFooter(child) && (child->expanded || m_groupFooters == GroupFooterMode::Always)) {
            child->footerRow = int(out.size());
            out.push_back(footerEntry(child));
        }
    }
}

void CatalogueProxy::indexSources()
{
    m_rowOfSource.assign(m_source->rowCount(), -1);
    m_rowsIndexed = true;
    for (size_t i = 0; i < m_flat.size(); ++i) {
        const Entry e = m_flat[i];
        if (e >= 0 && e < int(m_rowOfSource.size()))
            m_rowOfSource[e] = int(i);
    }
}

void CatalogueProxy::dropDeadNodes()
{
    for (Node* node : m_dead) {
        m_slots[node->slot] = nullptr;
        m_freeSlots.push_back(node->slot);
        delete node;
    }
    m_dead.clear();
}

// Makes the shown rows those of target, which differs from them in one stretch: a record that
// went away, a group that opened. Everything else keeps its place.
void CatalogueProxy::apply(const std::vector<Entry>& target)
{
    const Diff d = diffOf(m_flat, target);
    if (d.removed > 0) {
        beginRemoveRows({}, int(d.at), int(d.at + d.removed - 1));
        m_flat.erase(m_flat.begin() + d.at, m_flat.begin() + d.at + d.removed);
        indexSources();
        endRemoveRows();
    }
    if (d.inserted > 0) {
        beginInsertRows({}, int(d.at), int(d.at + d.inserted - 1));
        m_flat.insert(m_flat.begin() + d.at, target.begin() + d.at, target.begin() + d.at + d.inserted);
        indexSources();
        endInsertRows();
        const auto added = m_flat.begin() + d.at;
        if (std::any_of(added, added + d.inserted, [](Entry e) { return kindOf(e) == RowKind::Group; }))
            emit groupRowsInserted(int(d.at), int(d.at + d.inserted - 1));
    }
}

void CatalogueProxy::publish()
{
    apply(flatten());
    afterChange();
}

void CatalogueProxy::afterChange()
{
    dropDeadNodes();
    ++m_sumGeneration;
    // Counts of the groups around the change are shown in group rows and footers.
    if (!m_groupKeys.isEmpty() && !m_flat.empty())
        emit dataChanged(index(0, 0), index(int(m_flat.size()) - 1, columnCount() - 1));
    emit summariesChanged();
}

// Rearranges every row at once, keeping the rows that the view remembers (selection, current
// row) on the records and groups they showed.
void CatalogueProxy::relayout(const std::function<void()>& change)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<Entry> remembered;
    remembered.reserve(before.size());
    for (const QModelIndex& index : before)
        remembered.push_back(index.row() >= 0 && index.row() < int(m_flat.size()) ? m_flat[index.row()] : noEntry);

    change();
    buildTree();
    m_flat = flatten();
    indexSources();

    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const Entry e = remembered[i];
        const Node* node = nodeOf(e);
        int row = -1;
        if (e >= 0)
            row = rowOf(e);
        else if (node && node->builtIn == buildGeneration && node->shownIn == flattenGeneration)
            row = kindOf(e) == RowKind::Group ? node->row : node->footerRow;
        after.append(row >= 0 ? index(row, before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    ++m_sumGeneration;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    dropDeadNodes();
    emit rowsRelaidOut();
    emit summariesChanged();
}

void CatalogueProxy::setExpanded(int row, bool expanded)
{
    if (kind(row) != RowKind::Group)
        return;
    Node* node = nodeOf(m_flat[row]);
    if (node->expanded == expanded)
        return;
    node->expanded = expanded;
    if (expanded)
        m_expanded.insert(node->path);
    else
        m_expanded.remove(node->path);
    publish();
}

void CatalogueProxy::setAllExpanded(bool expanded)
{
    if (m_groupKeys.isEmpty())
        return;
    relayout([&] {
        if (!expanded)
            m_expanded.clear();
        for (Node* node : std::as_const(m_nodes)) {
            node->expanded = expanded;
            if (expanded)
                m_expanded.insert(node->path);
        }
    });
}

// --- one record changing place -------------------------------------------------------------

// The innermost group holding the ordered row at position, the root when not grouped.
CatalogueProxy::Node* CatalogueProxy::groupAt(int position) const
{
    Node* node = m_root.get();
    while (!node->children.empty()) {
        const auto& children = node->children;
        auto it = std::upper_bound(children.begin(), children.end(), position,
                                   [](int p, const Node* child) { return p < child->begin; });
        if (it == children.begin())
            return node;
        node = *(it - 1);
        if (position >= node->end)
            return node->parent;
    }
    return node;
}

// The innermost group that a record's group values belong in, null when it has no group yet.
CatalogueProxy::Node* CatalogueProxy::groupOfKeys(int row) const
{
    Node* node = m_root.get();
    for (int level = 1; level <= m_groupKeys.size(); ++level) {
        const ValueColumn& column = *m_keyValues[level - 1];
        const int id = column.ids[row];
        const QVariant value = id < 0 ? QVariant() : column.values[id];
        const bool ascending = m_groupKeys[level - 1].second == Qt::AscendingOrder;
        const auto& children = node->children;
        auto it = std::lower_bound(children.begin(), children.end(), value,
                                   [ascending](const Node* child, const QVariant& v) {
                                       const int c = GridCollation::compare(child->key, v);
                                       return ascending ? c < 0 : c > 0;
                                   });
        if (it == children.end() || GridCollation::compare((*it)->key, value) != 0)
            return nullptr;
        node = *it;
    }
    return node;
}

bool CatalogueProxy::isShown(const Node* node) const
{
    for (const Node* n = node->parent; n && n != m_root.get(); n = n->parent) {
        if (!n->expanded)
            return false;
    }
    return node != m_root.get();
}

// Group rows and footers show counts and sums of their records: those around a changed record
// are shown anew.
void CatalogueProxy::showGroupsAround(const Node* node)
{
    const int last = columnCount() - 1;
    for (; node && node != m_root.get(); node = node->parent) {
        if (!isShown(node))
            continue;
        emit dataChanged(index(node->row, 0), index(node->row, last));
        if (node->footerRow >= 0)
            emit dataChanged(index(node->footerRow, 0), index(node->footerRow, last));
    }
}

// The row showing a record, found from its place among the ordered rows and its group's row:
// a record's move leaves the index of every record's row behind, which would take a pass over
// all of them.
int CatalogueProxy::placeOf(int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= int(m_accepted.size()))
        return -1;
    auto isAt = [&](int r) { return r >= 0 && r < int(m_flat.size()) && m_flat[r] == sourceRow; };
    if (sourceRow == m_pendingRow)
        return isAt(int(m_flat.size()) - 1) ? int(m_flat.size()) - 1 : -1;
    if (!m_accepted[sourceRow])
        return -1;
    auto at =
        std::lower_bound(m_order.begin(), m_order.end(), sourceRow, [this](int a, int b) { return lessThan(a, b); });
    if (at == m_order.end() || *at != sourceRow)
        at = std::find(m_order.begin(), m_order.end(), sourceRow);
    if (at == m_order.end())
        return -1;
    const int position = int(at - m_order.begin());
    int row = position;
    if (!m_groupKeys.isEmpty()) {
        const Node* group = groupAt(position);
        if (group == m_root.get() || !group->expanded || !isShown(group))
            return -1;
        row = group->row + 1 + (position - group->begin);
    }
    if (isAt(row))
        return row;
    // Not where the arrangement puts it: the shown rows are changing; they decide.
    for (int r = 0; r < int(m_flat.size()); ++r) {
        if (isAt(r))
            return r;
    }
    return -1;
}

// Moves a record whose sort, group or filter values changed to its new place by itself: the
// ordered rows, the groups' ranges and the shown rows change where it left and where it comes,
// nothing is laid out anew. False, with nothing changed, when a group would appear or go: that
// takes the whole arrangement.
bool CatalogueProxy::moveRecord(int row, bool accept)
{
    // A new record, shown last until it was posted, comes from there.
    const bool wasPending = row == m_pendingRow;
    const bool wasAccepted = !wasPending && m_accepted[row];
    int oldPosition = -1;
    if (wasAccepted) {
        const auto at = findSorted(m_order, row);
        if (at == m_order.end())
            return false;
        oldPosition = int(at - m_order.begin());
    }
    Node* oldGroup = wasAccepted ? groupAt(oldPosition) : nullptr;
    const bool grouped = !m_groupKeys.isEmpty();
    if (grouped && oldGroup && oldGroup->end - oldGroup->begin == 1)
        return false; // its group goes
    // The new group must be there already. Group values are read first; sort values follow once
    // the record has left its old place, which they still decide.
    std::vector<int> oldIds;
    for (const ValueColumn* column : m_keyValues)
        oldIds.push_back(column->ids[row]);
    for (int level = 1; level <= m_groupKeys.size(); ++level) {
        ValueColumn& column = *m_keyValues[level - 1];
        column.ids[row] = idOf(column, m_source->rawValue(row, m_groupKeys[level - 1].first));
    }
    Node* newGroup = accept ? groupOfKeys(row) : nullptr;
    for (size_t k = 0; k < m_keyValues.size(); ++k)
        m_keyValues[k]->ids[row] = oldIds[k];
    if (accept && !newGroup)
        return false; // a new group

    const int oldRow = rowOf(row);
    m_rowsIndexed = false;
    if (wasPending) {
        m_pendingRow = -1;
    } else if (auto it = findSorted(m_sorted, row); it != m_sorted.end()) {
        m_sorted.erase(it);
    }
    if (wasAccepted)
        m_order.erase(m_order.begin() + oldPosition);
    resum(row, wasAccepted, accept, oldGroup, newGroup);
    fetchKeys(row);
    m_accepted[row] = accept;
    insertSorted(m_sorted, row);
    int newPosition = -1;
    if (accept) {
        const auto at =
            std::lower_bound(m_order.begin(), m_order.end(), row, [this](int a, int b) { return lessThan(a, b); });
        newPosition = int(at - m_order.begin());
        m_order.insert(at, row);
    }

    // The groups' ranges of ordered rows and their places in the flat list, first without the
    // record, then with it. In the order of their rows the groups' ranges start ever later: only
    // the groups around the record and those after it change.
    Node* root = m_root.get();
    auto startingAfter = [this](int position, bool orAt) {
        return std::partition_point(m_nodeList.begin(), m_nodeList.end(), [&](const Node* node) {
            return orAt ? node->begin < position : node->begin <= position;
        });
    };
    if (oldPosition >= 0) {
        for (auto it = startingAfter(oldPosition, false); it != m_nodeList.end(); ++it) {
            Node* node = *it;
            --node->begin;
            --node->end;
            if (oldRow >= 0) {
                --node->row;
                if (node->footerRow >= 0)
                    --node->footerRow;
            }
        }
        for (Node* node = oldGroup; node; node = node->parent) {
            --node->end;
            if (oldRow >= 0 && node != root && node->footerRow >= 0)
                --node->footerRow;
        }
    }
    int newRow = -1;
    if (newPosition >= 0) {
        if (!grouped)
            newRow = newPosition;
        else if (isShown(newGroup) && newGroup->expanded)
            newRow = newGroup->row + 1 + (newPosition - newGroup->begin);
        for (auto it = startingAfter(newPosition, true); it != m_nodeList.end(); ++it) {
            Node* node = *it;
            bool holds = false;
            for (const Node* n = newGroup; n && !holds; n = n->parent)
                holds = n == node;
            if (holds)
                continue; // it starts with the record
            ++node->begin;
            ++node->end;
            if (newRow >= 0) {
                ++node->row;
                if (node->footerRow >= 0)
                    ++node->footerRow;
            }
        }
        for (Node* node = newGroup; node; node = node->parent) {
            ++node->end;
            if (newRow >= 0 && node != root && node->footerRow >= 0)
                ++node->footerRow;
        }
    }

    const Entry entry = row;
    if (oldRow >= 0 && newRow >= 0) {
        // One row changes place: a move keeps it selected and current.
        if (newRow != oldRow) {
            beginMoveRows({}, oldRow, oldRow, {}, newRow > oldRow ? newRow + 1 : newRow);
            if (newRow > oldRow)
                std::move(m_flat.begin() + oldRow + 1, m_flat.begin() + newRow + 1, m_flat.begin() + oldRow);
            else
                std::move_backward(m_flat.begin() + newRow, m_flat.begin() + oldRow, m_flat.begin() + oldRow + 1);
            m_flat[newRow] = entry;
            endMoveRows();
        }
    } else if (oldRow >= 0) {
        beginRemoveRows({}, oldRow, oldRow);
        m_flat.erase(m_flat.begin() + oldRow);
        endRemoveRows();
    } else if (newRow >= 0) {
        beginInsertRows({}, newRow, newRow);
        m_flat.insert(m_flat.begin() + newRow, entry);
        endInsertRows();
    }
    if (newRow >= 0)
        emit dataChanged(index(newRow, 0), index(newRow, columnCount() - 1));
    if (oldGroup != newGroup)
        showGroupsAround(oldGroup);
    showGroupsAround(newGroup);
    emit summariesChanged();
    return true;
}
