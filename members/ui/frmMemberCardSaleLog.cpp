/*
 * Shows a customer's consumption records in a grid, chosen by the filters beside it, with sums in
 * a footer and the applied condition in a status line. A caller may preset card or name with
 * Prepare; the first show event then fills the dates and item boxes and runs the first search.
 * Each filter has a check box that enables its editor and is passed on with the value. Type feeds
 * category and category feeds item, but the search itself takes just the item. Query hands the
 * filter to TMemberCardSaleLog::Load and adds up the rows the model then holds.
 */
#include "members/ui/frmMemberCardSaleLog.h"

#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/Messenger.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFooter.h"
#include "members/MemberCardSaleLog.h"
#include "members/ui/ContactListGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Takes the date from DMSys when that object exists and falls back to the local system clock, so
// the window also works without it.
QDate today()
{
    return DMSys ? DMSys->GetNow().date() : QDate::currentDate();
}

} // namespace

TfrmMemberCardSaleLog::TfrmMemberCardSaleLog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberCardSaleLog"));
    setWindowTitle(QStringLiteral("顾客消费历史记录"));
    resize(1000, 560);
    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);

    auto* conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* form = new QGridLayout(conditions);
    m_byCard = new QCheckBox(QStringLiteral("会员卡号："), conditions);
    m_card = new QLineEdit(conditions);
    m_card->setObjectName(QStringLiteral("MemberCardNO"));
    m_byName = new QCheckBox(QStringLiteral("顾客姓名："), conditions);
    m_name = new QLineEdit(conditions);
    m_name->setObjectName(QStringLiteral("Member"));
    auto* typeBox = new QGroupBox(QStringLiteral("类型"), conditions);
    auto* typeRow = new QHBoxLayout(typeBox);
    m_type = new QButtonGroup(this);
    const QStringList types{QStringLiteral("服务项目"), QStringLiteral("销售产品"), QStringLiteral("全部")};
    // The button ids are the list positions: 0 for services, 1 for products, 2 for both.
    // FillCategories tests these numbers, so the order of the captions must not change on its own.
    for (int i = 0; i < types.size(); ++i) {
        auto* radio = new QRadioButton(types.at(i), typeBox);
        m_type->addButton(radio, i);
        typeRow->addWidget(radio);
    }
    m_type->button(0)->setChecked(true);
    m_category = new QComboBox(conditions);
    m_category->setObjectName(QStringLiteral("ItemCategory"));
    m_byItem = new QCheckBox(QStringLiteral("项目名称："), conditions);
    m_item = new QComboBox(conditions);
    m_item->setObjectName(QStringLiteral("Item"));
    m_byDate = new QCheckBox(QStringLiteral("消费日期："), conditions);
    const auto dateEdit = [conditions](const QString& name) {
        auto* e = new QDateEdit(conditions);
        e->setObjectName(name);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return e;
    };
    m_start = dateEdit(QStringLiteral("StartDate"));
    m_end = dateEdit(QStringLiteral("EndDate"));
    m_query = new QPushButton(QStringLiteral("查询"), conditions);
    // As the default button it runs the search when Enter is pressed in one of the edits; the
    // export button gives up autoDefault so that it cannot take over that role.
    m_query->setDefault(true);
    auto* exportButton = new QPushButton(QStringLiteral("导出"), conditions);
    exportButton->setAutoDefault(false);

    // A check box and its editor share a grid row, so row is advanced only with the last widget of
    // each line. After the buttons in row 7 it stands at 8, an empty row whose stretch takes the
    // spare height and keeps the filters at the top.
    int row = 0;
    form->addWidget(m_byCard, row, 0);
    form->addWidget(m_card, row++, 1, 1, 2);
    form->addWidget(m_byName, row, 0);
    form->addWidget(m_name, row++, 1, 1, 2);
    form->addWidget(typeBox, row++, 0, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("项目分类："), conditions), row, 0);
    form->addWidget(m_category, row++, 1, 1, 2);
    form->addWidget(m_byItem, row, 0);
    form->addWidget(m_item, row++, 1, 1, 2);
    form->addWidget(m_byDate, row, 0);
    form->addWidget(m_start, row++, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("到"), conditions), row, 0, Qt::AlignRight);
    form->addWidget(m_end, row++, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_query);
    buttons->addWidget(exportButton);
    form->addLayout(buttons, row++, 0, 1, 3);
    form->setRowStretch(row, 1);
    conditions->setFixedWidth(300);
    body->addWidget(conditions);

    auto* records = new QGroupBox(QStringLiteral("消费记录"), this);
    auto* recordsLayout = new QVBoxLayout(records);
    m_model = new QSqlQueryModel(this);
    m_grid = ContactListGrid::NewGrid(records, QStringLiteral("DBGridEh1"));
    m_grid->setModel(m_model);
    m_footer = new TGridFooter(m_grid, records);
    recordsLayout->addWidget(m_grid, 1);
    recordsLayout->addWidget(m_footer);
    body->addWidget(records, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setFrameShape(QFrame::StyledPanel);
    root->addWidget(m_status);

    // toggled also fires when code changes a check box, so the ticks made by Prepare enable their
    // editors without a further call.
    for (QCheckBox* check : {m_byCard, m_byName, m_byItem, m_byDate})
        connect(check, &QCheckBox::toggled, this, [this] { EnableByChecks(); });
    // idClicked and activated report user actions only. Filling the boxes from code does not
    // trigger them, which is why showEvent calls FillCategories and FillCategories calls FillItems
    // directly.
    connect(m_type, &QButtonGroup::idClicked, this, [this] { FillCategories(); });
    connect(m_category, &QComboBox::activated, this, [this] { FillItems(); });
    connect(m_query, &QPushButton::clicked, this, &TfrmMemberCardSaleLog::Query);
    connect(exportButton, &QPushButton::clicked, this, &TfrmMemberCardSaleLog::Export);
    EnableByChecks();
}

