/*
 * Implements the top-up and withdrawal pages, which collect the input, have TCardDepositWithdrawal
 * book it and then print the receipt. Both reach the loaded card, the typed number and the common
 * operation frame through TCardPageHost, any of whose callbacks may be unset. A button click goes
 * to the host's Run, which calls back into DoDeposit() or DoWithdrawal(); these return false with
 * a message when nothing was booked. On the top-up page the desk also calls back for the
 * administrator's password and for the commissions, which the commission frame emits one by one.
 */
#include "cards/ui/Fram_CardDeposit.h"

#include "core/Errors.h"
#include "core/ui/FieldInput.h"

#include "cards/CardReceipts.h"
#include "cards/ui/CardMoneyGrids.h"
#include "cards/ui/frmAddToSaveMoneyBill.h"
#include "cards/ui/frmCard_WithdrawalRecords.h"
#include "cards/ui/frmInputPSW.h"
#include "cards/ui/frmSaveMoneyBill.h"
#include "cards/ui/frm_MultiPersGain.h"
#include "core/DMSys.h"
#include "core/SharedCodes.h"
#include "members/DM_Member.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

constexpr int kGainSettingsPurview = 207;
constexpr int kGainDetailsPurview = 208;

QLineEdit* amountEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAlignment(Qt::AlignRight);
    // Lets through digits, thousands commas and one decimal point, so "1,200.50" can be typed but
    // a minus sign cannot. An empty text or a lone "." also passes, so the amount still has to be
    // checked when it is used.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*\\.?[0-9]*")), edit));
    return edit;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QVariant cardField(const TCardPageHost& host, const char* name)
{
    // Reads row 0 of the loaded card. Without a card the value is empty, which callers turn into 0
    // with toInt().
    const QStandardItemModel* card = host.Card ? host.Card() : nullptr;
    return card ? MemoryTable::Value(card, 0, QLatin1String(name)) : QVariant();
}

} // namespace

// ---------------------------------------------------------------- deposit page

