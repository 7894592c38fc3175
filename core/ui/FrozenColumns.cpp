/*
 * Lays a second table view over the left edge of a grid and keeps the two in step. The free
 * functions find or create one helper per grid, kept as the grid's direct child. Its constructor
 * sets up the lasting signal links and event filters, then SetCount runs Sync, which binds the
 * model, copies the look, chooses the columns and places the overlay, in that order. Later changes
 * arrive through header, model and selection signals, or through the event filter. m_syncing marks
 * width changes made by syncColumns itself, and alive guards work that may be triggered while the
 * grid is being destroyed.
 */
#include "core/ui/FrozenColumns.h"

#include "core/ui/BandedHeaderView.h"
#include "core/ui/GridFunctions.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// Paints the frozen cells with the grid's own delegates (colours, formats),
// without sharing them: a delegate serves one view's editors.
class TFrozenCellDelegate : public QStyledItemDelegate
{
public:
    TFrozenCellDelegate(QTableView* grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Both views show the same model, so the index can be handed to the grid's delegate
        // unchanged.
        if (QAbstractItemDelegate* own = m_grid ? m_grid->itemDelegateForIndex(index) : nullptr)
            own->paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (QAbstractItemDelegate* own = m_grid ? m_grid->itemDelegateForIndex(index) : nullptr)
            return own->sizeHint(option, index);
        return QStyledItemDelegate::sizeHint(option, index);
    }

private:
    QPointer<QTableView> m_grid;
};

