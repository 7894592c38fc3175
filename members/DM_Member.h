#pragma once

#include "core/Money.h"
#include "core/RecordRows.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class QSqlQueryModel;
class TDAOQuery;
class TDAOStatementCache;
class QStandardItemModel;

// The member data module: the member-card query and its card records,
// finding a card by number with or without its password, the password
// checks, whether the card in the reader proves a number, the member's cards,
// card types, the protection code, the next member code, the automatic card
// number, and the Member settings 601-603 and 605-611.
//
// Card passwords and protection codes are kept as salted hashes
// (TPasswordHash); every check of a card's secret goes through
// CardSecretMatches, and every writer stores CardSecretStoredForm.
//
// All queries run on the main connection; values are bound. The lookup
// queries stay open between calls (windows read the current row from them)
// and are reopened by the next call. Database errors raise EKorvaneError.
// Main thread only.
class TDM_Member : public QObject
{
    Q_OBJECT
public:
    explicit TDM_Member(QObject* parent = nullptr);
    ~TDM_Member() override;

    // ---- Member settings (rows 601-603, 605-611 of category "Member") ----
    // Reads the settings into the module and opens the shop information.
    void LoadSettings();
    // 601, trimmed; "413729" when the row is missing.
    QString DefaultCardPassword() const { return m_defaultCardPassword; }
    // 602, 603, 605, 606: on only for "1".
    bool AutoCardNoOnEnroll() const { return m_autoCardNoOnEnroll; }
    bool NeedCardPasswordOnEnroll() const { return m_needCardPasswordOnEnroll; }
    bool CanGivePointsOnTopUp() const { return m_canGivePointsOnTopUp; }
    bool NeedVerifyMemberCredit() const { return m_needVerifyMemberCredit; }
    // 607, 608: the last search fields of the member and card lists.
    QString LastMemberFindItem() const { return m_lastMemberFindItem; }
    QString LastCardFindItem() const { return m_lastCardFindItem; }
    // 609, 610, 611: on unless "0".
    bool NeedCardPasswordProtection() const { return m_needCardPasswordProtection; }
    bool NeedCardPasswordOnTopUp() const { return m_needCardPasswordOnTopUp; }
    bool NeedCardPasswordOnPayment() const { return m_needCardPasswordOnPayment; }

    void SetDefaultCardPassword(const QString& password);
    void SetAutoCardNoOnEnroll(bool on);
    void SetNeedCardPasswordOnEnroll(bool on);
    void SetCanGivePointsOnTopUp(bool on);
    void SetNeedVerifyMemberCredit(bool on);
    void SetLastMemberFindItem(const QString& item);
    void SetLastCardFindItem(const QString& item);
    void SetNeedCardPasswordProtection(bool on);
    void SetNeedCardPasswordOnTopUp(bool on);
    void SetNeedCardPasswordOnPayment(bool on);

    // ---- card secrets ----
    // What a card's password or protection code column holds for the typed
    // secret (empty for an empty secret).
    static QString CardSecretStoredForm(const QString& secret);
    // True when the typed secret is the stored one; an empty stored secret
    // matches only an empty input.
    static bool CardSecretMatches(const QString& stored, const QString& typed);

    // ---- the member-card query ----
    // One row per card with its member, card type, linked account, balance,
    // points and the member's credit surplus; ends with "where a.intID > 0"
    // so that conditions beginning with " and" can follow.
    static QString GetMemberCardSql();
    // One row per live member (intIsDel empty or 0) with all its columns, its
    // count of cards not returned (CardCount) and its credit account's
    // balance (decMoneySurplus); ends with a where clause so that conditions
    // beginning with " and" can follow.
    static QString GetMemberSql();
    // " and" condition of a card that is neither returned nor removed with
    // its member.
    static QString CardStatusFilter();
    void OpenCardById(int cardId);
    // A card neither returned nor removed with its member.
    void OpenCardByCardNo(const QString& cardNo);
    // The first card of the number the front desk may use (status 0): the
    // columns the sale bill reads of a swiped card (UsableCardColumns(),
    // named as in GetMemberCardSql()); empty when there is none.
    QVariantMap FindUsableCard(const QString& cardNo);
    // The statement behind it: one "?", the card number.
    static QString UsableCardSql();
    static const QStringList& UsableCardColumns();
    // The Member_CardInfo rows of a number, returned cards left out.
    void OpenCardInfoByCardNo(const QString& cardNo);
    void OpenMemberById(int memberId);
    const TRecordRows* MemberCardByID() const { return &m_cardById; }
    const TRecordRows* MemberCardByCardNO() const { return &m_cardByCardNo; }
    QSqlQueryModel* CardInfoByCardNO() const { return m_cardInfoByCardNo; }
    QSqlQueryModel* MemberByID() const { return m_memberById; }
    QSqlQueryModel* MemberCardTypeList() const { return m_cardTypeList; }

