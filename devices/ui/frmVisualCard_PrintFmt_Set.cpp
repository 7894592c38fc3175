/*
 * Edits the list of fields printed on a visual card, one grid row for each format row that
 * DM_VisualCard returns for the category. Toolbar, context menu and double click lead to the same
 * handlers, which change the data through DM_VisualCard or the edit dialog and then call Refresh
 * to rebuild the grid. The model is therefore a copy, whose first column carries each row's Id and
 * Index; these, not the grid position, name the row to the module. Changes go to the module
 * directly, without a confirming button.
 */
#include "devices/ui/frmVisualCard_PrintFmt_Set.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/DM_VisualCard.h"
#include "devices/ui/CentreOnMainForm.h"
#include "devices/ui/frmVisualCard_PrintFmt_Set_Edit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

TfrmVisualCard_PrintFmt_Set::TfrmVisualCard_PrintFmt_Set(int category, QWidget* parent)
    : QDialog(parent), m_category(category)
{
    setObjectName(QStringLiteral("frmVisualCard_PrintFmt_Set"));
    setWindowTitle(QStringLiteral("设置可视卡打印格式"));
    resize(480, 460);
    auto* layout = new QVBoxLayout(this);

    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->addAction(QStringLiteral("增加"), this, &TfrmVisualCard_PrintFmt_Set::mnuNewClick);
    toolbar->addAction(QStringLiteral("修改"), this, &TfrmVisualCard_PrintFmt_Set::mnuEditClick);
    toolbar->addAction(QStringLiteral("删除"), this, &TfrmVisualCard_PrintFmt_Set::mnuDeleteClick);
    toolbar->addAction(QStringLiteral("向上"), this, &TfrmVisualCard_PrintFmt_Set::mnuUpClick);
    toolbar->addAction(QStringLiteral("向下"), this, &TfrmVisualCard_PrintFmt_Set::mnuDownClick);
    toolbar->addAction(QStringLiteral("退出"), this, &QDialog::close);
    toolbar->addAction(QStringLiteral("还原默认格式"), this, &TfrmVisualCard_PrintFmt_Set::mnuDefaultClick);
    layout->addWidget(toolbar);

    auto* formatBox = new QGroupBox(QStringLiteral("定义打印格式"), this);
    auto* formatLayout = new QVBoxLayout(formatBox);
    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("字段名称"), QStringLiteral("打印标题"), QStringLiteral("打印内容")});
    m_grid = new QTableView(formatBox);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(0, 100);
    m_grid->setColumnWidth(1, 100);
    m_grid->setColumnWidth(2, 150);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    formatLayout->addWidget(m_grid);
    layout->addWidget(formatBox, 1);
    connect(m_grid, &QTableView::doubleClicked, this, &TfrmVisualCard_PrintFmt_Set::mnuEditClick);

    m_popup = new QMenu(this);
    m_popup->addAction(QStringLiteral("增加字段"), this, &TfrmVisualCard_PrintFmt_Set::mnuNewClick);
    m_popup->addAction(QStringLiteral("修改字段"), this, &TfrmVisualCard_PrintFmt_Set::mnuEditClick);
    m_popup->addAction(QStringLiteral("删除字段"), this, &TfrmVisualCard_PrintFmt_Set::mnuDeleteClick);
    m_popup->addAction(QStringLiteral("向上移动"), this, &TfrmVisualCard_PrintFmt_Set::mnuUpClick);
    m_popup->addAction(QStringLiteral("向下移动"), this, &TfrmVisualCard_PrintFmt_Set::mnuDownClick);
    m_popup->addAction(QStringLiteral("还原默认格式"), this, &TfrmVisualCard_PrintFmt_Set::mnuDefaultClick);
    // For a scroll area the position is relative to the viewport, so mapping it through the grid
    // itself would shift the menu by the header's height.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_popup->popup(m_grid->viewport()->mapToGlobal(pos)); });

    auto* paramBox = new QGroupBox(QStringLiteral("参数"), this);
    auto* paramLayout = new QVBoxLayout(paramBox);
    C_PrintRowIfFieldNotValue =
        new QCheckBox(QStringLiteral("如果打印字段没有取得数据值，或数据值为0时，是否打印该行。"), paramBox);
    C_PrintRowIfFieldNotValue->setObjectName(QStringLiteral("C_PrintRowIfFieldNotValue"));
    paramLayout->addWidget(C_PrintRowIfFieldNotValue);
    layout->addWidget(paramBox);
    // clicked fires for the user but not for setChecked, so loading the value in showEvent does
    // not write it back.
    connect(C_PrintRowIfFieldNotValue, &QCheckBox::clicked, this,
            [](bool on) { DM_VisualCard->SetPrintRowIfFieldNotValue(on); });
}

