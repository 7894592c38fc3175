#pragma once

#include "core/Money.h"

#include <QString>
#include <QStringList>

// The argument-text records that carry card payments, account operations,
// deposits and card summaries between the sale bill, the payment dialogs,
// the member module and the account manager. A record is one text of
// "name=value" pairs joined by ';' (names and values URL-coded, names
// matched without regard to case, the last pair of a name wins, a missing
// name reads empty). Writing a field replaces only that pair; fields the
// record does not know pass through unchanged.
//
// Numbers are decimal texts; amounts are written in their shortest form
// ("150", "12.5"). Flags are written "-1"/"0" and read in both that form and
// "True"/"False"; any other integer is false for 0 and true otherwise.
class TArgRecord
{
public:
    TArgRecord() = default;
    explicit TArgRecord(QString text) : m_text(std::move(text)) {}

    const QString& Text() const { return m_text; }
    QString Value(const QString& name) const;
    void SetValue(const QString& name, const QString& value);

    // Strict readers: a value that is no integer (or no number) raises the
    // conversion error "'x' 不是有效的整数" ("... 不是有效的数值");
    // an empty value is no number either.
    int IntValue(const QString& name) const;
    Money MoneyValue(const QString& name) const;
    // Lenient readers: an empty value reads 0; a value that is no number
    // raises as above.
    int IntOrZero(const QString& name) const;
    Money MoneyOrZero(const QString& name) const;
    bool FlagValue(const QString& name) const;

    void SetInt(const QString& name, qint64 value);
    void SetMoney(const QString& name, Money value);
    void SetFlag(const QString& name, bool value);

    static QString MoneyText(Money value);
    static QString FlagText(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }
    static bool ParseFlag(const QString& text);

protected:
    QString m_text;
};

// One payment (Mode 1) or points entry (Mode 2) of a sale bill, as the batch
// booking of the account manager reads and writes it.
class TCardPaymentLine : public TArgRecord
{
public:
    using TArgRecord::TArgRecord;

    enum
    {
        Payment = 1,
        PointsEarned = 2
    };

    int Mode() const { return IntValue(QStringLiteral("Mode")); }
    int PayMode() const { return IntValue(QStringLiteral("PayMode")); }
    // The card, or the member for member credit (pay mode 10).
    int CardID() const { return IntValue(QStringLiteral("CardID")); }
    // Number of the payment within the bill; a Mode 2 line carries the ID
    // of the payment that earned it.
    int ID() const { return IntValue(QStringLiteral("ID")); }
    QString PayMoneyText() const { return Value(QStringLiteral("PayMoney")); }
    Money PayMoney() const { return MoneyValue(QStringLiteral("PayMoney")); }
    Money CentDesc() const { return MoneyValue(QStringLiteral("CentDesc")); }
    // The PayTimeLine records of a counted payment, one per line.
    QStringList PayTimeSet() const;
    void SetPayTimeSet(const QStringList& lines);

    int DetailID() const { return IntOrZero(QStringLiteral("DetailID")); }
    void SetDetailID(int id) { SetInt(QStringLiteral("DetailID"), id); }
    QString RealMoneyText() const { return Value(QStringLiteral("RealMoney")); }
    Money RealMoney() const { return MoneyValue(QStringLiteral("RealMoney")); }
    void SetRealMoney(Money value) { SetMoney(QStringLiteral("RealMoney"), value); }
    void SetRealMoneyText(const QString& text) { SetValue(QStringLiteral("RealMoney"), text); }
    Money AddCent() const { return MoneyOrZero(QStringLiteral("AddCent")); }
    void SetAddCent(Money points) { SetMoney(QStringLiteral("AddCent"), points); }
    int AddCentDetailID() const { return IntOrZero(QStringLiteral("AddCentDetailID")); }
    void SetAddCentDetailID(int id) { SetInt(QStringLiteral("AddCentDetailID"), id); }

    // Written by the caller of the undo: the detail booked for the payment
    // and the stored payment line its time-item consumptions hang under.
    int CardDetailID() const { return IntOrZero(QStringLiteral("CardDetailID")); }
    int PayDetailID() const { return IntOrZero(QStringLiteral("PayDetailID")); }
};

// One operation on one account: OperateKind 1 consumes Money times from a
// time-item account, 2 deposits Money. After booking: DetailID, FundMoney
// (the paid-money value taken) and AccountMoney (the account-money value).
class TAccountOperationLine : public TArgRecord
{
public:
    using TArgRecord::TArgRecord;

    enum
    {
        Consume = 1,
        Deposit = 2
    };

