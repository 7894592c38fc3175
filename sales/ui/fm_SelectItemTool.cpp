/*
 * Lets the user pick one item from a list filtered by typed characters. PickItem starts the
 * model's search, runs the dialog modally and returns the chosen id, or 0 without a choice. The
 * grid takes no focus, so keyPressEvent gets the keys and moves the selection, chooses a row or
 * hands the character to the model. Each model reset selects the first row again, if there is one.
 */
#include "sales/ui/fm_SelectItemTool.h"

#include "sales/SelectItemModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

Tfm_SelectItemTool* fm_SelectItemTool = nullptr;

namespace {

// Draws its column's text red.
class RedTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills the palette and would overwrite the colours if it came later.
    // HighlightedText is set too, so the text stays red in the selected row.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->palette.setColor(QPalette::Text, Qt::red);
        option->palette.setColor(QPalette::HighlightedText, Qt::red);
    }
};

} // namespace

Tfm_SelectItemTool::Tfm_SelectItemTool(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fm_SelectItemTool"));
    setWindowTitle(QStringLiteral("选择项目"));
    setModal(true);
    resize(560, 380);

    m_model = new TSelectItemModel(this);

    m_search = new QLabel(this);
    m_search->setObjectName(QStringLiteral("StaticText_PYCode"));
    QFont f = m_search->font();
    f.setPointSize(f.pointSize() + 2);
    f.setBold(true);
    m_search->setFont(f);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh_ItemSet"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every key goes to the window, which filters and moves the selection.
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->setColumnWidth(TSelectItemModel::ColShortCode, 90);
    m_grid->setColumnWidth(TSelectItemModel::ColCode, 80);
    m_grid->setColumnWidth(TSelectItemModel::ColName, 200);
    m_grid->setColumnWidth(TSelectItemModel::ColUnit, 60);
    m_grid->setColumnWidth(TSelectItemModel::ColPrice, 80);
    // The view does not take ownership of a column delegate, so the grid is made its parent to
    // have it deleted.
    m_grid->setItemDelegateForColumn(TSelectItemModel::ColShortCode, new RedTextDelegate(m_grid));
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        m_grid->setCurrentIndex(index);
        choose();
    });
    // A reset drops the current row. Selecting the first one lets Enter choose the top match at
    // once.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->rowCount() > 0)
            m_grid->selectRow(0);
    });

    auto* hint = new QLabel(QStringLiteral("“↑”“↓”键移动选择项目，“空格”或“回车”选定"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_grid, 1);
    layout->addWidget(hint);
    showSearch();
}

// Clears the global pointer only if it refers to this window, so destroying another instance
// leaves it intact.
Tfm_SelectItemTool::~Tfm_SelectItemTool()
{
    if (fm_SelectItemTool == this)
        fm_SelectItemTool = nullptr;
}

void Tfm_SelectItemTool::SetConnection(const QSqlDatabase& db)
{
    m_model->SetConnection(db);
}

int Tfm_SelectItemTool::PickItem(QChar first, int itemType)
{
    // Cleared first, so that closing the window without a choice does not return the item of the
    // previous call.
    m_result = 0;
    m_model->StartSearch(first, itemType);
    showSearch();
    exec();
    return m_result;
}

void Tfm_SelectItemTool::showSearch()
{
    m_search->setText(QStringLiteral("输入拼音简码 ") + m_model->SearchText());
}

void Tfm_SelectItemTool::choose()
{
    const QModelIndex current = m_grid->currentIndex();
    // With an empty list there is no current row, and the dialog closes with 0.
    m_result = current.isValid() ? m_model->ItemIdAt(current.row()) : 0;
    accept();
}

void Tfm_SelectItemTool::moveBy(int step)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // Without a current row row() is -1, so a step down gives 0 and a step up gives -2, raised to
    // 0. At row 4 of 5 a step down gives 5, cut back to 4. The test for zero rows is needed
    // because clamp requires a lower bound not above the upper one.
    const int row = std::clamp(m_grid->currentIndex().row() + step, 0, rows - 1);
    m_grid->selectRow(row);
}

// QDialog's own key handling is not called, so Enter and Escape are dealt with here. Space chooses
// a row and therefore never becomes part of the search text.
void Tfm_SelectItemTool::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        moveBy(-1);
        return;
    case Qt::Key_Down:
        moveBy(1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        choose();
        return;
    case Qt::Key_Escape:
        m_result = 0;
        reject();
        return;
    case Qt::Key_Backspace:
        if (m_model->Backspace())
            showSearch();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // The model decides which characters it takes; the label changes only when it accepted one.
    if (text.size() == 1 && m_model->TypeChar(text.at(0))) {
        showSearch();
        return;
    }
    event->ignore();
}
