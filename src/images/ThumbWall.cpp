/*
 * Shows the grid's filtered, ordered records as a wrapping list of equal cells, each painted from
 * the loader's cache. The model maps wall positions to grid source rows and rebuilds that list
 * only when the grid's order changes. Every paint asks the loader for the range in view, and each
 * loaded signal repaints the viewport. The current record is mirrored both ways with the table,
 * and m_syncing breaks the loop that would otherwise form between the two directions.
 */
#include "images/ThumbWall.h"

#include "data/TableObject.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/CatalogueModels.h"
#include "images/ThumbLoader.h"
#include "platform/CommandGuard.h"

#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

const QSize thumbBox(160, 120);
// Each cell is the thumbnail box plus 16 pixels of width and 30 of height, with room for the name
// line and margins.
const QSize cellSize(176, 150);
constexpr int nameHeight = 20;

class ThumbDelegate : public QStyledItemDelegate
{
public:
    ThumbDelegate(ThumbWall* wall)
        : QStyledItemDelegate(wall)
        , m_wall(wall)
    {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return cellSize; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect cell = option.rect.adjusted(2, 2, -2, -2);
        const QPalette& pal = option.palette;
        if (option.state & QStyle::State_Selected)
            painter->fillRect(cell, pal.highlight());
        // The box is centred horizontally: the cell is 172 wide after the 2-pixel inset, so the
        // box starts 6 pixels in.
        const QRect box(cell.left() + (cell.width() - thumbBox.width()) / 2, cell.top() + 3, thumbBox.width(),
                        thumbBox.height());

        const QString key = ThumbLoader::key(
            {index.data(ThumbWallModel::FolderRole).toString(), index.data(ThumbWallModel::ThumbnameRole).toString()});
        const QImage* image = nullptr;
        // Only the cache is read here; requests are made after painting, in requestVisible.
        switch (m_wall->loader()->state(key, &image)) {
        case ThumbLoader::State::Ready: {
            const QSize s = image->size();
            // Pictures smaller than the box, such as a 90x120 portrait, are centred in it: that
            // one starts 35 pixels in.
            painter->drawImage(
                QPoint(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2),
                *image);
            // Only thumbnails actually drawn are counted, once per key.
            m_wall->noteShown(key);
            break;
        }
        case ThumbLoader::State::Missing: {
            // A frame with a cross: there is no thumbnail to show.
            painter->save();
            painter->fillRect(box, QColor(245, 245, 245));
            painter->setPen(QPen(QColor(170, 170, 170), 1, Qt::DashLine));
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            const QRect mark(box.center() - QPoint(14, 14), QSize(28, 28));
            painter->setPen(QPen(QColor(190, 60, 60), 2));
            painter->drawLine(mark.topLeft(), mark.bottomRight());
            painter->drawLine(mark.topRight(), mark.bottomLeft());
            painter->restore();
            break;
        }
        case ThumbLoader::State::Waiting:
            // A grey box stands for a picture that has not been read yet; the loaded signal
            // repaints it once the picture arrives.
            painter->fillRect(box, QColor(200, 200, 200));
            break;
        }

        // The name line starts 4 pixels below the box and uses the cell's width less 2 pixels on
        // each side.
        const QRect nameRect(cell.left() + 2, box.bottom() + 4, cell.width() - 4, nameHeight);
        const QString name =
            option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, nameRect.width());
        painter->save();
        painter->setPen(option.state & QStyle::State_Selected ? pal.color(QPalette::HighlightedText)
                                                              : pal.color(QPalette::Text));
        painter->drawText(nameRect, Qt::AlignHCenter | Qt::AlignVCenter, name);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(pal.color(QPalette::Highlight).darker(130), 1, Qt::DotLine));
            painter->drawRect(cell.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    ThumbWall* m_wall;
};

} // namespace

// --- model -----------------------------------------------------------------------------------