TGridFrozenColumns* frozenHelperOf(const QTableView* grid)
{
    // The search goes by type among direct children, so the grid itself remembers its helper and
    // no separate list has to be kept.
    return grid ? grid->findChild<TGridFrozenColumns*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void SetGridFrozenCols(QTableView* grid, int count)
{
    if (!grid)
        return;
    // A helper once made is reused; a count of 0 hides its view but does not delete it.
    if (TGridFrozenColumns* helper = frozenHelperOf(grid)) {
        helper->SetCount(count);
        return;
    }
    // The grid owns the helper as its QObject parent and deletes it with itself.
    if (count > 0)
        new TGridFrozenColumns(grid, count);
}

int GridFrozenCols(const QTableView* grid)
{
    const TGridFrozenColumns* helper = frozenHelperOf(grid);
    return helper ? helper->Count() : 0;
}

QTableView* GridFrozenView(const QTableView* grid)
{
    const TGridFrozenColumns* helper = frozenHelperOf(grid);
    // A helper may outlive unfreezing, so its existence alone does not mean that columns are
    // frozen.
    return helper && helper->Count() > 0 ? helper->View() : nullptr;
}

TGridFrozenColumns::TGridFrozenColumns(QTableView* grid, int count) : QObject(grid), m_grid(grid)
{
    // The parent is the grid and not its viewport, because the overlay covers the column titles
    // too.
    m_view = new QTableView(grid);
    m_view->setObjectName(grid->objectName() + QStringLiteral("_Frozen"));
    // The frozen titles need the same kind of header, or a title with levels would show its bars
    // as text.
    if (qobject_cast<TBandedHeaderView*>(grid->horizontalHeader()))
        m_view->setHorizontalHeader(new TBandedHeaderView(m_view));
    // The keyboard stays with the grid; the overlay just shows the shared current cell.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->verticalHeader()->hide();
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setItemDelegate(new TFrozenCellDelegate(grid, m_view));
    m_view->horizontalHeader()->setSectionsMovable(false);
    FitColumnsOnBorderDoubleClick(m_view);
    // keepCurrentVisible takes pixels off the scroll bar's value, which is right only when the
    // grid scrolls by pixels.
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->viewport()->stackUnder(m_view);

    // Scrolling up and down moves both views alike.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(),
            &QScrollBar::setValue);
    // The two links do not chase each other: a scroll bar reports a change only when its value
    // really differs.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(),
            &QScrollBar::setValue);

    // Sizes: the grid's columns and rows set the frozen ones; a column
    // widened on the frozen part widens the grid's.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_syncing || !alive())
            return;
        if (!m_view->isColumnHidden(logical) || size == 0)
            syncColumns();
        updateGeometry();
    });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) {
                // Showing, hiding and sizing columns in syncColumns raises this signal as well.
                // Without the checks, those changes would be written back to the grid, and a
                // column hidden here would get width 0 there.
                if (m_syncing || !alive() || m_view->isColumnHidden(logical) || size == 0)
                    return;
                m_grid->setColumnWidth(logical, size);
            });
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { syncColumns(); });
    connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { updateGeometry(); });
    connect(grid->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { m_view->setRowHeight(logical, size); });

    // Sorting through the frozen titles works as through the grid's.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (!alive())
            return;
        QHeaderView* header = m_grid->horizontalHeader();
        if (header->isSortIndicatorShown() && header->sectionsClickable()) {
            // A click on a new column, or on one sorted descending, sorts ascending; a second
            // click on the same column turns it to descending.
            const bool ascending = header->sortIndicatorSection() != logical ||
                                   header->sortIndicatorOrder() == Qt::DescendingOrder;
            header->setSortIndicator(logical, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
        // The indicator is set before this, so whoever listens to the grid's header finds the new
        // order in place.
        emit header->sectionClicked(logical);
    });
    connect(grid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int logical, Qt::SortOrder order) {
                if (!alive())
                    return;
                m_view->horizontalHeader()->setSortIndicatorShown(
                    m_grid->horizontalHeader()->isSortIndicatorShown());
                m_view->horizontalHeader()->setSortIndicator(logical, order);
            });

    // Mouse work on the frozen part is mouse work on the grid.
    connect(m_view, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        if (!alive())
            return;
        // The overlay takes no focus, so a press on it has to give the focus to the grid.
        m_grid->setFocus(Qt::MouseFocusReason);
        emit m_grid->pressed(index);
    });
    connect(m_view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { emit m_grid->clicked(i); });
    connect(m_view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { emit m_grid->doubleClicked(i); });
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The grid's listeners expect a position in the grid's own viewport, so the point is
        // carried over through screen coordinates.
        if (m_grid->contextMenuPolicy() == Qt::CustomContextMenu)
            emit m_grid->customContextMenuRequested(
                m_grid->viewport()->mapFromGlobal(m_view->viewport()->mapToGlobal(pos)));
    });

    m_viewport = grid->viewport();
    // The grid reports resizes and layout requests, its viewport the paints.
    grid->installEventFilter(this);
    m_viewport->installEventFilter(this);
    // This comes last because it runs the first Sync, which relies on the members set above.
    SetCount(count);
}

bool TGridFrozenColumns::alive() const
{
    // While the grid is being destroyed it is no longer a table view, and
    // its header still reports changes.
    return qobject_cast<const QTableView*>(static_cast<const QObject*>(m_grid)) != nullptr;
}

void TGridFrozenColumns::SetCount(int count)
{
    // A negative count means no frozen columns.
    m_count = qMax(0, count);
    Sync();
}

