#include "cards/MemberCardManage.h"

#include "cards/LoadedCard.h"
#include "cards/dm_AccountMgr.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Messenger.h"
#include "core/OwnWrites.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "core/dm_DAO.h"
#include "members/DM_Member.h"
#include "members/MemoryTable.h"

#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <functional>

namespace {

const QString kReturned = QStringLiteral("退卡");
// The refusal of a new number another card holds, naming it.
QString numberTakenText(const QString& number)
{
    return QStringLiteral("卡号【%1】已经被使用，请重新输入未使用的卡号！").arg(number);
}

QSqlDatabase dbMemberCardManage()
{
    return DMSys->Connection();
}

bool failMemberCardManage(QString& message, const char* text)
{
    message = QString::fromUtf8(text);
    return false;
}

int status(const QStandardItemModel* card)
{
    return TMemberCardManage::Value(card, QStringLiteral("Status")).toInt();
}

QString statusReason(const QStandardItemModel* card)
{
    return TMemberCardManage::Value(card, QStringLiteral("StatusReason")).toString();
}

// One change of the card row; true when exactly one row changed.
bool updateCard(const QString& sql, int cardId, const QVariantMap& values = {})
{
    TDAOQuery q(dbMemberCardManage(), sql);
    q.bind(QStringLiteral("id"), cardId);
    for (auto it = values.begin(); it != values.end(); ++it)
        q.bind(it.key(), it.value());
    return q.execute() == 1;
}

bool writeLog(int cardId, const QString& cardNo, const QString& newCardNo, int type, const QString& reason)
{
    TDAOQuery q(dbMemberCardManage(),
                QStringLiteral("insert into Member_CardManage (intMemberCardID, vhrMemberCardNO,"
                               " vhrNewCardNO, intDateType, vhrReason, vhrOPMan, dtmOPDateTime)"
                               " values (:card, :no, :newno, :type, :reason, :man, :at)"));
    q.bind(QStringLiteral("card"), cardId);
    q.bind(QStringLiteral("no"), cardNo);
    q.bind(QStringLiteral("newno"),
           newCardNo.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : newCardNo);
    q.bind(QStringLiteral("type"), type);
    q.bind(QStringLiteral("reason"), reason);
    q.bind(QStringLiteral("man"), DMSys->CurrentUser().UserName);
    q.bind(QStringLiteral("at"), DbTime::toText(DMSys->GetNow()));
    return q.execute() == 1;
}

// What else a status change depends on, with the card as stored: raises
// EChangedElsewhere, or answers the message of a refusal (empty: none).
using TStatusCheck = std::function<QString(const TLoadedCard::TState& stored)>;

// Sets the status of the card and logs the change, as one unit. The card's
// status is read again inside the unit (another workstation may have lost,
// activated or returned it since it was loaded), then what else the change
// depends on; `alsoWrite` writes what else belongs to the change in the
// same unit.
bool changeStatus(const QStandardItemModel* card, const QString& cardNo, int newStatus, int type,
                  const QString& reason, bool clearTimes, QString& message, const TStatusCheck& check = {},
                  const std::function<void(int cardId)>& alsoWrite = {})
{
    const TLoadedCard loaded(card);
    const int cardId = loaded.Id();
    TransactionGuard unit(dbMemberCardManage());
    const TLoadedCard::TState stored = loaded.RequireStatus();
    message = check ? check(stored) : QString();
    if (!message.isEmpty())
        return false;
    // A bill of this program's desk that holds the card follows the change.
    TOwnWrite own(dbMemberCardManage(), {{QStringLiteral("Member_CardInfo"), cardId}}, reason);
    const QString sql = clearTimes
                            ? QStringLiteral("update Member_CardInfo set intTime = 0, intStatus = :status,"
                                             " vhrStatusReason = :reason where intID = :id")
                            : QStringLiteral("update Member_CardInfo set intStatus = :status,"
                                             " vhrStatusReason = :reason where intID = :id");
    if (!updateCard(sql, cardId, {{QStringLiteral("status"), newStatus}, {QStringLiteral("reason"), reason}}))
        return false;
    if (!writeLog(cardId, cardNo, QString(), type, reason))
        return false;
    if (alsoWrite)
        alsoWrite(cardId);
    own.Written();
    unit.commit();
    return true;
}

// What a return depends on, read inside its unit: the balance the operator
// saw (0) and the times he agreed to clear are still the card's; a package
// card's accounts are empty (read here only, where no other workstation can
// book on them before the card is returned).
TStatusCheck returnCheck(const QStandardItemModel* card)
{
    const int saleType = TMemberCardManage::Value(card, QStringLiteral("SaleType")).toInt();
    const TLoadedCard::TState loaded = TLoadedCard(card).Loaded();
    const int cardId = TMemberCardManage::CardId(card);
    return [saleType, loaded, cardId](const TLoadedCard::TState& stored) {
        if (saleType == 2)
            WriteCheck::Require(stored.times == loaded.times,
                                TLoadedCard::ChangedText(QStringLiteral("剩余次数%1").arg(stored.times),
                                                         QStringLiteral("请核对后再退卡")));
        else if (saleType == 3)
            return dm_AccountMgr->CanReturnCard(cardId)
                       ? QString()
                       : QStringLiteral("该会员卡有余额或剩余次数, 不能退卡");
        else
            WriteCheck::Require(stored.balance == loaded.balance,
                                TLoadedCard::BalanceChangedText(stored.balance, QStringLiteral("不能退卡")));
        return QString();
    };
}

} // namespace

