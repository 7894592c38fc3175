/*
 * Lists card operations and the commission details that belong to them, and lets a user with the
 * right to do so mark details valid or change a commission. LoadData() reads both lists with the
 * current filter and fills the two grids, whose rows then match m_operationRows and m_detailRows
 * index by index. A change to the filter runs closeLists(), which empties everything until the
 * data is loaded again. After a saved change ModifyCommission() loads again and looks up the row
 * by its id. updateButtons() derives the state of the buttons from m_loaded, the lists and the tab
 * shown.
 */
#include "commission/ui/fm_EmployeeCardOperateGainDetails.h"

#include "commission/ui/fm_ModifyCardOperateGainSetting.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/GridFooter.h"
#include "core/ui/frm_DateRangePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The last of the 13 detail columns: five descriptive ones (0 to 4) and seven amounts (5 to 11)
// come before it.
constexpr int kValidColumn = 12;

// "#.##": up to two decimals, nothing for an empty value or 0.
QString money(const QVariant& v)
{
    if (v.isNull() || v.toDouble() == 0)
        return QString();
    // 12.5 is first written as "12.50" and then trimmed.
    return TrimmedNumberText(QString::number(v.toDouble(), 'f', 2));
}

// The banded header takes titles whose levels are joined by "|", which the details grid uses for
// its grouped columns. Switching off the edit triggers stops typing, but a checkable item can
// still be toggled.
QTableWidget* listGrid(const QStringList& titles, QWidget* parent)
{
    auto* grid = new QTableWidget(0, int(titles.size()), parent);
    grid->setHorizontalHeader(new TBandedHeaderView(grid));
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

QTableWidgetItem* textItem(const QString& text, bool number = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// The filter widgets get their entries and defaults before their signals are connected, so
// closeLists() does not run during the setup, when the grids and the footer do not exist yet.
Tfm_EmployeeCardOperateGainDetails::Tfm_EmployeeCardOperateGainDetails(const QSqlDatabase& db, bool canChange,
                                                                       QWidget* parent)
    : QDialog(parent), m_data(db), m_canChange(canChange)
{
    setWindowTitle(QStringLiteral("员工办卡、充值提成明细表"));
    resize(1100, 600);

    // The period starts on "全部": no date limit.
    m_period = new Tfrm_DateRangePanel(this);
    m_period->setObjectName(QStringLiteral("frm_DateRangePanel1"));
    m_period->Initialize();
    m_kind = new QComboBox(this);
    // Id 0 marks the entry for everything in this box and in the employee and state boxes;
    // filter() passes the ids on as they are.
    m_kind->addItem(QStringLiteral("0.全部"), 0);
    TPickList kinds;
    Tdm_DAO::FillCardOperateGainKindList(kinds);
    for (int i = 0; i < kinds.count(); ++i)
        m_kind->addItem(kinds.textAt(i), kinds.idAt(i));
    m_employee = new QComboBox(this);
    m_employee->addItem(QStringLiteral("0000.全部"), 0);
    TPickList people;
    dm_DAO->FillEmployeeList(people, 0);
    for (int i = 0; i < people.count(); ++i)
        m_employee->addItem(people.textAt(i), people.idAt(i));
    m_state = new QComboBox(this);
    m_state->addItem(QStringLiteral("0.全部"), 0);
    m_state->addItem(QStringLiteral("1.有效提成"), 1);
    m_state->addItem(QStringLiteral("2.无效提成"), 2);
    m_onlyWithGain = new QCheckBox(QStringLiteral("仅显示有提成的记录"), this);
    m_onlyWithGain->setChecked(true);
    m_load = new QPushButton(QStringLiteral("提取数据"), this);
    m_modify = new QPushButton(QStringLiteral("修改提成"), this);

    auto* bar = new QGridLayout;
    bar->addWidget(m_period, 0, 0, 2, 4);
    bar->addWidget(new QLabel(QStringLiteral("提成类别"), this), 0, 4);
    bar->addWidget(m_kind, 0, 5);
    bar->addWidget(new QLabel(QStringLiteral("员    工"), this), 0, 6);
    bar->addWidget(m_employee, 0, 7);
    bar->addWidget(new QLabel(QStringLiteral("提成状态"), this), 1, 4);
    bar->addWidget(m_state, 1, 5);
    bar->addWidget(m_onlyWithGain, 1, 6, 1, 2);
    bar->addWidget(m_load, 0, 8);
    bar->addWidget(m_modify, 1, 8);

    m_tabs = new QTabWidget(this);
    m_operations = listGrid({QStringLiteral("操作时间"), QStringLiteral("操作种类"), QStringLiteral("卡号"),
                             QStringLiteral("卡类型"), QStringLiteral("金额")},
                            m_tabs);
    m_details = listGrid(
        {QStringLiteral("发生时间"), QStringLiteral("提成类别"), QStringLiteral("会员卡|卡类型"),
         QStringLiteral("会员卡|卡号"), QStringLiteral("提成员工"),
         QStringLiteral("卡操作提成|办卡提成|固定提成"), QStringLiteral("卡操作提成|办卡提成|按比例提|基数"),
         QStringLiteral("卡操作提成|办卡提成|按比例提|%"), QStringLiteral("卡操作提成|充值提成|固定提成"),
         QStringLiteral("卡操作提成|充值提成|按比例提|充值额"),
         QStringLiteral("卡操作提成|充值提成|按比例提|%"), QStringLiteral("卡操作提成|提成总额"),
         QStringLiteral("提成有效")},
        m_tabs);
    auto* detailsPage = new QWidget(m_tabs);
    // The footer is tied to the details grid, and its texts are set by the column numbers of that
    // grid.
    m_footer = new TGridFooter(m_details, detailsPage);
    auto* detailsLayout = new QVBoxLayout(detailsPage);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->setSpacing(0);
    detailsLayout->addWidget(m_details, 1);
    detailsLayout->addWidget(m_footer);
    m_tabs->addTab(m_operations, QStringLiteral("1.会员卡操作"));
    m_tabs->addTab(detailsPage, QStringLiteral("2.会员卡员工提成明细"));
    m_tabs->setCurrentIndex(1);

    auto* status = new QStatusBar(this);
    m_opCount = new QLabel(QStringLiteral("操作记录数："), status);
    m_detailCount = new QLabel(QStringLiteral("提成记录数："), status);
    status->addWidget(m_opCount, 1);
    status->addWidget(m_detailCount, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(status);

    connect(m_load, &QPushButton::clicked, this, &Tfm_EmployeeCardOperateGainDetails::LoadData);
    connect(m_modify, &QPushButton::clicked, this, &Tfm_EmployeeCardOperateGainDetails::ModifyCommission);
    // The period, the three boxes and the check box all lead to closeLists(), so rows read with an
    // earlier filter do not stay on show.
    m_period->SetChangeCallback([this](QObject*) { closeLists(); });
    for (QComboBox* box : {m_kind, m_employee, m_state})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { closeLists(); });
    connect(m_onlyWithGain, &QCheckBox::toggled, this, [this] { closeLists(); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { updateButtons(); });
    // A toggled check box is stored at once. Changes in other columns, and those LoadData() makes
    // while m_filling is set, are passed over.
    connect(m_details, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling && item->column() == kValidColumn)
            SetRowValid(item->row(), item->checkState() == Qt::Checked);
    });
    // The tab was chosen before its signal was connected, so the first button state is set here:
    // loading is possible, modifying is not.
    updateButtons();
}

void Tfm_EmployeeCardOperateGainDetails::ShowDetails(const QSqlDatabase& db, bool canChange, QWidget* parent)
{
    Tfm_EmployeeCardOperateGainDetails window(db, canChange, parent);
    window.exec();
}

// The dates are filled in even when AllDates is set.
TCardOperateGainDetails::Filter Tfm_EmployeeCardOperateGainDetails::filter() const
{
    TCardOperateGainDetails::Filter f;
    f.AllDates = m_period->IsAllSelected();
    f.Begin = m_period->GetStartDate();
    f.End = m_period->GetEndDate();
    f.Kind = m_kind->currentData().toInt();
    f.Employee = m_employee->currentData().toInt();
    f.State = m_state->currentData().toInt();
    f.OnlyWithGain = m_onlyWithGain->isChecked();
    return f;
}

// The row lists and the grids are emptied together because a grid row is used as an index into its
// list. The counts lose their numbers rather than showing 0, which would look like a load without
// results.
void Tfm_EmployeeCardOperateGainDetails::closeLists()
{
    m_loaded = false;
    m_detailRows.clear();
    m_operationRows.clear();
    m_details->setRowCount(0);
    m_operations->setRowCount(0);
    m_footer->Clear();
    m_opCount->setText(QStringLiteral("操作记录数："));
    m_detailCount->setText(QStringLiteral("提成记录数："));
    updateButtons();
}

// Loading is offered only while no data is shown, and modifying only when the current tab has
// rows. With 0 operations and 3 details loaded, the modify button is off on the first tab and on
// on the second.
void Tfm_EmployeeCardOperateGainDetails::updateButtons()
{
    m_load->setEnabled(!m_loaded);
    const bool any = m_tabs->currentIndex() == 0 ? !m_operationRows.isEmpty() : !m_detailRows.isEmpty();
    m_modify->setEnabled(m_loaded && any);
}

void Tfm_EmployeeCardOperateGainDetails::LoadData()
{
    try {
        const auto f = filter();
        m_detailRows = m_data.Details(f);
        m_operationRows = m_data.Operations(f);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    // The check boxes put in below raise itemChanged; without the flag each of them would be
    // written back through SetRowValid().
    m_filling = true;
    m_operations->setRowCount(int(m_operationRows.size()));
    for (int r = 0; r < m_operationRows.size(); ++r) {
        const auto& o = m_operationRows.at(r);
        m_operations->setItem(r, 0, textItem(o.Time.toString(QStringLiteral("yyyy-MM-dd hh:mm"))));
        // Type 1 is shown as a card issue and any other value as a deposit.
        m_operations->setItem(r, 1, textItem(o.Type == 1 ? QStringLiteral("办卡") : QStringLiteral("存款")));
        m_operations->setItem(r, 2, textItem(o.CardNo));
        m_operations->setItem(r, 3, textItem(o.CardType));
        m_operations->setItem(r, 4, textItem(money(o.Money), true));
    }
    m_details->setRowCount(int(m_detailRows.size()));
    Money topUps;
    Money gains;
    for (int r = 0; r < m_detailRows.size(); ++r) {
        const auto& d = m_detailRows.at(r);
        m_details->setItem(r, 0, textItem(d.Time.toString(QStringLiteral("yy-MM-dd HH:mm"))));
        // A kind other than 1 or 2 leaves the cell empty.
        m_details->setItem(r, 1,
                           textItem(d.Kind == 1   ? QStringLiteral("办卡提成")
                                    : d.Kind == 2 ? QStringLiteral("充值提成")
                                                  : QString()));
        m_details->setItem(r, 2, textItem(d.CardTypeName));
        m_details->setItem(r, 3, textItem(d.CardNo));
        m_details->setItem(r, 4, textItem(d.EmployeeName));
        // The order must follow the column titles, since position c lands in grid column 5 + c:
        // TopUpBase at position 4 goes to column 9 and Money at position 6 to column 11.
        const QVariantList split = {d.IssueFixed, d.IssueBase, d.IssueRate, d.TopUpFixed,
                                    d.TopUpBase,  d.TopUpRate, d.Money};
        for (int c = 0; c < split.size(); ++c)
            m_details->setItem(r, 5 + c, textItem(money(split.at(c)), true));
        // The totals take in each listed row, valid or not, so toggling a check box later does not
        // alter them.
        topUps += Money::fromVariant(d.TopUpBase);
        gains += Money::fromVariant(d.Money);
        auto* valid = new QTableWidgetItem;
        valid->setCheckState(d.Valid ? Qt::Checked : Qt::Unchecked);
        // Without the right to change, the item is neither enabled nor checkable: the state can be
        // seen but not toggled, and the window colour marks the cell as locked.
        if (m_canChange) {
            valid->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        } else {
            valid->setFlags(Qt::ItemIsSelectable);
            valid->setBackground(palette().color(QPalette::Window));
        }
        m_details->setItem(r, kValidColumn, valid);
    }
    m_filling = false;
    m_footer->SetText(0, QStringLiteral("总计"));
    // Columns 9 and 11 are those of the top-up base and the total commission, the two values
    // summed above. A total of 0 leaves its footer cell empty.
    m_footer->SetText(9, money(topUps.toVariant()));
    m_footer->SetText(11, money(gains.toVariant()));
    m_opCount->setText(QStringLiteral("操作记录数：%1").arg(m_operationRows.size()));
    m_detailCount->setText(QStringLiteral("提成记录数：%1").arg(m_detailRows.size()));
    // Set only after both lists are shown; an exception above returns before this point.
    m_loaded = true;
    updateButtons();
}

// Without the right to change, or with a row outside the list, the call does nothing.
void Tfm_EmployeeCardOperateGainDetails::SetRowValid(int row, bool valid)
{
    if (!m_canChange || row < 0 || row >= m_detailRows.size())
        return;
    try {
        // Stored first and copied into the row list second, so that when SetValid() throws, the
        // list keeps the earlier value.
        m_data.SetValid(m_detailRows.at(row).Id, valid);
        m_detailRows[row].Valid = valid;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
}

// Works on the current row of the tab shown. Both tabs open the same dialog for a card operation,
// the details tab by way of the operation its row belongs to.
void Tfm_EmployeeCardOperateGainDetails::ModifyCommission()
{
    if (!m_canChange) {
        Messenger().showMessage(QStringLiteral("当前操作者没有修改员工提成的权限"));
        return;
    }
    const bool operations = m_tabs->currentIndex() == 0;
    QTableWidget* grid = operations ? m_operations : m_details;
    // The row is -1 when the grid has no current cell, which the range checks below turn into a
    // silent return.
    const int row = grid->currentRow();
    bool saved = false;
    int keepId = 0;
    if (operations) {
        if (row < 0 || row >= m_operationRows.size())
            return;
        const auto& o = m_operationRows.at(row);
        // Copied by value because LoadData() replaces the list that o refers to; the id is needed
        // afterwards to find the row.
        keepId = o.Id;
        saved = Tfm_ModifyCardOperateGainSetting::ModifyCommission(
            o.Id, o.CardNo, o.Time, o.CardType, o.Type, o.CardId, Money::fromVariant(o.Money), this);
    } else {
        if (row < 0 || row >= m_detailRows.size())
            return;
        const auto& d = m_detailRows.at(row);
        // The row is found again by the detail's own id, while the dialog gets OperateRecordId,
        // the id of the operation.
        keepId = d.Id;
        saved = Tfm_ModifyCardOperateGainSetting::ModifyCommission(d.OperateRecordId, d.CardNo, d.Time,
                                                                   d.CardTypeName, d.Kind, d.CardId,
                                                                   Money::fromVariant(d.Amount), this);
    }
    if (!saved)
        return;
    // The filter is still the one the rows were read with, since changing it would have emptied
    // the lists. A changed commission may still drop its row from the result or move it, so the
    // old row number cannot be used.
    LoadData();
    // Back to the row with the same id when it is still there.
    for (int r = 0; r < grid->rowCount(); ++r) {
        // After a load the grid rows and the list entries have the same order, so r serves for
        // both. If the id is gone, the loop selects nothing.
        const int id = operations ? m_operationRows.at(r).Id : m_detailRows.at(r).Id;
        if (id == keepId)
            grid->selectRow(r);
    }
}
