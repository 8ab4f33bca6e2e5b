/*
 * Builds the catalogue grid: a table view over a GridModel that wraps the table object, with
 * CatalogueProxy doing the sorting, filtering and grouping, plus a filter header, a grouping
 * panel, and an optional footer and navigator. The constructor wires the table's and the proxy's
 * signals so that removals note where the focus should go before the view reacts.
 * summariesChanged, the last signal of any change to the shown rows, triggers refocus and
 * shownRecordsChanged. Name-based accessors turn column names into positions and proxy rows into
 * source rows. Delegate edits go through commit, which moves, writes and posts the table inside
 * CommandGuard. The event filter handles group keys, expand and edit buttons, and presses that a
 * post has moved.
 */
#include "gridtools/CatalogueGrid.h"

#include "data/DataModule.h"
#include "data/TableObject.h"
#include "gridtools/CatalogueDelegate.h"
#include "gridtools/CatalogueModels.h"
#include "gridtools/GridWidgets.h"
#include "gridtools/LookupCombo.h"
#include "gridtools/NavigatorBar.h"
#include "platform/CommandGuard.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The grids' own flat look; the native style leaves header and rows to the platform.
const QString flatHeaderStyle =
    QStringLiteral("QHeaderView::section { background-color: #eef2f6; color: #1f2d3d; border: 0px;"
                   " border-right: 1px solid #c8d1dc; border-bottom: 1px solid #c8d1dc; padding: 2px 4px; }");

} // namespace

