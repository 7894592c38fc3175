#pragma once

#include "core/Money.h"

#include <QDateTime>
#include <QString>

class TLoadedState;

// One customer record (Member_Info) as the member form edits it.
struct TMemberRecord
{
    int ID = 0;
    QString Code;
    QString Name;
    QString ShortCode;
    QString Sex;
    QString Birthday; // as typed in the mask "####-##-##"; empty for none
    bool IsCNBirth = false;
    QString CardID;
    QString MobilePhone;
    QString Tel;
    QString PostCode;
    QString Address;
    QString Introducer;
    QString Remark;
    QString CreateMan;
    QDateTime CreateTime;
    QString EditMan;
    QDateTime EditTime;
    QString SketchImage;
    QString MainImage;
};

// The rules of the customer record: loading, writing, and the soft delete
// with its checks.
class TMemberInfo
{
public:
    TMemberInfo() = delete;

    // The birthday mask left untouched: no birthday.
    static QString EmptyBirthday() { return QStringLiteral("    -  -  "); }
    // The birthday as stored and shown: empty when the text holds no digit
    // (an untouched mask, or one an earlier version stored), else as typed.
    static QString BirthdayText(const QString& typed);

    // The member's row; an empty record with ID 0 when there is none.
    static TMemberRecord Load(int memberId);
    // The first rule the record breaks, in the order the form checks them
    // (code, digits, name, birthday, code taken by another live member,
    // named in the message);
    // field names the edit at fault. Empty when it passes.
    static QString CheckRecord(const TMemberRecord& record, QString* field = nullptr);
    // What a form loaded of the member: the columns Write rewrites, of a
    // member that is not deleted (a soft-deleted one reads as gone).
    static TLoadedState LoadedState(int memberId);
    // Writes the record in one unit: a new row (intIsDel 0) for ID 0, else
    // the row of the id. With the form's loaded state, an existing member
    // deleted or changed on another workstation since it was loaded is
    // refused (EChangedElsewhere, nothing written); the state then holds
    // what was written (for a new member, its new row). A code given to the
    // member that another live member holds (taken on another workstation
    // since the form checked it) is refused inside the unit with
    // "顾客编码【000021】已被使用,请重新输入新编码", nothing written. Returns the
    // row's id.
    static int Write(const TMemberRecord& record, TLoadedState* loaded = nullptr);

    // Cards of the member that are not returned.
    static int OpenCardCount(int memberId);
    // The balance of the member's credit account (0 without one).
    static Money CreditBalance(int memberId);
    // The soft delete: refused with "已办理会员卡,不能删除" while a card is
    // not returned; the fingerprints go and intIsDel becomes 1 in one unit
    // ("删除指纹失败" changes nothing). Photos and other rows stay.
    static bool DeleteMember(int memberId);
};