void TfrmVisualCard_PrintFmt_Set::ShowFormatEditor(int category)
{
    TfrmVisualCard_PrintFmt_Set dialog(category);
    CentreOnMainForm(&dialog);
    dialog.exec();
}

// The grid is filled here rather than in the constructor, so each showing starts from the module's
// present rows and setting.
void TfrmVisualCard_PrintFmt_Set::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Refresh();
    C_PrintRowIfFieldNotValue->setChecked(DM_VisualCard->GetPrintRowIfFieldNotValue());
}

void TfrmVisualCard_PrintFmt_Set::Refresh()
{
    // Taken before the rows go, since clearing the model also loses the current index.
    const int currentId = CurrentRowId();
    m_model->removeRows(0, m_model->rowCount());
    int back = 0;
    for (const TVisualCardFormatRow& row : DM_VisualCard->FormatRows(m_category)) {
        auto* field = new QStandardItem(row.FieldName);
        field->setData(row.Id, Qt::UserRole);
        field->setData(row.Index, Qt::UserRole + 1);
        // rowCount is taken before the append, so it equals the position this row is about to get.
        // With Ids 5, 8, 9 and current Id 8, back becomes 1; if the Id is gone it stays 0.
        if (row.Id == currentId)
            back = m_model->rowCount();
        m_model->appendRow({field, new QStandardItem(row.DisplayLabel), new QStandardItem(row.Value)});
    }
    SetCurrentRow(back);
}

int TfrmVisualCard_PrintFmt_Set::CurrentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Ignores a position outside the grid, which lets callers pass -1 for an empty grid.
void TfrmVisualCard_PrintFmt_Set::SetCurrentRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        m_grid->setCurrentIndex(m_model->index(row, 0));
}

int TfrmVisualCard_PrintFmt_Set::CurrentRowId() const
{
    const int row = CurrentRow();
    return row < 0 ? 0 : m_model->item(row, 0)->data(Qt::UserRole).toInt();
}

void TfrmVisualCard_PrintFmt_Set::mnuNewClick()
{
    // Id 0 asks the editor for a new row; after a result above 0 the last row is selected.
    if (TfrmVisualCard_PrintFmt_Set_Edit::EditFormatRow(0, m_category) > 0) {
        Refresh();
        SetCurrentRow(m_model->rowCount() - 1);
    }
}

void TfrmVisualCard_PrintFmt_Set::mnuEditClick()
{
    if (m_model->rowCount() == 0)
        return;
    // The result is not examined: the grid is rebuilt after any close of the editor, and Refresh
    // keeps the same Id current.
    TfrmVisualCard_PrintFmt_Set_Edit::EditFormatRow(CurrentRowId(), m_category);
    Refresh();
}

void TfrmVisualCard_PrintFmt_Set::mnuDeleteClick()
{
    if (m_model->rowCount() == 0)
        return;
    if (Messenger().askTitled(QStringLiteral("删除"), QStringLiteral("是否删除当前字段"),
                              IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    // The position is kept because the deleted Id cannot be found again and Refresh would fall
    // back to row 0. Of five rows, deleting index 4 selects min(4, 3) = 3; deleting the only row
    // gives -1, which SetCurrentRow ignores.
    const int row = CurrentRow();
    DM_VisualCard->DeleteFormatRow(CurrentRowId());
    Refresh();
    SetCurrentRow(qMin(row, m_model->rowCount() - 1));
}

void TfrmVisualCard_PrintFmt_Set::Move(int step)
{
    if (m_model->rowCount() == 0)
        return;
    const int row = CurrentRow();
    const int index = m_model->item(row, 0)->data(Qt::UserRole + 1).toInt();
    // MoveFormatRow takes the stored Index, not the grid row; a result of 0 or less leaves the
    // grid as it is. A move up from row 2 ends with row 1 selected.
    if (DM_VisualCard->MoveFormatRow(index, step) > 0) {
        Refresh();
        SetCurrentRow(row + step);
    }
}

void TfrmVisualCard_PrintFmt_Set::mnuUpClick()
{
    Move(-1);
}

void TfrmVisualCard_PrintFmt_Set::mnuDownClick()
{
    Move(1);
}

void TfrmVisualCard_PrintFmt_Set::mnuDefaultClick()
{
    if (Messenger().askTitled(QStringLiteral("提示"),
                              QStringLiteral("是否还原默认的打印格式?如果还原,当前格式的所有内容会被删除."),
                              IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    DM_VisualCard->WriteDefaultFormat();
    // The old current Id may be gone after the reset; Refresh then selects row 0.
    Refresh();
    Messenger().showMessage(QStringLiteral("还原成功"));
}