ThumbWallModel::ThumbWallModel(CatalogueGrid* grid, QObject* parent)
    : QAbstractListModel(parent)
    , m_grid(grid)
{
    // Every change of the proxy's rows or order leads to one deferred refresh, which compares the
    // old and new row lists.
    CatalogueProxy* proxy = grid->proxy();
    connect(proxy, &QAbstractItemModel::modelReset, this, &ThumbWallModel::scheduleRefresh);
    connect(proxy, &QAbstractItemModel::layoutChanged, this, &ThumbWallModel::scheduleRefresh);
    connect(proxy, &QAbstractItemModel::rowsInserted, this, &ThumbWallModel::scheduleRefresh);
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, &ThumbWallModel::scheduleRefresh);
    connect(proxy, &CatalogueProxy::rowsRelaidOut, this, &ThumbWallModel::scheduleRefresh);
    // An edited file name or thumbnail: the order may stay, the texts change.
    connect(proxy, &QAbstractItemModel::dataChanged, this, [this] {
        // Every row is reported changed, because any record's texts may have changed.
        if (m_active && !m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        scheduleRefresh();
    });
}

void ThumbWallModel::setActive(bool active)
{
    m_active = active;
    if (active)
        refresh();
}

void ThumbWallModel::scheduleRefresh()
{
    // Repeated signals within one turn of the event loop collapse into a single refresh.
    if (!m_active || m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshScheduled = false;
        // The model may have been turned off between scheduling and firing.
        if (m_active)
            refresh();
    });
}

void ThumbWallModel::refresh()
{
    QList<int> rows = m_grid->filteredRows();
    // An unchanged order causes no reset, so selection and scroll position stay where they are.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ThumbWallModel::sourceRow(int position) const
{
    // Returns -1 for any position outside the list; callers test for a negative result.
    return position >= 0 && position < m_rows.size() ? m_rows[position] : -1;
}

int ThumbWallModel::positionOf(int sourceRow) const
{
    // Returns -1 for a record that the filter hides.
    return int(m_rows.indexOf(sourceRow));
}

int ThumbWallModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ThumbWallModel::data(const QModelIndex& index, int role) const
{
    const int row = sourceRow(index.row());
    if (row < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip repeats the file name, which the delegate may elide in the middle.
        return m_grid->value(row, QStringLiteral("Dateiname"));
    case SourceRowRole:
        return row;
    case FolderRole:
        return m_grid->value(row, QStringLiteral("Dateipfad"));
    case ThumbnameRole:
        return m_grid->value(row, QStringLiteral("Thumbname"));
    default:
        return {};
    }
}

// --- view ------------------------------------------------------------------------------------

ThumbWall::ThumbWall(CatalogueGrid* grid, QWidget* parent)
    : QListView(parent)
    , m_grid(grid)
    , m_model(new ThumbWallModel(grid, this))
    , m_loader(new ThumbLoader(thumbBox, 96ll << 20, this))
{
    setObjectName(QStringLiteral("cxThumbWall"));
    // A wrapping list in rows of equal cells: the layout is arithmetic, not one item each.
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    // With uniform sizes and a fixed grid, the view places items by arithmetic, which visibleRange
    // relies on.
    setGridSize(cellSize);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new ThumbDelegate(this));
    setModel(m_model);
    // One wheel step scrolls a third of a row, 50 pixels.
    verticalScrollBar()->setSingleStep(cellSize.height() / 3);

    // Loaded pictures only repaint; that paint in turn calls requestVisible, which starts no work
    // once everything in view is cached.
    connect(m_loader, &ThumbLoader::loaded, viewport(), qOverload<>(&QWidget::update));
    TableObject* table = grid->table();
    connect(table, &TableObject::currentRowChanged, this, &ThumbWall::followTable);
    // The selection is saved as source rows, because positions change with the new order.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_keptSelection = selectedRows(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, table] {
        QItemSelection selection;
        for (int row : std::as_const(m_keptSelection)) {
            if (const int pos = m_model->positionOf(row); pos >= 0)
                selection.select(m_model->index(pos), m_model->index(pos));
        }
        m_keptSelection.clear();
        // Guarded so that any current change during the restore does not move the table.
        m_syncing = true;
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        m_syncing = false;
        // The current item is taken from the table again, which also scrolls it into view.
        followTable(table->recNo());
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (const int row = m_model->sourceRow(index.row()); row >= 0)
            emit recordClicked(row);
    });
    // The grid's context menu serves the wall too: its commands work on the same records.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = m_grid->contextMenu())
            menu->popup(viewport()->mapToGlobal(pos));
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const int row = m_model->sourceRow(index.row()); row >= 0)
            emit recordDoubleClicked(row);
    });
}

