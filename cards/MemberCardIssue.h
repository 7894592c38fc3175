#pragma once

#include "core/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One employee's commission on a card operation: the role row of the
// commission grid, the employee, a rate in percent or a fixed amount.
struct TCardEmployeeGain
{
    int role = 0;
    int employeeId = 0;
    double rate = 0;
    Money fixedAmount;
};

// The terms a chosen card type puts on a card.
struct TCardTypeTerms
{
    int id = 0;
    QString code;
    QString name;
    int saleType = 0;
    double discount = 1;
    Money timeMoney;
    double timeRate = 0;
    Money baseValue;
    int lifeDays = 0;
    // now + life days; null when the life is 0 (no limit).
    QDateTime validity;
};

// The card as the issue frame saves it.
struct TCardIssueInput
{
    int cardId = 0; // 0 while issuing
    int memberId = 0;
    QString cardNo;
    int saleType = 0;
    int cardTypeId = 0;
    QString cardTypeCode;
    QString cardTypeName;
    double discount = 1;
    Money credit;
    Money timeMoney;
    double timeRate = 0;
    QDateTime validity; // null: no limit
    QString remark;
    QString safeKey;    // as stored; while issuing the code to store
    QString newSafeKey; // editing: a protection code given now (empty: none)
    // issuing only
    QString password;
    QString passwordConfirm;
    bool hasPaid = false;
    Money paid;
    bool hasCredited = false;
    Money credited;
    int payMode = 1;
    bool hasBonusPoints = false;
    Money bonusPoints;
    QStringList depositLines; // package cards: the split of the top-up
    int gainKind = 1;         // 1 card issue "办卡提成", 2 top-up "充值提成"
    Money gainBase;
    QList<TCardEmployeeGain> gains;
};

// Issuing and editing member cards: the number check, the terms of a card
// type, the checks and the save in the order the card, its account, the
// operation record, the top-up and the commission rows are written. Refusals
// raise with their message.
class TMemberCardIssue
{
public:
    // False for a blank number; true when no card other than the given one
    // that is not returned ('退卡') has the number.
    static bool IsCardNoFree(int cardId, const QString& cardNo);
    // The refusal of a number another card holds, naming it:
    // "卡号【60000002】已被使用,请输入新卡号!".
    static QString CardNoTakenText(const QString& cardNo);
    // The terms of a type in use; false when there is none.
    static bool ApplyCardType(int cardTypeId, const QDateTime& now, TCardTypeTerms& terms);
    // Times a time card gets for the paid amount: paid x times / money, whole
    // times (truncated). Raises "次卡比的金额为0" when the money part is 0.
    static int TimesForPaid(Money paid, Money timeMoney, double timeRate);

    // The frame's checks; issuing is cardId 0.
    static void Validate(TCardIssueInput& input);

    // Asks an administrator's password with the caption ("验证会员卡类型更换",
    // "验证会员挂账"); true when given.
    using AdminCheck = std::function<bool(const QString& caption)>;

    // Saves the card and returns its id; message is what to show afterwards
    // (the top-up's refusal, or "办卡成功,并成功充值%1元"). loadedCardTypeId is
    // the type the edited card had. A card is issued only to a member that
    // is there and not deleted, read inside the unit that writes the card:
    // otherwise EChangedElsewhere "会员已被其他工作站删除", and neither the
    // card nor its deposit is stored. The number of a new card is read again
    // in that unit: issued to another card meanwhile (typed, or made of the
    // same second on another workstation), it is refused with
    // CardNoTakenText and nothing is stored.
    static int Save(TCardIssueInput& input, int loadedCardTypeId, const AdminCheck& adminCheck,
                    QString& message);

    // Reads a card into the input; false when there is no such card.
    // Also gives its remaining times and who made and last changed it.
    struct TCardAudit
    {
        int times = 0;
        QString createMan, editMan;
        QDateTime createTime, editTime;
    };
    static bool LoadCard(int cardId, TCardIssueInput& input, TCardAudit& audit);

    // Whether the member is there and not deleted.
    static bool MemberIsLive(int memberId);

    // The card's money account for a money or time card without one.
    static void EnsureCardAccount(int cardId);
};