bool TMemberCardManage::LoadCard(int cardId, QStandardItemModel* cardTable)
{
    MemoryTable::Empty(cardTable);
    if (cardId <= 0 || !cardTable)
        return false;
    DM_Member->OpenCardById(cardId);
    TDM_Member::FillCardTable(DM_Member->MemberCardByID(), cardTable);
    if (cardTable->rowCount() == 0)
        return false;
    if (Value(cardTable, QStringLiteral("SaleType")).toInt() == 3) {
        // A package card shows the paid part of its stored-value account,
        // not the total of its accounts.
        const Money paid = TLoadedCard::PackagePaidPart(cardId);
        SetValue(cardTable, QStringLiteral("Balance"), paid.toDouble());
        SetValue(cardTable, QStringLiteral("FundSurplus2"), paid.toDouble());
    } else {
        SetValue(cardTable, QStringLiteral("FundSurplus2"), Value(cardTable, QStringLiteral("Balance")));
    }
    return true;
}

QVariant TMemberCardManage::Value(const QStandardItemModel* cardTable, const QString& field)
{
    return cardTable ? MemoryTable::Value(cardTable, 0, field) : QVariant();
}

void TMemberCardManage::SetValue(QStandardItemModel* cardTable, const QString& field, const QVariant& value)
{
    if (!cardTable || cardTable->rowCount() == 0)
        return;
    for (int c = 0; c < cardTable->columnCount(); ++c) {
        if (cardTable->headerData(c, Qt::Horizontal).toString() == field) {
            cardTable->setData(cardTable->index(0, c), value);
            return;
        }
    }
}

int TMemberCardManage::CardId(const QStandardItemModel* cardTable)
{
    return Value(cardTable, QStringLiteral("ID")).toInt();
}

bool TMemberCardManage::DoLoss(const QStandardItemModel* card, const QString& cardNo, QString& message)
{
    message.clear();
    if (status(card) == 1)
        return failMemberCardManage(message, "会员卡已经禁用");
    return changeStatus(card, cardNo, 1, LogLoss, QStringLiteral("挂失"), false, message);
}

