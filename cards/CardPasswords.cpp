/*
 * Finds a card by its number, checks a secret against the stored form and writes a new password or
 * protection code. The number-based methods share one path: usableCards reads the rows,
 * oneUsableCard insists on exactly one, CardSecretMatches compares, and writePassword stores.
 * VerifyIdentity is the other way in and yields a card id of the kind SetPassword takes. Nothing
 * is kept between calls, so each change runs its own checks. Apart from VerifyIdentity, the
 * methods use the number as given and leave LookupNumber to the caller.
 */
#include "cards/CardPasswords.h"

#include "core/CommonFunctions.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "members/DM_Member.h"

#include <QList>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace {

// Keeps the stored secrets inside this unit. Callers receive only the card part, which tells
// whether a protection code exists but not its stored form.
struct UsableRow
{
    TCardPasswordCard card;
    QString password; // stored form
    QString safeKey;  // stored form
};

// Returns every match, not just the first, so that oneUsableCard can tell an unknown number from a
// duplicate one.
QList<UsableRow> usableCards(const QString& cardNo)
{
    TDAOQuery q(
        DMSys->Connection(),
        QStringLiteral("select intID, vhrCardNO, intStatus, vhrStatusReason, vhrPassWord, vhrSafeKey"
                       " from Member_CardInfo where intStatus = 0 and vhrCardNO = :no order by intID"));
    q.bind(QStringLiteral("no"), cardNo);
    q.open();
    QList<UsableRow> rows;
    while (q.next()) {
        UsableRow r;
        r.card.id = q.value(0).toInt();
        r.card.cardNo = q.value(1).toString();
        r.card.status = q.value(2).toInt();
        r.card.statusReason = q.value(3).toString();
        r.password = q.value(4).toString();
        r.safeKey = q.value(5).toString();
        r.card.hasSafeKey = !r.safeKey.isEmpty();
        rows.append(r);
    }
    return rows;
}

// Takes the plain password and converts it to the stored form here. True only when exactly one row
// changed, so an unknown id gives false.
bool writePassword(int cardId, const QString& password)
{
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral("update Member_CardInfo set vhrPassWord = :psw where intID = :id"));
    q.bind(QStringLiteral("psw"), TDM_Member::CardSecretStoredForm(password));
    q.bind(QStringLiteral("id"), cardId);
    return q.execute() == 1;
}

// Its constant false lets a caller set the message and refuse in a single return statement.
bool fail(QString& message, const char* text)
{
    message = QString::fromUtf8(text);
    return false;
}

// The one usable card of the number; refused when there is none (with the
// caller's text) or more than one.
bool oneUsableCard(const QString& cardNo, const char* noneText, UsableRow& row, QString& message)
{
    message.clear();
    const QList<UsableRow> rows = usableCards(cardNo);
    if (rows.isEmpty())
        return fail(message, noneText);
    if (rows.size() > 1)
        return fail(message, "会员卡卡号不是唯一的！");
    row = rows.first();
    return true;
}

// Trimming serves only the blank test. The password itself is stored as typed, so " ab" keeps its
// leading space.
bool changeInputGiven(const QString& cardNo, const QString& newPassword, QString& message)
{
    message.clear();
    if (cardNo.trimmed().isEmpty())
        return fail(message, "会员卡卡号不能为空！");
    if (newPassword.trimmed().isEmpty())
        return fail(message, "新密码不能为空！");
    return true;
}

} // namespace

QString TCardPasswords::LookupNumber(const QString& typed)
{
    // Without DMSys the setting can't be read, and the number is returned unchanged.
    return DMSys && DMSys->GetIsToDBCOfReadCard() ? FullWidthToAscii(typed) : typed;
}

bool TCardPasswords::FindCard(const QString& cardNo, const QString& oldPassword, TCardPasswordCard& card,
                              QString& message)
{
    UsableRow row;
    if (!oneUsableCard(cardNo, "会员卡号不正确", row, message))
        return false;
    if (!TDM_Member::CardSecretMatches(row.password, oldPassword))
        return fail(message, "会员卡密码输入不正确,请重试.");
    // Copied only after the password matched; a refusal leaves the caller's card as it was.
    card = row.card;
    return true;
}

