/*
 * Issues member cards and edits issued ones. ApplyCardType supplies the terms of a card type,
 * Validate checks the input and adjusts it, and Save writes it; Save does not call Validate, so
 * that has to run first on the same input. Save works in two stages: the card, its account and its
 * operation record are committed together, then a new card may get its first top-up, a text
 * message and the employees' gain lines. A top-up that fails in the second stage leaves the card
 * issued and is reported through the message.
 */
#include "cards/MemberCardIssue.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "core/dm_DAO.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"

#include <QStandardItemModel>
#include <cmath>
#include <memory>

namespace {

QSqlDatabase connMemberCardIssue()
{
    return DMSys->Connection();
}

// Finds a column by its header text, so callers don't depend on the column order of the card
// table; -1 when no header matches.
int columnOf(const QStandardItemModel* table, const char* name)
{
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->headerData(c, Qt::Horizontal).toString() == QLatin1String(name))
            return c;
    return -1;
}

QString operatorName()
{
    return DMSys->CurrentUser().UserName;
}

const QString kMember = QStringLiteral("会员");

} // namespace

bool TMemberCardIssue::IsCardNoFree(int cardId, const QString& cardNo)
{
    return TDM_Member::IsCardNoFree(cardId, cardNo);
}

QString TMemberCardIssue::CardNoTakenText(const QString& cardNo)
{
    return QStringLiteral("卡号【%1】已被使用,请输入新卡号!").arg(cardNo.trimmed());
}

// A stopped or unknown type answers false and leaves terms as they were. On success terms is reset
// first, so nothing of a type chosen earlier remains.
bool TMemberCardIssue::ApplyCardType(int cardTypeId, const QDateTime& now, TCardTypeTerms& terms)
{
    TDAOQuery q(connMemberCardIssue(),
                QStringLiteral("select intID, vhrCode, vhrName, intSaleType, decDiscount, decTimeMoney,"
                               " decTimeRate, decBaseValue, intLifeDays from Member_CardType"
                               " where coalesce(intIsStop,0) = 0 and intID = :id"));
    q.bind(QStringLiteral("id"), cardTypeId);
    q.open();
    if (!q.next())
        return false;
    terms = TCardTypeTerms();
    terms.id = q.value(0).toInt();
    terms.code = q.value(1).toString();
    terms.name = q.value(2).toString();
    terms.saleType = q.value(3).toInt();
    terms.discount = q.value(4).toDouble();
    terms.timeMoney = Money::fromVariant(q.value(5));
    terms.timeRate = q.value(6).toDouble();
    terms.baseValue = Money::fromVariant(q.value(7));
    terms.lifeDays = q.value(8).toInt();
    // A type with 30 life days applied on 1 January is valid until 31 January. With 0 days no date
    // is set here, and Save stores an invalid date as null.
    if (terms.lifeDays > 0)
        terms.validity = now.addDays(terms.lifeDays);
    return true;
}

// Converts paid money to whole times by the type's ratio, timeRate times for each timeMoney. The
// zero check has to come first because timeMoney is the divisor.
int TMemberCardIssue::TimesForPaid(Money paid, Money timeMoney, double timeRate)
{
    if (timeMoney.isZero())
        RaiseError(QStringLiteral("次卡比的金额为0"));
    // The rate is turned into Money so that both parts of the ratio carry the same scale, which
    // cancels out. Paid 100 at 1 time per 30 gives 3.33, and the return below cuts it to 3.
    const Money times = paid.mulRatio(Money::fromDouble(timeRate).raw(), timeMoney.raw());
    return int(times.raw() / Money::Scale);
}

// Raises at the first rule broken, so the order of the checks decides which message the user sees.
// It takes the input by reference because a times card has its credited amount rewritten at the
// end.
void TMemberCardIssue::Validate(TCardIssueInput& in)
{
    if (in.cardNo.trimmed().isEmpty())
        RaiseError(QStringLiteral("会员卡号不能为空"));
    if (in.cardTypeId == 0)
        RaiseError(QStringLiteral("会员卡类型不能为空"));
    if (in.saleType <= 0)
        RaiseError(QStringLiteral("消费方式不能为空"));
    // An existing card needs only the checks above; the number, password and amounts below concern
    // an issue.
    if (in.cardId != 0)
        return;
    if (!IsCardNoFree(0, in.cardNo))
        RaiseError(CardNoTakenText(in.cardNo));
    if (in.password != in.passwordConfirm)
        RaiseError(QStringLiteral("两次输入密码不一致"));
    if (in.hasPaid && !in.hasCredited)
        RaiseError(QStringLiteral("请输入充值金额"));
    if (in.saleType == 2) {
        if (in.hasBonusPoints && !in.bonusPoints.isZero())
            RaiseError(QStringLiteral("次卡不能送积分"));
        // A times card is credited with exactly what was paid, whatever was typed as credited:
        // paid 100 and credited 120 becomes 100. Save later passes this amount to the top-up.
        in.credited = in.paid;
        in.hasCredited = in.hasPaid;
    }
}

