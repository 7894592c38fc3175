/*
 * Holds the shop's income and expense reports, the member money reports and the member card list,
 * all on TfrmReportBase. In the expense forms and the card list a search click fills Condition()
 * and calls RunSearch. The member money forms go another way: their click keeps the filters in
 * m_conditions and calls RunQuery itself under the wait window. They show a streamed table that
 * loads rows on scrolling, so their footers come from totals computed separately with the same
 * conditions.
 */
#include "reports/ui/frmRB_MemberMoney.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/GridFooter.h"
#include "reports/ui/ReportColumns.h"
#include "reports/ui/ReportFilters.h"
#include "stock/DM_Expense.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Holds the wait cursor for a scope. Qt keeps override cursors on a stack, so a set needs exactly
// one restore, and the destructor gives it even when a query throws.
struct MemberMoneyWaitCursor
{
    MemberMoneyWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~MemberMoneyWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore twice for one set and could take away a cursor that other code had set.
    MemberMoneyWaitCursor(const MemberMoneyWaitCursor&) = delete;
    MemberMoneyWaitCursor& operator=(const MemberMoneyWaitCursor&) = delete;
};

QSqlDatabase memberMoneyConnection()
{
    // Without DMSys the main connection is looked up by its name, so the lists and queries below
    // can still be read.
    return DMSys ? DMSys->Connection() : QSqlDatabase::database(TDMSys::MainConnectionName());
}

QLabel* expenseNoteLabel(QWidget* parent)
{
    // Tells the user the sign rule behind the sums: money paid out counts as negative.
    auto* note = new QLabel(QStringLiteral("注:\n报表统计时, 店内支出\n用负数表示."), parent);
    note->setObjectName(QStringLiteral("lblNote"));
    return note;
}

} // namespace

// ---------------------------------------------------------------- expense

TfrmRB_ExpenseBase::TfrmRB_ExpenseBase(bool itemTotal, QWidget* parent)
    : TfrmReportBase(parent), m_itemTotal(itemTotal)
{
    SetAllTitleButtons(true);
    FilterBox()->setFixedHeight(340);
    auto* layout = new QVBoxLayout(FilterBox());
    // Creates the date boxes and hands them back through the two members, which are null until
    // then.
    ReportFilters::AddBillDateRange(layout, QStringLiteral("单据日期："), C_BillDate_B, C_BillDate_E);
    C_Item = new QComboBox(FilterBox());
    C_Item->setObjectName(QStringLiteral("C_Item"));
    // An item that is not in the list can be typed, so btnFindClick reads the text and not the
    // index.
    C_Item->setEditable(true);
    ReportFilters::AddLabelled(layout, QStringLiteral("收、支项目："), C_Item);
    C_Audit = new QComboBox(FilterBox());
    C_Audit->setObjectName(QStringLiteral("C_Audit"));
    // The enum value is kept as item data and cast back to AuditState by the search, so the
    // entries can be reordered without touching it.
    C_Audit->addItem(QStringLiteral("未审核"), int(TExpenseReports::NotAudited));
    C_Audit->addItem(QStringLiteral("已审核"), int(TExpenseReports::Audited));
    C_Audit->addItem(QStringLiteral("全部"), int(TExpenseReports::AnyAuditState));
    ReportFilters::AddLabelled(layout, QStringLiteral("审核情况："), C_Audit);
    // With a check box of its own, a type can stay chosen in the combo without limiting the
    // search.
    chk_BillType = new QCheckBox(QStringLiteral("单据类型："), FilterBox());
    chk_BillType->setObjectName(QStringLiteral("chk_BillType"));
    layout->addWidget(chk_BillType);
    C_BillType = new QComboBox(FilterBox());
    C_BillType->setObjectName(QStringLiteral("C_BillType"));
    layout->addWidget(C_BillType);
    layout->addWidget(expenseNoteLabel(FilterBox()));
    connect(chk_BillType, &QCheckBox::clicked, this, &TfrmRB_ExpenseBase::chk_BillTypeClick);
    connect(FindButton(), &QPushButton::clicked, this, &TfrmRB_ExpenseBase::btnFindClick);
}

