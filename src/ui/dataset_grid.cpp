/*
 * Shows a ReadDataset as a read-only table view with single-row selection. DatasetModel reads each
 * cell's text or, for picture columns, decodes the stored bytes into a pixmap that is kept until
 * the next reset, and PictureDelegate draws those pixmaps. Moving the current row moves the
 * dataset's cursor and emits cursorMoved, and a double click emits rowActivated. reload and
 * showCursor set m_reloading around their own changes of the current row, so the selection handler
 * ignores them.
 */
#include "ui/dataset_grid.h"

#include "data/read_dataset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>

class DatasetModel : public QAbstractTableModel {
public:
    DatasetModel(ReadDataset& dataset, QList<GridColumn> columns, QObject* parent)
        : QAbstractTableModel(parent)
        , m_dataset(dataset)
        , m_columns(std::move(columns))
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: only the invisible root has rows, as many as the dataset's count.
        return parent.isValid() ? 0 : m_dataset.count();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Picture columns answer only DecorationRole and the other columns only DisplayRole, so a
        // picture cell shows no text.
        const GridColumn& column = m_columns.at(index.column());
        if (role == Qt::DisplayRole && !column.picture)
            return m_dataset.textAt(index.row(), column.column);
        if (role == Qt::DecorationRole && column.picture)
            return picture(index.row(), column.column);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_columns.at(section).title;
        return {};
    }

    // Clears the decoded pictures inside the model reset, so rows read again decode their bytes
    // afresh at the next paint.
    void reset()
    {
        beginResetModel();
        m_pictures.clear();
        endResetModel();
    }

    const QList<GridColumn>& columns() const { return m_columns; }

private:
    // Stored pictures are decoded once per reload, not at every paint.
    QPixmap picture(int row, const QString& column) const
    {
        // The cache is keyed by row number. Bytes that do not decode are cached as a null pixmap
        // too, so decoding is not retried until reset.
        const auto cached = m_pictures.constFind(row);
        if (cached != m_pictures.cend())
            return *cached;
        QPixmap pixmap;
        pixmap.loadFromData(m_dataset.valueAt(row, column).toByteArray());
        m_pictures.insert(row, pixmap);
        return pixmap;
    }

    ReadDataset& m_dataset;
    QList<GridColumn> m_columns;
    mutable QHash<int, QPixmap> m_pictures;
};

namespace {
// Draws a stored picture stretched from the cell's top-left corner: 45 pixels wide, as
// high as the row.
class PictureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // Paints the background and selection for an empty index, so the base delegate draws no
        // decoration of its own under the stretched picture.
        QStyledItemDelegate::paint(painter, option, QModelIndex());
        const QPixmap pixmap = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!pixmap.isNull())
            painter->drawPixmap(QRect(option.rect.topLeft(), QSize(45, option.rect.height())),
                                pixmap);
    }
};
} // namespace

DatasetGrid::DatasetGrid(const QString& name, ReadDataset& dataset,
                         const QList<GridColumn>& columns, QWidget* parent)
    : QTableView(parent)
    , m_dataset(dataset)
    , m_model(new DatasetModel(dataset, columns, this))
{
    setObjectName(name);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // Each column's width comes from its GridColumn. Picture columns get their own delegate, owned
    // by the view.
    for (int i = 0; i < columns.size(); ++i) {
        setColumnWidth(i, columns.at(i).width);
        if (columns.at(i).picture)
            setItemDelegateForColumn(i, new PictureDelegate(this));
    }
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Skips row changes the grid makes itself while reloading or following the cursor,
                // and skips a cleared current index.
                if (m_reloading || !current.isValid())
                    return;
                // cursorMoved is emitted only when the dataset accepts the move.
                if (m_dataset.moveTo(current.row()))
                    emit cursorMoved();
            });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowActivated();
    });
}

void DatasetGrid::reload()
{
    // The rows read again stay where the operator scrolled them.
    const int scrolled = verticalScrollBar()->value();
    // The flag covers the reset, which clears the current index, and also the scroll restore.
    // showCursor then puts the current row back on the dataset's record without moving the
    // dataset.
    m_reloading = true;
    m_model->reset();
    verticalScrollBar()->setValue(scrolled);
    m_reloading = false;
    showCursor();
}

void DatasetGrid::showCursor()
{
    const int row = m_dataset.recNo();
    // Nothing to do when the dataset has no record (a negative number) or when that row is already
    // current.
    if (row < 0 || row == currentIndex().row())
        return;
    // Set around setCurrentIndex so the currentRowChanged handler does not call moveTo for a row
    // the dataset is already on.
    m_reloading = true;
    setCurrentIndex(m_model->index(row, 0));
    m_reloading = false;
}

void DatasetGrid::setRowHeight(int pixels)
{
    // Every row takes this height: it is the default section size of the hidden vertical header.
    verticalHeader()->setDefaultSectionSize(pixels);
}