// The definition is copied into m_def and the table comes from source->dataSet(). The constructor
// ends with followTable, so the view starts on the table's current record.
CatalogueGrid::CatalogueGrid(const GridDef& definition, DataSource* source, QWidget* parent)
    : QWidget(parent)
    , m_def(definition)
    , m_table(source->dataSet())
{
    setObjectName(definition.gridName);

    m_view = new QTableView(this);
    m_view->setObjectName(definition.viewName);
    QStringList editorNames;
    for (int i = 0; i < m_def.columns.size(); ++i) {
        const GridColumn& c = m_def.columns[i];
        // Each column object gets its design definition, the table's field index for its field,
        // and i, which is both its place in m_columns and its header section.
        m_columns.append(new GridColumnObject(c, m_table->fieldIndex(c.field), i, m_view));
        // One filter editor name per column, in column order; the editors are created once the
        // header is installed on the view.
        editorNames.append(c.name + QLatin1String("Filter"));
    }
    // Heard before the grid model and the view: where the focus goes when the current record is
    // removed, or its row leaves the grid.
    connect(m_table, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { tableRowsLeaving(first, last); });
    m_model = new GridModel(m_table, m_columns, this);
    m_proxy = new CatalogueProxy(m_model, m_def, this);
    // Connected before setModel, so this runs ahead of the view. m_rowsLeaving keeps
    // gridRowChanged and refocus idle while the view shifts its current index. If the current row
    // is among those removed, m_fallback takes the row below the range, else the one above. With
    // 10 rows, removing 4–6 gives 7; removing 8–9 gives 7 too (first - 1).
    connect(m_proxy, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        ++m_rowsLeaving;
        const int current = m_view->currentIndex().row();
        if (current >= first && current <= last) {
            const int next = last + 1 < m_proxy->rowCount() ? last + 1 : first - 1;
            // A persistent index follows its row as rows shift. After rows 4–6 go, a fallback of 7
            // reads back as 4.
            m_fallback = next >= 0 ? QPersistentModelIndex(m_proxy->index(next, 0)) : QPersistentModelIndex();
        }
    });
    m_header = new FilterHeader(definition.gridName, m_view);
    m_header->setObjectName(definition.viewName + QLatin1String("Header"));
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_proxy);
    // Connected after setModel, so the view's own removal handling, and any currentRowChanged it
    // emits, runs while m_rowsLeaving is still raised.
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, [this] { --m_rowsLeaving; });
    // Every change of the shown rows ends with new summaries; by then the rows are complete.
    connect(m_proxy, &CatalogueProxy::summariesChanged, this, [this] {
        // The fallback is taken and cleared before refocus, which uses it only when the current
        // record has left the grid.
        const int fallback = m_fallback.isValid() ? m_fallback.row() : -1;
        m_fallback = QPersistentModelIndex();
        refocus(fallback);
        emit shownRecordsChanged();
    });
    m_header->createEditors(editorNames);
    // Values committed by the in-place editors come back here and are written through the table,
    // not the model.
    m_delegate = new CatalogueDelegate(
        m_model, m_proxy, [this](int row, int position, const QVariant& value) { commit(row, position, value); },
        m_view);
    m_delegate->setEditButtonsShown(definition.alwaysShowEditButtons);
    m_view->setItemDelegate(m_delegate);

    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setAlternatingRowColors(false);
    m_view->setWordWrap(false);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_header->setDefaultSectionSize(120);
    QHeaderView* rows = m_view->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6, so a 14-pixel font gives 20-pixel rows. Because every
    // row has this fixed size, the header needs repainting, not measuring.
    rows->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    // Min and max at 16 pin the indicator column to exactly 16 pixels.
    rows->setMinimumWidth(16);
    rows->setMaximumWidth(16);
    rows->setSectionsClickable(false);
    // The row indicator follows every cursor move. The header's own handling of changed header
    // data measures its sections anew, which on a large table costs milliseconds a move; the
    // sections are fixed here, so repainting the changed ones is all it takes.
    if (!disconnect(m_proxy, &QAbstractItemModel::headerDataChanged, rows, &QHeaderView::headerDataChanged))
        disconnect(m_proxy, SIGNAL(headerDataChanged(Qt::Orientation, int, int)), rows,
                   SLOT(headerDataChanged(Qt::Orientation, int, int)));
    // A record that moves within the grid leaves the number of rows and their fixed sizes as
    // they are; the header's own handling of a move looks at every section, which on a large
    // table costs milliseconds a post. Its marks are repainted instead.
    disconnect(m_proxy, SIGNAL(rowsAboutToBeMoved(QModelIndex, int, int, QModelIndex, int)), rows,
               SLOT(_q_sectionsAboutToBeMoved(QModelIndex, int, int, QModelIndex, int)));
    disconnect(m_proxy, SIGNAL(rowsMoved(QModelIndex, int, int, QModelIndex, int)), rows,
               SLOT(_q_sectionsMoved(QModelIndex, int, int, QModelIndex, int)));
    // With the move handling disconnected, a repaint of the visible marks is enough.
    connect(m_proxy, &QAbstractItemModel::rowsMoved, rows, [rows] { rows->viewport()->update(); });
    connect(m_proxy, &QAbstractItemModel::headerDataChanged, rows,
            [rows](Qt::Orientation orientation, int first, int last) {
                // Only vertical header data matters, and a hidden indicator needs no repaint.
                if (orientation != Qt::Vertical || rows->isHidden())
                    return;
                QWidget* port = rows->viewport();
                // For more than 64 changed sections, one whole-viewport repaint is cheaper: a
                // change over sections 0–100 repaints everything.
                if (last - first > 64) {
                    port->update();
                    return;
                }
                // Clamped to existing sections. Sections scrolled off are skipped, so one whose
                // top is -30 with height 20 is not repainted.
                for (int section = std::max(first, 0); section <= last && section < rows->count(); ++section) {
                    const int top = rows->sectionViewportPosition(section);
                    const int height = rows->sectionSize(section);
                    if (top + height >= 0 && top < port->height())
                        port->update(0, top, port->width(), height);
                }
            });
    // The view delivers key presses and the viewport delivers mouse events to eventFilter.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);

    for (GridColumnObject* column : std::as_const(m_columns)) {
        // The initial hidden state comes from each column. Later visibility and caption changes
        // keep the view, grouping panel and chooser in step.
        m_view->setColumnHidden(column->position(), column->isHidden());
        connect(column, &GridColumnObject::visibilityChanged, this, [this](int position, bool hidden) {
            m_view->setColumnHidden(position, hidden);
            updateChooser();
        });
        connect(column, &GridColumnObject::captionChanged, this, [this] {
            updateGroupingPanel();
            updateChooser();
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_groupPanel = new GroupingPanel(definition.gridName, this);
    m_groupPanel->setObjectName(definition.viewName + QLatin1String("GroupByBox"));
    layout->addWidget(m_groupPanel);
    layout->addWidget(m_view, 1);
    // A footer exists only when the definition has footer summaries. Without one, setFooterVisible
    // does nothing and footerVisible reads false.
    if (!definition.footerSummaries.isEmpty()) {
        m_footer = new FooterBar(m_view, m_proxy, this);
        m_footer->setObjectName(definition.viewName + QLatin1String("Footer"));
        layout->addWidget(m_footer);
    }
    if (definition.navigatorBar) {
        m_navigator =
            new NavigatorBar(m_table, NavigatorBar::standardButtons(definition.viewName + QLatin1String("Nav")), this);
        m_navigator->setObjectName(definition.viewName + QLatin1String("Navigator"));
        // The navigator asks showsRecord which records are in the grid, and refreshes its buttons
        // each time the shown records change.
        m_navigator->setShownRecords([this](int row) { return showsRecord(row); });
        connect(this, &CatalogueGrid::shownRecordsChanged, m_navigator, &NavigatorBar::updateStates);
        layout->addWidget(m_navigator);
    }

    setMultiSelect(definition.multiSelect);
    setRowIndicatorVisible(definition.rowIndicator);
    setGroupingPanelVisible(definition.groupingPanel);
    setColumnsFitWidth(definition.columnsFitWidth);
    setSortKeys(definition.sort);
    applyLook();
    updateGroupingPanel();

    connect(m_header, &QHeaderView::sectionClicked, this, &CatalogueGrid::headerClicked);
    // After typed filter text, refocus(0) moves the focus to the first row if the current record
    // has been filtered away.
    connect(m_header, &FilterHeader::filterEdited, this, [this](int position, const QString& text) {
        m_proxy->setFilter(position, text);
        refocus(0);
    });
    connect(m_header, &FilterHeader::sectionDraggedOut, this, &CatalogueGrid::startHeaderDrag);
    connect(m_header, &FilterHeader::columnDropped, this, &CatalogueGrid::columnDropped);
    connect(m_groupPanel, &GroupingPanel::groupDropped, this,
            [this](const QString& column, int level) { groupBy(column, level); });
    connect(m_groupPanel, &GroupingPanel::groupRemoved, this, &CatalogueGrid::ungroup);
    // Only the matching level flips its order; setGroupKeys then reapplies the whole list.
    connect(m_groupPanel, &GroupingPanel::orderToggled, this, [this](const QString& column) {
        QList<GridSortKey> groups = groupKeys();
        for (GridSortKey& g : groups) {
            if (g.column == column)
                g.order = g.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        }
        setGroupKeys(groups);
    });
    connect(m_proxy, &CatalogueProxy::groupRowsInserted, this, &CatalogueGrid::spanGroupRows);
    connect(m_proxy, &CatalogueProxy::rowsRelaidOut, this, &CatalogueGrid::updateSpans);
    // destination is the row the block is inserted before, so a downward move ends one row higher.
    // Row 2 moved to destination 5 lands on 4; moved to 1, it lands on 1.
    connect(m_proxy, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int destination) {
                respanMovedRows(start, destination > start ? destination - 1 : destination);
            });

    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Each view cursor move sets the proxy's indicator row. Through gridRowChanged, it
                // also moves the table unless a sync is under way.
                m_proxy->setIndicatorRow(current.row());
                gridRowChanged(current.row());
            });
    connect(m_table, &TableObject::currentRowChanged, this, &CatalogueGrid::tableMoved);
    // A removal that names no new current record leaves nothing waiting for it.
    connect(m_table, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!m_removing)
            return;
        QTimer::singleShot(0, this, [this] {
            if (!m_removing)
                return;
            m_removing = false;
            m_afterRemoval = QPersistentModelIndex();
            refocus(-1);
        });
    });
    // A reset rebuilds every row, so the view is re-placed on the table's record number.
    connect(m_table, &QAbstractItemModel::modelReset, this, [this] { followTable(m_table->recNo()); });
    // The table disabling its controls becomes a beginUpdate/endUpdate pair, which nests with
    // callers' own brackets through m_updateDepth.
    connect(m_table, &TableObject::controlsEnabledChanged, this, [this](bool enabled) {
        if (enabled)
            endUpdate();
        else
            beginUpdate();
    });
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Group and footer rows map to a negative source row and emit nothing. The column name is
        // empty when the position has no column object.
        const int row = m_proxy->sourceRow(index.row());
        if (row < 0)
            return;
        const GridColumnObject* c = m_model->column(index.column());
        emit cellClicked(row, c ? c->objectName() : QString());
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // m_contextMenu is a QPointer, so a menu deleted elsewhere reads as null and nothing pops
        // up.
        if (m_contextMenu)
            m_contextMenu->popup(m_view->viewport()->mapToGlobal(pos));
    });
    followTable(m_table->recNo());
}