TFram_CardDeposit::TFram_CardDeposit(const TCardPageHost& host, QWidget* parent)
    : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("Fram_CardDeposit"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    C_FUNDMoney = amountEdit(this, "C_FUNDMoney");
    C_AccountMoney = amountEdit(this, "C_AccountMoney");
    C_PayMode = new QComboBox(this);
    C_PayMode->setObjectName(QStringLiteral("C_PayMode"));
    CardMoneyGrids::FillDepositPayModes(C_PayMode);
    C_AddDesc = amountEdit(this, "C_AddDesc");
    lblAddDesc = new QLabel(QStringLiteral("送积分"), this);
    form->addRow(QStringLiteral("存款实收"), C_FUNDMoney);
    form->addRow(QStringLiteral("充值金额"), C_AccountMoney);
    form->addRow(QStringLiteral("结算方式"), C_PayMode);
    form->addRow(lblAddDesc, C_AddDesc);
    layout->addLayout(form);

    auto* gains = new QGroupBox(QStringLiteral("充值提成员工"), this);
    auto* gainsLayout = new QVBoxLayout(gains);
    frm_MultiPersGain1 = new Tfrm_MultiPersGain(gains);
    frm_MultiPersGain1->setObjectName(QStringLiteral("frm_MultiPersGain1"));
    frm_MultiPersGain1->setMinimumHeight(130); // the three roles in view
    gainsLayout->addWidget(frm_MultiPersGain1);
    layout->addWidget(gains, 1);

    auto* buttons = new QHBoxLayout;
    btnSaveMoney = button(this, "btnSaveMoney", QStringLiteral("存  款"));
    btnSaveMoneyBill = button(this, "btnSaveMoneyBill", QStringLiteral("账单历史"));
    btnAddToSaveMoneyBill = button(this, "btnAddToSaveMoneyBill", QStringLiteral("追加账单"));
    btnAddToSaveMoneyBill->hide();
    buttons->addStretch();
    buttons->addWidget(btnSaveMoney);
    buttons->addWidget(btnSaveMoneyBill);
    buttons->addWidget(btnAddToSaveMoneyBill);
    layout->addLayout(buttons);

    // Bonus points only where the shop gives them with a top-up.
    const bool points = DM_Member && DM_Member->CanGivePointsOnTopUp();
    lblAddDesc->setVisible(points);
    C_AddDesc->setVisible(points);
    // Stays locked until PrepareLoadedCard() knows what kind of card is loaded.
    C_AddDesc->setReadOnly(true);

    // The commission frame: rates editable with the right on the commission
    // settings, values shown with a right on the commission details.
    frm_MultiPersGain1->SetEditable(DMSys &&
                                    DMSys->GetCurrentUserRight(kGainSettingsPurview) == TDMSys::RightWrite);
    // Any right on the details shows the values, while editing them above takes the write right on
    // the settings.
    frm_MultiPersGain1->SetShowValues(DMSys && DMSys->GetCurrentUserRight(kGainDetailsPurview) != 0);
    frm_MultiPersGain1->SetOnGetEmployeeGain([this](int kind, int employeeId, double& rate, Money& fixed) {
        GetEmployeeTopUpGain(kind, employeeId, rate, fixed);
    });
    frm_MultiPersGain1->SetOnEmitGain(
        [this](int contextId, int kind, int employeeId, double rate, Money fixed) {
            // The order of the arguments changes here: the frame emits rate, then amount, while
            // AddTopUpGain() takes amount, rate and the employee last.
            AddTopUpGain(contextId, kind, fixed, rate, employeeId);
        });
    // Loaded last, when the rights and both callbacks are in place.
    frm_MultiPersGain1->LoadRoles();

    // Lets the desk ask for an administrator's password without knowing about windows; the dialog
    // hands the entry to DMSys to check.
    m_desk.AdminCheck = [this](const QString& caption) {
        return TfrmInputPSW::AskPassword(
            1, 0,
            [](int id, const QString& password) {
                return DMSys->CheckUserPassword(QString::number(id), password);
            },
            11, caption, QStringLiteral("管理员密码"), this);
    };
    // The record id must be set before emitting, because the frame passes it along with each
    // result. From there a commission runs through the emit callback to AddTopUpGain() and back
    // into m_desk.
    m_desk.EmitGains = [this](int operateRecordId) {
        frm_MultiPersGain1->SetContextID(operateRecordId);
        frm_MultiPersGain1->EmitEmployeeGains();
    };

    // textEdited fires only for typing, not for changes made by code, so ClearInputs() does not
    // set off the copying.
    connect(C_FUNDMoney, &QLineEdit::textEdited, this, &TFram_CardDeposit::C_FUNDMoneyChange);
    connect(btnSaveMoney, &QPushButton::clicked, this, &TFram_CardDeposit::btnSaveMoneyClick);
    connect(btnSaveMoneyBill, &QPushButton::clicked, this, &TFram_CardDeposit::btnSaveMoneyBillClick);
    connect(btnAddToSaveMoneyBill, &QPushButton::clicked, this,
            &TFram_CardDeposit::btnAddToSaveMoneyBillClick);
}

void TFram_CardDeposit::C_FUNDMoneyChange(const QString& text)
{
    // Typing 200 as paid also credits 200. The credited amount may then be raised to 230, but the
    // next edit of the paid amount overwrites it.
    C_AccountMoney->setText(text);
}

// Runs each time the window has prepared a card. A card counted in times gets neither an amount of
// its own to credit nor bonus points: its credited field is locked and simply follows the paid
// one.
void TFram_CardDeposit::PrepareLoadedCard()
{
    const bool timeCard = cardField(m_host, "SaleType").toInt() == toInt(CardSaleType::Times);
    C_FUNDMoney->setReadOnly(false);
    C_AccountMoney->setReadOnly(timeCard);
    C_AddDesc->setReadOnly(timeCard || !C_AddDesc->isVisible());
}

