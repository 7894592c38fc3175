// Account services of the data-access object: the credit, points and
// stored-value accounts that belong to members and cards, the member's
// credit position and the card's balances as argument texts, member credit
// charges and repayments, points, and payments from a card's stored value.
// Each service is a thin rule on the ledger; bookings follow the ledger's
// unit-of-work rule.
#include "core/dm_DAO.h"

#include "core/CommonFunctions.h"
#include "core/DMSys.h"

#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO_Lines.h"
#include "core/dm_DAO_Unit.h"
#include "core/vx_StrTools.h"

using namespace DAOLines;

namespace {

// Raised by GetMemberCreditInfo when its query for the account returns no row.
const QString kMemberMissing = QStringLiteral("指定的会员不存在");
const QString kCodesUsedUp = QStringLiteral("编码已用完(%1位),不能再生成新的编码");
// These three labels go into vhrMemberCardNO of newly created account rows, where they stand in
// place of a card number. The lookups go by type and owner and do not read them, so a changed
// label affects new rows only.
const QString kCreditLabel = QStringLiteral("MemberCredit");
const QString kPointsLabel = QStringLiteral("CardCentAccount");
const QString kMoneyLabel = QStringLiteral("CardMoneyAccount");
// Must agree with the limit of 1000000 in NextCreditRepayBillCode, which is the first number with
// seven digits.
constexpr int kRepayCodeWidth = 6;
// Sale_BillPayDetails.intType of a member-credit repayment.
constexpr int kRepaymentPayLine = 3;

// Takes the time from DMSys when that object exists and otherwise falls back to the clock of this
// machine.
QDateTime now()
{
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

// Opens the query and returns the first column of its first row. No row and a null id both come
// back as 0, which is why callers test for an id above 0.
int firstId(TDAOQuery& q)
{
    q.open();
    const int id = q.next() ? q.value(0).toInt() : 0;
    q.close();
    return id;
}

} // namespace

// ---------------------------------------------------------------- accounts

int Tdm_DAO::EnsureLinkedAccount(int type, int ownerId, const QString& label, const QString& linkSql)
{
    // Finds or creates the account that belongs to an owner through intMemberID. The owner may be
    // a member or a card, depending on the type. The owner's link column is written only when an
    // account is created; an account that is found is returned as it stands.
    QSqlDatabase db = Connection();
    const auto find = [&] {
        // If an owner has several accounts of one type, the order makes every call settle on the
        // lowest id.
        TDAOQuery q(db, QStringLiteral("select intID from Member_Account where intType=:intType"
                                       " and intMemberID=:intMemberID order by intID"));
        q.bind(QStringLiteral("intType"), type);
        q.bind(QStringLiteral("intMemberID"), ownerId);
        return firstId(q);
    };
    // The usual case ends here, without opening a unit.
    if (const int id = find(); id > 0)
        return id;

    // Looked for again inside the unit: another program may have created
    // it meanwhile.
    LedgerUnit unit(db);
    if (const int id = find(); id > 0) {
        // Nothing was written on this path, but the unit is still closed properly before the id is
        // returned.
        unit.commit();
        return id;
    }
    TDAOQuery ins(db, QStringLiteral("insert into Member_Account (intType, intMemberID, vhrMemberCardNO)"
                                     " values (:intType, :intMemberID, :vhrMemberCardNO)"));
    ins.bind(QStringLiteral("intType"), type);
    ins.bind(QStringLiteral("intMemberID"), ownerId);
    ins.bind(QStringLiteral("vhrMemberCardNO"), label);
    ins.execute();
    const int id = int(ins.lastInsertId());
    // The caller's statement must name its parameters :a for the new account and :intID for the
    // owner. It runs in the same unit as the insert, so that account and link are booked together.
    TDAOQuery link(db, linkSql);
    link.bind(QStringLiteral("a"), id);
    link.bind(QStringLiteral("intID"), ownerId);
    link.execute();
    unit.commit();
    return id;
}

int Tdm_DAO::EnsureMemberCreditAccount(int memberId)
{
    return EnsureLinkedAccount(
        toInt(MemberAccountType::MemberCredit), memberId, kCreditLabel,
        QStringLiteral("update Member_Info set intMemberCreditAccountID=:a where intID=:intID"));
}

int Tdm_DAO::EnsureCardPointsAccount(int cardId)
{
    // The card's id is stored in intMemberID here, not in intMemberCardID. Member 7 and card 7
    // therefore share the same owner number, and only the account type keeps the credit account of
    // one apart from the points account of the other.
    return EnsureLinkedAccount(
        toInt(MemberAccountType::Points), cardId, kPointsLabel,
        QStringLiteral("update Member_CardInfo set intCentAccountID=:a where intID=:intID"));
}

int Tdm_DAO::EnsureCardMoneyAccount(int cardId)
{
    // Works like EnsureLinkedAccount but finds the account through intMemberCardID and writes no
    // link back to the card.
    QSqlDatabase db = Connection();
    const auto find = [&] {
        // An account row without a type also counts as the card's money account. Points accounts
        // made by EnsureLinkedAccount do not match, because their insert leaves intMemberCardID
        // unset.
        TDAOQuery q(db, QStringLiteral("select intID from Member_Account where intMemberCardID=:c"
                                       " and (intType is null or intType=:intType) order by intID"));
        q.bind(QStringLiteral("c"), cardId);
        q.bind(QStringLiteral("intType"), toInt(MemberAccountType::CardMoney));
        return firstId(q);
    };
    if (const int id = find(); id > 0)
        return id;

    LedgerUnit unit(db);
    // The second look inside the unit keeps a card from getting another account when one was
    // created after the first look.
    if (const int id = find(); id > 0) {
        unit.commit();
        return id;
    }
    TDAOQuery ins(db, QStringLiteral("insert into Member_Account (intType, intMemberCardID, vhrMemberCardNO)"
                                     " values (:intType, :c, :vhrMemberCardNO)"));
    ins.bind(QStringLiteral("intType"), toInt(MemberAccountType::CardMoney));
    ins.bind(QStringLiteral("c"), cardId);
    ins.bind(QStringLiteral("vhrMemberCardNO"), kMoneyLabel);
    ins.execute();
    const int id = int(ins.lastInsertId());
    unit.commit();
    return id;
}

// ---------------------------------------------------------------- positions

QString Tdm_DAO::GetMemberCreditInfo(int memberId)
{
    // Asking for the position creates the credit account if the member has none yet, so this call
    // can write to the database.
    const int accountId = EnsureMemberCreditAccount(memberId);
    TDAOQuery q(Connection(),
                QStringLiteral("select a.intID, m.vhrCode, m.vhrName, m.decCreditLimitMoney"
                               " from Member_Account a left join Member_Info m on m.intID=a.intMemberID"
                               " where a.intID=:intID"));
    q.bind(QStringLiteral("intID"), accountId);
    q.open();
    if (!q.next())
        RaiseError(kMemberMissing);
    const QString code = q.value(QStringLiteral("vhrCode")).toString();
    const QString name = q.value(QStringLiteral("vhrName")).toString();
    const QVariant limit = q.value(QStringLiteral("decCreditLimitMoney"));
    q.close();

    QString text;
    setInt(text, QStringLiteral("AccountID"), accountId);
    setText(text, QStringLiteral("MemberCode"), code);
    setText(text, QStringLiteral("MemberName"), name);
    setMoney(text, QStringLiteral("AccountSurplus"), GetAccountMoneySurplus(accountId));
    // A null limit becomes -1 and so stays distinct from an entered limit of 0. ChargeMemberCredit
    // reads this text back and hands the value to the ledger as it is.
    setText(text, QStringLiteral("LimitMoney"),
            limit.isNull() ? QStringLiteral("-1") : numberText(Money::fromVariant(limit)));
    // Fixed values: neither the balance nor the limit is weighed here. The -1 is the same value
    // that GetCardAccountSummary writes for yes in bIsMoneyCard.
    setText(text, QStringLiteral("CanUsed"), QStringLiteral("-1"));
    setText(text, QStringLiteral("Cause"), QString());
    return text;
}

QString Tdm_DAO::GetCardAccountSummary(int cardId)
{
    // A failure to get either account must not cost the caller the whole summary. The id then
    // stays 0, the matching subselect below finds no account, and the rest of the card's data is
    // still reported.
    int moneyAccount = 0;
    try {
        moneyAccount = GetCardMoneyAccountID(cardId);
    } catch (const std::exception&) {
        moneyAccount = 0;
    }
    int pointsAccount = 0;
    try {
        pointsAccount = EnsureCardPointsAccount(cardId);
    } catch (const std::exception&) {
        pointsAccount = 0;
    }

    QSqlDatabase db = Connection();
    // The balances come from subselects and the names from left joins, so a card without an
    // account, member or card type still yields its row.
    TDAOQuery q(db, QStringLiteral("select c.intID, m.vhrName as vhrMemberName, c.intSaleType, c.vhrCardNO,"
                                   " c.intMemberID, t.vhrName as vhrCardTypeName, c.decCredit,"
                                   " (select decMoneySurplus from Member_Account where intID=:moneyAccount)"
                                   " as decMoneySurplus,"
                                   " (select decMoneySurplus from Member_Account where intID=:pointsAccount)"
                                   " as decCentSurplus"
                                   " from Member_CardInfo c"
                                   " left join Member_Info m on m.intID=c.intMemberID"
                                   " left join Member_CardType t on t.intID=c.intCardTypeID"
                                   " where c.intID=:intID"));
    q.bind(QStringLiteral("moneyAccount"), moneyAccount);
    q.bind(QStringLiteral("pointsAccount"), pointsAccount);
    q.bind(QStringLiteral("intID"), cardId);
    q.open();
    // An unknown card gives an empty text and not an error, so callers have to check for it.
    if (!q.next())
        return QString();
    // The null test comes first because toInt would turn a missing sale type into 0, which could
    // then be taken for a real type.
    const bool moneyCard = !q.isNull(QStringLiteral("intSaleType")) &&
                           q.value(QStringLiteral("intSaleType")).toInt() == toInt(CardSaleType::Money);
    // The amounts are copied out now because the query is closed before they are written to the
    // text.
    const Money balance = Money::fromVariant(q.value(QStringLiteral("decMoneySurplus")));
    const Money points = Money::fromVariant(q.value(QStringLiteral("decCentSurplus")));
    const Money credit = Money::fromVariant(q.value(QStringLiteral("decCredit")));
    QString text;
    setInt(text, QStringLiteral("nCardID"), q.value(QStringLiteral("intID")).toLongLong());
    setText(text, QStringLiteral("bIsMoneyCard"), moneyCard ? QStringLiteral("-1") : QStringLiteral("0"));
    setText(text, QStringLiteral("nMemberID"), fieldText(q.value(QStringLiteral("intMemberID"))));
    setText(text, QStringLiteral("sMemberName"), q.value(QStringLiteral("vhrMemberName")).toString());
    setText(text, QStringLiteral("sCardNo"), q.value(QStringLiteral("vhrCardNO")).toString());
    setText(text, QStringLiteral("sCardTypeName"), q.value(QStringLiteral("vhrCardTypeName")).toString());
    q.close();

    // The package accounts of the stored value and the time items.
    Money totalFund, totalMoney;
    // Adds up all accounts linked to the card in these two categories. Without such accounts both
    // totals stay at zero.
    TDAOQuery s(db,
                QStringLiteral("select a.decFundSurplus, a.decMoneySurplus from Card_AccountSet s"
                               " inner join Member_Account a on a.intID=s.intAccountID"
                               " where s.intCardID=:intCardID and s.intAccountCate in (:stored, :timeItem)"));
    s.bind(QStringLiteral("intCardID"), cardId);
    s.bind(QStringLiteral("stored"), toInt(CardAccountCategory::StoredValue));
    s.bind(QStringLiteral("timeItem"), toInt(CardAccountCategory::TimeItem));
    s.open();
    while (s.next()) {
        totalFund += Money::fromVariant(s.value(0));
        totalMoney += Money::fromVariant(s.value(1));
    }
    s.close();

    setMoney(text, QStringLiteral("fValidSurplusMoney"), balance);
    setMoney(text, QStringLiteral("fSurplusMoney"), balance);
    setMoney(text, QStringLiteral("fCentSurplus"), points);
    // A positive balance leaves the credit untouched, while a negative one has already used part
    // of it. With a credit of 100, a balance of 30 gives 100 and a balance of -40 gives 60.
    setMoney(text, QStringLiteral("fValidCreditMoney"), balance > Money() ? credit : balance + credit);
    setMoney(text, QStringLiteral("fTotalFundSurplus"), totalFund);
    setMoney(text, QStringLiteral("fTotalAccountSurplus"), totalMoney);
    return text;
}

// ---------------------------------------------------------------- member credit

int Tdm_DAO::ChargeMemberCredit(int memberId, const QString& key, Money amount, bool checkOnly,
                                Money* paidPart)
{
    // Cleared before anything can fail, so that the caller does not read an old amount after an
    // error. The pointer may be null.
    if (paidPart)
        *paidPart = Money();
    // The limit is read in the same unit as the charge.
    LedgerUnit unit(Connection());
    // This may create the account, which opens another LedgerUnit within this one. It happens in a
    // checkOnly call too, since the flag reaches only the ledger call below.
    const QString info = GetMemberCreditInfo(memberId);
    const int accountId = readInt(info, QStringLiteral("AccountID"));
    const Money limit = readMoney(info, QStringLiteral("LimitMoney"));
    const int id = ConsumeAccountWhole(accountId, 0, limit, amount, 0, key, checkOnly, paidPart);
    unit.commit();
    return id;
}

void Tdm_DAO::CancelMemberCreditCharge(int detailId)
{
    // Charges are booked with ConsumeAccountWhole, so they are taken back with its Whole
    // counterpart and not with CancelConsumption.
    CancelConsumptionWhole(detailId);
}

// The highest numbered repayment code + 1. Codes are compared as numbers
// (so "10" is above "9"); codes that are not whole numbers are passed over.
// A number that no longer fits six digits is refused rather than wrapped
// into a used code.
QString Tdm_DAO::NextCreditRepayBillCode()
{
    // Nothing is reserved here. A code counts as used once AddCreditRepayment has stored it, so
    // two calls with no booking in between return the same code.
    TDAOQuery q(Connection(), QStringLiteral("select vhrBillCode from Member_CreditAccountBackMoneyRecords"));
    q.open();
    // Starting from 0 makes the first code 1 when the table is empty or holds no numeric code.
    qint64 highest = 0;
    while (q.next()) {
        qint64 n = 0;
        if (codeNumber(q.value(0).toString(), &n) && n > highest)
            highest = n;
    }
    q.close();
    const qint64 next = highest + 1;
    // With 999998 as the highest code, 999999 is still given out; with 999999 the next number is
    // refused. The test also has to come before the narrowing to qint32 below.
    if (next >= 1000000)
        RaiseError(kCodesUsedUp.arg(kRepayCodeWidth));
    return Tvx_StrTools::ZeroPadInt(qint32(next), kRepayCodeWidth);
}

// The record, its ledger deposit and its payment line are one unit.
void Tdm_DAO::AddCreditRepayment(int memberId, const QString& billCode, const QDateTime& billDate,
                                 Money amount, int payMode, int ledgerDetailId, int posOperateId)
{
    QSqlDatabase db = Connection();
    LedgerUnit unit(db);

    // The record holds only code, date and GUID. Member, amount and pay mode are kept in the
    // payment line, which points back here through intBillID.
    TDAOQuery rec(db, QStringLiteral("insert into Member_CreditAccountBackMoneyRecords"
                                     " (vhrBillCode, dtmBillDate, uGUID) values (:code, :date, :guid)"));
    rec.bind(QStringLiteral("code"), billCode);
    rec.bind(QStringLiteral("date"), billDate);
    rec.bind(QStringLiteral("guid"), NewGuidString());
    rec.execute();
    const int recordId = int(rec.lastInsertId());

    int detailId = ledgerDetailId;
    // A positive ledgerDetailId means the deposit is already booked, and it is only referred to.
    // Otherwise the deposit is made here; booking in both cases would credit the member twice.
    if (detailId <= 0) {
        const int accountId = EnsureMemberCreditAccount(memberId);
        detailId = DepositAccountWhole(accountId, 0, billCode, amount, amount);
    }

    TDAOQuery line(db, QStringLiteral("insert into Sale_BillPayDetails (intType, intBillID, intPayMode,"
                                      " decPayMoney, dtmPayTime, intCardID, intExtraID, intPosOperateID)"
                                      " values (:type, :bill, :mode, :money, :time, :card, :extra, :pos)"));
    line.bind(QStringLiteral("type"), kRepaymentPayLine);
    line.bind(QStringLiteral("bill"), recordId);
    line.bind(QStringLiteral("mode"), payMode);
    line.bind(QStringLiteral("money"), amount.toVariant());
    // The payment time is the moment of booking and can differ from the bill date, which the
    // caller chooses.
    line.bind(QStringLiteral("time"), now());
    // For this line type intCardID holds the member's id, so anyone reading the table must look at
    // intType before treating it as a card.
    line.bind(QStringLiteral("card"), memberId);
    line.bind(QStringLiteral("extra"), detailId);
    // The POS operation is kept only for a bank card payment with a positive id. Any other
    // combination stores null, even if an id was passed.
    line.bind(QStringLiteral("pos"),
              payMode == toInt(PayMode::BankCard) && posOperateId > 0 ? QVariant(posOperateId) : QVariant());
    line.execute();
    unit.commit();
}

// ---------------------------------------------------------------- points

int Tdm_DAO::AddCardPoints(int cardId, const QString& operation, Money points)
{
    // The unit spans both steps, so an account created for the card's first points is booked
    // together with the deposit.
    LedgerUnit unit(Connection());
    const int accountId = EnsureCardPointsAccount(cardId);
    // The first amount is zero and only the second carries the points, whereas a credit repayment
    // passes its amount in both.
    const int id = DepositAccountWhole(accountId, 0, operation, Money(), points);
    unit.commit();
    return id;
}

int Tdm_DAO::DeductCardPoints(int cardId, const QString& operation, Money points)
{
    LedgerUnit unit(Connection());
    const int accountId = EnsureCardPointsAccount(cardId);
    // The credit passed is zero, unlike a member charge, which passes the member's limit. There is
    // no check-only mode for points.
    const int id = ConsumeAccountWhole(accountId, 0, Money(), points, 0, operation, false);
    unit.commit();
    return id;
}

void Tdm_DAO::CancelPointsDeposit(int detailId)
{
    CancelDeposit(detailId);
}

void Tdm_DAO::CancelPointsDeduction(int detailId)
{
    // Deductions go through ConsumeAccountWhole just as member charges do, hence the same cancel
    // call. Points that were added are taken back by CancelPointsDeposit instead.
    CancelConsumptionWhole(detailId);
}

// ---------------------------------------------------------------- stored value

int Tdm_DAO::PayFromCardMoney(int cardId, const QString& key, Money money, Money times, bool checkOnly,
                              Money* paidPart, Money* moneyEquivalent)
{
    // Both results are optional and are reset before the first step that can fail.
    if (paidPart)
        *paidPart = Money();
    if (moneyEquivalent)
        *moneyEquivalent = Money();
    // The card's credit is read in the same unit as the payment, from the
    // card itself: a package card's stored-value account is linked to its
    // card through Card_AccountSet, not through intMemberCardID, and its
    // credit applies all the same.
    LedgerUnit unit(Connection());
    const int accountId = GetCardMoneyAccountID(cardId);
    TDAOQuery q(Connection(), QStringLiteral("select decCredit from Member_CardInfo where intID=:intID"));
    q.bind(QStringLiteral("intID"), cardId);
    q.open();
    // If the card row is not found, the payment goes on with no credit.
    const Money credit = q.next() ? Money::fromVariant(q.value(0)) : Money();
    q.close();
    // Money and times are settled in one ledger call under the same key. This is ConsumeAccount
    // and not the Whole variant used for points and member credit, so CancelCardMoneyPayment must
    // use CancelConsumption.
    const int id = ConsumeAccount(accountId, toInt(AccountDetailType::Consumption), credit, Money(), money,
                                  times, key, checkOnly, paidPart, moneyEquivalent);
    unit.commit();
    return id;
}

void Tdm_DAO::CancelCardMoneyPayment(int detailId)
{
    CancelConsumption(detailId);
}
