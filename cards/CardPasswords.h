#pragma once

#include <QString>

// A usable card as the password windows show it.
struct TCardPasswordCard
{
    int id = 0;
    QString cardNo;
    int status = 0;
    QString statusReason;
    bool hasSafeKey = false;
};

// Every change of a card's password or protection code, and the checks
// before it. Secrets are kept as salted hashes (TDM_Member's stored form) and
// are never read back: a forgotten password is replaced after the
// protection code or the holder's identity was verified. Card numbers are
// bound. The answers carry the message to show; database errors raise.
class TCardPasswords
{
public:
    // The number as the windows look it up: full-width characters become
    // ASCII while System setting 914 is on.
    static QString LookupNumber(const QString& typed);

    // The usable card (status 0) of the number whose password is the old
    // one. Refused with "会员卡号不正确" (none), "会员卡卡号不是唯一的！"
    // (more than one) or "会员卡密码输入不正确,请重试.".
    static bool FindCard(const QString& cardNo, const QString& oldPassword, TCardPasswordCard& card,
                         QString& message);
    // Changes the password of the usable card of the number after checking
    // the old one. Refused with "会员卡卡号不能为空！", "新密码不能为空！",
    // "会员卡卡号不正确！", "会员卡卡号不是唯一的！" or "密码不正确！".
    static bool ChangePassword(const QString& cardNo, const QString& oldPassword, const QString& newPassword,
                               QString& message);
    // Checks the protection code of the usable card of the number. Refused
    // with "会员卡号输入不正确！，请重试", "会员卡卡号不是唯一的！" or
    // "识别码错误，请重试！" (also for a card without a code).
    static bool CheckProtectionCode(const QString& cardNo, const QString& code, TCardPasswordCard& card,
                                    QString& message);
    // The forgotten-password change: the protection code is checked again in
    // place of the old password.
    static bool ChangePasswordWithCode(const QString& cardNo, const QString& code, const QString& newPassword,
                                       QString& message);
    // Stores the card's protection code unless it has one ("该会员卡已经申请了
    // 密码保护！").
    static bool SetProtectionCode(int cardId, const QString& code, QString& message);

    // The card (not returned, not removed with its member) whose member has
    // that mobile phone, or else that ID number (exact comparisons); 0 with
    // "没有卡号", "没有找到该卡的相关信息" or "验证失败".
    static int VerifyIdentity(const QString& cardNo, const QString& mobilePhone, const QString& idNumber,
                              QString& message);
    // Sets the card's password; false for a card id not above 0, a blank
    // password or when no row changed.
    static bool SetPassword(int cardId, const QString& newPassword);
};