CatalogueGrid::~CatalogueGrid()
{
    // m_chooser is a QPointer, so this delete does nothing if the chooser was already destroyed.
    delete m_chooser;
}

GridColumnObject* CatalogueGrid::column(const QString& name) const
{
    // Linear search by object name; the first match wins. Unknown names give null, which every
    // name-based method below treats as nothing to do or an empty result.
    for (GridColumnObject* c : m_columns) {
        if (c->objectName() == name)
            return c;
    }
    return nullptr;
}

QList<int> CatalogueGrid::visibleRows() const
{
    return m_proxy->dataRows();
}

QList<int> CatalogueGrid::filteredRows() const
{
    const std::vector<int>& order = m_proxy->orderedRows();
    return QList<int>(order.begin(), order.end());
}

QList<GridColumnObject*> CatalogueGrid::shownColumns() const
{
    QList<GridColumnObject*> shown;
    for (GridColumnObject* c : m_columns) {
        if (!c->isHidden())
            shown.append(c);
    }
    // Sorting by visual index gives the on-screen order after header drags, not the definition
    // order.
    std::sort(shown.begin(), shown.end(), [this](const GridColumnObject* a, const GridColumnObject* b) {
        return m_header->visualIndex(a->position()) < m_header->visualIndex(b->position());
    });
    return shown;
}