bool TMemberCardManage::DoActivate(const QStandardItemModel* card, const QString& cardNo, QString& message)
{
    message.clear();
    if (status(card) == 0)
        return failMemberCardManage(message, "会员卡状态正常");
    const int cardId = CardId(card);
    // A returned card gave up its number: activated again, it takes the
    // number back only while no other card holds it.
    const TStatusCheck numberCheck = [cardId](const TLoadedCard::TState& stored) {
        if (stored.reason != kReturned)
            return QString();
        TDAOQuery q(dbMemberCardManage(),
                    QStringLiteral("select vhrCardNO from Member_CardInfo where intID = :id"));
        q.bind(QStringLiteral("id"), cardId);
        q.open();
        const QString number = q.next() ? q.value(0).toString() : QString();
        q.close();
        return number.isEmpty() || TDM_Member::IsCardNoFree(cardId, number)
                   ? QString()
                   : QStringLiteral("卡号【%1】已被其他会员卡使用,不能激活").arg(number);
    };
    return changeStatus(card, cardNo, 0, LogActivate, QStringLiteral("激活"), false, message, numberCheck);
}

bool TMemberCardManage::DoExchange(const QStandardItemModel* card, const QString& oldCardNo,
                                   const QString& newCardNo, const QString& newPassword,
                                   const QString& confirmation, QString& message, ExchangeInput* input)
{
    message.clear();
    ExchangeInput ignored = NoInput;
    ExchangeInput& focus = input ? *input : ignored;
    focus = NoInput;
    if (statusReason(card) == kReturned)
        return failMemberCardManage(message, "会员卡已经退卡");
    focus = NewNumberInput;
    if (newCardNo.isEmpty())
        return failMemberCardManage(message, "请输入卡号");
    if (NewCardNoState(newCardNo) != 1) {
        message = numberTakenText(newCardNo);
        return false;
    }
    focus = NewPasswordInput;
    if (newPassword.trimmed().isEmpty())
        return failMemberCardManage(message, "请输入密码");
    if (newPassword != confirmation) {
        focus = ConfirmationInput;
        return failMemberCardManage(message, "两次密码输入不一致");
    }
    focus = NoInput;

    const TLoadedCard loaded(card);
    const int cardId = loaded.Id();
    const bool package = Value(card, QStringLiteral("SaleType")).toInt() == 3;
    TransactionGuard unit(dbMemberCardManage());
    // A card returned, lost or activated on another workstation meanwhile
    // is not exchanged: a returned card must not become usable again.
    loaded.RequireStatus();
    // The new number read again here: another workstation may have given
    // it to a card since the check above.
    if (!TDM_Member::IsCardNoFree(cardId, newCardNo)) {
        focus = NewNumberInput;
        message = numberTakenText(newCardNo);
        return false;
    }
    // The desk of this program that holds the card, or a bill of it, takes
    // the new number.
    TOwnWrite own(dbMemberCardManage(),
                  {{QStringLiteral("Member_CardInfo"), cardId}, {QStringLiteral("Sale_Bill"), 0}},
                  QStringLiteral("换卡"));
    if (!updateCard(QStringLiteral("update Member_CardInfo set intStatus = 0, vhrStatusReason = '换卡',"
                                   " vhrCardNO = :no, vhrPassWord = :psw where intID = :id"),
                    cardId,
                    {{QStringLiteral("no"), newCardNo},
                     {QStringLiteral("psw"), TDM_Member::CardSecretStoredForm(newPassword)}}))
        return false;
    TDAOQuery bills(dbMemberCardManage(), QStringLiteral("update Sale_Bill set vhrBuyerCardCode = :new"
                                                         " where vhrBuyerCardCode = :old"));
    bills.bind(QStringLiteral("new"), newCardNo);
    bills.bind(QStringLiteral("old"), oldCardNo);
    bills.execute();
    // A money or time card has one account of its own; a package card's
    // accounts are those its account set names.
    TDAOQuery accounts(dbMemberCardManage(),
                       package ? QStringLiteral("update Member_Account set vhrMemberCardNO = :new"
                                                " where intID in (select intAccountID from Card_AccountSet"
                                                " where intCardID = :id)")
                               : QStringLiteral("update Member_Account set vhrMemberCardNO = :new"
                                                " where intMemberCardID = :id"));
    accounts.bind(QStringLiteral("new"), newCardNo);
    accounts.bind(QStringLiteral("id"), cardId);
    const int changed = accounts.execute();
    if (package ? changed < 1 : changed != 1)
        return failMemberCardManage(message, "没有找到会员卡账户");
    if (!writeLog(cardId, oldCardNo, newCardNo, LogExchange, QStringLiteral("换卡")))
        return false;
    own.Written();
    unit.commit();
    return true;
}