void TfrmRB_ExpenseBase::FormShow()
{
    const QString title =
        m_itemTotal ? QStringLiteral("店内收、支项目汇总表") : QStringLiteral("店内收、支明细表");
    // The lists are filled here and not in the constructor, so the item names are read when the
    // form is shown, and choices made in the panel before that are reset.
    SetCaption(title);
    TfrmReportBase::FormShow();
    ReportFilters::ShowToday(C_BillDate_B, C_BillDate_E);
    C_Item->clear();
    // The names come from the database. If that fails the message is shown and the form still
    // opens; the list is empty, but an item can be typed.
    try {
        C_Item->addItems(TExpenseReports::ItemNames(memberMoneyConnection()));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    C_Item->setCurrentIndex(-1);
    // btnFindClick takes any text in this box as an item filter, so it has to start out empty.
    C_Item->setEditText(QString());
    // Looked up by value and not by position, in keeping with the item data set in the
    // constructor.
    C_Audit->setCurrentIndex(C_Audit->findData(int(TExpenseReports::AnyAuditState)));
    // setChecked emits no clicked signal, so chk_BillTypeClick does not run and the type box can
    // stay without a choice.
    chk_BillType->setChecked(false);
    QStringList names, codes;
    TDM_Expense::ListBillTypeNames(names);
    TDM_Expense::ListBillTypeCodes(codes);
    C_BillType->clear();
    // Names and codes are parallel lists: the name is shown, the code is kept for AppendBillType.
    // value(i) gives an empty code instead of reading past the end if there were fewer codes than
    // names.
    for (int i = 0; i < names.size(); ++i)
        C_BillType->addItem(names.at(i), codes.value(i));
    // The first item added to an empty combo is selected by Qt; this takes it back until the check
    // box is ticked.
    C_BillType->setCurrentIndex(-1);
}

void TfrmRB_ExpenseBase::chk_BillTypeClick()
{
    // Ticking the box with no type chosen would leave a filter without a value, so the first type
    // is taken. An earlier choice stays, and unticking does not change it.
    if (chk_BillType->isChecked() && C_BillType->currentIndex() < 0 && C_BillType->count() > 0)
        C_BillType->setCurrentIndex(0);
}

void TfrmRB_ExpenseBase::btnFindClick()
{
    ClearCondition();
    // The audit state goes in on each search, 全部 included, so the line starts with it and the item
    // and type parts bring their own leading blank.
    TExpenseReports::AppendAudit(Condition(), TExpenseReports::AuditState(C_Audit->currentData().toInt()));
    QString line = QStringLiteral("审核情况:") + C_Audit->currentText();
    // Shown before the dates are checked: if they are refused, the line names just the audit
    // state, which is all the condition holds at that point.
    SetConditionLine(line);
    QDate first, last;
    if (!ReportFilters::TakeDateRange(C_BillDate_B, C_BillDate_E, QStringLiteral("请输入单据日期"), first,
                                      last))
        return;
    TExpenseReports::AppendBillDates(Condition(), first, last);
    line += ReportFilters::DateRangeLine(QStringLiteral("单据日期"), C_BillDate_B, C_BillDate_E);
    const QString item = C_Item->currentText();
    if (!item.isEmpty()) {
        TExpenseReports::AppendItem(Condition(), item);
        line += QStringLiteral(" 收、支项目:") + item;
    }
    // Both tests are needed, because the box can be ticked while the type list is empty and the
    // index is still -1.
    if (chk_BillType->isChecked() && C_BillType->currentIndex() >= 0) {
        TExpenseReports::AppendBillType(Condition(), C_BillType->currentData().toString());
        line += QStringLiteral(" 单据类型:") + C_BillType->currentText();
    }
    // Replaces the short line set above. For 已审核 and the item 水费 it holds 审核情况:已审核, then the date
    // range, then 收、支项目:水费.
    SetConditionLine(line);
    RunSearch();
}

TfrmRB_ExpenseEntry::TfrmRB_ExpenseEntry(QWidget* parent) : TfrmRB_ExpenseBase(false, parent)
{
    setObjectName(QStringLiteral("frmRB_ExpenseEntry"));
}

void TfrmRB_ExpenseEntry::RunQuery()
{
    // EntrySql is opened with Append, ItemTotalSql below with Format; a statement and its mode
    // belong together.
    OpenReportQuery(TExpenseReports::EntrySql(), TReportSqlMode::Append);
    // The same two lists as in the filter, so a bill type reads the same in the grid as in the
    // combo. The codes stand in the rows and are paired with the names by position.
    QStringList names, codes;
    TDM_Expense::ListBillTypeNames(names);
    TDM_Expense::ListBillTypeCodes(codes);
    using C = TReportColumn;
    ApplyReportColumns(Grid(), {{QStringLiteral("vhrBillCode"), QStringLiteral("单据号"), C::Text, true},
                                {QStringLiteral("dtmBillDate"), QStringLiteral("单据日期"), C::Date, true},
                                {QStringLiteral("vhrDoMan"), QStringLiteral("经办人"), C::Text, true},
                                {QStringLiteral("intBillType"), QStringLiteral("单据类型"), C::Text, true},
                                {QStringLiteral("vhrItemName"), QStringLiteral("收、支项目"), C::Text, true},
                                {QStringLiteral("decPayMoney"), QStringLiteral("收、支金额"), C::Money},
                                {QStringLiteral("vhrFillMan"), QStringLiteral("制单人"), C::Text, true},
                                {QStringLiteral("vhrRemark"), QStringLiteral("说明"), C::Text, true}});
    SetReportPickList(Grid(), QStringLiteral("intBillType"), names, codes);
    SetFooterText(QStringLiteral("vhrBillCode"), QStringLiteral("合计"));
    SetFooterCount(QStringLiteral("dtmBillDate"));
    // With expenses stored as negative amounts the sum is a balance: 500 received and 200 paid out
    // give 300, not 700.
    SetFooterSum(QStringLiteral("decPayMoney"));
    FitColumnsToFooter(Grid(), Footer());
}

void TfrmRB_ExpenseEntry::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_ExpenseEntry>();
}