void TGridFrozenColumns::Sync()
{
    if (!alive())
        return;
    if (m_count <= 0) {
        m_view->hide();
        return;
    }
    // The model comes first: without it there are no columns to size and no selection to share.
    bindModel();
    // The look is copied afresh on each Sync, so a change of font, palette or style made on the
    // grid shows here after the next one.
    m_view->setSelectionBehavior(m_grid->selectionBehavior());
    m_view->setSelectionMode(m_grid->selectionMode());
    m_view->setShowGrid(m_grid->showGrid());
    m_view->setGridStyle(m_grid->gridStyle());
    m_view->setWordWrap(m_grid->wordWrap());
    m_view->setAlternatingRowColors(m_grid->alternatingRowColors());
    m_view->setPalette(m_grid->palette());
    m_view->setFont(m_grid->font());
    m_view->setVerticalScrollMode(m_grid->verticalScrollMode());
    m_view->setStyleSheet(m_grid->styleSheet());
    m_view->horizontalHeader()->setFont(m_grid->horizontalHeader()->font());
    m_view->horizontalHeader()->setSortIndicatorShown(m_grid->horizontalHeader()->isSortIndicatorShown());
    m_view->horizontalHeader()->setSortIndicator(m_grid->horizontalHeader()->sortIndicatorSection(),
                                                 m_grid->horizontalHeader()->sortIndicatorOrder());
    m_view->horizontalHeader()->setSectionsClickable(m_grid->horizontalHeader()->sectionsClickable());
    m_view->horizontalHeader()->setDefaultAlignment(m_grid->horizontalHeader()->defaultAlignment());
    m_view->verticalHeader()->setMinimumSectionSize(m_grid->verticalHeader()->minimumSectionSize());
    m_view->verticalHeader()->setDefaultSectionSize(m_grid->verticalHeader()->defaultSectionSize());
    syncColumns();
    m_view->show();
    m_view->raise();
    // The overlay's width is the sum of the frozen columns, so they must be settled before this.
    updateGeometry();
    // setValue is cut to the scroll bar's range, so the position is copied after the view has its
    // size.
    m_view->verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
}

void TGridFrozenColumns::bindModel()
{
    QAbstractItemModel* model = m_grid->model();
    if (m_boundModel != model) {
        // The links to the old model and its selection go first, or the old model would go on
        // triggering Sync.
        for (const QMetaObject::Connection& link : std::as_const(m_modelLinks))
            disconnect(link);
        m_modelLinks.clear();
        m_view->setModel(model);
        m_boundModel = model;
        // setModel gives the view a new selection model of its own; forgetting the bound one makes
        // the block below put the grid's back in.
        m_boundSelection = nullptr;
        if (model) {
            const auto later = [this] {
                // Queued, so that the grid and the overlay finish handling the model's signal
                // before their columns are read.
                QMetaObject::invokeMethod(this, &TGridFrozenColumns::Sync, Qt::QueuedConnection);
            };
            m_modelLinks << connect(model, &QAbstractItemModel::modelReset, this, later)
                         << connect(model, &QAbstractItemModel::layoutChanged, this, later)
                         << connect(model, &QAbstractItemModel::columnsInserted, this, later)
                         << connect(model, &QAbstractItemModel::columnsRemoved, this, later)
                         << connect(model, &QAbstractItemModel::rowsInserted, this, later)
                         << connect(model, &QAbstractItemModel::headerDataChanged, this, later);
        }
    }
    QItemSelectionModel* selection = m_grid->selectionModel();
    // A view refuses a selection model that works on another model, so both must already agree.
    if (selection && m_boundSelection != selection && selection->model() == model) {
        m_view->setSelectionModel(selection);
        m_boundSelection = selection;
        m_modelLinks << connect(selection, &QItemSelectionModel::currentChanged, this,
                                [this] { keepCurrentVisible(); });
    }
}

void TGridFrozenColumns::syncColumns()
{
    if (!alive())
        return;
    if (!m_view->model())
        return;
    // Set until the end, so that the resize signals raised below are not taken for a person's
    // work.
    m_syncing = true;
    QHeaderView* own = m_grid->horizontalHeader();
    QHeaderView* frozen = m_view->horizontalHeader();
    // Same display order as the grid.
    for (int v = 0; v < own->count() && v < frozen->count(); ++v) {
        // Positions left of v are already settled, so a section can only move left: for the grid
        // order C, A, B and the frozen order A, B, C, moving C from 2 to 0 settles all three.
        const int from = frozen->visualIndex(own->logicalIndex(v));
        if (from != v)
            frozen->moveSection(from, v);
    }
    int shown = 0;
    // Counts in display order: with two frozen columns and the order A, B (hidden), C, D, the
    // overlay shows A and C and hides B and D.
    for (int v = 0; v < own->count(); ++v) {
        const int logical = own->logicalIndex(v);
        // A column being hidden is first sized to 0, then marked hidden.
        const bool keep = !own->isSectionHidden(logical) && own->sectionSize(logical) > 0 && shown < m_count;
        if (keep) {
            ++shown;
            m_view->setColumnHidden(logical, false);
            m_view->setColumnWidth(logical, own->sectionSize(logical));
        } else {
            // Other columns stay in the overlay as hidden ones, so logical indexes are the same in
            // both views.
            m_view->setColumnHidden(logical, true);
        }
    }
    m_syncing = false;
}