void TFram_CardDeposit::ClearInputs()
{
    C_FUNDMoney->clear();
    C_AccountMoney->clear();
    C_AddDesc->clear();
    C_AddDesc->setReadOnly(true);
    // Goes back to the first pay mode, or to no selection if the list is empty.
    C_PayMode->setCurrentIndex(C_PayMode->count() > 0 ? 0 : -1);
    frm_MultiPersGain1->LoadRoles();
}

// Checks the fields, books the top-up and only then prints and sends the SMS. On false the message
// holds the reason, and the caller shows it and keeps the input.
bool TFram_CardDeposit::DoDeposit(QString& message)
{
    const QStandardItemModel* card = m_host.Card ? m_host.Card() : nullptr;
    if (!card || card->rowCount() < 1) {
        message = QStringLiteral("请先验证会员卡");
        return false;
    }
    try {
        // Called only for their checks: a bad field throws and ends up in the message, while the
        // desk below receives the texts themselves.
        FieldInput::Money2(C_FUNDMoney, QStringLiteral("存款实收"));
        FieldInput::Money2(C_AccountMoney, QStringLiteral("充值金额"));
        if (C_AddDesc->isVisible())
            FieldInput::Number(C_AddDesc, QStringLiteral("送积分"), {});
    } catch (const std::exception& e) {
        message = ErrorText(e);
        return false;
    }
    TCardDepositWithdrawal::TDepositInput in;
    in.cardNo = m_host.TypedCardNo ? m_host.TypedCardNo() : QString();
    in.paidText = C_FUNDMoney->text();
    in.creditedText = C_AccountMoney->text();
    // Where the shop gives no points the field is hidden, and the desk gets an empty text.
    in.bonusText = C_AddDesc->isVisible() ? C_AddDesc->text() : QString();
    in.payMode = CardMoneyGrids::PayModeOf(C_PayMode);
    TCardDepositWithdrawal::TDepositResult result;
    if (!m_desk.Deposit(card, 0, in, result, message))
        return false;

    // The booking stands: the receipt and the SMS follow it.
    CardReceipts::Print(CardReceipts::TopUpBill, result.billId, DMSys->GetMemberSaveMoneyPrintMode());
    const int smsMode = MemberController ? MemberController->GetTopUpSmsMode() : 0;
    // Modes 1 to 3 send an SMS, and only mode 1 sets the flag. Any other mode, a missing
    // controller or a missing bill id sends none.
    if (smsMode >= 1 && smsMode <= 3 && result.billId > 0) {
        QString sent;
        // The outcome is not looked at, since the top-up is already booked and counts as done
        // either way.
        MemberController->SendTopUpSms(result.billId, smsMode == 1, sent);
    }
    return true;
}

// Gives the commission frame the defaults for an employee it has just been given. They depend on
// the card type and the employee but not on the role, so all roles start from the same figures.
void TFram_CardDeposit::GetEmployeeTopUpGain(int kind, int employeeId, double& rate, Money& fixed)
{
    Q_UNUSED(kind);
    // Set first, so the caller gets zeros when no card type can be found.
    rate = 0;
    fixed = Money();
    if (!m_host.Card || !m_host.Card() || m_host.Card()->rowCount() < 1) {
        // Without a card the host is asked to verify one now. The card type is read only
        // afterwards because this step may have loaded the card; if it did not, the type is 0 and
        // the zeros stand.
        if (m_host.VerifyCard)
            m_host.VerifyCard();
    }
    const int cardTypeId = cardField(m_host, "CardTypeID").toInt();
    if (cardTypeId > 0)
        TCardDepositWithdrawal::GetEmployeeTopUpGain(cardTypeId, employeeId, rate, fixed);
}

void TFram_CardDeposit::AddTopUpGain(int operateRecordId, int kind, Money fixed, double rate, int employeeId)
{
    m_desk.AddTopUpGain(operateRecordId, kind, fixed, rate, employeeId);
}

void TFram_CardDeposit::btnSaveMoneyClick()
{
    // Run keeps the button disabled meanwhile, makes sure that a card is loaded, shows the message
    // and resets the window after success.
    if (m_host.Run)
        m_host.Run(btnSaveMoney, [this](QString& message) { return DoDeposit(message); });
}