TfrmRB_ExpenseItemTotal::TfrmRB_ExpenseItemTotal(QWidget* parent) : TfrmRB_ExpenseBase(true, parent)
{
    setObjectName(QStringLiteral("frmRB_ExpenseItemTotal"));
}

void TfrmRB_ExpenseItemTotal::RunQuery()
{
    OpenReportQuery(TExpenseReports::ItemTotalSql(), TReportSqlMode::Format);
    using C = TReportColumn;
    ApplyReportColumns(Grid(), {{QStringLiteral("vhrItemName"), QStringLiteral("收、支项目"), C::Text, true},
                                {QStringLiteral("PayMoney"), QStringLiteral("收、支金额"), C::Money}});
    // The two columns leave no cell for a separate count, so label and count share one: with 7
    // items it reads 合计 记录数:7.
    const QAbstractItemModel* rows = ReportQuery();
    SetFooterText(QStringLiteral("vhrItemName"), QStringLiteral("合计 记录数:%1").arg(rows->rowCount()));
    SetFooterSum(QStringLiteral("PayMoney"));
    FitColumnsToFooter(Grid(), Footer());
}

void TfrmRB_ExpenseItemTotal::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_ExpenseItemTotal>();
}

// ---------------------------------------------------------------- member money

TfrmRB_MemberMoneyBase::TfrmRB_MemberMoneyBase(bool history, QWidget* parent)
    : TfrmReportBase(parent), m_history(history)
{
    // The deposits and withdrawals, and the history, of years run to
    // hundreds of thousands of rows: they are read as the grid scrolls to
    // them.
    m_result = new TStreamedTable(
        history ? TMemberMoneyReports::HistoryFields() : TMemberMoneyReports::InOutFields(), {}, this);
    // The history panel is lower because it has no group of kind radios.
    FilterBox()->setFixedHeight(history ? 220 : 320);
    auto* layout = new QVBoxLayout(FilterBox());
    // Only the deposits form gets these radios. In the history form they are not created, so code
    // in this base has to test m_history before it touches rbSave, rbWithdraw or rbAll.
    if (!history) {
        auto* kind = new QGroupBox(QStringLiteral("类型"), FilterBox());
        kind->setObjectName(QStringLiteral("rgType"));
        auto* kindLayout = new QVBoxLayout(kind);
        rbSave = new QRadioButton(QStringLiteral("存款"), kind);
        rbWithdraw = new QRadioButton(QStringLiteral("取款"), kind);
        rbAll = new QRadioButton(QStringLiteral("全部"), kind);
        rbSave->setChecked(true);
        for (QRadioButton* rb : {rbSave, rbWithdraw, rbAll})
            kindLayout->addWidget(rb);
        layout->addWidget(kind);
    }
    // Made once for both forms but placed differently: above the dates for the history, below them
    // for the deposits. Exactly one of the two AddLabelled calls runs.
    C_CardNO = new QLineEdit(FilterBox());
    C_CardNO->setObjectName(QStringLiteral("C_CardNO"));
    if (history)
        ReportFilters::AddLabelled(layout, QStringLiteral("卡号"), C_CardNO);
    chkDate = new QCheckBox(QStringLiteral("日期"), FilterBox());
    chkDate->setObjectName(QStringLiteral("chkDate"));
    chkDate->setChecked(true);
    layout->addWidget(chkDate);
    C_Date_B = ReportFilters::NewDateEdit(FilterBox(), QStringLiteral("C_Date_B"));
    C_Date_E = ReportFilters::NewDateEdit(FilterBox(), QStringLiteral("C_Date_E"));
    layout->addWidget(C_Date_B);
    layout->addWidget(C_Date_E);
    if (!history)
        ReportFilters::AddLabelled(layout, QStringLiteral("卡号"), C_CardNO);
    connect(chkDate, &QCheckBox::clicked, this, &TfrmRB_MemberMoneyBase::chkDateClick);
    connect(FindButton(), &QPushButton::clicked, this, &TfrmRB_MemberMoneyBase::btnFindClick);
}