// Fills the input for an edit; values are read by position, so the select list and the indexes
// must change together. The times and the create and edit marks go to audit, as Save does not
// write them from the input. When the card is missing, both records stay untouched.
bool TMemberCardIssue::LoadCard(int cardId, TCardIssueInput& in, TCardAudit& audit)
{
    TDAOQuery q(connMemberCardIssue(),
                QStringLiteral("select intID, intMemberID, vhrCardNO, intSaleType, intCardTypeID,"
                               " vhrCardTypeCode, vhrCardTypeName, decDiscount, decCredit, decTimeMoney,"
                               " decTimeRate, dtmLiftTerminateTime, txtRemark, vhrSafeKey, intTime,"
                               " vhrCreateMan, dtmCreateTime, vhrEditMan, dtmEditTime"
                               " from Member_CardInfo where intID=:id"));
    q.bind(QStringLiteral("id"), cardId);
    q.open();
    if (!q.next())
        return false;
    in = TCardIssueInput();
    in.cardId = q.value(0).toInt();
    in.memberId = q.value(1).toInt();
    in.cardNo = q.value(2).toString();
    in.saleType = q.value(3).toInt();
    in.cardTypeId = q.value(4).toInt();
    in.cardTypeCode = q.value(5).toString();
    in.cardTypeName = q.value(6).toString();
    in.discount = q.value(7).toDouble();
    in.credit = Money::fromVariant(q.value(8));
    in.timeMoney = Money::fromVariant(q.value(9));
    in.timeRate = q.value(10).toDouble();
    in.validity = DbTime::fromText(q.value(11).toString());
    in.remark = q.value(12).toString();
    in.safeKey = q.value(13).toString();
    audit.times = q.value(14).toInt();
    audit.createMan = q.value(15).toString();
    audit.createTime = DbTime::fromText(q.value(16).toString());
    audit.editMan = q.value(17).toString();
    audit.editTime = DbTime::fromText(q.value(18).toString());
    return true;
}

// A null intIsDel counts as not deleted.
bool TMemberCardIssue::MemberIsLive(int memberId)
{
    TDAOQuery q(connMemberCardIssue(),
                QStringLiteral("select 1 from Member_Info where intID = :id and coalesce(intIsDel, 0) = 0"));
    q.bind(QStringLiteral("id"), memberId);
    q.open();
    return q.next();
}

// Can be called again for the same card, since an existing account ends it early. The insert
// copies member and number from the card row, so that row must already be written; without it
// nothing is inserted.
void TMemberCardIssue::EnsureCardAccount(int cardId)
{
    TDAOQuery q(connMemberCardIssue(),
                QStringLiteral("select intID from Member_Account where intMemberCardID=:card"));
    q.bind(QStringLiteral("card"), cardId);
    q.open();
    if (q.next())
        return;
    // Ends the read before the insert goes out on the same connection.
    q.close();
    TDAOQuery ins(
        connMemberCardIssue(),
        QStringLiteral("insert into Member_Account (intMemberID, intMemberCardID, vhrMemberCardNO)"
                       " select intMemberID, intID, vhrCardNO from Member_CardInfo where intID=:card"));
    ins.bind(QStringLiteral("card"), cardId);
    ins.execute();
}