QList<int> CatalogueGrid::selectedRows() const
{
    QList<int> proxyRows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        proxyRows.append(index.row());
    // Selection order is arbitrary, so proxy rows are sorted to get top to bottom. Group and
    // footer rows map below zero and are dropped.
    std::sort(proxyRows.begin(), proxyRows.end());
    QList<int> rows;
    for (int r : std::as_const(proxyRows)) {
        if (const int row = m_proxy->sourceRow(r); row >= 0)
            rows.append(row);
    }
    return rows;
}

bool CatalogueGrid::showsRecord(int sourceRow) const
{
    return m_proxy->passesFilter(sourceRow);
}

QVariant CatalogueGrid::value(int sourceRow, const QString& name) const
{
    const GridColumnObject* c = column(name);
    // Reads straight from the table, so hidden columns and filtered-out records still give values.
    return c ? m_table->valueAt(sourceRow, c->fieldIndex()) : QVariant();
}

// --- filter row and footer -------------------------------------------------------------------

void CatalogueGrid::setFilterText(const QString& name, const QString& text)
{
    const GridColumnObject* c = column(name);
    if (!c)
        return;
    // With an editor present, setting its text fires filterEdited, which applies the filter and
    // refocuses. Without one, the same two steps run directly.
    if (QLineEdit* edit = m_header->editor(c->position())) {
        edit->setText(text); // the field passes it on
    } else {
        m_proxy->setFilter(c->position(), text);
        refocus(0);
    }
}