    int AccountID() const { return IntOrZero(QStringLiteral("AccountID")); }
    void SetAccountID(int id) { SetInt(QStringLiteral("AccountID"), id); }
    int OperateKind() const { return IntOrZero(QStringLiteral("OperateKind")); }
    void SetOperateKind(int kind) { SetInt(QStringLiteral("OperateKind"), kind); }
    // The field Money.
    Money Amount() const { return MoneyOrZero(QStringLiteral("Money")); }
    void SetAmount(Money value) { SetMoney(QStringLiteral("Money"), value); }
    int DetailID() const { return IntOrZero(QStringLiteral("DetailID")); }
    Money FundMoney() const { return MoneyOrZero(QStringLiteral("FundMoney")); }
    Money AccountMoney() const { return MoneyOrZero(QStringLiteral("AccountMoney")); }
};

// An account operation of a counted payment plus the times to take; other
// fields the payment side keeps on the line pass through.
class TPayTimeLine : public TAccountOperationLine
{
public:
    using TAccountOperationLine::TAccountOperationLine;

    QString TimeText() const { return Value(QStringLiteral("Time")); }
    Money Time() const { return MoneyOrZero(QStringLiteral("Time")); }
    // Before booking: a consumption of Time times.
    void PrepareConsumption()
    {
        SetOperateKind(Consume);
        SetValue(QStringLiteral("Money"), TimeText());
    }
};

// One deposit into one account of a card: ItemID -1 the stored value, -2 a
// second money category, else the time-item account of that item. Empty
// amounts are 0; a line with neither FundTime nor Money above 0 books
// nothing.
class TCardDepositLine : public TArgRecord
{
public:
    using TArgRecord::TArgRecord;

    enum
    {
        StoredValueItem = -1,
        SecondMoneyItem = -2
    };

    int ItemID() const { return IntOrZero(QStringLiteral("ItemID")); }
    Money FundTime() const { return MoneyOrZero(QStringLiteral("FundTime")); }
    // The field Money.
    Money Amount() const { return MoneyOrZero(QStringLiteral("Money")); }
    Money FundMoney() const { return MoneyOrZero(QStringLiteral("FundMoney")); }
    void Set(int itemId, Money fundTime, Money money, Money fundMoney)
    {
        SetInt(QStringLiteral("ItemID"), itemId);
        SetMoney(QStringLiteral("FundTime"), fundTime);
        SetMoney(QStringLiteral("Money"), money);
        SetMoney(QStringLiteral("FundMoney"), fundMoney);
    }
    bool BooksAnything() const { return FundTime() > Money() || Amount() > Money(); }
};

// The summary of one card: owner, number, type, balances and credit.
class TCardAccountSummary : public TArgRecord
{
public:
    using TArgRecord::TArgRecord;

    int CardID() const { return IntOrZero(QStringLiteral("nCardID")); }
    bool IsMoneyCard() const { return FlagValue(QStringLiteral("bIsMoneyCard")); }
    int MemberID() const { return IntOrZero(QStringLiteral("nMemberID")); }
    QString MemberName() const { return Value(QStringLiteral("sMemberName")); }
    QString CardNo() const { return Value(QStringLiteral("sCardNo")); }
    QString CardTypeName() const { return Value(QStringLiteral("sCardTypeName")); }
    Money SurplusMoney() const { return MoneyOrZero(QStringLiteral("fSurplusMoney")); }
    Money ValidSurplusMoney() const { return MoneyOrZero(QStringLiteral("fValidSurplusMoney")); }
    Money CentSurplus() const { return MoneyOrZero(QStringLiteral("fCentSurplus")); }
    Money ValidCreditMoney() const { return MoneyOrZero(QStringLiteral("fValidCreditMoney")); }
    Money TotalFundSurplus() const { return MoneyOrZero(QStringLiteral("fTotalFundSurplus")); }
    Money TotalAccountSurplus() const { return MoneyOrZero(QStringLiteral("fTotalAccountSurplus")); }
};

// One time-item account of a card: the account, its item and the times left.
class TTimeItemAccountLine : public TArgRecord
{
public:
    using TArgRecord::TArgRecord;

    int AccountID() const { return IntOrZero(QStringLiteral("intAccountID")); }
    int ItemID() const { return IntOrZero(QStringLiteral("intTimeCardPayItemID")); }
    QString ItemName() const { return Value(QStringLiteral("vhrPayItem")); }
    Money SurplusTime() const { return MoneyOrZero(QStringLiteral("decSurplusTime")); }
    Money ValidSurplusTime() const { return MoneyOrZero(QStringLiteral("decValidSurplusTime")); }
};
