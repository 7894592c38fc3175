#pragma once

#include "core/Money.h"
#include "core/PickList.h"
#include "core/StringObjectList.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class TCardPaymentLine;

// The card account manager: the one way from the sale bill, the payment
// dialogs, the card windows and the member module to the card accounts of
// the member account ledger (dm_DAO). Most operations are thin calls into
// the ledger; the manager adds the batch booking and undoing of a bill's
// card payment lines, the time-item accounts of the card on the current
// sale bill, and the argument-text records of cards/AccountRecords.h.
//
// "Check-only" lets a booking test and compute without leaving anything
// booked. Unless said otherwise an operation passes the ledger's error
// ("账户余额不足或透支额度不足", "该卡没有卡金账户", ...) to its caller.
// Main thread only: the ledger shares the main connection.
class Tdm_AccountMgr : public QObject
{
    Q_OBJECT
public:
    explicit Tdm_AccountMgr(QObject* parent = nullptr);
    ~Tdm_AccountMgr() override;

    // ---- stored value ----
    // A payment from the card's stored-value account within the card's
    // credit; returns the consumption detail (0 in check-only mode) and the
    // paid-money part of the amount taken.
    int PayFromCardMoney(int cardId, const QString& key, bool checkOnly, Money amount,
                         Money* paidPart = nullptr);
    // Nothing for detail 0.
    void CancelCardMoneyPayment(int detailId);
    int DepositToCardMoney(int cardId, const QString& key, Money paidPart, Money amount);
    int WithdrawFromCardMoney(int cardId, const QString& key, Money amount);

    // ---- points ----
    // Books nothing and returns 0 in check-only mode, for a card id not above
    // 0 or for points not above 0.
    int AddCardPoints(int cardId, const QString& key, bool checkOnly, Money points);
    // Returns 0 in check-only mode (nothing is checked then).
    int DeductCardPoints(int cardId, bool checkOnly, const QString& key, Money points);
    // A points deposit taken back; nothing for an id not above 0. A deposit
    // that cannot be taken back (its points are spent) is left as it is.
    void CancelPointsAddition(int detailId);
    // A points or member-credit consumption taken back; nothing for an id
    // not above 0.
    void CancelAccountConsumption(int detailId);

    // ---- member credit ----
    // The member's credit position (AccountID, MemberCode, MemberName,
    // AccountSurplus, LimitMoney, CanUsed, Cause).
    void GetMemberCreditInfo(int memberId, QString& text);
    int ChargeMemberCredit(int memberId, const QString& key, bool checkOnly, Money amount,
                           Money* paidPart = nullptr);
    void CancelMemberCreditCharge(int detailId);
    // The amount always goes into the member's credit account.
    void AddCreditRepayment(int memberId, const QString& billCode, const QDateTime& billDate, Money amount,
                            int payMode, int posOperateId);

    // ---- package accounts ----
    // AccountOperationLine records; DetailID, FundMoney and AccountMoney are
    // written back. The card id is not used.
    void ApplyAccountOperations(int cardId, const QString& key, bool checkOnly, QStringList& lines);
    // CardDepositLine records, one unit; an error reaches the caller and
    // nothing of the deposit stays.
    void DepositToCardAccounts(int cardId, const QString& key, const QStringList& lines);
    void ExchangeCardTimesAndMoney(int cardId, const QString& key, QStringList& lines);
    // The time-item consumptions booked under a stored payment line, taken
    // back in one unit; an error reaches the caller and nothing is taken
    // back. The links of the payment line stay.
    void CancelTimeItemPayment(int payDetailId);

    // ---- card ----
    // The CardAccountSummary of the card (empty when there is no such card).
    void GetCardAccountSummary(int cardId, QString& text);
    bool CanReturnCard(int cardId);
    int GetCardTypeOfCard(int cardId);
    void GetFundModeSplit(int fundModeId, QStringList& lines, Money* paid, Money* total);
    void GetCardTypeOpeningSplit(int cardTypeId, QStringList& lines, Money* deposit, Money* total);
    void FillFundModeList(TPickList& list, int cardTypeId);
    // Every card may take deposits and withdrawals; the message is emptied.
    bool CheckDepositAllowed(int cardId, QString& message);
    bool CheckWithdrawalAllowed(int cardId, QString& message);

    // ---- batch booking of a bill's card payment lines ----
    struct TBatchResult
    {
        bool ok = true;
        int line = -1;   // the line the batch stopped at (-1 when it did not)
        QString message; // why it stopped
    };
    // Books the CardPaymentLine records of a bill (key: the bill code) as one
    // unit: first every payment (Mode 1: stored value, points, time items,
    // member credit), then the points they earn (Mode 2: rate times the
    // line's own PayMoney, or with pointsBase the RealMoney of the payment of
    // the same ID). Results are written into the lines. The first refusal or
    // unreadable line stops the batch: nothing of it stays booked, the lines
    // are given back as they came, and the result says where and why.
    // Check-only books nothing but fills in the results. Never raises.
    TBatchResult CommitBillPayments(bool checkOnly, const QString& key, QStringList& lines, double rate,
                                    bool pointsBase);
    // Takes back what CommitBillPayments booked, as one unit: the lines as
    // the commit gave them back (DetailID, the time lines' DetailID,
    // AddCentDetailID), or with CardDetailID / PayDetailID the caller
    // stored. Never raises.
    TBatchResult CancelBillPayments(const QStringList& lines);

    // Changes a top-up bill's pay mode: leaving member credit (10) takes the
    // charge back, choosing it charges the member's credit; the bill's
    // top-up pay lines take the new mode and charge detail. One unit.
    void ChangeTopUpPayMode(int billId, int oldPayMode, const QString& key, int memberId, int oldDetailId,
                            Money amount, int newPayMode);

    // ---- time-item accounts of the card on the sale bill ----
    // Replaces the loaded list with the card's time-item accounts
    // (TimeItemAccountLine records, each tagged with its item id).
    void LoadTimeCardPayItems(int cardId);
    // Copies of the loaded lines; nothing when no list is loaded.
    std::optional<TStringObjectList> CopyTimeCardPayItems(int cardId) const;
    bool IsTimeCardPayItem(int itemId) const;
    void ClearCardCache();

private:
    void cancelCountedPayment(const TCardPaymentLine& payment);

    std::optional<TStringObjectList> m_timeItems;
};

extern Tdm_AccountMgr* dm_AccountMgr;