void CatalogueGrid::setFilterValues(const QString& name, const QString& caption, const QStringList& values)
{
    const GridColumnObject* c = column(name);
    if (!c)
        return;
    if (QLineEdit* edit = m_header->editor(c->position())) {
        // Signals are blocked so the caption is not taken as a typed text filter that would
        // replace the value list.
        const QSignalBlocker quiet(edit);
        edit->setText(caption);
    }
    m_proxy->setFilter(c->position(), GridFilter::oneOf(caption, values));
    refocus(0);
}

QString CatalogueGrid::filterText(const QString& name) const
{
    const GridColumnObject* c = column(name);
    return c ? m_proxy->filter(c->position()) : QString();
}

QString CatalogueGrid::footerText(const QString& name) const
{
    const GridColumnObject* c = column(name);
    return c ? m_proxy->footerText(c->position()) : QString();
}

// --- column chooser and column drags ---------------------------------------------------------

ColumnChooser* CatalogueGrid::columnChooser()
{
    // Made on first request. Hide requests hide the column; show requests show it at its current
    // place, since -1 means no move.
    if (!m_chooser) {
        m_chooser = new ColumnChooser(m_def.gridName, this);
        m_chooser->setObjectName(m_def.viewName + QLatin1String("Customize"));
        connect(m_chooser, &ColumnChooser::hideRequested, this, [this](const QString& name) {
            if (GridColumnObject* c = column(name))
                c->setHidden(true);
        });
        connect(m_chooser, &ColumnChooser::showRequested, this, [this](const QString& name) { showColumn(name, -1); });
        updateChooser();
    }
    return m_chooser;
}

void CatalogueGrid::showColumnChooser()
{
    ColumnChooser* chooser = columnChooser();
    // Placed only the first time; later shows keep wherever the user moved it. With the corner at
    // x = 800 and a 200-wide chooser, it goes to x = 576.
    if (!chooser->isVisible() && !m_chooserPlaced) {
        // First shown beside the grid's right edge, below the column header.
        m_chooserPlaced = true;
        const QPoint corner = m_view->mapToGlobal(QPoint(m_view->width(), m_header->height()));
        chooser->move(corner.x() - chooser->width() - 24, corner.y() + 8);
    }
    chooser->show();
    chooser->raise();
    chooser->activateWindow();
}

void CatalogueGrid::hideEvent(QHideEvent* event)
{
    // The chooser belongs to the grid on screen; on another page it would offer the wrong columns.
    if (m_chooser)
        m_chooser->hide();
    QWidget::hideEvent(event);
}

void CatalogueGrid::updateChooser()
{
    // Until the chooser exists there is nothing to update. After that, every hidden column is
    // listed with its caption.
    if (!m_chooser)
        return;
    QList<ColumnChooser::Column> hidden;
    for (const GridColumnObject* c : std::as_const(m_columns)) {
        if (c->isHidden())
            hidden.append({c->objectName(), c->caption()});
    }
    m_chooser->setHiddenColumns(hidden);
}

void CatalogueGrid::showColumn(const QString& name, int visualIndex)
{
    GridColumnObject* c = column(name);
    if (!c)
        return;
    c->setHidden(false);
    if (visualIndex < 0)
        return;
    const int from = m_header->visualIndex(c->position());
    // visualIndex is the slot the column is dropped before. Moving right, taking the column out
    // shifts later slots left by one. From 2, a drop at 5 gives 4; a drop at 1 gives 1. The result
    // is clamped to existing sections.
    int to = visualIndex > from ? visualIndex - 1 : visualIndex;
    to = std::clamp(to, 0, m_header->count() - 1);
    if (to != from)
        m_header->moveSection(from, to);
}

void CatalogueGrid::columnDropped(const GridDrag::Payload& payload, int visualIndex)
{
    // A grouping column dragged back onto the header is no longer grouped; wherever a column
    // comes from, it is shown where it was dropped.
    if (payload.source == GridDrag::Source::GroupingPanel)
        ungroup(payload.column);
    showColumn(payload.column, visualIndex);
}