void TFram_CardDeposit::btnSaveMoneyBillClick()
{
    TfrmSaveMoneyBill::ShowTopUpBills(m_host.TypedCardNo ? m_host.TypedCardNo() : QString(), this);
}

void TFram_CardDeposit::btnAddToSaveMoneyBillClick()
{
    Money paid, credited;
    TCardDepositWithdrawal::ParseAmount(C_FUNDMoney->text(), paid);
    TCardDepositWithdrawal::ParseAmount(C_AccountMoney->text(), credited);
    // The card is null when none is loaded, so the bill window has to handle that case itself.
    TfrmAddToSaveMoneyBill::AppendTopUpBill(m_host.Card ? m_host.Card() : nullptr,
                                            CardMoneyGrids::PayModeOf(C_PayMode), paid, credited, this);
}

// ---------------------------------------------------------------- withdrawal page

TFram_CardWithdrawal::TFram_CardWithdrawal(const TCardPageHost& host, QWidget* parent)
    : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("Fram_CardWithdrawal"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    C_WithdrawalMoneyInput = amountEdit(this, "C_WithdrawalMoneyInput");
    form->addRow(QStringLiteral("取款金额"), C_WithdrawalMoneyInput);
    layout->addLayout(form);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    btnWithdrawalMoney = button(this, "btnWithdrawalMoney", QStringLiteral("确定取款"));
    btnCard_WithdrawalRecords = button(this, "btnCard_WithdrawalRecords", QStringLiteral("账单历史..."));
    buttons->addStretch();
    buttons->addWidget(btnWithdrawalMoney);
    buttons->addWidget(btnCard_WithdrawalRecords);
    layout->addLayout(buttons);
    connect(btnWithdrawalMoney, &QPushButton::clicked, this, &TFram_CardWithdrawal::btnWithdrawalMoneyClick);
    connect(btnCard_WithdrawalRecords, &QPushButton::clicked, this,
            &TFram_CardWithdrawal::btnCard_WithdrawalRecordsClick);
}

void TFram_CardWithdrawal::ClearInputs()
{
    C_WithdrawalMoneyInput->clear();
}

// Leaves the judgement of the amount to the desk, which gets the text as typed and sets the
// message when it refuses.
bool TFram_CardWithdrawal::DoWithdrawal(QString& message)
{
    const QStandardItemModel* card = m_host.Card ? m_host.Card() : nullptr;
    if (!card || card->rowCount() < 1) {
        message = QStringLiteral("请先验证会员卡");
        return false;
    }
    int recordId = 0;
    // A local desk is enough, as a withdrawal needs neither the administrator check nor the
    // commission callback that the top-up page sets on its own.
    TCardDepositWithdrawal desk;
    if (!desk.Withdraw(card, 0, m_host.TypedCardNo ? m_host.TypedCardNo() : QString(),
                       C_WithdrawalMoneyInput->text(), recordId, message)) {
        // Only these two refusals concern the amount, so only they move the focus to its field.
        // The texts must match the desk's messages exactly; rewording one there alone would lose
        // the focus change without any error.
        if (message == QStringLiteral("取款金额必须大于零") || message == QStringLiteral("可取金额不足"))
            C_WithdrawalMoneyInput->setFocus();
        return false;
    }
    // Reached only once the withdrawal is booked, as the receipt is found by the record id it
    // returned.
    CardReceipts::Print(CardReceipts::WithdrawalRecord, recordId, DMSys->GetCardWithdrawalPrintMode());
    return true;
}

void TFram_CardWithdrawal::btnWithdrawalMoneyClick()
{
    if (m_host.Run)
        m_host.Run(btnWithdrawalMoney, [this](QString& message) { return DoWithdrawal(message); });
}

void TFram_CardWithdrawal::btnCard_WithdrawalRecordsClick()
{
    // Works without a loaded card, since only the typed number is passed on, and that may be
    // empty.
    TfrmCard_WithdrawalRecords::ShowWithdrawalRecords(m_host.TypedCardNo ? m_host.TypedCardNo() : QString(),
                                                      this);
}
