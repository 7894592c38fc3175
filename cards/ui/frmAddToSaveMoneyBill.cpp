/*
 * Collects the figures of a top-up bill and passes them with the card's record to
 * TCardDepositWithdrawal::AppendTopUpBill, which does the writing. The static entry turns away a
 * missing or empty card model before the dialog is built, so the rest can read row 0. The dialog
 * closes as accepted only after a successful write; a refusal or an error is shown and leaves it
 * open with the entries in place.
 */
#include "cards/ui/frmAddToSaveMoneyBill.h"

#include "core/Errors.h"
#include "core/ui/FieldInput.h"

#include "cards/CardDepositWithdrawal.h"
#include "cards/ui/CardMoneyGrids.h"
#include "core/Messenger.h"
#include "core/SharedCodes.h"
#include "members/MemoryTable.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <exception>

bool TfrmAddToSaveMoneyBill::AppendTopUpBill(const QStandardItemModel* card, int payMode, Money paid,
                                             Money credited, QWidget* parent)
{
    if (!card || card->rowCount() < 1) {
        Messenger().showMessage(QStringLiteral("没有会员卡信息"));
        return false;
    }
    // The dialog keeps only a pointer to the card model, which must outlive it; exec holds the
    // caller until the dialog is closed.
    TfrmAddToSaveMoneyBill dialog(card, payMode, paid, credited, parent);
    return dialog.exec() == QDialog::Accepted;
}

TfrmAddToSaveMoneyBill::TfrmAddToSaveMoneyBill(const QStandardItemModel* card, int payMode, Money paid,
                                               Money credited, QWidget* parent)
    : QDialog(parent), m_card(card)
{
    setObjectName(QStringLiteral("frmAddToSaveMoneyBill"));
    setWindowTitle(QStringLiteral("追加存款单"));
    auto* layout = new QVBoxLayout(this);
    auto* note =
        new QLabel(QStringLiteral("本功能只增加一张存款单据,不给会员卡充值,会员卡的余额和次数不会改变;"
                                  "用于补登已经存入会员卡、但没有存款单据(因而报表中缺少)的充值。"),
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout;
    C_BillTime = new QDateTimeEdit(this);
    C_BillTime->setObjectName(QStringLiteral("C_BillTime"));
    C_BillTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    C_BillTime->setCalendarPopup(true);
    // Shown in place of the minimum time, which stands for "not entered". It is a blank and not an
    // empty string because Qt switches the special text off for an empty one.
    C_BillTime->setSpecialValueText(QStringLiteral(" "));
    C_BillTime->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    C_BillTime->setDateTime(C_BillTime->minimumDateTime()); // empty at start
    // Connected after the initial value is set, so that m_timeSet records later changes only.
    connect(C_BillTime, &QDateTimeEdit::dateTimeChanged, this, [this] { m_timeSet = true; });
    auto edit = [this](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    C_FUNDMoney = edit("C_FUNDMoney", paid.toString(2));
    C_AccountMoney = edit("C_AccountMoney", credited.toString(2));
    C_PayMode = new QComboBox(this);
    C_PayMode->setObjectName(QStringLiteral("C_PayMode"));
    CardMoneyGrids::FillDepositPayModes(C_PayMode);
    CardMoneyGrids::SelectPayMode(C_PayMode, payMode);
    C_FundSurplus = edit("C_FundSurplus", QString());
    C_AccountSurplus = edit("C_AccountSurplus", QString());
    C_TimeSurplus = edit("C_TimeSurplus", QString());
    C_DetailID = edit("C_DetailID", QString());
    // A card sold by times has a remaining count, any other card has balances; the fields that do
    // not apply are read-only and stay empty.
    const bool timeCard =
        MemoryTable::Value(card, 0, QStringLiteral("SaleType")).toInt() == toInt(CardSaleType::Times);
    C_FundSurplus->setReadOnly(timeCard);
    C_AccountSurplus->setReadOnly(timeCard);
    C_TimeSurplus->setReadOnly(!timeCard);
    form->addRow(QStringLiteral("单据时间"), C_BillTime);
    form->addRow(QStringLiteral("存款实收"), C_FUNDMoney);
    form->addRow(QStringLiteral("充值金额"), C_AccountMoney);
    form->addRow(QStringLiteral("结算方式"), C_PayMode);
    form->addRow(QStringLiteral("存款后实际余额"), C_FundSurplus);
    form->addRow(QStringLiteral("存款后账户余额"), C_AccountSurplus);
    form->addRow(QStringLiteral("存款后剩余次数"), C_TimeSurplus);
    form->addRow(QStringLiteral("存款明细ID"), C_DetailID);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Without this Enter could trigger a button and write the bill while the user is still moving
    // through the fields.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddToSaveMoneyBill::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget* w : {static_cast<QWidget*>(C_BillTime), static_cast<QWidget*>(C_FUNDMoney),
                       static_cast<QWidget*>(C_AccountMoney), static_cast<QWidget*>(C_PayMode),
                       static_cast<QWidget*>(C_FundSurplus), static_cast<QWidget*>(C_AccountSurplus),
                       static_cast<QWidget*>(C_TimeSurplus), static_cast<QWidget*>(C_DetailID)})
        w->installEventFilter(this);
}

// watched is not tested, since the filter is installed on the input fields only. Returning true
// keeps Enter from the field and from the dialog's own handling.
bool TfrmAddToSaveMoneyBill::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves to the next field.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAddToSaveMoneyBill::btnOKClick()
{
    // The two amounts are checked before anything is gathered; a bad one arrives as an exception,
    // whose text is shown, and nothing is written.
    try {
        FieldInput::Money2(C_FUNDMoney, QStringLiteral("存款实收"));
        FieldInput::Money2(C_AccountMoney, QStringLiteral("充值金额"));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    TCardDepositWithdrawal::TAppendInput in;
    // The time stays unset unless it was changed and lies above the minimum, so going back to
    // 1900-01-01 00:00:00 counts as blank again.
    if (m_timeSet && C_BillTime->dateTime() > C_BillTime->minimumDateTime())
        in.billTime = C_BillTime->dateTime();
    TCardDepositWithdrawal::ParseAmount(C_FUNDMoney->text(), in.paid);
    TCardDepositWithdrawal::ParseAmount(C_AccountMoney->text(), in.credited);
    in.payMode = CardMoneyGrids::PayModeOf(C_PayMode);
    TCardDepositWithdrawal::ParseAmount(C_FundSurplus->text(), in.fundSurplus);
    TCardDepositWithdrawal::ParseAmount(C_AccountSurplus->text(), in.accountSurplus);
    // Empty text gives 0 here and for the detail id below.
    in.timeSurplus = C_TimeSurplus->text().trimmed().toInt();
    in.depositDetailId = C_DetailID->text().trimmed().toInt();
    int billId = 0;
    QString message;
    try {
        if (!TCardDepositWithdrawal::AppendTopUpBill(m_card, 0, in, billId, message)) {
            // When a member's card is refused and no time was entered, the focus goes to the time
            // field, ready for when the message is closed.
            if (!in.billTime.isValid() &&
                MemoryTable::Value(m_card, 0, QStringLiteral("MemberID")).toInt() > 0)
                C_BillTime->setFocus();
            Messenger().showMessage(message);
            return;
        }
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
        return;
    }
    // On success the same variable carries the text to show; the dialog closes after the user has
    // seen it.
    Messenger().showMessage(message);
    accept();
}