void CatalogueGrid::startHeaderDrag(int section)
{
    const GridColumnObject* c = m_model->column(section);
    if (!c)
        return;
    // The drag carries the grid name, column name and Header source for the drop targets to
    // decode. exec returns when the drag ends.
    auto* drag = new QDrag(m_header);
    drag->setMimeData(GridDrag::encode({m_def.gridName, c->objectName(), GridDrag::Source::Header}));
    drag->exec(Qt::MoveAction);
}

// --- options ---------------------------------------------------------------------------------

void CatalogueGrid::setMultiSelect(bool on)
{
    m_view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool CatalogueGrid::multiSelect() const
{
    return m_view->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void CatalogueGrid::setRowIndicatorVisible(bool on)
{
    m_view->verticalHeader()->setVisible(on);
}

bool CatalogueGrid::rowIndicatorVisible() const
{
    return !m_view->verticalHeader()->isHidden();
}

void CatalogueGrid::setGroupingPanelVisible(bool on)
{
    m_groupPanel->setVisible(on);
}

bool CatalogueGrid::groupingPanelVisible() const
{
    return !m_groupPanel->isHidden();
}

void CatalogueGrid::setColumnsFitWidth(bool on)
{
    m_header->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

bool CatalogueGrid::columnsFitWidth() const
{
    // Read back from section 0 only; an empty header reads false.
    return m_header->count() > 0 && m_header->sectionResizeMode(0) == QHeaderView::Stretch;
}

void CatalogueGrid::setFooterVisible(bool on)
{
    if (m_footer)
        m_footer->setVisible(on);
}

bool CatalogueGrid::footerVisible() const
{
    return m_footer && !m_footer->isHidden();
}

void CatalogueGrid::setNativeStyle(bool on)
{
    if (on == m_nativeStyle)
        return;
    m_nativeStyle = on;
    applyLook();
}

void CatalogueGrid::applyLook()
{
    // An empty style sheet leaves the header and row indicator to the platform style.
    const QString sheet = m_nativeStyle ? QString() : flatHeaderStyle;
    m_header->setStyleSheet(sheet);
    m_view->verticalHeader()->setStyleSheet(sheet);
}

// --- updates and the current record ----------------------------------------------------------

void CatalogueGrid::beginUpdate()
{
    // Only the outermost call suspends the view and proxy. A stray endUpdate at depth 0 is
    // ignored, so the count never goes below zero.
    if (m_updateDepth++ == 0) {
        m_view->setUpdatesEnabled(false);
        m_proxy->suspend();
    }
}

void CatalogueGrid::endUpdate()
{
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0) {
        m_proxy->resume();
        m_view->setUpdatesEnabled(true);
        // followTable and refocus stay idle while the depth is above zero, so the current record
        // is followed once here.
        followTable(m_table->recNo());
        m_view->viewport()->update();
    }
}

void CatalogueGrid::commit(int sourceRow, int position, const QVariant& value)
{
    const GridColumnObject* c = m_model->column(position);
    if (!c)
        return;
    // If the commit came from a press on another row, the post's re-sorting is held back until the
    // button is released.
    holdRowsWhilePressed();
    // The move, write and post run as one guarded command; whether it succeeded is not checked
    // here.
    CommandGuard::run([&] {
        m_table->moveTo(sourceRow);
        m_table->setValue(c->fieldIndex(), value);
        m_table->post();
    });
    const GridColumn& def = c->definition();
    const QString text = value.toString();
    // For lookup columns with a new-value handler, a non-empty value missing from the lookup's
    // list goes to that handler after the post. A temporary LookupCombo built from the same lookup
    // answers whether the list holds it.
    if (def.editor == EditorKind::Lookup && !def.lookup.newValueHandler.isEmpty() && !text.isEmpty()) {
        LookupCombo probe(def.lookup);
        if (!probe.listContains(text))
            CommandGuard::run([&] { LookupHandlers::run(def.lookup.newValueHandler, text); });
    }
}

// --- mouse and keys --------------------------------------------------------------------------

bool CatalogueGrid::viewportMousePress(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = m_view->indexAt(pos);
    // Only left-button presses on a cell are handled; anything else goes on to the view.
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return false;
    const QRect rect = m_view->visualRect(index);
    switch (m_proxy->kind(index.row())) {
    case CatalogueProxy::RowKind::Group:
        // A group toggles on a double click anywhere, or on a press inside its expand button,
        // whose place depends on the group's level. The index is made current first, so the
        // toggled group holds the focus.
        if (event->type() == QEvent::MouseButtonDblClick ||
            CatalogueDelegate::expandButtonRect(rect, m_proxy->level(index.row())).contains(pos)) {
            m_view->setCurrentIndex(index);
            return toggleGroupAt(index.row());
        }
        return false;
    case CatalogueProxy::RowKind::Data:
        // On a plain press, an editable cell's edit button opens the editor at once, without first
        // selecting the row.
        if (event->type() == QEvent::MouseButtonPress && m_delegate->hasEditButton(index.column()) &&
            (index.flags() & Qt::ItemIsEditable) && CatalogueDelegate::editButtonRect(rect).contains(pos)) {
            m_view->setCurrentIndex(index);
            m_view->edit(index);
            return true;
        }
        return false;
    case CatalogueProxy::RowKind::GroupFooter:
        return false;
    }
    return false;
}

void CatalogueGrid::holdRowsWhilePressed()
{
    // A press on another row closes the in-place editor, whose value is posted before the press
    // finds its row. The rows keep their places until the button is let go, so that the press
    // reaches the row it was aimed at.
    if (QGuiApplication::mouseButtons() == Qt::NoButton || m_holdingRows)
        return;
    m_holdingRows = true;
    m_proxy->suspend();
    // An application-wide filter sees the release even when it happens outside the viewport.
    qApp->installEventFilter(this);
}

void CatalogueGrid::releaseRows()
{
    if (!m_holdingRows)
        return;
    m_holdingRows = false;
    qApp->removeEventFilter(this);
    m_proxy->resume();
    // -1 gives no fallback row, so the view follows the current record to wherever the resumed
    // proxy placed it.
    refocus(-1);
}

bool CatalogueGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (m_holdingRows && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(this, &CatalogueGrid::releaseRows, Qt::QueuedConnection);
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Every key press on the view is reported before any handling.
        emit keyPressed(key->key(), key->modifiers());
        const int row = m_view->currentIndex().row();
        if (m_proxy->kind(row) == CatalogueProxy::RowKind::Group) {
            const bool open = key->key() == Qt::Key_Right || key->key() == Qt::Key_Plus;
            const bool close = key->key() == Qt::Key_Left || key->key() == Qt::Key_Minus;
            // Right or + opens and Left or - closes, but only when that changes the group's state.
            // Otherwise the key goes on to the view.
            if ((open || close) && open != m_proxy->isExpanded(row)) {
                changeExpansion([&] { m_proxy->setExpanded(row, open); });
                return true;
            }
        }
    }
    // m_replaying keeps the re-sent shifted events out of this branch.
    if (watched == m_view->viewport() && !m_replaying) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Each new press starts unshifted; settleBeforePress sets a shift when the post moved
            // the clicked record.
            m_pressShift = 0;
            if (settleBeforePress(static_cast<QMouseEvent*>(event)))
                return true;
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            // After a shifted press, moves, double clicks and the release are re-sent with the
            // same offset, so a click or drag finishes on the record's new place. The release ends
            // the shift.
            if (m_pressShift != 0) {
                replayShifted(static_cast<QMouseEvent*>(event));
                if (event->type() == QEvent::MouseButtonRelease)
                    m_pressShift = 0;
                return true;
            }
            break;
        default:
            break;
        }
    }
    // Replayed events also reach this branch, so expand and edit buttons work at the shifted
    // position.
    if (watched == m_view->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        if (viewportMousePress(static_cast<QMouseEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