void TfrmRB_MemberMoneyBase::FormShow()
{
    const QString title = m_history ? QStringLiteral("会员卡历史记录") : QStringLiteral("会员存、取款明细表");
    SetCaption(title);
    TfrmReportBase::FormShow();
    ReportFilters::ShowToday(C_Date_B, C_Date_E);
    // Called directly, because the tick set in the constructor emitted no clicked signal and the
    // date boxes have to follow it from the start.
    chkDateClick();
}

void TfrmRB_MemberMoneyBase::chkDateClick()
{
    ReportFilters::FollowCheck(chkDate, C_Date_B, C_Date_E);
}

// Gathers the filters and then runs the query here instead of through RunSearch, so the wait
// window and the error message are handled on the spot. The derived RunQuery passes m_conditions
// to both the list and the totals, which keeps the footer on the same rows as the grid.
void TfrmRB_MemberMoneyBase::btnFindClick()
{
    m_conditions.Clear();
    // Emptied up front, so a search refused for its dates does not leave the line of an earlier
    // one standing.
    SetConditionLine(QString());
    QString line;
    const QString cardNO = C_CardNO->text();
    if (!m_history) {
        // With neither of the first two radios ticked the kind is 全部. The text for the line is
        // picked by the same chain of tests; keep the two alike, or the line will name another
        // kind than the query uses.
        const TMemberMoneyReports::Kind kind = rbSave->isChecked()       ? TMemberMoneyReports::Deposits
                                               : rbWithdraw->isChecked() ? TMemberMoneyReports::Withdrawals
                                                                         : TMemberMoneyReports::AllKinds;
        m_conditions.AppendKind(kind);
        line += QStringLiteral(" 类型:") + (rbSave->isChecked()       ? rbSave
                                            : rbWithdraw->isChecked() ? rbWithdraw
                                                                      : rbAll)
                                               ->text();
    } else if (!cardNO.trimmed().isEmpty()) {
        // The history takes the card number here, the deposits form after the dates, so the line
        // follows the order of the panel. For 存款 and card 1001 without dates it reads " 类型:存款
        // 卡号:1001".
        m_conditions.AppendCardNO(cardNO);
        line += QStringLiteral(" 卡号:") + cardNO;
    }
    if (chkDate->isChecked()) {
        QDate first, last;
        // Leaves before the wait window is up and the grid is frozen, so there is nothing to undo
        // on this path.
        if (!ReportFilters::TakeDateRange(C_Date_B, C_Date_E, QStringLiteral("请输入日期"), first, last))
            return;
        m_conditions.AppendDates(first, last);
        line += ReportFilters::DateRangeLine(QStringLiteral("日期"), C_Date_B, C_Date_E);
    }
    if (!m_history && !cardNO.trimmed().isEmpty()) {
        m_conditions.AppendCardNO(cardNO);
        line += QStringLiteral(" 卡号:") + cardNO;
    }
    // The deposits form has put its type into the line by now, so the text 全部 is for a history
    // search without filters.
    SetConditionLine(line.isEmpty() ? QStringLiteral("全部") : line);

    if (DMSys) {
        DMSys->SetWaitingAnimationFile(QStringLiteral("AVI/write.avi"));
        DMSys->SetWaitingCaption(QStringLiteral("正在提取数据,请稍等..."));
        DMSys->ShowWaiting();
    }
    // Holds back painting while the table is swapped and the columns are laid out. It is turned on
    // again after the catch, so a caught error does not leave the grid frozen.
    Grid()->setUpdatesEnabled(false);
    try {
        RunQuery();
    } catch (const std::exception& e) {
        // A failed read leaves RunQuery before its own ShowMemoryResult, so the grid is pointed at
        // the form's table here.
        ShowMemoryResult(m_result);
        Messenger().showMessage(ErrorText(e));
    }
    Grid()->setUpdatesEnabled(true);
    if (DMSys) {
        DMSys->HideWaiting();
        // The caption is set on the shared DMSys, so the default is put back for the next user of
        // the wait window.
        DMSys->SetWaitingCaption(TDMSys::DefaultWaitingCaption());
    }
}