ThumbWall::~ThumbWall() = default;

QList<int> ThumbWall::selectedRows() const
{
    QList<int> positions;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        positions.append(index.row());
    // Sorted positions give the wall's order rather than the order in which items were selected.
    std::sort(positions.begin(), positions.end());
    QList<int> rows;
    rows.reserve(positions.size());
    for (int p : std::as_const(positions))
        rows.append(m_model->sourceRow(p));
    return rows;
}

QPair<int, int> ThumbWall::visibleRange() const
{
    const int count = m_model->rowCount();
    if (count == 0)
        return {-1, -1};
    const int top = visualRect(m_model->index(0)).top();
    const int rowHeight = gridSize().height();
    // Items per line, as the layout placed them.
    int perLine = std::max(1, viewport()->width() / gridSize().width());
    while (perLine > 1 && visualRect(m_model->index(std::min(perLine, count) - 1)).top() != top)
        --perLine;
    while (perLine < count && visualRect(m_model->index(perLine)).top() == top)
        ++perLine;
    const int firstLine = std::max(0, -top / rowHeight);
    const int lastLine = std::max(firstLine, (viewport()->height() - top - 1) / rowHeight);
    const int first = std::min(count - 1, firstLine * perLine);
    const int last = std::min(count - 1, (lastLine + 1) * perLine - 1);
    return {first, last};
}

void ThumbWall::requestVisible()
{
    const auto [first, last] = visibleRange();
    QList<ThumbLoader::Request> wanted;
    if (first >= 0) {
        wanted.reserve(last - first + 1);
        for (int p = first; p <= last; ++p) {
            const QModelIndex i = m_model->index(p);
            wanted.append(
                {i.data(ThumbWallModel::FolderRole).toString(), i.data(ThumbWallModel::ThumbnameRole).toString()});
        }
    }
    // Whatever was asked for and has scrolled out of view is dropped here.
    m_loader->setWanted(wanted);
}

void ThumbWall::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // Requested after the base paint, from the range as just painted.
    requestVisible();
}

void ThumbWall::setVisible(bool visible)
{
    QListView::setVisible(visible);
    // Turning the model on refreshes it before the table's record is followed.
    m_model->setActive(visible);
    if (visible)
        followTable(m_grid->table()->recNo());
    else
        m_loader->setWanted({});
}

void ThumbWall::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    // When the change came from followTable or a restore, it already matches the table.
    if (m_syncing || !current.isValid())
        return;
    TableObject* table = m_grid->table();
    const int row = m_model->sourceRow(current.row());
    if (row < 0 || row == table->recNo())
        return;
    m_syncing = true;
    // The table may refuse the move; when CommandGuard::run reports that it did not happen, the
    // wall returns to the table's current record.
    const bool moved = CommandGuard::run([&] { table->moveTo(row); });
    m_syncing = false;
    if (!moved)
        followTable(table->recNo());
}

void ThumbWall::followTable(int sourceRow)
{
    // The table's signal during a move started here is ignored, and a hidden wall does not follow
    // at all.
    if (m_syncing || isHidden())
        return;
    const int pos = m_model->positionOf(sourceRow);
    // A record hidden by the filter leaves the current item where it is.
    if (pos < 0 || currentIndex().row() == pos)
        return;
    m_syncing = true;
    const QModelIndex index = m_model->index(pos);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    m_syncing = false;
}
