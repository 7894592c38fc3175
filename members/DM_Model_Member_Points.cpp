// The member model's points, gifts, card account history, top-up bill and
// withdrawal debit.
#include "core/CommonFunctions.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/PickList.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/dm_DAO_LedgerBook.h"
#include "core/vx_StrTools.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemoryTable.h"

#include <QSqlRecord>
#include <QStandardItemModel>

namespace {

// Guards and queries in this code both take their connection from here, so a TransactionGuard
// covers the statements made under it as long as both keep coming from this one function.
QSqlDatabase dbMemberPoints()
{
    return DMSys->Connection();
}

// The account type as a plain int, ready to be bound as a query value. ClearAllPointsAccounts
// picks its accounts by it.
constexpr int kPointsAccount = int(MemberAccountType::Points);

// Empties accounts: their movements with the matches between them, and
// their balance. The accounts are those the sub-select names.
void emptyAccounts(const QString& accountsSql, const QVariantMap& values)
{
    // The commit comes after EmptyAccounts has returned, so an error raised inside it leaves the
    // unit uncommitted and movements and balance stay in step.
    TransactionGuard unit(dbMemberPoints());
    TLedgerBook(dbMemberPoints()).EmptyAccounts(accountsSql, values);
    unit.commit();
}

// "" for 0: history amounts of 0 stay empty.
QVariant amountOrEmpty(Money m)
{
    // The running balance of the card history passes through here too, so a balance that comes
    // back to exactly 0 shows as a blank cell.
    return m.isZero() ? QVariant() : QVariant(m.toDouble());
}

} // namespace

// ---------------------------------------------------------------- points

int TDM_Model_Member::ApplyPointsOperation(int kind, int cardId, const QString& cardNo,
                                           const QString& memberName, const QString& cardTypeName,
                                           Money points, Money cardPoints)
{
    (void)cardPoints; // the points after the operation are read from the account
    // The name is looked up before the transaction opens, so an unknown kind is refused with
    // nothing written. The same name goes to the deduction and into the log row.
    const QString name = TDMSys::GetCentOperateKindName(kind);
    if (name.isEmpty())
        RaiseError(QStringLiteral("积分操作方式未定义"));
    // The booking on the points account and its CentOperateDetail row belong to one unit, so
    // neither is kept without the other.
    TransactionGuard unit(dbMemberPoints());
    int id = 0;
    Money signedPoints;
    // Points are added only when the kind does not have sign -1 and the number is not negative;
    // every other case is a deduction. A kind of sign 1 with -50 therefore takes 50 points, just
    // as a kind of sign -1 with 50 does.
    if (TDMSys::GetCentOperateKindSign(kind) != -1 && points >= Money()) {
        // Zero points or a missing card leave id at 0. Then nothing is booked, the log below is
        // skipped and the caller gets 0 back.
        if (cardId > 0 && points > Money())
            id = dm_DAO->AddCardPoints(cardId, QString(), points);
        signedPoints = points;
    } else {
        id = dm_DAO->DeductCardPoints(cardId, name, points.abs());
        // The deduction gets the bare amount while the log carries the sign: taking 50 points
        // passes 50 to DeductCardPoints and stores -50 in decOpCent.
        signedPoints = -points.abs();
    }
    if (id > 0) {
        // The balance is reached through the detail row just booked and not through cardId, so it
        // comes from the account that was really touched. It has to be read after the booking and
        // within the same unit.
        TDAOQuery after(dbMemberPoints(), QStringLiteral("select a.decMoneySurplus from Member_Account a"
                                             " inner join Member_AccountDetail d on d.intAccountID = a.intID"
                                             " where d.intID = :id"));
        after.bind(QStringLiteral("id"), id);
        after.open();
        const Money surplus = after.next() ? Money::fromVariant(after.value(0)) : Money();
        after.close();
        TDAOQuery row(
            dbMemberPoints(), QStringLiteral("insert into CentOperateDetail (intMemberCardID, vhrMemberCardNO,"
                                 " vhrMemberName, vhrMemberCardType, intADID, intOpMode, vhrOpModeName,"
                                 " decOpCent, decCentSurplus, dtmOpTime, intOpManID, vhrOpManName, UGUID,"
                                 " vhrShopName) values (:card, :cardNo, :member, :cardType, :detail, :kind,"
                                 " :name, :points, :surplus, :time, :manId, :man, :guid, :shop)"));
        row.bind(QStringLiteral("card"), cardId);
        row.bind(QStringLiteral("cardNo"), cardNo);
        row.bind(QStringLiteral("member"), memberName);
        row.bind(QStringLiteral("cardType"), cardTypeName);
        // intADID ties the log row to the account movement, the Member_AccountDetail row with this
        // intID.
        row.bind(QStringLiteral("detail"), id);
        row.bind(QStringLiteral("kind"), kind);
        row.bind(QStringLiteral("name"), name);
        row.bind(QStringLiteral("points"), signedPoints.toVariant());
        row.bind(QStringLiteral("surplus"), surplus.toVariant());
        row.bind(QStringLiteral("time"), DMSys->GetNow());
        row.bind(QStringLiteral("manId"), DMSys->CurrentUser().UserID.trimmed().toInt());
        row.bind(QStringLiteral("man"), DMSys->CurrentUser().UserName);
        row.bind(QStringLiteral("guid"), NewGuidString());
        row.bind(QStringLiteral("shop"), DMSys->GetShopName());
        row.execute();
    }
    unit.commit();
    return id;
}