// Prepare has to run before exec, because the first show event looks at the ticked filters and
// searches at once.
void TfrmMemberCardSaleLog::ShowSaleLog(const QString& cardNo, const QString& memberName)
{
    TfrmMemberCardSaleLog window;
    window.Prepare(cardNo, memberName);
    window.exec();
}

// An empty argument leaves its filter as it is. With both given, both filters are ticked; with
// neither, showEvent ticks the card filter.
void TfrmMemberCardSaleLog::Prepare(const QString& cardNo, const QString& memberName)
{
    if (!cardNo.isEmpty()) {
        m_byCard->setChecked(true);
        m_card->setText(cardNo);
    }
    if (!memberName.isEmpty()) {
        m_byName->setChecked(true);
        m_name->setText(memberName);
    }
}

void TfrmMemberCardSaleLog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can receive further show events, for example after being hidden; the flag keeps
    // those from resetting the dates and boxes the user has changed.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!m_byCard->isChecked() && !m_byName->isChecked())
        m_byCard->setChecked(true);
    // Both dates start as today, yet they do not limit the first search unless the date filter is
    // ticked.
    m_start->setDate(today());
    m_end->setDate(today());
    FillCategories();
    EnableByChecks();
    Query();
}

// Category has no check box and stays enabled, since it only decides what the item box offers.
void TfrmMemberCardSaleLog::EnableByChecks()
{
    m_card->setEnabled(m_byCard->isChecked());
    m_name->setEnabled(m_byName->isChecked());
    m_item->setEnabled(m_byItem->isChecked());
    m_start->setEnabled(m_byDate->isChecked());
    m_end->setEnabled(m_byDate->isChecked());
}

// Rebuilds the category box for the checked type and then the item box, which depends on it.
// Without DM_BaseData both boxes stay empty.
void TfrmMemberCardSaleLog::FillCategories()
{
    m_category->clear();
    if (DM_BaseData) {
        QStringList names, ids;
        const int type = m_type->checkedId();
        // Type 2 meets both conditions, so categories of kind 0 and then of kind 1 are requested
        // with the same two lists.
        if (type == 0 || type == 2)
            DM_BaseData->ListItemCategories(0, names, ids);
        if (type == 1 || type == 2)
            DM_BaseData->ListItemCategories(1, names, ids);
        // value(i) gives an empty string where an id is missing, so such an entry gets the id 0
        // instead of causing an access out of range.
        for (int i = 0; i < names.size(); ++i)
            m_category->addItem(names.at(i), ids.value(i).toInt());
    }
    m_category->setCurrentIndex(m_category->count() > 0 ? 0 : -1);
    FillItems();
}

