#pragma once

#include "cards/MemberCardIssue.h"
#include "core/Money.h"

#include <QDateTime>
#include <QString>
#include <functional>

class QStandardItemModel;

// The rules of the deposit and withdrawal pages of the card management
// window and of the dialog that appends a top-up bill: what they check, in
// which order they call the member module and the card account manager, and
// what they write themselves (the card operation record with the top-up
// commission of the selling employees, the withdrawal record).
//
// A booking and the rows written after it are one unit: a failure anywhere
// leaves none of them, and a bank-card sale made for a deposit that is not
// kept is voided. The card is a row of a card table (TDM_Member::
// NewCardTable) as the card management window shows it: FundSurplus2 is the
// withdrawable amount. Main thread only; database errors are raised.
class TCardDepositWithdrawal
{
public:
    // The commission kind of a top-up.
    static constexpr int kTopUpGainKind = 2;

    struct TDepositInput
    {
        QString cardNo; // the typed number
        QString paidText, creditedText, bonusText;
        int payMode = 1;
    };
    struct TDepositResult
    {
        int billId = 0;
        int operateRecordId = 0;
        Money credited;
        int times = 0;
        QString memberName;
    };

    // The administrator prompt of a deposit paid by member credit when
    // Member setting 606 is on ("验证会员挂账"); refused without one.
    TMemberCardIssue::AdminCheck AdminCheck;
    // Called inside the unit with the new operation record: the owner hands
    // it to the commission frame, which emits its rows to AddTopUpGain.
    std::function<void(int operateRecordId)> EmitGains;

    // False with the message when a check refuses or the booking is refused.
    // Inside its unit the card's status is read again: a card lost, returned
    // or exchanged on another workstation since it was loaded raises
    // EChangedElsewhere (TLoadedCard) and nothing is booked.
    bool Deposit(const QStandardItemModel* card, int row, const TDepositInput& in, TDepositResult& result,
                 QString& message);
    // One commission row of the deposit being booked (only while EmitGains
    // runs): the paid amount times the rate / 100, else the fixed amount.
    void AddTopUpGain(int operateRecordId, int kind, Money fixed, double rate, int employeeId);
    // The employee's top-up commission for the card type (his own, else his
    // job's).
    static void GetEmployeeTopUpGain(int cardTypeId, int employeeId, double& rate, Money& fixed);

    // The withdrawal of the typed amount (in cents); recordId is the
    // withdrawal record. The message is the one to show ("操作成功" when
    // there is nothing else). Inside its unit the card is read again: a
    // balance other than the one loaded raises EChangedElsewhere ("卡余额已变
    // 更：卡上余额100.00，本次取款300.00，余额不足200.00", or "…，请核对后再取款"
    // when the amount still fits), as does a status changed since
    // (TLoadedCard). A money card keeps its type's minimum balance, as a
    // package card does ("账户余额不足或取款后余额低于账户最低限额" is raised).
    // An amount that meets the balance at the cent (the withdrawable amount
    // shown) takes the whole balance, its part below the cent included.
    bool Withdraw(const QStandardItemModel* card, int row, const QString& cardNo, const QString& amountText,
                  int& recordId, QString& message);

    struct TAppendInput
    {
        QDateTime billTime;
        Money paid, credited;
        int payMode = 1;
        Money accountSurplus, fundSurplus;
        int timeSurplus = 0;
        int depositDetailId = 0;
    };
    // A top-up bill for money already on the card: nothing is booked on the
    // card.
    static bool AppendTopUpBill(const QStandardItemModel* card, int row, const TAppendInput& in, int& billId,
                                QString& message);

    // Fills the card table with the card as the card management window
    // shows it: a package card's Balance and FundSurplus2 are the paid part
    // of its stored-value account.
    static void LoadCardRecord(int cardId, QStandardItemModel* table);

    // A typed amount: digits with an optional thousands separator, rounded
    // to cents (half away from zero); false for an empty or malformed text.
    static bool ParseAmount(const QString& text, Money& amount);
    // "¥1,234.50", rounded half away from zero.
    static QString MoneyText(Money amount);

private:
    struct TCurrent
    {
        bool active = false;
        int cardId = 0;
        QString cardNo, cardTypeName;
        Money paid;
    } m_current;
};