bool TCardPasswords::ChangePassword(const QString& cardNo, const QString& oldPassword,
                                    const QString& newPassword, QString& message)
{
    UsableRow row;
    // The input check comes first, so blank fields are answered without a database query.
    if (!changeInputGiven(cardNo, newPassword, message) ||
        !oneUsableCard(cardNo, "会员卡卡号不正确！", row, message))
        return false;
    if (!TDM_Member::CardSecretMatches(row.password, oldPassword))
        return fail(message, "密码不正确！");
    // The second part runs only when no row was changed, for instance because the card was removed
    // after the lookup. It sets the message and keeps the result false.
    return writePassword(row.card.id, newPassword) || fail(message, "会员卡卡号不正确！");
}

bool TCardPasswords::CheckProtectionCode(const QString& cardNo, const QString& code, TCardPasswordCard& card,
                                         QString& message)
{
    UsableRow r;
    if (!oneUsableCard(cardNo, "会员卡号输入不正确！，请重试", r, message))
        return false;
    // A card without a code opens for nobody.
    if (r.safeKey.isEmpty() || code.isEmpty() || !TDM_Member::CardSecretMatches(r.safeKey, code))
        return fail(message, "识别码错误，请重试！");
    card = r.card;
    return true;
}

bool TCardPasswords::ChangePasswordWithCode(const QString& cardNo, const QString& code,
                                            const QString& newPassword, QString& message)
{
    TCardPasswordCard card;
    // The id used for the write comes from this check, so the row changed is the one whose code
    // matched.
    if (!changeInputGiven(cardNo, newPassword, message) || !CheckProtectionCode(cardNo, code, card, message))
        return false;
    return writePassword(card.id, newPassword) || fail(message, "会员卡卡号不正确！");
}

bool TCardPasswords::SetProtectionCode(int cardId, const QString& code, QString& message)
{
    message.clear();
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral("select vhrSafeKey from Member_CardInfo where intID = :id"));
    q.bind(QStringLiteral("id"), cardId);
    q.open();
    if (!q.next())
        return fail(message, "没有找到会员卡信息，请先[查找]出会员卡信息！");
    // An existing code is never replaced here; this is what limits the method to the first setting
    // of a code.
    if (!q.value(0).toString().isEmpty())
        return fail(message, "该会员卡已经申请了密码保护！");
    // Ends the read before the write to the same table begins.
    q.close();
    DM_Member->SetCardSafeKey(cardId, code);
    return true;
}

int TCardPasswords::VerifyIdentity(const QString& cardNo, const QString& mobilePhone, const QString& idNumber,
                                   QString& message)
{
    message.clear();
    if (cardNo.isEmpty()) {
        message = QStringLiteral("没有卡号");
        return 0;
    }
    // Fills the row set that MemberCardByCardNO returns on the next line, so the two calls belong
    // together.
    DM_Member->OpenCardByCardNo(LookupNumber(cardNo));
    const TRecordRows* q = DM_Member->MemberCardByCardNO();
    if (q->rowCount() == 0) {
        message = QStringLiteral("没有找到该卡的相关信息");
        return 0;
    }
    const QSqlRecord r = q->record(0);
    // One match is enough, and the phone is tried before the ID number. Empty input is skipped,
    // otherwise it would match a member whose field is empty.
    if (!mobilePhone.isEmpty() && mobilePhone == r.value(QStringLiteral("vhrMobilePhone")).toString())
        return r.value(QStringLiteral("intID")).toInt();
    if (!idNumber.isEmpty() && idNumber == r.value(QStringLiteral("vhrCardID")).toString())
        return r.value(QStringLiteral("intID")).toInt();
    message = QStringLiteral("验证失败");
    return 0;
}

bool TCardPasswords::SetPassword(int cardId, const QString& newPassword)
{
    // VerifyIdentity reports failure as 0, so its result can be passed on directly: a failed check
    // writes nothing.
    if (cardId <= 0 || newPassword.trimmed().isEmpty())
        return false;
    return writePassword(cardId, newPassword);
}
