/*
 * Shows the operation steps of a service item in an editable table and hands them back as a list;
 * nothing here writes to the database. LoadItem fills the table from the catalogue, the two
 * buttons append and remove rows, and Steps reads the cells back on request, so the table is the
 * one place where unsaved edits live. addRow sets a cell in all four columns of a row, and Steps
 * relies on that when it reads them without a null check.
 */
#include "sales/ui/Fram_SvrItemOperate.h"

#include "core/DMSys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The step's id sits under this role on the code cell, so editing the visible code leaves it
// alone.
constexpr int IdRole = Qt::UserRole + 1;

// The values are used as column indexes and must keep the order of the header labels set in the
// constructor.
enum Column
{
    ColCode,
    ColName,
    ColRate,
    ColBefore
};

// The code column takes two digits, the rate column a number.
class TStepDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The tick column and other editors pass through unchanged. The validator belongs to the
        // editor and is destroyed with it.
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // Both patterns also accept an empty text. A rate may be 12.5 or 33.3333, while 1000
            // and 1.23456 have too many digits.
            if (index.column() == ColCode)
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,2}"), edit));
            else if (index.column() == ColRate)
                edit->setValidator(
                    new QRegularExpressionValidator(QRegularExpression("\\d{0,3}(\\.\\d{0,4})?"), edit));
        }
        return editor;
    }
};

} // namespace

TFram_SvrItemOperate::TFram_SvrItemOperate(QWidget* parent) : QWidget(parent)
{
    m_grid = new QTableWidget(0, 4, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("名称"),
                                       QStringLiteral("比例(%)"), QStringLiteral("成本前提成")});
    m_grid->setItemDelegate(new TStepDelegate(m_grid));
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(ColCode, 50);
    m_grid->setColumnWidth(ColName, 150);
    m_grid->setColumnWidth(ColRate, 70);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_add = new QPushButton(QStringLiteral("增加"), this);
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    // Both buttons stay off until LoadItem has run once.
    m_add->setEnabled(false);
    m_delete->setEnabled(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &TFram_SvrItemOperate::AddStep);
    connect(m_delete, &QPushButton::clicked, this, &TFram_SvrItemOperate::DeleteStep);
}

void TFram_SvrItemOperate::LoadItem(int itemId)
{
    m_itemId = itemId;
    // addRow only appends, so without this the previous item's steps would stay on top and come
    // back from Steps.
    m_grid->setRowCount(0);
    const TProductItemCatalogue catalogue(DMSys->Connection());
    for (const TProductItemCatalogue::Step& s : catalogue.LoadSteps(itemId))
        addRow(s);
    m_loaded = true;
    m_add->setEnabled(true);
    m_delete->setEnabled(true);
}

void TFram_SvrItemOperate::addRow(const TProductItemCatalogue::Step& step)
{
    const int r = m_grid->rowCount();
    m_grid->insertRow(r);
    auto* code = new QTableWidgetItem(step.Code);
    code->setData(IdRole, step.Id);
    m_grid->setItem(r, ColCode, code);
    m_grid->setItem(r, ColName, new QTableWidgetItem(step.Name));
    m_grid->setItem(r, ColRate, new QTableWidgetItem(step.Rate));
    auto* before = new QTableWidgetItem;
    // The flags leave out editing: this cell offers a tick box and no text.
    before->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    before->setCheckState(step.BeforeCostGain ? Qt::Checked : Qt::Unchecked);
    m_grid->setItem(r, ColBefore, before);
}

void TFram_SvrItemOperate::AddStep()
{
    TProductItemCatalogue::Step step;
    // The count passed is that of the rows already there, before the new one is added.
    step.Code = m_loaded ? TProductItemCatalogue::NextStepCode(m_grid->rowCount()) : QStringLiteral("01");
    addRow(step);
    m_grid->setCurrentCell(m_grid->rowCount() - 1, ColName);
    m_grid->setFocus();
}

void TFram_SvrItemOperate::DeleteStep()
{
    // The row is -1 when no cell is current, and then nothing is removed. A removed step simply no
    // longer appears in Steps.
    const int r = m_grid->currentRow();
    if (r >= 0 && m_grid->rowCount() > 0)
        m_grid->removeRow(r);
}

TProductItemCatalogue::Steps TFram_SvrItemOperate::Steps() const
{
    TProductItemCatalogue::Steps steps;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        TProductItemCatalogue::Step s;
        s.Id = m_grid->item(r, ColCode)->data(IdRole).toInt();
        s.Code = m_grid->item(r, ColCode)->text();
        s.Name = m_grid->item(r, ColName)->text();
        s.Rate = m_grid->item(r, ColRate)->text();
        s.BeforeCostGain = m_grid->item(r, ColBefore)->checkState() == Qt::Checked;
        steps.append(s);
    }
    return steps;
}
