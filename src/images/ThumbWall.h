#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QSet>

class CatalogueGrid;
class ThumbLoader;

// The image grid's records as a list: every data row that passes the grid's filter, in the
// grid's group and sort order (groups taken as expanded). Follows the grid while active.
class ThumbWallModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int SourceRowRole = Qt::UserRole + 1;
    static constexpr int FolderRole = Qt::UserRole + 2;    // Dateipfad
    static constexpr int ThumbnameRole = Qt::UserRole + 3; // Thumbname

    explicit ThumbWallModel(CatalogueGrid* grid, QObject* parent = nullptr);

    // While inactive the model ignores the grid's changes; turning it on reads the order anew.
    void setActive(bool active);
    // Reads the grid's order now; a reset only when it differs.
    void refresh();

    int sourceRow(int position) const;
    int positionOf(int sourceRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void scheduleRefresh();

    CatalogueGrid* m_grid;
    QList<int> m_rows;
    bool m_active = false;
    bool m_refreshScheduled = false;
};

// "Miniaturansicht": the image grid's records as a wall of thumbnails with the file name under
// each. Thumbnails are read on worker threads as they come into view; a grey box stands for one
// not read yet, a placeholder for one that is missing. The wall's current item is the image
// table's current record both ways; its selection stands in for the grid's while it is shown.
class ThumbWall : public QListView
{
    Q_OBJECT

public:
    explicit ThumbWall(CatalogueGrid* grid, QWidget* parent = nullptr);
    ~ThumbWall() override;

    // Shown, the wall follows the grid's order and the table's current record; hidden, neither.
    void setVisible(bool visible) override;

    ThumbWallModel* wallModel() const { return m_model; }
    ThumbLoader* loader() const { return m_loader; }

    // Source rows of the selected records, in the wall's order.
    QList<int> selectedRows() const;
    // Positions of the records in view, first and last; -1 when none.
    QPair<int, int> visibleRange() const;
    // Records painted with their thumbnail since the wall was made.
    qint64 thumbnailsShown() const { return m_shown.size(); }
    void noteShown(const QString& key) { m_shown.insert(key); }

signals:
    // A record was clicked; it is the table's current record by then.
    void recordClicked(int sourceRow);
    void recordDoubleClicked(int sourceRow);

protected:
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followTable(int sourceRow);
    void requestVisible();

    CatalogueGrid* m_grid;
    ThumbWallModel* m_model;
    ThumbLoader* m_loader;
    QList<int> m_keptSelection; // source rows, across a change of order
    QSet<QString> m_shown;
    bool m_syncing = false;
};
