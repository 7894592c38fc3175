/*
 * Shows the commission details item by item and narrows them down in memory. The constructor reads
 * the records once into m_all; after that a change of filter, order or tab runs ApplyFilter(),
 * which copies matching records to m_shown, sorts them and rebuilds grid, footer and count. A tab
 * change refills the category box first, because category and tab together make up the filter.
 * Column positions are shared by the column table, the cell list in ApplyFilter() and the list of
 * summed columns.
 */
#include "reports/ui/fm_EmployeeTurnoverGainItemCalcDetails.h"

#include "core/DataSetFields.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "core/ui/GridFooter.h"
#include "reports/ui/EmployeeGainCells.h"
#include "reports/ui/ReportParts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

struct ItemCalcColumn
{
    const char* field;
    const char* title;
    bool money;
};

// ApplyFilter() builds its cells in exactly this order, and kItemCalcSummed names columns by their
// position here. Inserting an entry therefore affects both: a new one before decGainMoney would
// move it from 13 to 14.
const ItemCalcColumn kItemCalcColumns[] = {
    {"vhrBillCode", "单据|单号", false},
    {"vhrAddCode", "单据|附加号", false},
    {"dtmFillDate", "单据|营业日期", false},
    {"bitMemberBill", "单据|划卡", false},
    {"vhrItemCateName", "项目|分类", false},
    {"vhrItemName", "项目|名称", false},
    {"decAfterDiscountMoney", "项目|折后额", true},
    {"vhrItemOperateName", "项目|操作", false},
    {"decTurnoverMoney", "项目|业绩额", true},
    {"bitSpecify", "顾客指定", false},
    {"decCostRate", "依据业绩额|扣成本率", true},
    {"decGainRate", "依据业绩额|提成|比率", true},
    {"decGainValue", "依据业绩额|提成|固定", true},
    {"decGainMoney", "依据业绩额|提成额", true},
    {"decCostRate2", "依据客数|扣成本率", true},
    {"decGainRate2", "依据客数|提成|比率", true},
    {"decGainValue2", "依据客数|提成|固定", true},
    {"decGainMoney2", "依据客数|提成额", true},
    {"decGainTotal", "业绩提成总计", true},
};
// The columns summed in the footer.
const int kItemCalcSummed[] = {6, 8, 13, 17, 18};

QString itemCalcMoneyText(const QVariant& v)
{
    return v.isNull() ? QString() : EmployeeGainCells::MoneyText(Money::fromVariant(v));
}

// Setting Qt::CheckStateRole makes the view draw the box, while an item that is not checkable
// keeps the user from toggling it.
QStandardItem* itemCalcCheck(bool on)
{
    auto* item = new QStandardItem;
    item->setEditable(false);
    item->setCheckable(false);
    item->setData(on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    item->setData(on, Qt::UserRole);
    return item;
}

} // namespace