// With no category selected, currentData() is an invalid variant and the items are requested for
// category 0.
void TfrmMemberCardSaleLog::FillItems()
{
    m_item->clear();
    if (DM_BaseData) {
        QStringList names, ids;
        DM_BaseData->ListItemsOfCategory(m_category->currentData().toInt(), names, ids);
        for (int i = 0; i < names.size(); ++i)
            m_item->addItem(names.at(i), ids.value(i).toInt());
    }
    m_item->setCurrentIndex(m_item->count() > 0 ? 0 : -1);
}

// Runs the search with the filters as they stand. The status line and footer are cleared first, so
// a search that fails or returns early leaves no old sums beside the grid.
void TfrmMemberCardSaleLog::Query()
{
    m_status->clear();
    m_footer->Clear();
    // Values are copied even when their filter is off; the By flags say which of them count. The
    // type and category are not part of the filter.
    TMemberCardSaleLog::Filter f;
    f.CardNo = m_card->text();
    f.ByCard = m_byCard->isChecked();
    f.Name = m_name->text();
    f.ByName = m_byName->isChecked();
    f.ByItem = m_byItem->isChecked();
    f.ItemId = m_item->currentData().toInt();
    f.ItemName = m_item->currentText();
    f.ByDate = m_byDate->isChecked();
    f.Start = m_start->date();
    f.End = m_end->date();
    f.StartText = m_start->text();
    f.EndText = m_end->text();
    QString condition;
    try {
        // A false result ends the search quietly, with columns and sums not set up; an exception
        // is shown to the user instead. On success condition holds the text for the status line.
        if (!TMemberCardSaleLog::Load(m_model, f, condition))
            return;
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
        return;
    }
    using namespace ContactListGrid;
    ShowColumns(m_grid, m_model,
                {{QStringLiteral("会员卡号"), QStringLiteral("会员卡号")},
                 {QStringLiteral("顾客姓名"), QStringLiteral("顾客姓名")},
                 {QStringLiteral("消费日期"), QStringLiteral("消费日期")},
                 {QStringLiteral("单据号"), QStringLiteral("单据号")},
                 {QStringLiteral("项目名称"), QStringLiteral("项目名称")},
                 TListColumn::Count(QStringLiteral("数量"), QStringLiteral("数量")),
                 TListColumn::Money(QStringLiteral("折扣金额"), QStringLiteral("折扣金额")),
                 {QStringLiteral("服务员工"), QStringLiteral("服务员工")},
                 {QStringLiteral("单据指定客"), QStringLiteral("指定客")},
                 {QStringLiteral("项目备注"), QStringLiteral("项目备注")}});
    double amount = 0;
    double discount = 0;
    const int rows = m_model->rowCount();
    for (int r = 0; r < rows; ++r) {
        amount += Value(m_grid, QStringLiteral("数量"), r).toDouble();
        discount += Value(m_grid, QStringLiteral("折扣金额"), r).toDouble();
    }
    m_footer->SetText(QStringLiteral("会员卡号"), QStringLiteral("合计"));
    m_footer->SetText(QStringLiteral("顾客姓名"), QStringLiteral("共:%1条").arg(rows));
    // Fifteen significant digits hide the rounding noise of adding doubles and drop trailing
    // zeros: 0.1 + 0.2 gives 0.3, and three pieces give 3 rather than 3.00.
    m_footer->SetText(QStringLiteral("数量"), QString::number(amount, 'g', 15));
    m_footer->SetText(QStringLiteral("折扣金额"), Amount(discount));
    m_status->setText(QStringLiteral("查询条件：") + condition);
}

void TfrmMemberCardSaleLog::Export()
{
    TGridExport::ExportGridWithDialog(m_grid);
}