void TDM_Model_Member::ClearCardPointsAccount(int cardId)
{
    const int account = dm_DAO->EnsureCardPointsAccount(cardId);
    // An id of 0 or less counts as no account and is refused before anything is emptied.
    if (account <= 0)
        RaiseError(QStringLiteral("积分账户不存在"));
    // A single bound id stands where the helper otherwise takes a sub-select, so one card and all
    // cards go through the same code.
    emptyAccounts(QStringLiteral(":account"), {{QStringLiteral("account"), account}});
}

void TDM_Model_Member::ClearAllPointsAccounts()
{
    // The type is the sole condition, with no card or shop in it, so every points account loses
    // its movements and its balance.
    emptyAccounts(QStringLiteral("select intID from Member_Account where intType = :type"),
                  {{QStringLiteral("type"), kPointsAccount}});
}

QStringList TDM_Model_Member::PointsOperationFields()
{
    // LoadPointsOperations uses each name twice, as a column of CentOperateDetail and as a key of
    // the table row, so a name added here must exist as a column there. ApplyPointsOperation does
    // not set vhrBillCode and intShopID in its insert.
    return {QStringLiteral("intID"),           QStringLiteral("vhrBillCode"),
            QStringLiteral("intMemberCardID"), QStringLiteral("vhrMemberCardNO"),
            QStringLiteral("vhrMemberName"),   QStringLiteral("vhrMemberCardType"),
            QStringLiteral("intADID"),         QStringLiteral("intOpMode"),
            QStringLiteral("vhrOpModeName"),   QStringLiteral("decOpCent"),
            QStringLiteral("decCentSurplus"),  QStringLiteral("dtmOpTime"),
            QStringLiteral("intOpManID"),      QStringLiteral("vhrOpManName"),
            QStringLiteral("UGUID"),           QStringLiteral("intShopID"),
            QStringLiteral("vhrShopName")};
}

void TDM_Model_Member::LoadPointsOperations(const QString& condition, QStandardItemModel* table)
{
    // Emptied before the card number is checked, so after a refusal the table does not go on
    // showing the rows of an earlier card.
    MemoryTable::Empty(table);
    const QString cardNo = Tvx_StrTools::GetEncodedParamValue(condition, QStringLiteral("CardNO")).trimmed();
    if (cardNo.isEmpty())
        RaiseError(QStringLiteral("卡号不能为空"));
    bool modeGiven = false;
    // toInt reports failure for empty or non-numeric text. modeGiven then stays false and the
    // operations of every mode are listed, while a plain "0" still counts as a mode.
    const int mode = Tvx_StrTools::GetEncodedParamValue(condition, QStringLiteral("OperateMode"))
                         .trimmed()
                         .toInt(&modeGiven);
    TDAOQuery q(dbMemberPoints(), QStringLiteral(
                          "select * from CentOperateDetail where intID > 0 and vhrMemberCardNO = :cardNo") +
                          (modeGiven ? QStringLiteral(" and intOpMode = :mode") : QString()) +
                          QStringLiteral(" order by intID"));
    q.bind(QStringLiteral("cardNo"), cardNo);
    // The :mode placeholder is in the statement only when a mode was given, so the bind follows
    // the same condition.
    if (modeGiven)
        q.bind(QStringLiteral("mode"), mode);
    q.open();
    const QStringList fields = PointsOperationFields();
    while (q.next()) {
        QVariantMap row;
        for (const QString& f : fields)
            row.insert(f, q.value(f));
        MemoryTable::Append(table, row);
    }
}

// ---------------------------------------------------------------- gifts

