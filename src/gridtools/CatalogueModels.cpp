// The grid's model over a table object.

#include "gridtools/CatalogueModels.h"

#include "data/TableObject.h"
#include "gridtools/GridCollation.h"

#include <QColor>
#include <QFont>
#include <QLocale>

#include <algorithm>
#include <unordered_map>

GridModel::GridModel(TableObject* table, QList<GridColumnObject*> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_columns(std::move(columns))
{
    // Each caption change repaints only the header section at the position the column reports.
    connectTable();
    for (GridColumnObject* column : std::as_const(m_columns)) {
        connect(column, &GridColumnObject::captionChanged, this,
                [this](int position) { emit headerDataChanged(Qt::Horizontal, position, position); });
    }
}

int GridModel::fieldOf(int position) const
{
    const GridColumnObject* c = column(position);
    // A position past the columns gives -1, which readers treat as "no field".
    return c ? c->fieldIndex() : -1;
}

void GridModel::connectTable()
{
    // Reset, insert and remove are forwarded one to one, because model row i is table row i. The
    // begin and end calls stay paired as the table emits them.
    TableObject* t = m_table;
    connect(t, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(t, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(t, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
    connect(t, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(t, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
    connect(t, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(t, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Only the grid columns bound to a changed field.
                int first = -1, last = -1;
                // The changed field range is mapped to the narrowest run of grid columns holding
                // every bound field in it. Columns inside the run are included even if their
                // fields did not change. Example: fields 3..4 change, and columns are bound to
                // fields [5, 3, 7, 4]. That gives columns 1 to 3, including column 2 on field 7.
                for (int i = 0; i < m_columns.size(); ++i) {
                    const int f = m_columns[i]->fieldIndex();
                    if (f >= topLeft.column() && f <= bottomRight.column()) {
                        if (first < 0)
                            first = i;
                        last = i;
                    }
                }
                if (first >= 0)
                    emit dataChanged(index(topLeft.row(), first), index(bottomRight.row(), last));
            });
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // m_table is a QPointer, so once the table is destroyed the model reports no rows rather than
    // reading it.
    return parent.isValid() || !m_table ? 0 : m_table->rowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

void GridModel::readColumns(const QList<int>& positions) const
{
    QList<int> fields;
    for (int position : positions) {
        // Columns bound to no field are skipped. An empty list causes no table call.
        if (const int field = fieldOf(position); field >= 0)
            fields.append(field);
    }
    if (m_table && !fields.isEmpty())
        m_table->readColumns(fields);
}

QVariant GridModel::rawValue(int row, int position) const
{
    const int field = fieldOf(position);
    if (field < 0 || !m_table || row < 0 || row >= m_table->rowCount())
        return {};
    // A column with a shownText function returns that text even as its raw value. Sorting,
    // filtering and sums then see what the cell shows.
    if (const auto& shown = column(position)->definition().shownText)
        return shown(*m_table, row);
    return m_table->data(m_table->index(row, field), TableObject::RawRole);
}

QString GridModel::displayText(int row, int position) const
{
    const int field = fieldOf(position);
    if (field < 0 || !m_table || row < 0 || row >= m_table->rowCount())
        return {};
    if (const auto& shown = column(position)->definition().shownText)
        return shown(*m_table, row);
    return m_table->displayText(row, field);
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_table)
        return {};
    const int field = fieldOf(index.column());
    if (field < 0)
        return {};
    // shownText stands in only for the display, tooltip and raw roles. Every other role comes from
    // the table field.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == TableObject::RawRole)
        if (const auto& shown = column(index.column())->definition().shownText)
            return shown(*m_table, index.row());
    return m_table->data(m_table->index(index.row(), field), role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !m_table)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = m_table->flags(m_table->index(index.row(), fieldOf(index.column())));
    // A ReadOnly editor removes editability even where the table allows editing.
    if (const GridColumnObject* c = column(index.column()); c && c->definition().editor == EditorKind::ReadOnly)
        f &= ~Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const GridColumnObject* c = column(section);
        if (!c)
            return {};
        // Horizontal headers give the caption for both display and tooltip. Any other role is
        // empty.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return c->caption();
        return {};
    }
    // The row indicator is the proxy's: it marks the focused row.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}