bool TMemberCardManage::DoReturn(const QStandardItemModel* card, const QString& cardNo, QString& message)
{
    message.clear();
    if (statusReason(card) == kReturned)
        return failMemberCardManage(message, "会员卡已经退卡");
    const int saleType = Value(card, QStringLiteral("SaleType")).toInt();
    if (saleType == 2) {
        if (Value(card, QStringLiteral("Time")).toInt() > 0 &&
            Messenger().ask(QStringLiteral("会员卡的剩余次数将会清零,是否继续退卡?"),
                            IMessenger::Yes | IMessenger::No, IMessenger::Information) != IMessenger::Yes)
            return false;
    } else if (saleType != 3) { // a package card's accounts are read inside the unit
        // The balance counts as the card shows it, at the cent.
        const QVariant balance = Value(card, QStringLiteral("Balance"));
        const int shown = balance.isNull() ? 0 : Money::compare2(Money::fromVariant(balance), Money());
        if (shown < 0)
            return failMemberCardManage(message, "会员卡有欠款,不能退卡");
        if (shown > 0)
            return failMemberCardManage(message, "会员卡有余额,不能退卡");
    }
    // What is left below the cent goes with the return: the card keeps
    // nothing on its accounts.
    return changeStatus(card, cardNo, 1, LogReturn, kReturned, true, message, returnCheck(card),
                        [](int cardId) { dm_DAO->ClearCardRests(cardId, kReturned); });
}

bool TMemberCardManage::DoChangePassword(const QStandardItemModel* card, const QString& newPassword,
                                         const QString& confirmation, QString& message)
{
    message.clear();
    if (status(card) == 1)
        return failMemberCardManage(message, "会员卡已经禁用");
    if (newPassword.trimmed().isEmpty())
        return failMemberCardManage(message, "请输入密码");
    if (newPassword != confirmation)
        return failMemberCardManage(message, "两次密码输入不一致");
    const TLoadedCard loaded(card);
    TransactionGuard unit(dbMemberCardManage());
    // A card lost or returned on another workstation meanwhile keeps its
    // password: the operator sees the card as it is now and decides again.
    loaded.RequireStatus();
    if (!updateCard(QStringLiteral("update Member_CardInfo set vhrPassWord = :psw where intID = :id"),
                    loaded.Id(), {{QStringLiteral("psw"), TDM_Member::CardSecretStoredForm(newPassword)}}))
        return false;
    unit.commit();
    return true;
}

int TMemberCardManage::FindCardBySafeKey(const QString& cardNo, const QString& code, QString& message)
{
    message.clear();
    TDAOQuery q(dbMemberCardManage(), QStringLiteral("select intID, vhrSafeKey from Member_CardInfo"
                                                     " where intStatus = 0 and vhrCardNO = :no"));
    q.bind(QStringLiteral("no"), cardNo);
    q.open();
    if (!q.next())
        return failMemberCardManage(message, "会员卡号输入不正确,请重试");
    const int cardId = q.value(0).toInt();
    const QString safeKey = q.value(1).toString();
    if (q.next())
        return failMemberCardManage(message, "会员卡卡号不是唯一的！");
    if (safeKey.isEmpty() || !TDM_Member::CardSecretMatches(safeKey, code))
        return failMemberCardManage(message, "识别码错误,请重试");
    return cardId;
}

int TMemberCardManage::NewCardNoState(const QString& cardNo)
{
    if (cardNo.trimmed().isEmpty())
        return -1;
    return DM_Member->IsCardNoFree(0, cardNo) ? 1 : 0;
}

QString TMemberCardManage::SaleTypeText(int saleType)
{
    return CardSaleTypeName(saleType);
}