    // ---- finding a card and checking its password ----
    // Finds a card by number (returned cards left out; a stopped or lost
    // card, or one removed with its member, is found) and, with check set,
    // checks its password. False with "会员卡号不正确" or
    // "会员卡密码输入不正确,请重试."; cardId is the card found.
    bool CheckCardNoAndPassword(const QString& cardNo, const QString& password, bool check, int& cardId,
                                QString& message);
    // True only for a usable card (status empty or 0) whose password is the
    // input. The front desk's swipe check uses the same rule.
    bool VerifyCardPassword(int cardId, const QString& password);
    // False only when the card device was attached with password protection
    // and holds a card of this system with exactly that number: the card in
    // the reader then proves the number and no password is asked.
    bool IsCardNoNotInReader(const QString& cardNo) const;
    // False for a blank number; otherwise true when no card but the given
    // one, among the cards not returned, has that number.
    static bool IsCardNoFree(int cardId, const QString& cardNo);

    // ---- the member's cards ----
    // Cards neither returned nor removed with the member; 0 for an id not
    // above 0 or when the count cannot be read.
    int CountMemberCards(int memberId);
    // Empties the card table and, for a member id above 0, appends the
    // member's cards (neither returned nor removed with the member).
    void LoadMemberCards(int memberId, QStandardItemModel* cardTable);
    // Empties the card table and appends one card record per row of a
    // member-card query result.
    static void FillCardTable(const QSqlQueryModel* query, QStandardItemModel* cardTable);
    static void FillCardTable(const TRecordRows* rows, QStandardItemModel* cardTable);
    // Runs the query's text with its bound values on the main connection and
    // keeps the whole result in the model.
    static void OpenQuery(QSqlQueryModel* model, const TDAOQuery& q);
    // A new, empty card table (the fields of a card record).
    static QStandardItemModel* NewCardTable(QObject* parent);
    // The module's two card tables; other modules read the current card
    // from the second.
    QStandardItemModel* MemberCard() const { return m_memberCard; }
    QStandardItemModel* MemberCard2() const { return m_memberCard2; }

    // ---- card types ----
    // Empty when there is no such type or it cannot be read.
    void GetCardTypeName(int cardTypeId, QString& name);
    // Card types not stopped, by show order and code.
    void ReloadCardTypeList();
    bool CardTypeAllowsWithdrawal(int cardTypeId);

    // ---- charges of a sale ----
    // Takes a sale's payment from a usable card (status empty or 0). A money
    // card gets one debit ("前台收银", the bill code as key) and the result is
    // its id, or 0 when the same live debit (amount and bill) exists already.
    // An old time card loses the times and the result is -1; too few times
    // left raise and nothing changes. Any other card, or one not found or
    // stopped, is not charged: 0. *charged is the amount given.
    int ChargeCardForSale(int cardId, Money amount, int times, const QString& billCode, Money* charged);
    // Undoes one charge: the debit by its id; without one, the live sale
    // debits of that bill on this card (pay mode 2) or the times given back
    // to a usable old time card (pay mode 4). Returns the detail id given.
    int ReverseCardCharge(int payMode, int cardId, int times, const QString& billCode, int detailId);

    // ---- codes ----
    // Stores the card's protection code (hashed; empty clears it).
    void SetCardSafeKey(int cardId, const QString& safeKey);
    // The next code of the rule "顾客编码" after the largest stored code,
    // deleted members' included; "-1" when there is no rule.
    void NextMemberCode(QString& code);
    // The program clock as "yyMMddHHmmss"; while that number is taken, the
    // next second's.
    void MakeAutoCardNo(QString& cardNo);

