#pragma once

#include "core/Money.h"

#include <QString>
#include <QVariant>

class QStandardItemModel;

// The status operations of one existing member card (loss, activation,
// exchange for a new number, return) and its password change, as the card
// management window runs them on the card it has loaded.
//
// The card is a card table of the member data module
// (TDM_Member::NewCardTable) whose first row is the loaded card. Every
// operation checks the card's current state first and answers false with
// the message to show; what it changes (card row, status log row, and for an
// exchange the past sale bills and the card's accounts) is one unit: any
// refusal or error leaves the card as it was. Passwords are stored hashed.
// Database errors raise EKorvaneError.
//
// Inside its unit, a loss, activation, exchange or return reads the card
// again (TLoadedCard): when another workstation changed its status since
// the card table was loaded, or, for a return, its balance or times, the
// operation raises EChangedElsewhere with the message to show, and the
// window shows the card as it is now stored.
class TMemberCardManage
{
public:
    // Member_CardManage.intDateType
    enum LogType
    {
        LogExchange = 1,
        LogLoss = 2,
        LogReturn = 3,
        LogActivate = 4
    };
    // The input an exchange refused (for the window's focus).
    enum ExchangeInput
    {
        NoInput,
        NewNumberInput,
        NewPasswordInput,
        ConfirmationInput
    };

    // Empties the card table and fills it with the card of the id (none for
    // an id not above 0 or one that does not exist). A package card's
    // Balance and FundSurplus2 are the paid part of its stored-value account
    // (0 without one); any other card's FundSurplus2 is its Balance. True when
    // a card was loaded.
    static bool LoadCard(int cardId, QStandardItemModel* cardTable);
    // A field of the loaded card (row 0); invalid without a card.
    static QVariant Value(const QStandardItemModel* cardTable, const QString& field);
    static void SetValue(QStandardItemModel* cardTable, const QString& field, const QVariant& value);
    // Id of the loaded card; 0 without one (also for a record picked from
    // the card list, which carries no id).
    static int CardId(const QStandardItemModel* cardTable);

    // Loss: refused with "会员卡已经禁用" for a stopped card.
    static bool DoLoss(const QStandardItemModel* card, const QString& cardNo, QString& message);
    // Activation: refused with "会员卡状态正常" for a usable card, and for a
    // returned card whose number another card holds now
    // ("卡号【60000002】已被其他会员卡使用,不能激活", read inside the unit).
    static bool DoActivate(const QStandardItemModel* card, const QString& cardNo, QString& message);
    // Exchange for a new number and password. The card keeps its id,
    // member, type, accounts and balances and becomes usable; the past sale
    // bills of the old number and the card's accounts (a package card's
    // through Card_AccountSet) take the new number. Refused with
    // "会员卡已经退卡", "请输入卡号", "卡号【C002】已经被使用，请重新输入未使用的卡号！",
    // "请输入密码" or "两次密码输入不一致" (input names the box), or when the
    // card has no account. The new number is read again inside the unit: one
    // given to a card on another workstation since is refused with the same
    // message naming it, and nothing is written.
    static bool DoExchange(const QStandardItemModel* card, const QString& oldCardNo, const QString& newCardNo,
                           const QString& newPassword, const QString& confirmation, QString& message,
                           ExchangeInput* input = nullptr);
    // Return: refused with "会员卡已经退卡", "该会员卡有余额或剩余次数, 不能退卡"
    // (package card, its accounts read inside the unit), "会员卡有欠款,不能退卡"
    // or "会员卡有余额,不能退卡"; a time card with times left asks first
    // whether they may be cleared (No: false with an empty message). Sets the
    // times to 0 and stops the card as returned. Refused inside its unit when
    // the balance ("卡余额已变更：卡上余额500.00，不能退卡") or the times
    // ("卡余额已变更：剩余次数8，请核对后再退卡") changed since the card was
    // loaded.
    static bool DoReturn(const QStandardItemModel* card, const QString& cardNo, QString& message);
    // Password change: refused with "会员卡已经禁用", "请输入密码" or
    // "两次密码输入不一致". Writes no log row.
    static bool DoChangePassword(const QStandardItemModel* card, const QString& newPassword,
                                 const QString& confirmation, QString& message);

    // The usable card of the number whose protection code is the given one:
    // its id, or 0 with "会员卡号输入不正确,请重试", "会员卡卡号不是唯一的！" or
    // "识别码错误,请重试". The stored password is never read back.
    static int FindCardBySafeKey(const QString& cardNo, const QString& code, QString& message);

    // The caption of a card's sale type: 1 "金额", 2 "次卡", 3 "套餐卡".
    static QString SaleTypeText(int saleType);

    // The check of a new number under its box: 1 free, 0 taken, -1 empty.
    static int NewCardNoState(const QString& cardNo);
};