TfrmRB_MemberMoneyInOut::TfrmRB_MemberMoneyInOut(QWidget* parent) : TfrmRB_MemberMoneyBase(false, parent)
{
    setObjectName(QStringLiteral("frmRB_MemberMoneyInOut"));
}

void TfrmRB_MemberMoneyInOut::RunQuery()
{
    TMemberMoneyReports::Totals totals;
    {
        // The inner block ends the wait cursor as soon as the reads are done, before the grid is
        // laid out.
        MemberMoneyWaitCursor wait;
        TStreamedTable* list = m_result;
        // The list has to be opened first, since the totals are worked out from the opened list
        // together with the conditions.
        TMemberMoneyReports::OpenInOutList(list, m_conditions, memberMoneyConnection());
        totals = TMemberMoneyReports::InOutTotalsOf(*list, m_conditions, memberMoneyConnection());
    }
    ShowMemoryResult(m_result);
    using C = TReportColumn;
    ApplyReportColumns(Grid(),
                       {{QStringLiteral("DataType"), QStringLiteral("类型"), C::Text, true},
                        {QStringLiteral("Time"), QStringLiteral("时间"), C::Text, true},
                        {QStringLiteral("MemberCardNO"), QStringLiteral("会员卡号")},
                        {QStringLiteral("CardType"), QStringLiteral("卡类型")},
                        {QStringLiteral("MemberName"), QStringLiteral("姓名")},
                        {QStringLiteral("BillCode"), QStringLiteral("账单号")},
                        {QStringLiteral("SaveAccountMoney"), QStringLiteral("充值金额"), C::Money},
                        {QStringLiteral("SaveFundMoney"), QStringLiteral("实收金额"), C::Money},
                        {QStringLiteral("SaveMoney_Cash"), QStringLiteral("充值结算|现金收入"), C::Money},
                        {QStringLiteral("SaveMoney_Bank"), QStringLiteral("充值结算|银行卡收入"), C::Money},
                        {QStringLiteral("SaveMoney_Credit"), QStringLiteral("充值结算|会员挂账"), C::Money},
                        {QStringLiteral("SaveMoney_Free"), QStringLiteral("充值结算|免单"), C::Money},
                        {QStringLiteral("SaveMoney_Ticket"), QStringLiteral("充值结算|优惠券"), C::Money},
                        {QStringLiteral("Withdrawal"), QStringLiteral("取款金额"), C::Money},
                        {QStringLiteral("TotalMoney"), QStringLiteral("合计"), C::Money},
                        {QStringLiteral("TotalFundMoney"), QStringLiteral("实收合计"), C::Money},
                        {QStringLiteral("OpMan"), QStringLiteral("操作员")}});
    // The footers are of every row, not only of those read so far.
    SetFooterText(QStringLiteral("DataType"), QStringLiteral("合计"));
    SetFooterText(QStringLiteral("Time"), QStringLiteral("记录数:%1").arg(totals.rows));
    // InOutSumFields decides which columns get a sum, and the sums are keyed by the same names, so
    // a further summed field is added there and not in this loop.
    for (const QString& field : TMemberMoneyReports::InOutSumFields())
        SetFooterText(field, TReportSql::MoneyText(totals.sums.value(field)));
    FitColumnsToFooter(Grid(), Footer());
    // The time comes from DMSys when there is one and otherwise from the computer's clock.
    SetMakeTime(DMSys ? DMSys->GetNow() : QDateTime::currentDateTime());
}