int TGridFrozenColumns::frozenWidth() const
{
    int width = 0;
    const QHeaderView* frozen = m_view->horizontalHeader();
    for (int i = 0; i < frozen->count(); ++i)
        if (!frozen->isSectionHidden(i))
            width += frozen->sectionSize(i);
    return width;
}

void TGridFrozenColumns::updateGeometry()
{
    if (!alive())
        return;
    if (m_count <= 0)
        return;
    const QHeaderView* header = m_grid->horizontalHeader();
    // Starts right of the frame and the row titles, which stay uncovered.
    const int left = m_grid->frameWidth() +
                     (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0);
    const int headerHeight = header->isVisible() ? header->height() : 0;
    m_view->horizontalHeader()->setVisible(header->isVisible());
    // The height is forced to the grid's, or the frozen rows would not line up with the grid's
    // when the two headers want different heights.
    m_view->horizontalHeader()->setFixedHeight(headerHeight);
    // Frozen columns wider than the viewport are cut off, so they do not cover the vertical scroll
    // bar.
    const int width = qMin(frozenWidth(), m_grid->viewport()->width());
    // With a frame of 1, a header of 30 and a viewport 300 high, the overlay starts at y = 1 and
    // is 330 high.
    m_view->setGeometry(left, m_grid->frameWidth(), width, m_grid->viewport()->height() + headerHeight);
}

void TGridFrozenColumns::keepCurrentVisible()
{
    if (!alive())
        return;
    const QModelIndex current = m_grid->currentIndex();
    // A current cell in a frozen column is not moved by sideways scrolling, so nothing has to be
    // done.
    if (!current.isValid() || !m_view->isColumnHidden(current.column()))
        return;
    // The grid may count a cell as visible while the overlay covers it. With 150 frozen pixels and
    // the column starting at 100, 50 are covered, and the grid scrolls back by 50.
    const int hidden = frozenWidth() - m_grid->columnViewportPosition(current.column());
    if (hidden > 0)
        m_grid->horizontalScrollBar()->setValue(m_grid->horizontalScrollBar()->value() - hidden);
}

bool TGridFrozenColumns::eventFilter(QObject* watched, QEvent* event)
{
    // Only the event kinds below reach the grid's members: a grid being
    // destroyed gets other events while it is no longer a table view.
    const QEvent::Type type = event->type();
    if (m_count <= 0 || !alive())
        return QObject::eventFilter(watched, event);
    // A QTableView has no signal for a new model or selection model, so a swap is noticed at the
    // next paint of the viewport, in the second branch.
    if ((type == QEvent::Resize || type == QEvent::Show || type == QEvent::LayoutRequest) &&
        watched == m_grid)
        updateGeometry();
    else if (type == QEvent::Paint && watched == m_viewport &&
             (m_boundModel != m_grid->model() ||
              (m_grid->selectionModel() && m_boundSelection != m_grid->selectionModel())))
        // The grid got another model: take it in after this paint.
        QMetaObject::invokeMethod(this, &TGridFrozenColumns::Sync, Qt::QueuedConnection);
    // The base class returns false, so the grid still gets each event itself.
    return QObject::eventFilter(watched, event);
}