// Returns the card's id, for a new card even if its top-up failed. Refusals up to the commit
// raise; after it, message carries the outcome of the top-up and stays empty when none was due.
int TMemberCardIssue::Save(TCardIssueInput& in, int loadedCardTypeId, const AdminCheck& adminCheck,
                           QString& message)
{
    message.clear();
    if (in.memberId == 0)
        RaiseError(QStringLiteral("顾客不能为空"));
    // Fixed here because in.cardId is filled in after the insert and could no longer tell an issue
    // from an edit.
    const bool issuing = in.cardId == 0;
    // A missing callback counts as a failed verification, so an operation that needs one can't
    // pass without it.
    auto admin = [&](const QString& caption) {
        if (!adminCheck || !adminCheck(caption))
            RaiseError(QStringLiteral("验证失败"));
    };
    // loadedCardTypeId is the type the card had when it was opened; it matters for edits only. The
    // question is asked before the transaction starts, so no transaction stays open while the user
    // answers.
    if (!issuing && DM_Model_Member && DM_Model_Member->GetNeedAdminPswForCardTypeChange() &&
        in.cardTypeId != loadedCardTypeId)
        admin(QStringLiteral("验证会员卡类型更换"));
    int times = 0;
    if (issuing) {
        // The times are worked out before anything is written: a time type
        // without the money part of its ratio refuses here.
        if (in.saleType == 2 && in.hasPaid && !in.paid.isZero())
            times = TimesForPaid(in.paid, in.timeMoney, in.timeRate);
        if (in.payMode == 10 && DM_Member && DM_Member->NeedVerifyMemberCredit())
            admin(QStringLiteral("验证会员挂账"));
    }
    // A discount left at 0 is stored as 1, and the caller's input shows the corrected value too.
    if (in.discount <= 0)
        in.discount = 1;

    const QString now = DbTime::toText(DMSys->GetNow());
    // The columns an issue and an edit both write.
    auto bindTerms = [&in](TDAOQuery& q) {
        q.bind(QStringLiteral("type"), in.cardTypeId);
        q.bind(QStringLiteral("typeCode"), in.cardTypeCode);
        q.bind(QStringLiteral("typeName"), in.cardTypeName);
        q.bind(QStringLiteral("discount"), in.discount);
        q.bind(QStringLiteral("credit"), in.credit.toVariant());
        // The ratio belongs to sale type 2 alone; for the others both columns are written as null,
        // which on an edit also clears old values.
        q.bind(QStringLiteral("timeMoney"), in.saleType == 2 ? in.timeMoney.toVariant() : QVariant());
        q.bind(QStringLiteral("timeRate"), in.saleType == 2 ? QVariant(in.timeRate) : QVariant());
        q.bind(QStringLiteral("validity"), in.validity.isValid() ? DbTime::toText(in.validity) : QVariant());
        q.bind(QStringLiteral("remark"), in.remark);
    };
    // Declared outside the block because the gain lines written after the commit refer to this
    // record.
    int record = 0;
    {
        TransactionGuard unit(connMemberCardIssue());
        if (issuing) {
            // The member was picked before: another workstation may have
            // deleted it since. No card and no deposit for a member that
            // is gone.
            WriteCheck::Require(MemberIsLive(in.memberId), WriteCheck::DeletedText(kMember));
            // Read again here: another workstation may have issued the
            // number (typed, or made of the same second) since the check.
            if (!IsCardNoFree(0, in.cardNo))
                RaiseError(CardNoTakenText(in.cardNo));
            // A blank password is replaced by the default one when DM_Member exists. Trimming
            // serves only this test; a password with spaces around it goes on as typed.
            const QString password =
                in.password.trimmed().isEmpty() && DM_Member ? DM_Member->DefaultCardPassword() : in.password;
            TDAOQuery q(
                connMemberCardIssue(),
                QStringLiteral(
                    "insert into Member_CardInfo (vhrCardNO, intMemberID, vhrPassWord, intCardTypeID,"
                    " vhrCardTypeCode, vhrCardTypeName, intSaleType, decDiscount, decCredit, decTimeMoney,"
                    " decTimeRate, dtmLiftTerminateTime, txtRemark, intStatus, vhrSafeKey, vhrCreateMan,"
                    " dtmCreateTime) values (:no, :member, :psw, :type, :typeCode, :typeName, :saleType,"
                    " :discount, :credit, :timeMoney, :timeRate, :validity, :remark, 0, :safeKey, :man,"
                    " :now)"));
            q.bind(QStringLiteral("no"), in.cardNo);
            q.bind(QStringLiteral("member"), in.memberId);
            q.bind(QStringLiteral("psw"), TDM_Member::CardSecretStoredForm(password));
            q.bind(QStringLiteral("saleType"), in.saleType);
            bindTerms(q);
            q.bind(QStringLiteral("safeKey"), TDM_Member::CardSecretStoredForm(in.safeKey));
            q.bind(QStringLiteral("man"), operatorName());
            q.bind(QStringLiteral("now"), now);
            q.execute();
            in.cardId = int(q.lastInsertId());
            // Runs inside the transaction and after the insert, because the account is built from
            // the new card row and must not remain without it.
            if (in.saleType == 1 || in.saleType == 2)
                EnsureCardAccount(in.cardId);
        } else {
            // The member is filled in only where the card has none: a card of member 5 stays with
            // 5 even if the input names 7. The card number, password and sale type are not changed
            // by an edit.
            TDAOQuery q(connMemberCardIssue(),
                        QStringLiteral(
                            "update Member_CardInfo set intMemberID=coalesce(nullif(intMemberID,0),:member),"
                            " intCardTypeID=:type, vhrCardTypeCode=:typeCode, vhrCardTypeName=:typeName,"
                            " decDiscount=:discount, decCredit=:credit, decTimeMoney=:timeMoney,"
                            " decTimeRate=:timeRate, dtmLiftTerminateTime=:validity, txtRemark=:remark,"
                            " intStatus=coalesce(intStatus,0), vhrSafeKey=coalesce(:safeKey, vhrSafeKey),"
                            " vhrEditMan=:man, dtmEditTime=:now where intID=:id"));
            q.bind(QStringLiteral("member"), in.memberId);
            bindTerms(q);
            // Null makes the coalesce in the update keep the stored key, so an empty newSafeKey
            // means unchanged, not cleared.
            q.bind(QStringLiteral("safeKey"),
                   in.newSafeKey.isEmpty() ? QVariant()
                                           : QVariant(TDM_Member::CardSecretStoredForm(in.newSafeKey)));
            q.bind(QStringLiteral("man"), operatorName());
            q.bind(QStringLiteral("now"), now);
            q.bind(QStringLiteral("id"), in.cardId);
            q.execute();
        }
        // The issue's operation record, which the card reports and the
        // commission read, is stored with the card.
        if (issuing)
            record =
                dm_DAO->AddCardOperateRecord(in.cardId, in.gainKind, in.gainBase, in.cardNo, in.cardTypeName);
        unit.commit();
    }
    if (!issuing)
        return in.cardId;

    // A card of sale type 3 can be due with nothing credited, as its deposit lines are enough; the
    // others need a credited amount above 0.
    const bool topUpDue =
        (in.hasCredited && in.credited > Money()) || (in.saleType == 3 && !in.depositLines.isEmpty());
    bool toppedUp = false;
    if (topUpDue && DM_Member) {
        // TopUpCard works on a row of a card table, so the member's cards are loaded again after
        // the commit and the new card is looked up by id. If it isn't listed, row stays -1 and
        // TopUpCard is not called.
        std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
        DM_Member->LoadMemberCards(in.memberId, table.get());
        const int idColumn = columnOf(table.get(), "ID");
        int row = -1;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->index(r, idColumn).data().toInt() == in.cardId)
                row = r;
        int billId = 0;
        QString topUpMessage;
        try {
            toppedUp = row >= 0 &&
                       DM_Member->TopUpCard(table.get(), row, times, in.credited, in.paid, in.payMode,
                                            in.bonusPoints, in.saleType == 3 ? &in.depositLines : nullptr,
                                            billId, topUpMessage);
        } catch (const std::exception& e) {
            // The card is already committed, so the error becomes the message instead of leaving
            // Save, and the caller still gets the id.
            topUpMessage = ErrorText(e);
        }
        message =
            toppedUp ? QStringLiteral("办卡成功,并成功充值%1元").arg(in.credited.toString()) : topUpMessage;
        // Modes 1 to 3 send a message after a successful top-up, and any other value sends none.
        // Only mode 3 shows the result to the user; a failed sending does not undo the top-up.
        const int smsMode = MemberController ? MemberController->GetTopUpSmsMode() : 0;
        if (toppedUp && smsMode >= 1 && smsMode <= 3) {
            QString result;
            try {
                MemberController->SendTopUpSms(billId, smsMode == 1, result);
            } catch (const std::exception& e) {
                result = ErrorText(e);
            }
            if (smsMode == 3 && !result.isEmpty())
                message += QLatin1Char('\n') + result;
        }
    }
    // Gain kind 1 is stored for the issue even without a top-up, while other kinds need one that
    // succeeded. Lines without an employee are skipped.
    if (toppedUp || in.gainKind == 1) {
        for (const TCardEmployeeGain& g : in.gains)
            if (g.employeeId > 0)
                dm_DAO->AddCardOperateGainDetail(record, in.gainKind, in.gainBase, g.fixedAmount, g.rate,
                                                 in.cardTypeName, in.cardNo, in.cardId, g.employeeId);
    }
    return in.cardId;
}