void TfrmRB_MemberMoneyInOut::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_MemberMoneyInOut>();
}

TfrmRB_MemberHistory::TfrmRB_MemberHistory(QWidget* parent) : TfrmRB_MemberMoneyBase(true, parent)
{
    setObjectName(QStringLiteral("frmRB_MemberHistory"));
}

void TfrmRB_MemberHistory::RunQuery()
{
    TMemberMoneyReports::Totals totals;
    {
        MemberMoneyWaitCursor wait;
        TStreamedTable* list = m_result;
        // The same order as for the deposits: open the list, then pass it to the totals.
        TMemberMoneyReports::OpenHistoryList(list, m_conditions, memberMoneyConnection());
        totals = TMemberMoneyReports::HistoryTotalsOf(*list, m_conditions, memberMoneyConnection());
    }
    ShowMemoryResult(m_result);
    using C = TReportColumn;
    // Some spellings differ from the deposits list: SaveFUNDMoney and OPMan here, SaveFundMoney
    // and OpMan there. The footer and the sums use these strings as keys, so lines copied from one
    // form to the other need adapting.
    ApplyReportColumns(Grid(), {{QStringLiteral("DataType"), QStringLiteral("类型"), C::Text, true},
                                {QStringLiteral("CardNO"), QStringLiteral("会员卡号")},
                                {QStringLiteral("CardType"), QStringLiteral("卡类型")},
                                {QStringLiteral("MemberName"), QStringLiteral("姓名")},
                                {QStringLiteral("Time"), QStringLiteral("时间"), C::Text, true},
                                {QStringLiteral("BillCode"), QStringLiteral("单据号")},
                                {QStringLiteral("ItemName"), QStringLiteral("项目名称")},
                                {QStringLiteral("Amount"), QStringLiteral("数量"), C::Number},
                                {QStringLiteral("DiscountTotal"), QStringLiteral("折后金额"), C::Money},
                                {QStringLiteral("SaveAccountMoney"), QStringLiteral("充值金额"), C::Money},
                                {QStringLiteral("SaveFUNDMoney"), QStringLiteral("实收金额"), C::Money},
                                {QStringLiteral("WithdrawalMoney"), QStringLiteral("取款金额"), C::Money},
                                {QStringLiteral("OPMan"), QStringLiteral("操作员")}});
    // The footers are of every row, not only of those read so far.
    SetFooterText(QStringLiteral("DataType"), QStringLiteral("合计"));
    SetFooterText(QStringLiteral("CardNO"), QStringLiteral("记录数:%1").arg(totals.rows));
    // A quantity, laid out as C::Number, so its text is made from the grid column, which must have
    // been applied by then. The four sums below are amounts and go through MoneyText.
    SetFooterText(QStringLiteral("Amount"), FooterNumberText(Grid(), QStringLiteral("Amount"),
                                                             totals.sums.value(QStringLiteral("Amount"))));
    for (const char* field : {"DiscountTotal", "SaveAccountMoney", "SaveFUNDMoney", "WithdrawalMoney"})
        SetFooterText(QString::fromLatin1(field),
                      TReportSql::MoneyText(totals.sums.value(QString::fromLatin1(field))));
    FitColumnsToFooter(Grid(), Footer());
    SetMakeTime(DMSys ? DMSys->GetNow() : QDateTime::currentDateTime());
}

