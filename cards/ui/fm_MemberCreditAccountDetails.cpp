/*
 * Shows the credit ledger of one member and, if allowed, books repayments against it. The
 * constructor builds the window, makes sure the account exists, then prepares the repayment panel
 * and loads the ledger. A repayment goes from the panel to TMemberCreditBook::Repay, after which
 * the panel is reset, the ledger read again and the callback told the bill date. Closing the
 * window starts a refresh of the business day's repayment figures. The connection passed in serves
 * the ledger read; the other credit book calls are made without it.
 */
#include "cards/ui/fm_MemberCreditAccountDetails.h"

#include "cards/MemberCreditBook.h"
#include "core/Abort.h"
#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "core/ui/BandedHeaderView.h"
#include "members/DM_Member.h"
#include "members/MemberController.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

namespace {

// The business day's group of member-credit repayments.
constexpr int kCreditRepaymentGroup = 4;

QStandardItem* cellMemberCreditAccountDetails(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(align);
    return item;
}

} // namespace

Tfm_MemberCreditAccountDetails::Tfm_MemberCreditAccountDetails(const QSqlDatabase& db, int memberId,
                                                               bool repaymentAllowed,
                                                               AfterRepayment afterRepayment, QWidget* parent)
    : QDialog(parent), m_db(db), m_memberId(memberId), m_afterRepayment(std::move(afterRepayment))
{
    // An empty callback is replaced by the standard refresh, so callers that pass none still get
    // the card-money figures updated.
    if (!m_afterRepayment)
        m_afterRepayment = RefreshCardMoneyFigures;
    setWindowTitle(QStringLiteral("会员挂帐账户变更明细"));
    setObjectName(QStringLiteral("fm_MemberCreditAccountDetails"));

    m_model = new QStandardItemModel(0, 7, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("账户变动|发生时间"),
                                        QStringLiteral("账户变动|单号"), QStringLiteral("账户变动|操作"),
                                        QStringLiteral("账户变动|借款"), QStringLiteral("账户变动|还款"),
                                        QStringLiteral("账户余额")});
    DBGridEh_Details = new QTableView(this);
    DBGridEh_Details->setObjectName(QStringLiteral("DBGridEh_Details"));
    DBGridEh_Details->setHorizontalHeader(new TBandedHeaderView(DBGridEh_Details));
    DBGridEh_Details->setModel(m_model);
    DBGridEh_Details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh_Details->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh_Details->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh_Details->verticalHeader()->hide();
    DBGridEh_Details->verticalHeader()->setDefaultSectionSize(22);

    Panel_BackMoney = new QGroupBox(QStringLiteral("还款"), this);
    Edit_BillCode = new QLineEdit(Panel_BackMoney);
    Edit_BillCode->setReadOnly(true);
    ComboBox_PayMode = new QComboBox(Panel_BackMoney);
    TPickList payModes;
    Tdm_DAO::FillCreditRepayPayModeList(payModes);
    // The pay mode id travels as item data, so the position in the list need not match the code
    // that is booked.
    for (int i = 0; i < payModes.count(); ++i)
        ComboBox_PayMode->addItem(payModes.textAt(i), payModes.idAt(i));
    Edit_Money = new QLineEdit(Panel_BackMoney);
    Edit_Money->setAlignment(Qt::AlignRight);
    DateEdit_BillDate = new QDateEdit(Panel_BackMoney);
    DateEdit_BillDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    DateEdit_BillDate->setCalendarPopup(true);
    Btn_BackMoney = new QPushButton(QStringLiteral("账户还款"), Panel_BackMoney);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("流 水 号"), Edit_BillCode);
    form->addRow(QStringLiteral("结算方式"), ComboBox_PayMode);
    form->addRow(QStringLiteral("还款金额"), Edit_Money);
    form->addRow(QStringLiteral("单据日期"), DateEdit_BillDate);
    auto* panelLayout = new QVBoxLayout(Panel_BackMoney);
    panelLayout->addLayout(form);
    panelLayout->addWidget(Btn_BackMoney);
    panelLayout->addStretch();
    // This must come before NewRepayment, which looks at the panel's visibility to decide whether
    // to fill it.
    Panel_BackMoney->setVisible(repaymentAllowed);
    connect(Btn_BackMoney, &QPushButton::clicked, this, &Tfm_MemberCreditAccountDetails::Btn_BackMoneyClick);

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* body = new QHBoxLayout;
    body->addWidget(DBGridEh_Details, 1);
    body->addWidget(Panel_BackMoney);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    resize(860, 460);

    // LoadLedger reads by m_accountId, so the account has to be found or created first.
    m_accountId = TMemberCreditBook::EnsureAccount(memberId);
    NewRepayment();
    LoadLedger();
}

