#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// What the card status log (Member_CardManage) tells: the history of one
// card number, and the report of card issues and status changes. Values are
// bound; database errors raise EKorvaneError.
class TCardStatusLogs
{
public:
    struct StatusRow
    {
        QDateTime OpTime;
        QString Reason;
        QString NewCardNO;
        QString OpMan;
    };
    // The status changes logged under a number (as the card's number at the
    // time), newest first; at most maxRows when it is above 0.
    static QList<StatusRow> StatusLog(const QString& cardNo, int maxRows = 0);
    // "会员卡号[number]", or "会员卡号[number],已[reason]" when the newest row
    // has a reason.
    static QString StatusLogTitle(const QString& cardNo, const QList<StatusRow>& rows);

    // Kinds of the operation log, in the order of its kind box.
    enum OpKind
    {
        KindIssue, // 办卡: every card, once per change it had
        KindReturn,
        KindExchange,
        KindLoss,
        KindActivate
    };
    static QString KindText(OpKind kind);

    struct OpFilter
    {
        OpKind Kind = KindIssue;
        int CardTypeId = 0; // 0 all
        QString CardNO;     // the card's current number; empty all
        bool UseDates = false;
        QDate From, To;
    };
    struct OpRow
    {
        int CardId = 0;
        QDateTime OpTime; // the change's time, else the card's creation
        QString CardNO, MemberName, CardTypeName, Sex, MobilePhone, Tel;
        double Discount = 0, Credit = 0;
        int Status = 0;
        QString StatusReason, OldCardNO, NewCardNO;
        QString OpMan; // the change's operator, else the card's creator
    };
    static QList<OpRow> OperationLog(const OpFilter& filter);
};