    // ---- top-up (SaveMoneyBill) ----
    // The next bill code: the highest code of digits only + 1, six digits,
    // "000001" first. Raises once six digits are used up. Taken inside the
    // unit that saves the bill, where no other program can take it too.
    static QString NextTopUpBillCode();
    // The bank-card sale of a top-up (or of a credit repayment), made on the
    // terminal before the unit that books it opens.
    struct TTopUpBankSale
    {
        bool Made = false;
        QString BillCode; // the code the terminal was given
        Money Amount;
        int RecordId = 0; // the terminal's record row (committed on its own)
    };
    // Charges the bank card on the terminal when the pay mode is 6, the
    // terminal is in use and money is paid; nothing otherwise. The code sent
    // is the next top-up bill code, or billCode when given. Runs outside any
    // unit (raises when one is open) and raises when the terminal refuses:
    // nothing is booked then.
    static TTopUpBankSale MakeTopUpBankSale(int payMode, Money paid, const QString& billCode = {});
    // Voids a sale made. The terminal's refusal to void is told to the
    // cashier, never raised.
    static void VoidTopUpBankSale(const TTopUpBankSale& sale);
    // Voids the sale when the unit open on the program's connection rolls
    // back.
    static void VoidTopUpBankSaleOnRollback(const TTopUpBankSale& sale);
    // Tops the card of a card-table row (TDM_Member::NewCardTable) up:
    // charges member credit for pay mode 10, deposits (money and time cards
    // through DepositToCard; package cards into their accounts), writes the
    // bill, writes the pay line when money was paid (with the terminal's
    // record of a bank-card sale), and gives the bonus points. All of it is
    // one unit: a refusal (false with the message) or an error (raised)
    // leaves none of it. The bank-card sale for pay mode 6 is made before the
    // unit opens (MakeTopUpBankSale), or was made by the caller and is
    // given as bankSale; the rollback of the unit voids it. Pay mode 0 is
    // booked as cash. Afterwards the card-money figures of the day are
    // refreshed.
    bool TopUpCard(const QStandardItemModel* cardTable, int row, int times, Money credited, Money paid,
                   int payMode, Money bonusPoints, const QStringList* depositLines, int& billId,
                   QString& message, const TTopUpBankSale* bankSale = nullptr);
    // The deposit of a money or time card: the detail id, or 0 with the
    // message when refused (nothing written then). A time card gets the
    // times the money buys, and its deposit counts in no balance.
    int DepositToCard(int cardId, const QString& billCode, Money credited, Money paid, Money& balance,
                      int& timeSurplus, Money& newBalance, int& timesGiven, QString& message);
    struct TTopUpBill
    {
        QString Code;
        int CardId = 0;
        QString CardNo, CardType, MemberName;
        int SaleType = 0;
        Money Paid, Credited;
        int Times = 0;
        Money FundSurplus, AccountSurplus;
        int TimeSurplus = 0;
        QDateTime CreateTime;
        // The business day the bill counts in (empty: the day it was written).
        QDate BillDate;
    };
    // Writes the bill with the operator; the new bill id.
    int WriteTopUpBill(const TTopUpBill& bill);
    // A bill (with its pay line when money was paid) for a deposit booked
    // already, written at the bill time and counting in that day. One unit.
    bool CreateTopUpBill(const QStandardItemModel* cardTable, int row, const QString& billCode,
                         const QDateTime& billDate, int depositDetailId, Money credited, Money paid,
                         Money accountSurplus, Money fundSurplus, int times, int timeSurplus, int payMode,
                         int& billId, QString& message);

    // ---- withdrawal records (Card_WithdrawalRecords) ----
    // The next record code, as NextTopUpBillCode.
    QString NextWithdrawalBillCode();

    // The stored balances of a money card's account (decMoneySurplus,
    // decTimeSurplus, decFundSurplus) computed again from its rows, in the
    // unit that changed them; the change is announced once the unit commits.
    // Every writer of a money card's rows calls it.
    static void StoredBalancesFollowRows(int accountId);
    // Saves the record of an argument text (intID, vhrBillCode,
    // intMemberCardID, decMoney, dtmTime, uGUID, vhrCardNO, vhrCardType,
    // vhrMemberName, intSaleType, decFundSurplus, decAccountSurplus,
    // intTimeSurplus, dtmBillDate): edited when intID names a record, else
    // appended with the operator as its creator. Numbers that do not convert
    // read 0, a time that does not convert reads now, and without a bill date
    // the record counts in the business day of its time. The row id.
    int SaveWithdrawalRecord(const QString& argumentText);

    // ---- receipt fields of the top-up and withdrawal receipts ----
    // Opens the bill (record) a receipt prints from; nothing is open when
    // there is none.
    void OpenTopUpPrintBill(int billId);
    void OpenWithdrawalPrintRecord(int recordId);
    // The value of a receipt field; the value is untouched for another name
    // or when no bill (record) is open.
    void GetTopUpPrintField(const QString& name, QVariant& value);
    void GetWithdrawalPrintField(const QString& name, QVariant& value);
    // The print-finished hooks: they close the source.
    void CloseTopUpPrintBill();
    void CloseWithdrawalPrintRecord();

    // Starts the background refresh of a group of the business-day figures
    // (2: card money) for a date; installed by the start-up sequence.
    std::function<void(int group, const QDateTime& date)> OnBusinessDayRefresh;
    void StartBusinessDayRefresh(int group, const QDateTime& date);

private:
    void writeSetting(int id, const QString& key, const QString& value);

    QString m_defaultCardPassword;
    bool m_autoCardNoOnEnroll = false;
    bool m_needCardPasswordOnEnroll = false;
    bool m_canGivePointsOnTopUp = false;
    bool m_needVerifyMemberCredit = false;
    QString m_lastMemberFindItem;
    QString m_lastCardFindItem;
    bool m_needCardPasswordProtection = true;
    bool m_needCardPasswordOnTopUp = true;
    bool m_needCardPasswordOnPayment = true;

    // The card look-ups run often (every swipe, every settle): their
    // statements stay prepared and their rows are plain values.
    void readCardRows(TRecordRows& rows, const QString& sql, const QVariant& key);
    std::unique_ptr<TDAOStatementCache> m_statements;
    TRecordRows m_cardById;
    TRecordRows m_cardByCardNo;
    QSqlQueryModel* m_cardInfoByCardNo = nullptr;
    QSqlQueryModel* m_memberById = nullptr;
    QSqlQueryModel* m_cardTypeList = nullptr;
    QStandardItemModel* m_memberCard = nullptr;
    QStandardItemModel* m_memberCard2 = nullptr;
    QVariantMap m_topUpPrintBill;
    QVariantMap m_withdrawalPrintRecord;
};

extern TDM_Member* DM_Member;
