#pragma once

// What the files of CatalogueProxy share: the group tree's nodes and the counters that tell one
// arrangement of the tree and of the flat list from the next.

#include "gridtools/CatalogueModels.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <vector>

struct CatalogueProxy::Node
{
    Node* parent = nullptr;
    int level = 0; // 0 the root, 1 the outermost groups
    QVariant key;
    QString path; // the group's identity from one arrangement to the next
    std::vector<Node*> children;
    int begin = 0; // rows m_order[begin, end) belong to the group
    int end = 0;
    bool expanded = false;
    quint64 builtIn = 0;
    quint64 shownIn = 0; // the flat list in which row and footerRow are valid
    int row = -1;
    int footerRow = -1;
    int slot = -1; // its place in the proxy's list of groups, for the shown rows naming it
    mutable quint64 sumsOf = 0;
    mutable QHash<int, double> sums;
};

inline CatalogueProxy::Entry CatalogueProxy::groupEntry(const Node* node)
{
    return -(2 * node->slot + 1);
}

inline CatalogueProxy::Entry CatalogueProxy::footerEntry(const Node* node)
{
    return -(2 * node->slot + 2);
}

namespace CatalogueProxyDetail {

struct Diff
{
    size_t at = 0;
    size_t removed = 0;
    size_t inserted = 0;
};

// Two lists that differ in one stretch: where it is, and how long it is in each.
template <typename T> Diff diffOf(const std::vector<T>& a, const std::vector<T>& b)
{
    Diff d;
    while (d.at < a.size() && d.at < b.size() && a[d.at] == b[d.at])
        ++d.at;
    size_t same = 0;
    while (same < a.size() - d.at && same < b.size() - d.at && a[a.size() - 1 - same] == b[b.size() - 1 - same])
        ++same;
    d.removed = a.size() - d.at - same;
    d.inserted = b.size() - d.at - same;
    return d;
}

extern quint64 buildGeneration;
extern quint64 flattenGeneration;

} // namespace CatalogueProxyDetail