Tfm_EmployeeTurnoverGainItemCalcDetails::Tfm_EmployeeTurnoverGainItemCalcDetails(const QSqlDatabase& db,
                                                                                 QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("员工业绩分段提成逐项目计算明细"));
    resize(1150, 600);

    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("ComboBox_ItemCate"));
    m_category->setMinimumWidth(160);
    m_date = new QComboBox(this);
    m_date->setObjectName(QStringLiteral("ComboBox_FillDate"));
    m_date->setMinimumWidth(110);

    auto* specifyBox = new QGroupBox(QStringLiteral("顾客指定过滤"), this);
    auto* specifyLayout = new QHBoxLayout(specifyBox);
    m_specify = new QButtonGroup(this);
    const QStringList specifyTexts = {QStringLiteral("全部"), QStringLiteral("非指定"),
                                      QStringLiteral("指定客")};
    // The ids 0 to 2 are used as they are: CurrentFilter() puts this group's id into Specify, and
    // ApplyFilter() passes that of the order group to Sort().
    for (int i = 0; i < specifyTexts.size(); ++i) {
        auto* radio = new QRadioButton(specifyTexts.at(i), specifyBox);
        m_specify->addButton(radio, i);
        specifyLayout->addWidget(radio);
    }
    m_specify->button(0)->setChecked(true);

    auto* orderBox = new QGroupBox(QStringLiteral("排列顺序"), this);
    auto* orderLayout = new QHBoxLayout(orderBox);
    m_order = new QButtonGroup(this);
    const QStringList orderTexts = {QStringLiteral("计算顺序"), QStringLiteral("帐单顺序"),
                                    QStringLiteral("附加号顺序")};
    for (int i = 0; i < orderTexts.size(); ++i) {
        auto* radio = new QRadioButton(orderTexts.at(i), orderBox);
        m_order->addButton(radio, i);
        orderLayout->addWidget(radio);
    }
    m_order->button(0)->setChecked(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("项目分类过滤"), this));
    bar->addWidget(m_category);
    bar->addWidget(specifyBox);
    bar->addWidget(new QLabel(QStringLiteral("营业日期过滤"), this));
    bar->addWidget(m_date);
    bar->addWidget(orderBox);
    bar->addStretch(1);

    const int columns = int(std::size(kItemCalcColumns));
    m_model = new QStandardItemModel(0, columns, this);
    for (int c = 0; c < columns; ++c)
        EmployeeGainCells::SetField(m_model, c, QString::fromLatin1(kItemCalcColumns[c].field),
                                    QString::fromUtf8(kItemCalcColumns[c].title),
                                    kItemCalcColumns[c].money ? DataSetFields::Float
                                                              : DataSetFields::WideString);
    m_grid = ReportParts::NewResultGrid(this, QStringLiteral("DBGridEh_Details"), m_model);
    m_footer = new TGridFooter(m_grid, this);
    m_tabs = new QTabBar(this);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->addTab(QStringLiteral("0.全部项目"));
    m_tabs->addTab(QStringLiteral("1.服务项目"));
    m_tabs->addTab(QStringLiteral("2.产品项目"));
    m_count = new QLabel(this);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_tabs);
    bottom->addStretch(1);
    bottom->addWidget(m_count);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
    layout->addLayout(bottom);

    // A caller without a database of its own passes an invalid one and gets the connection of
    // dm_DAO.
    m_all = TEmpTurnoverGainCalc::CalcDetails(db.isValid() ? db : dm_DAO->Connection());
    // Entry 0 carries no date and stands for all days, which CurrentFilter() recognises by its
    // index.
    m_date->addItem(QStringLiteral("全部"));
    for (const QDate& d : TEmpTurnoverGainCalc::CalcFillDates(m_all))
        m_date->addItem(d.toString(QStringLiteral("yyyy-MM-dd")), d);
    // Done before the connections below, so that the first ApplyFilter() runs once, with all boxes
    // filled.
    fillCategories();

    connect(m_category, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(m_date, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(m_specify, &QButtonGroup::idClicked, this, [this] { ApplyFilter(); });
    connect(m_order, &QButtonGroup::idClicked, this, [this] { ApplyFilter(); });
    // The order matters: filtering first would use a category chosen under the previous tab.
    // fillCategories() blocks the box's signal, so one tab change leads to one ApplyFilter().
    connect(m_tabs, &QTabBar::currentChanged, this, [this] {
        fillCategories();
        ApplyFilter();
    });
    ApplyFilter();
    // Needs the rows that ApplyFilter() has just added, since the widths come from the contents.
    m_grid->resizeColumnsToContents();
}

void Tfm_EmployeeTurnoverGainItemCalcDetails::Execute(const QSqlDatabase& db, QWidget* parent)
{
    ReportParts::ExecuteModal<Tfm_EmployeeTurnoverGainItemCalcDetails>(db, parent);
}

void Tfm_EmployeeTurnoverGainItemCalcDetails::fillCategories()
{
    // clear() and the first addItem() change the current index and would each run ApplyFilter() on
    // a half-filled box.
    const QSignalBlocker block(m_category);
    m_category->clear();
    m_category->addItem(QStringLiteral("全部项目"), 0);
    TPickList list;
    const int tab = m_tabs->currentIndex();
    // Tabs 1 and 2 translate to 3 and 4, the same numbers by which the calculation window
    // separates services and products; the first tab passes 0.
    dm_DAO->FillItemCategoryList(list, tab == 1 ? 3 : tab == 2 ? 4 : 0, true);
    for (int i = 0; i < list.count(); ++i)
        m_category->addItem(list.textAt(i), list.idAt(i));
    m_category->setCurrentIndex(0);
}

// A chosen category takes precedence over the tab. ItemType is set when no category is chosen and
// the tab is not the first: tab 1 gives 0 and tab 2 gives 1. Fields that are not set here, such as
// FillDate for the entry of all days, keep the defaults of DetailFilter.
TEmpTurnoverGainCalc::DetailFilter Tfm_EmployeeTurnoverGainItemCalcDetails::CurrentFilter() const
{
    TEmpTurnoverGainCalc::DetailFilter f;
    f.ItemCate = m_category->currentIndex() > 0 ? m_category->currentData().toInt() : 0;
    if (f.ItemCate == 0 && m_tabs->currentIndex() > 0)
        f.ItemType = m_tabs->currentIndex() - 1;
    f.Specify = std::max(m_specify->checkedId(), 0);
    if (m_date->currentIndex() > 0)
        f.FillDate = m_date->currentData().toDate();
    return f;
}

void Tfm_EmployeeTurnoverGainItemCalcDetails::ApplyFilter()
{
    const TEmpTurnoverGainCalc::DetailFilter filter = CurrentFilter();
    m_shown.clear();
    // m_all stays untouched, so loosening a filter brings records back without a new query.
    for (const auto& d : std::as_const(m_all))
        if (TEmpTurnoverGainCalc::Matches(d, filter))
            m_shown.append(d);
    TEmpTurnoverGainCalc::Sort(m_shown, std::max(m_order->checkedId(), 0));

    m_model->setRowCount(0);
    const int summed = int(std::size(kItemCalcSummed));
    QList<Money> sums(summed);
    for (const auto& d : std::as_const(m_shown)) {
        const QVariant gainTotal = d.GainTotal().toDouble();
        // Values 0 and 1 go to columns 6 and 8 between the text cells; values 2 to 10 follow in
        // the loop below at columns 10 to 18, index plus 8. GainMoney, value 5, thus lands in
        // column 13.
        const QVariant money[] = {d.AfterDiscountMoney, d.TurnoverMoney, d.CostRate,  d.GainRate,
                                  d.GainValue,          d.GainMoney,     d.CostRate2, d.GainRate2,
                                  d.GainValue2,         d.GainMoney2,    gainTotal};
        QList<QStandardItem*> cells = {
            EmployeeGainCells::Cell(d.BillCode, d.BillCode, false),
            EmployeeGainCells::Cell(d.AddCode, d.AddCode, false),
            EmployeeGainCells::Cell(d.FillDate.toString(QStringLiteral("yyyy-MM-dd")), d.FillDate, false),
            itemCalcCheck(d.CardBill),
            EmployeeGainCells::Cell(d.ItemCateName, d.ItemCate, false),
            EmployeeGainCells::Cell(d.ItemName, d.ItemName, false),
            EmployeeGainCells::Cell(itemCalcMoneyText(money[0]), money[0], true),
            EmployeeGainCells::Cell(d.ItemOperateName, d.ItemOperateName, false),
            EmployeeGainCells::Cell(itemCalcMoneyText(money[1]), money[1], true),
            itemCalcCheck(d.Specify)};
        for (int i = 2; i < 11; ++i)
            cells << EmployeeGainCells::Cell(itemCalcMoneyText(money[i]), money[i], true);
        m_model->appendRow(cells);
        // The items belong to the model after appendRow(), but the list still points at them, so
        // the sums come from the same stored numbers as the cells. Two rows with a turnover of 100
        // and 50 leave 150 under column 8.
        for (int i = 0; i < summed; ++i)
            sums[i] += Money::fromVariant(cells.at(kItemCalcSummed[i])->data(Qt::UserRole));
    }
    m_footer->Clear();
    for (int i = 0; i < summed; ++i)
        m_footer->SetText(kItemCalcSummed[i], itemCalcMoneyText(sums.at(i).toDouble()));
    m_count->setText(QStringLiteral("项目数: %1").arg(m_shown.size()));
}