QString TDM_Model_Member::GetGiftSql()
{
    // Other methods append " and ..." or " order by ..." to this text, so it must keep ending in
    // an open where clause. Gifts that DeleteGift has set to status 0 drop out here for all of
    // them.
    return QStringLiteral("select * from Gift where intStatus > 0");
}

QString TDM_Model_Member::GetCentConvertGiftSql()
{
    return QStringLiteral("select * from CentConvertGift where intID > 0");
}

bool TDM_Model_Member::IsGiftUsedInConversion(int giftId)
{
    // One row is enough to prove the use, hence the limit.
    TDAOQuery q(dbMemberPoints(), QStringLiteral("select intID from CentConvertGift where intGiftID = :id limit 1"));
    q.bind(QStringLiteral("id"), giftId);
    q.open();
    return q.next();
}

bool TDM_Model_Member::DeleteGift(int giftId)
{
    TransactionGuard unit(dbMemberPoints());
    // The lookup goes through GetGiftSql, so a gift already retired with status 0 is not found and
    // a second call returns false. Nothing has been written at that point.
    TDAOQuery find(dbMemberPoints(), GetGiftSql() + QStringLiteral(" and intID = :id"));
    find.bind(QStringLiteral("id"), giftId);
    find.open();
    if (!find.next())
        return false;
    find.close();
    // A gift taken for points stays for the history of its conversions.
    TDAOQuery q(dbMemberPoints(), IsGiftUsedInConversion(giftId)
                          ? QStringLiteral("update Gift set intStatus = 0 where intID = :id")
                          : QStringLiteral("delete from Gift where intID = :id"));
    // Both statements name the gift by :id, so this one bind serves whichever was chosen.
    q.bind(QStringLiteral("id"), giftId);
    q.execute();
    unit.commit();
    return true;
}

void TDM_Model_Member::GetGiftPointsAndStock(int giftId, Money& points, Money& stock)
{
    TDAOQuery q(dbMemberPoints(), GetGiftSql() + QStringLiteral(" and intID = :id"));
    q.bind(QStringLiteral("id"), giftId);
    q.open();
    // When the gift is not found, points and stock keep the values they came in with, so the
    // caller has to set them beforehand.
    if (q.next()) {
        points = Money::fromVariant(q.value(QStringLiteral("decCentPrice")));
        stock = Money::fromVariant(q.value(QStringLiteral("decTotalAmount")));
    }
}

void TDM_Model_Member::DecreaseGiftStock(int giftId, Money quantity)
{
    // The subtraction happens in the database on the stored figure and not on one read earlier; an
    // empty stock counts as 0. A stock of 10 less a quantity of 3 leaves 7, and a gift of status 0
    // matches no row.
    TDAOQuery q(dbMemberPoints(),
                QStringLiteral("update Gift set decTotalAmount = coalesce(decTotalAmount, 0) - :quantity"
                               " where intStatus > 0 and intID = :id"));
    q.bind(QStringLiteral("quantity"), quantity.toVariant());
    q.bind(QStringLiteral("id"), giftId);
    q.execute();
}

void TDM_Model_Member::FillGiftLists(QStringList& names, QStringList& ids)
{
    TDAOQuery q(dbMemberPoints(), GetGiftSql() + QStringLiteral(" order by vhrName"));
    q.open();
    // Both lists grow in step, so names and ids appended here share their positions. Neither list
    // is cleared first; entries already in them stay in front.
    while (q.next()) {
        names << q.value(QStringLiteral("vhrName")).toString();
        ids << QString::number(q.value(QStringLiteral("intID")).toInt());
    }
}

// ---------------------------------------------------------------- card account history

QStringList TDM_Model_Member::AccountHistoryFields()
{
    // A history row fills either the three money columns or the three time columns, depending on
    // the kind of account, and the other three stay unset.
    return {
        QStringLiteral("dtmTime"),     QStringLiteral("vhrBillCode"),    QStringLiteral("decInMoney"),
        QStringLiteral("decOutMoney"), QStringLiteral("decSurplus"),     QStringLiteral("decInTime"),
        QStringLiteral("decOutTime"),  QStringLiteral("decTimeSurplus"), QStringLiteral("vhrOperateCategory"),
        QStringLiteral("vhrShopName")};
}