void TfrmRB_MemberHistory::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_MemberHistory>();
}

// ---------------------------------------------------------------- card list

TfrmRB_MemberStat::TfrmRB_MemberStat(QWidget* parent) : TfrmReportBase(parent)
{
    setObjectName(QStringLiteral("frmRB_MemberStat"));
    // Years of cards run to hundreds of thousands of rows: read as the grid
    // scrolls, the footer's count and sums in one statement.
    SetLazyQuery(true);
    SetAllTitleButtons(true);
    FilterBox()->setFixedHeight(260);
    auto* layout = new QVBoxLayout(FilterBox());
    // Stays empty until FormShow reads the card types, so constructing the form does not touch the
    // database for them.
    C_CardType = new QComboBox(FilterBox());
    C_CardType->setObjectName(QStringLiteral("C_CardType"));
    ReportFilters::AddLabelled(layout, QStringLiteral("卡类型"), C_CardType);
    C_CardNO = new QLineEdit(FilterBox());
    C_CardNO->setObjectName(QStringLiteral("C_CardNO"));
    ReportFilters::AddLabelled(layout, QStringLiteral("卡号"), C_CardNO);
    chkCreateTime = new QCheckBox(QStringLiteral("办卡时间"), FilterBox());
    chkCreateTime->setObjectName(QStringLiteral("chkCreateTime"));
    chkCreateTime->setChecked(true);
    layout->addWidget(chkCreateTime);
    C_Date_B = ReportFilters::NewDateEdit(FilterBox(), QStringLiteral("C_Date_B"));
    C_Date_E = ReportFilters::NewDateEdit(FilterBox(), QStringLiteral("C_Date_E"));
    layout->addWidget(C_Date_B);
    layout->addWidget(C_Date_E);
    connect(FindButton(), &QPushButton::clicked, this, &TfrmRB_MemberStat::btnFindClick);
}