void Tfm_MemberCreditAccountDetails::ShowMemberCredit(const QSqlDatabase& db, int memberId,
                                                      bool repaymentAllowed, AfterRepayment afterRepayment)
{
    Tfm_MemberCreditAccountDetails form(db, memberId, repaymentAllowed, std::move(afterRepayment));
    form.exec();
}

// Accepting and rejecting both end in done, so the refresh starts however the dialog is closed,
// whether or not a repayment was booked.
void Tfm_MemberCreditAccountDetails::done(int result)
{
    QDialog::done(result);
    // The business day's repayment figures catch up with what was booked here.
    if (DM_Member)
        DM_Member->StartBusinessDayRefresh(kCreditRepaymentGroup, DMSys->GetNow());
}

void Tfm_MemberCreditAccountDetails::LoadLedger()
{
    // Removing the rows, rather than clearing the model, keeps the column headers.
    m_model->removeRows(0, m_model->rowCount());
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    for (const TCreditLedgerRow& row : TMemberCreditBook::LoadLedger(m_db, m_accountId)) {
        // The cells must stay in the order of the header labels. A row whose Index is 0 or less
        // gets no number: Index 3 shows "3", Index 0 an empty cell.
        m_model->appendRow(
            {cellMemberCreditAccountDetails(row.Index > 0 ? QString::number(row.Index) : QString(), Qt::AlignCenter),
             cellMemberCreditAccountDetails(row.Time.toString(QStringLiteral("yy-MM-dd HH:mm"))), cellMemberCreditAccountDetails(row.BillCode),
             cellMemberCreditAccountDetails(row.Type, Qt::AlignCenter), cellMemberCreditAccountDetails(TMemberCreditBook::AmountText(row.Borrowed), right),
             cellMemberCreditAccountDetails(TMemberCreditBook::AmountText(row.Repaid), right), cellMemberCreditAccountDetails(row.Balance.toString(2), right)});
    }
    DBGridEh_Details->resizeColumnsToContents();
    if (m_model->rowCount() > 0)
        DBGridEh_Details->selectRow(0);
}

// Resets the panel for the next repayment with a new bill code, the first pay mode, a zero amount
// and the current business date. Without the panel it returns early, so no bill code is requested.
void Tfm_MemberCreditAccountDetails::NewRepayment()
{
    // isVisibleTo is needed because the constructor calls this before the dialog is shown, when
    // isVisible would still be false.
    if (!Panel_BackMoney->isVisibleTo(this))
        return;
    Edit_BillCode->setText(TMemberCreditBook::NextRepayBillCode());
    ComboBox_PayMode->setCurrentIndex(0);
    Edit_Money->setText(QStringLiteral("0"));
    DateEdit_BillDate->setDate(TMemberCreditBook::CurrentBusinessDate());
}

// Books the repayment after a confirmation. If Repay throws, the reset is skipped and the typed
// values stay in the panel for correction.
void Tfm_MemberCreditAccountDetails::Btn_BackMoneyClick()
{
    if (Messenger().ask(QStringLiteral("确定进行该次还款操作"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    // Blocks a second click while the booking runs. Both handlers below fall through to the line
    // that enables the button again.
    Btn_BackMoney->setEnabled(false);
    try {
        Money amount;
        // Unreadable text does not stop here but goes to Repay as a default amount.
        if (!Money::parse(Edit_Money->text().trimmed(), &amount))
            amount = Money();
        // With no pay mode selected, for instance when the list is empty, 0 is passed.
        const int payMode =
            ComboBox_PayMode->currentIndex() >= 0 ? ComboBox_PayMode->currentData().toInt() : 0;
        // The date is kept because NewRepayment resets the field. For a bill dated the 1st while
        // the business day is the 2nd, the field then shows the 2nd, but the callback must still
        // get the 1st.
        const QDate billDate = DateEdit_BillDate->date();
        TMemberCreditBook::Repay(m_memberId, Edit_BillCode->text(), billDate, amount, payMode);
        NewRepayment();
        LoadLedger();
        if (m_afterRepayment)
            m_afterRepayment(billDate);
        Messenger().showMessage(QStringLiteral("还款操作已完成"));
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Critical);
    }
    Btn_BackMoney->setEnabled(true);
}