void TDM_Model_Member::LoadCardAccountHistory(int cardId, int accountId, QStandardItemModel* table, int& kind,
                                              TPickList& accounts)
{
    // The account list is rebuilt only when no account is given; with an accountId the caller's
    // list stays untouched.
    if (accountId <= 0 && cardId > 0) {
        accounts.clear();
        // First the card's own account. The test on sale type 3 also fails when the joined card
        // row is missing, because a comparison with null is not true, so such cards go on to the
        // account set below.
        TDAOQuery own(
            dbMemberPoints(), QStringLiteral("select a.intID, b.intSaleType from Member_Account a"
                                 " left join Member_CardInfo b on a.intMemberCardID = b.intID"
                                 " where a.intMemberCardID = :card and b.intSaleType <> 3 order by a.intID"));
        own.bind(QStringLiteral("card"), cardId);
        own.open();
        // Only the account with the lowest intID is taken, so this branch leaves exactly one entry
        // in the list.
        if (own.next()) {
            const int saleType = own.value(1).toInt();
            accounts.append(saleType == 1   ? QStringLiteral("卡金账户")
                            : saleType == 2 ? QStringLiteral("计次账户")
                                            : QString(),
                            own.value(0).toInt());
        } else {
            own.close();
            TDAOQuery set(
                dbMemberPoints(),
                QStringLiteral("select a.intAccountID, a.intAccountCate, b.vhrName from Card_AccountSet a"
                               " left join ProductItem b on a.intItemID = b.intID"
                               " where a.intCardID = :card order by a.intAccountCate, a.intID"));
            set.bind(QStringLiteral("card"), cardId);
            set.open();
            // Stored-value accounts get a fixed label; the others are named after the product item
            // they are for.
            while (set.next())
                accounts.append(set.value(1).toInt() == int(CardAccountCategory::StoredValue)
                                    ? QStringLiteral("卡金账户")
                                    : set.value(2).toString(),
                                set.value(0).toInt());
        }
        // The first entry is the one opened. An empty list gives 0, and if no account has that id,
        // kind stays 0 and the table empty.
        accountId = accounts.isEmpty() ? 0 : accounts.idAt(0);
    }

    MemoryTable::Empty(table);
    kind = 0;
    TDAOQuery account(dbMemberPoints(), QStringLiteral("select a.intType, b.intSaleType from Member_Account a"
                                           " left join Member_CardInfo b on a.intMemberCardID = b.intID"
                                           " where a.intID = :id"));
    account.bind(QStringLiteral("id"), accountId);
    account.open();
    if (account.next()) {
        // An empty intType must be told apart from a stored 0, since toInt gives 0 for both. Only
        // when it is empty does the card's sale type decide: empty with sale type 1 becomes kind
        // 1, empty with sale type 2 becomes kind 2.
        const bool typeEmpty = account.isNull(QStringLiteral("intType"));
        const int type = account.value(0).toInt();
        const int saleType = account.value(1).toInt();
        if ((typeEmpty && saleType == 1) || type == int(MemberAccountType::PackageStoredValue) ||
            type == int(MemberAccountType::CardMoney))
            kind = 1;
        else if (typeEmpty && saleType == 2)
            kind = 2;
        else if (type == int(MemberAccountType::PackageTimeItem))
            kind = 3;
        else if (type == int(MemberAccountType::Points))
            kind = 4;
        else if (type == int(MemberAccountType::MemberCredit))
            kind = 5;
    }
    account.close();
    // By now kind is set and the table is empty, so a caller that catches the error still learns
    // which kind of account it was.
    if (kind == 2)
        RaiseError(QStringLiteral("次卡没有账户明细"));
    // For kinds 0, 4 and 5 the caller gets the kind and an empty table.
    if (kind != 1 && kind != 3)
        return;

    const bool times = kind == 3;
    // The shop is that of the running program and not read from the movements, so each row shows
    // the same name.
    const QString shop = DMSys->GetShopName();
    // The balance column is summed up row by row, so the rows have to come in the order of their
    // ids. The loop reads by position: 4 is decAccountMoney and 5 is decAccountTime.
    TDAOQuery q(
        dbMemberPoints(),
        QStringLiteral("select dtmOPDateTime, vhrOPKey, vhrOPType, intProperty, decAccountMoney,"
                       " decAccountTime from Member_AccountDetail where intAccountID = :id order by intID"));
    q.bind(QStringLiteral("id"), accountId);
    q.open();
    Money running;
    while (q.next()) {
        const Money amount = Money::fromVariant(q.value(times ? 5 : 4));
        const int property = q.value(3).toInt();
        QString category = q.value(2).toString();
        Money in, out;
        // The direction lies in intProperty and not in the sign of the amount. An entry of 100, a
        // withdrawal of 30 and an undone booking of 20 give balances of 100, 70 and 70.
        if (property == 1) {
            in = amount;
            running += amount;
        } else if (property == -1) {
            out = amount;
            running -= amount;
        } else {
            // A booking undone (a bill backed out): what it took and what
            // went back both show; the balance stays as it was.
            category = QStringLiteral("(作废)") + category;
            in = amount;
            out = amount;
        }
        QVariantMap row{{QStringLiteral("dtmTime"), q.value(0)},
                        {QStringLiteral("vhrBillCode"), q.value(1)},
                        {QStringLiteral("vhrOperateCategory"), category},
                        {QStringLiteral("vhrShopName"), shop}};
        row.insert(times ? QStringLiteral("decInTime") : QStringLiteral("decInMoney"), amountOrEmpty(in));
        row.insert(times ? QStringLiteral("decOutTime") : QStringLiteral("decOutMoney"), amountOrEmpty(out));
        row.insert(times ? QStringLiteral("decTimeSurplus") : QStringLiteral("decSurplus"),
                   amountOrEmpty(running));
        MemoryTable::Append(table, row);
    }
}