void TfrmRB_MemberStat::FormShow()
{
    SetCaption(QStringLiteral("会员卡统计表"));
    TfrmReportBase::FormShow();
    ReportFilters::ShowToday(C_Date_B, C_Date_E);
    C_CardType->clear();
    // The type's id is kept as item data and turned back into a number by btnFindClick. A failed
    // read shows its message and leaves the form usable without the type filter.
    try {
        for (const auto& type : TMemberMoneyReports::CardTypes(memberMoneyConnection()))
            C_CardType->addItem(type.second, QVariant::fromValue(qlonglong(type.first)));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    // Without this the first type added would be selected and would limit the first search
    // unasked.
    C_CardType->setCurrentIndex(-1);
}

void TfrmRB_MemberStat::btnFindClick()
{
    ClearCondition();
    QString line;
    // The index test guards currentData, which holds no id at -1. A type with a blank name counts
    // as no choice.
    if (!C_CardType->currentText().trimmed().isEmpty() && C_CardType->currentIndex() >= 0) {
        TMemberMoneyReports::AppendCardType(Condition(), qintptr(C_CardType->currentData().toLongLong()));
        line += QStringLiteral(" 卡类型:") + C_CardType->currentText();
    }
    const QString cardNO = C_CardNO->text();
    if (!cardNO.trimmed().isEmpty()) {
        // The card list has its own helper for the card number, apart from the
        // m_conditions.AppendCardNO of the member money forms.
        TMemberMoneyReports::AppendCardListCardNO(Condition(), cardNO);
        line += QStringLiteral(" 卡号:") + cardNO;
    }
    // Unticked, the two dates are neither checked nor put into the condition.
    if (chkCreateTime->isChecked()) {
        QDate first, last;
        if (!ReportFilters::TakeDateRange(C_Date_B, C_Date_E, QStringLiteral("请输入日期"), first, last))
            return;
        TMemberMoneyReports::AppendCreateDates(Condition(), first, last);
        line += ReportFilters::DateRangeLine(QStringLiteral("日期"), C_Date_B, C_Date_E);
    }
    SetConditionLine(line.isEmpty() ? QStringLiteral("全部") : line);
    // Puts the whole statement together here because the order clause has to follow the condition.
    // It must stay after the last Append call and before RunSearch, or the filters appended later
    // would be missing from the text.
    SetFullQueryText(TMemberMoneyReports::CardListSql() + Condition().Text() +
                     TMemberMoneyReports::CardListOrder());
    RunSearch();
}

void TfrmRB_MemberStat::RunQuery()
{
    // The SQL is empty because btnFindClick has already set the full text; RunQuery relies on that
    // step having come first.
    OpenReportQuery(QString(), TReportSqlMode::Append);
    using C = TReportColumn;
    ApplyReportColumns(Grid(), {{QStringLiteral("vhrCardNO"), QStringLiteral("会员卡号")},
                                {QStringLiteral("vhrCardTypeName"), QStringLiteral("卡类型")},
                                {QStringLiteral("vhrMemberName"), QStringLiteral("姓名")},
                                {QStringLiteral("vhrSex"), QStringLiteral("性别"), C::Text, true},
                                {QStringLiteral("decDiscount"), QStringLiteral("折扣"), C::Number},
                                {QStringLiteral("decCredit"), QStringLiteral("信用额度"), C::Money},
                                {QStringLiteral("vhrStatusReason"), QStringLiteral("状态")},
                                {QStringLiteral("Balance"), QStringLiteral("余额"), C::Money},
                                {QStringLiteral("intTime"), QStringLiteral("剩余次数"), C::Number},
                                {QStringLiteral("JF"), QStringLiteral("积分"), C::Money}});
    SetFooterText(QStringLiteral("vhrCardNO"), QStringLiteral("合计"));
    SetFooterCount(QStringLiteral("vhrCardTypeName"));
    // Discount and credit limit get no sum: they are terms of a single card, and added-up
    // discounts would mean nothing.
    for (const char* field : {"Balance", "intTime", "JF"})
        SetFooterSum(QString::fromLatin1(field));
    FitColumnsToFooter(Grid(), Footer());
}

void TfrmRB_MemberStat::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_MemberStat>();
}