// ---------------------------------------------------------------- top-up bill, withdrawal

QStringList TDM_Model_Member::TopUpBillFields()
{
    // The names are read from the query of LoadTopUpBill, except vhrPayMode, which is not a column
    // and is worked out there.
    return {QStringLiteral("intID"),
            QStringLiteral("vhrCode"),
            QStringLiteral("intMemberCardID"),
            QStringLiteral("vhrMemberCardNO"),
            QStringLiteral("vhrMemberCardType"),
            QStringLiteral("vhrMemberName"),
            QStringLiteral("decFUNDMoney"),
            QStringLiteral("decAccountMoney"),
            QStringLiteral("intTime"),
            QStringLiteral("decAccountSurplus"),
            QStringLiteral("intTimeSurplus"),
            QStringLiteral("vhrCreateMan"),
            QStringLiteral("dtmCreateTime"),
            QStringLiteral("intPayMode"),
            QStringLiteral("vhrPayMode")};
}

void TDM_Model_Member::LoadTopUpBill(int billId, QStandardItemModel* table)
{
    MemoryTable::Empty(table);
    // A bill may have several payment rows of type 2; the sub-select takes the one with the lowest
    // intID, so one bill gives one table row with one payment mode.
    TDAOQuery q(
        dbMemberPoints(), QStringLiteral("select a.*, (select p.intPayMode from Sale_BillPayDetails p where p.intType = 2"
                             " and p.intBillID = a.intID order by p.intID limit 1) as intPayMode"
                             " from SaveMoneyBill a where a.intID = :id"));
    q.bind(QStringLiteral("id"), billId);
    q.open();
    const QStringList fields = TopUpBillFields();
    while (q.next()) {
        QVariantMap row;
        for (const QString& f : fields)
            if (f != QLatin1String("vhrPayMode"))
                row.insert(f, q.value(f));
        // A bill with no such payment row has a null intPayMode, which toInt turns into 0, so the
        // name shown is the one for mode 0.
        row.insert(QStringLiteral("vhrPayMode"),
                   TDMSys::GetPayModeName(q.value(QStringLiteral("intPayMode")).toInt()));
        MemoryTable::Append(table, row);
    }
}

int TDM_Model_Member::AddWithdrawalDetail(int cardId, const QString& billCode, Money amount)
{
    // Finding the account, adding the row and bringing the balance into line are one unit; the
    // withdrawal counts only once the commit is reached.
    TransactionGuard unit(dbMemberPoints());
    const int account = dm_DAO->EnsureCardMoneyAccount(cardId);
    TLedgerDetail detail;
    detail.accountId = account;
    detail.dataType = toInt(AccountDetailType::Withdrawal);
    detail.opType = QStringLiteral("账户取款");
    detail.key = billCode;
    // The amounts below are handed over without a minus sign; this -1 makes them a withdrawal.
    // LoadCardAccountHistory puts such a row in the out column and lowers the running balance by
    // it.
    detail.property = -1;
    detail.fundMoney = amount.toVariant();
    detail.accountMoney = amount.toVariant();
    detail.opMan = DMSys->CurrentUser().UserName;
    detail.time = DMSys->GetNow();
    const int id = TLedgerBook(dbMemberPoints()).AddDetail(detail);
    // This must come after AddDetail, as the stored balances are to take in the new row, and
    // before the commit, so that row and balance are kept together.
    TDM_Member::StoredBalancesFollowRows(account);
    unit.commit();
    return id;
}
