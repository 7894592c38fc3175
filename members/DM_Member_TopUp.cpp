// The member module's top-ups, withdrawal records and the fields of their
// receipts.
#include "core/CommonFunctions.h"
#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/OwnWrites.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/dm_DAO_LedgerBook.h"
#include "core/vx_StrTools.h"
#include "devices/dm_BankPosMachine.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemoryTable.h"

#include <QLocale>
#include <QPointer>
#include <QStandardItemModel>
#include <exception>
#include <optional>

namespace {

// Both the width codes are built to and the longest code nextCode() accepts. On text, SQL max()
// compares character by character, so the highest text is also the highest number only while codes
// share one width: "000100" sorts above "000099", but "100" would sort below "99".
constexpr int kCodeWidth = 6;
// The group both top-up paths hand to StartBusinessDayRefresh() once their bill is committed.
constexpr int kCardMoneyGroup = 2;

// Queries and transaction guards here all take the connection from this one place. A guard covers
// just the statements that run on its own connection, so a query on another one would fall outside
// the unit.
QSqlDatabase dbMemberTopUp()
{
    return DMSys->Connection();
}

QDateTime now()
{
    return DMSys->GetNow();
}

// The user id is kept as text. A blank or non-numeric one converts to 0, and 0 is then what the
// bill or record stores as its creator.
int operatorId()
{
    return DMSys->CurrentUser().UserID.trimmed().toInt();
}

QString operatorNameMemberTopUp()
{
    return DMSys->CurrentUser().UserName;
}

// The highest code of a column + 1 in six digits; raises once they are used
// up rather than giving an empty or longer code.
QString nextCode(const QString& sql)
{
    TDAOQuery q(dbMemberTopUp(), sql);
    q.open();
    // max() over no matching rows still returns one row holding NULL, so the first code of a table
    // starts from an empty string, not from a missing row.
    const QString highest = q.next() ? q.value(0).toString().trimmed() : QString();
    q.close();
    const QString code = TDMSys::IncrementCode(highest, kCodeWidth);
    // With six digits in use, "999999" has no successor that fits. An empty or seven-character
    // result stops here, before a bill can be written under it.
    if (code.isEmpty() || code.size() > kCodeWidth)
        RaiseError(QStringLiteral("编码已用完(%1位),不能再生成新的编码").arg(kCodeWidth));
    return code;
}

// "1,234.50"
QString numberText(Money amount)
{
    // The locale is fixed so that receipts keep the comma for thousands and the dot for decimals
    // whatever the desktop's regional settings are.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(amount.toDouble(), 'f', 2);
}

// The currency text of the receipts: "¥1,234.50".
QString currencyText(const QVariant& amount)
{
    return QStringLiteral("¥") + numberText(Money::fromVariant(amount));
}

// Copies the named columns of the query's current row, so the caller must have had a successful
// next() first. The map stays usable after the query is gone, which is what the print functions
// rely on.
QVariantMap readRow(TDAOQuery& q, const QStringList& fields)
{
    QVariantMap row;
    for (const QString& f : fields)
        row.insert(f, q.value(f));
    return row;
}

// Two-digit year: 5 March 2024, 14:07:09 prints as "24-03-05 14:07:09". A text that does not parse
// to a valid time prints as an empty string.
QString receiptTime(const QVariant& stored)
{
    return DbTime::fromText(stored.toString()).toString(QStringLiteral("yy-MM-dd HH:mm:ss"));
}

} // namespace

// ---------------------------------------------------------------- top-up

QString TDM_Member::NextTopUpBillCode()
{
    // The glob pattern matches text with a non-digit anywhere in it, so a code such as "A00012" is
    // left out and cannot become the highest. Empty and NULL codes drop out through the first
    // condition.
    return nextCode(QStringLiteral("select max(vhrCode) from SaveMoneyBill"
                                   " where vhrCode <> '' and vhrCode not glob '*[^0-9]*'"));
}

// Recalculates the account at once, inside whatever unit the caller has open, but holds back the
// AccountChanged signal until the commit, so listeners do not reload figures that may still be
// rolled back. Deposits and reversed card charges both end here. Without a data module or a
// positive account id it does nothing.
void TDM_Member::StoredBalancesFollowRows(int accountId)
{
    if (!dm_DAO || accountId <= 0)
        return;
    dm_DAO->RecalcAccount(accountId);
    // The callback may run after the data module has been destroyed. The QPointer then reads as
    // null and the signal is skipped.
    QPointer<Tdm_DAO> dao(dm_DAO);
    // The key carries the account id, such as "member/stored-balance/12", so several accounts
    // touched in one unit, as in ReverseCardCharge(), each register under their own key.
    TransactionGuard::afterCommit(
        db(),
        [dao, accountId] {
            if (dao)
                emit dao->AccountChanged(accountId);
        },
        QStringLiteral("member/stored-balance/%1").arg(accountId));
}

// Returns the id of the ledger detail, or 0 with the reason in message. For a money card balance
// and newBalance both end up as the balance after the deposit. For a times card balance stays as
// read, newBalance is not set, and timeSurplus and timesGiven carry the result. The refusals all
// come before the first write.
int TDM_Member::DepositToCard(int cardId, const QString& billCode, Money credited, Money paid, Money& balance,
                              int& timeSurplus, Money& newBalance, int& timesGiven, QString& message)
{
    message.clear();
    timesGiven = 0;
    TDAOQuery card(dbMemberTopUp(), GetMemberCardSql() + QStringLiteral(" and a.intID = :id"));
    card.bind(QStringLiteral("id"), cardId);
    card.open();
    if (!card.next()) {
        message = QStringLiteral("会员卡不存在");
        return 0;
    }
    if (card.value(QStringLiteral("intStatus")).toInt() == 1) {
        message = QStringLiteral("会员卡被禁用");
        return 0;
    }
    balance = Money::fromVariant(card.value(QStringLiteral("Balance")));
    int saleType = card.value(QStringLiteral("intSaleType")).toInt();
    // A card whose sale type is NULL or 0 is handled as a money card.
    if (saleType == 0)
        saleType = toInt(CardSaleType::Money);
    const bool timeCard = saleType == toInt(CardSaleType::Times);
    const Money timeMoney = Money::fromVariant(card.value(QStringLiteral("decTimeMoney")));
    const Money timeRate = Money::fromVariant(card.value(QStringLiteral("decTimeRate")));
    timeSurplus = card.value(QStringLiteral("intTime")).toInt();
    card.close();
    // The card's ratio reads "decTimeRate times for decTimeMoney". The money part is the divisor
    // further down, so zero must be refused here; a zero times part would take the money and give
    // nothing.
    if (timeCard && timeMoney.isZero()) {
        message = QStringLiteral("次卡比的金额为0");
        return 0;
    }
    if (timeCard && timeRate.isZero()) {
        message = QStringLiteral("次卡比的次数为0");
        return 0;
    }

    TDAOQuery accounts(
        dbMemberTopUp(),
        QStringLiteral("select intID, intStatus from Member_Account where intMemberCardID = :id"));
    accounts.bind(QStringLiteral("id"), cardId);
    accounts.open();
    // Pairs of account id and status. The rows are collected first so that none, one and several
    // accounts can be told apart and the query is closed before anything is written.
    QList<std::pair<int, int>> found;
    while (accounts.next())
        found << std::pair(accounts.value(0).toInt(), accounts.value(1).toInt());
    accounts.close();
    if (found.isEmpty()) {
        message = QStringLiteral("会员卡帐户未创建");
        return 0;
    }
    // With two accounts there is no rule for which one gets the money, so the deposit is refused
    // instead of picking one.
    if (found.size() > 1) {
        message = QStringLiteral("会员帐户不唯一");
        return 0;
    }
    if (found.first().second == 1) {
        message = QStringLiteral("会员帐户被禁用");
        return 0;
    }

    // TopUpCard() already holds a unit on this connection, so this one is a savepoint inside it.
    // Its commit keeps the deposit as part of the outer unit, which can still roll everything
    // back.
    TransactionGuard unit(dbMemberTopUp(), TransactionGuard::Savepoint);
    // Times are paid times rate divided by money, cut down to a whole number. At 10 times for
    // 100.00, a payment of 255.00 gives 25.50 and so 25 times; the division by Money::Scale drops
    // the fraction.
    if (timeCard) {
        if (!(paid > Money())) {
            message = QStringLiteral("实际存款金额不正确");
            return 0;
        }
        // The whole blocks of times the money buys.
        timesGiven = int(paid.mulRatio(timeRate.raw(), timeMoney.raw()).raw() / Money::Scale);
        timeSurplus += timesGiven;
        // Writes the new total, not an increment, so it depends on intTime being unchanged since
        // it was read at the top of this method.
        TDAOQuery times(dbMemberTopUp(),
                        QStringLiteral("update Member_CardInfo set intTime = :time where intID = :id"));
        times.bind(QStringLiteral("time"), timeSurplus);
        times.bind(QStringLiteral("id"), cardId);
        times.execute();
        // A times card ignores the credited amount passed in: the ledger shows the money paid on
        // both sides. The parameter is a local copy, so TopUpCard() makes the same correction on
        // its bill.
        credited = paid;
    } else {
        balance += credited;
        newBalance = balance;
    }
    // fundMoney is what the customer paid and accountMoney what the card was credited. They differ
    // when a top-up carries a gift, for example 100.00 paid and 120.00 credited. The key ties the
    // detail to the bill code.
    TLedgerDetail detail;
    detail.accountId = found.first().first;
    detail.dataType = toInt(AccountDetailType::Deposit);
    detail.opType = QStringLiteral("账户充值");
    detail.key = billCode;
    detail.property = timeCard ? 0 : 1;
    detail.fundMoney = paid.toVariant();
    detail.accountMoney = credited.toVariant();
    detail.accountTime = timesGiven;
    detail.opMan = operatorNameMemberTopUp();
    detail.time = now();
    const int id = TLedgerBook(dbMemberTopUp()).AddDetail(detail);
    // A times card's holding was updated directly above; a money card's stored balance has to be
    // recalculated from its ledger rows, including the one just added.
    if (!timeCard)
        StoredBalancesFollowRows(found.first().first);
    unit.commit();
    return id;
}

// Inserts the bill as given and returns its row id; callers treat 0 or less as failure. It opens
// no unit of its own, so the callers hold one that keeps bill, deposit and payment together.
int TDM_Member::WriteTopUpBill(const TTopUpBill& bill)
{
    TDAOQuery q(
        dbMemberTopUp(),
        QStringLiteral("insert into SaveMoneyBill (uGUID, vhrCode, intMemberCardID, vhrMemberCardNO,"
                       " vhrMemberCardType, vhrMemberName, intSaleType, decFUNDMoney, decAccountMoney,"
                       " intTime, decFundSurplus, decAccountSurplus, intTimeSurplus, intCreateManID,"
                       " vhrCreateMan, dtmCreateTime, dtmBillDate) values (:guid, :code, :card, :cardNo,"
                       " :cardType, :member, :saleType, :fund, :money, :times, :fundSurplus,"
                       " :accountSurplus, :timeSurplus, :manId, :man, :time, :billDate)"));
    q.bind(QStringLiteral("guid"), NewGuidString());
    q.bind(QStringLiteral("code"), bill.Code);
    q.bind(QStringLiteral("card"), bill.CardId);
    q.bind(QStringLiteral("cardNo"), bill.CardNo);
    q.bind(QStringLiteral("cardType"), bill.CardType);
    q.bind(QStringLiteral("member"), bill.MemberName);
    q.bind(QStringLiteral("saleType"), bill.SaleType);
    q.bind(QStringLiteral("fund"), bill.Paid.toVariant());
    q.bind(QStringLiteral("money"), bill.Credited.toVariant());
    q.bind(QStringLiteral("times"), bill.Times);
    q.bind(QStringLiteral("fundSurplus"), bill.FundSurplus.toVariant());
    q.bind(QStringLiteral("accountSurplus"), bill.AccountSurplus.toVariant());
    q.bind(QStringLiteral("timeSurplus"), bill.TimeSurplus);
    q.bind(QStringLiteral("manId"), operatorId());
    q.bind(QStringLiteral("man"), operatorNameMemberTopUp());
    q.bind(QStringLiteral("time"), bill.CreateTime);
    // The bill date is stored as midnight of its day. An invalid date is bound as a null value,
    // not as an invalid time.
    q.bind(QStringLiteral("billDate"), bill.BillDate.isValid() ? QVariant(bill.BillDate.startOfDay())
                                                               : QVariant(QMetaType(QMetaType::QString)));
    q.execute();
    return int(q.lastInsertId());
}

// Charges the bank terminal when the payment is by bank card, above zero, and a terminal is
// enabled; otherwise the sale comes back without Made being set. The result has to reach
// TopUpCard() or be voided, since the customer's money has already moved.
TDM_Member::TTopUpBankSale TDM_Member::MakeTopUpBankSale(int payMode, Money paid, const QString& billCode)
{
    TTopUpBankSale sale;
    if (payMode != toInt(PayMode::BankCard) || !(paid > Money()) || !dm_BankPosMachine ||
        !dm_BankPosMachine->IsEnabled())
        return sale;
    // A terminal sale cannot be undone by a database rollback, and its records must not hang on a
    // unit that may fail, so an open unit on this connection is refused before the terminal is
    // contacted.
    if (TransactionGuard::isOpen(dbMemberTopUp()))
        RaiseError(QStringLiteral("银行卡消费不能在未完成的数据保存中进行"));
    // The terminal needs a bill code before the bill exists. The code is not reserved by this,
    // which is why TopUpCard() compares it again inside its unit.
    sale.BillCode = billCode.isEmpty() ? NextTopUpBillCode() : billCode;
    sale.Amount = paid;
    sale.RecordId = dm_BankPosMachine->Consume(sale.BillCode, paid);
    // Set after Consume() has returned, so an exception from the terminal leaves no sale behind to
    // void.
    sale.Made = true;
    return sale;
}

// Runs while a save is already failing, so a standard exception from the terminal is not passed
// on. The cashier is told the amount and asked to cancel it on the terminal by hand. Without a
// completed sale it does nothing.
void TDM_Member::VoidTopUpBankSale(const TTopUpBankSale& sale)
{
    if (!sale.Made || !dm_BankPosMachine)
        return;
    try {
        dm_BankPosMachine->CancelConsume(sale.BillCode, sale.Amount);
    } catch (const std::exception& e) {
        Messenger().showMessage(QStringLiteral("保存未完成,银行卡消费%1元撤销失败,请在Pos机上撤销: ")
                                    .arg(sale.Amount.toString()) +
                                ErrorText(e));
    }
}

// The sale is captured by value because the rollback may run after the caller's object has gone
// out of scope.
void TDM_Member::VoidTopUpBankSaleOnRollback(const TTopUpBankSale& sale)
{
    if (sale.Made)
        TransactionGuard::onRollback(dbMemberTopUp(), [sale] { VoidTopUpBankSale(sale); });
}

// Runs in a fixed order: terminal sale, unit, bill code, member credit, deposit, bill, payment
// detail, points, commit. Each return of false comes before the commit, so the unit rolls back and
// takes the earlier steps with it. A sale made here is voided by that rollback; one passed in as
// bankSale stays the caller's to void. billId is set after the commit and is 0 on failure.
bool TDM_Member::TopUpCard(const QStandardItemModel* cardTable, int row, int times, Money credited,
                           Money paid, int payMode, Money bonusPoints, const QStringList* depositLines,
                           int& billId, QString& message, const TTopUpBankSale* bankSale)
{
    billId = 0;
    message.clear();
    // A pay mode below 1 counts as not chosen and is booked as cash.
    if (payMode < 1)
        payMode = toInt(PayMode::Cash);
    auto field = [&](const char* name) { return MemoryTable::Value(cardTable, row, QLatin1String(name)); };
    TTopUpBill bill;
    const int memberId = field("MemberID").toInt();
    bill.CardId = field("ID").toInt();
    bill.CardNo = field("CardNO").toString();
    bill.CardType = field("CardTypeName").toString();
    bill.MemberName = field("MemberName").toString();
    bill.SaleType = field("SaleType").toInt();
    const Money pointsBefore = Money::fromVariant(field("JF"));
    bill.Paid = paid;
    bill.Credited = credited;
    bill.Times = times;

    // The terminal exchange comes first: no unit is open while the cashier
    // waits for the terminal, and the terminal's records are committed on
    // their own.
    TTopUpBankSale own;
    if (!bankSale)
        own = MakeTopUpBankSale(payMode, paid);
    const TTopUpBankSale& sale = bankSale ? *bankSale : own;
    // Optional, so that opening the unit can sit in a try block while the unit itself lives until
    // the end of the method.
    std::optional<TransactionGuard> unit;
    try {
        unit.emplace(dbMemberTopUp());
    } catch (...) {
        // The terminal has been charged but no rollback handler is registered yet, so a unit that
        // fails to open must void the sale directly.
        if (!bankSale)
            VoidTopUpBankSale(own);
        throw;
    }
    // From here on a rollback voids the sale, whether it comes from a return of false or from an
    // exception.
    if (!bankSale)
        VoidTopUpBankSaleOnRollback(own);
    // A bill of this program's desk that holds the card follows the top-up.
    TOwnWrite ownWrite(dbMemberTopUp(), {{QStringLiteral("Member_CardInfo"), bill.CardId}},
                       QStringLiteral("充值"));
    bill.Code = NextTopUpBillCode();
    // If the terminal was charged under "000042" and another desk saved that code in the meantime,
    // the next code is now "000043". Saving would leave the bill and the terminal's record under
    // different codes, so the top-up is refused.
    if (sale.Made && bill.Code != sale.BillCode) {
        message = QStringLiteral("充值单号%1已被其他收银台使用,请重新充值").arg(sale.BillCode);
        return false;
    }

    int creditDetail = 0;
    // Paying on member credit books the amount as the member's debt first; the detail id is kept
    // so that the payment row can refer to it.
    if (payMode == toInt(PayMode::MemberCredit)) {
        creditDetail = dm_DAO->ChargeMemberCredit(memberId, bill.Code, paid, false);
        if (creditDetail < 1) {
            message = QStringLiteral("会员挂账失败");
            return false;
        }
    }

    int depositDetail = 0;
    // A package card can be credited line by line over its accounts. In that case there is no
    // single deposit detail, and depositDetail stays 0 in the payment row.
    if (bill.SaleType == toInt(CardSaleType::Package)) {
        if (depositLines && !depositLines->isEmpty())
            dm_DAO->DepositToCardAccounts(bill.CardId, bill.Code, *depositLines);
        else
            depositDetail = dm_DAO->DepositToCardMoney(bill.CardId, bill.Code, credited, paid);
    } else {
        Money balance, newBalance;
        int timeSurplus = 0, timesGiven = 0;
        depositDetail = DepositToCard(bill.CardId, bill.Code, credited, paid, balance, timeSurplus,
                                      newBalance, timesGiven, message);
        // DepositToCard() has already put the reason into message.
        if (depositDetail < 1)
            return false;
        // The bill takes the figures the deposit worked out, not those passed in: a times card
        // gets the times bought and the total left. Other cards carry no times, and both surplus
        // fields hold the new balance, so 50.00 plus 120.00 credited gives 170.00 in each.
        if (bill.SaleType == toInt(CardSaleType::Times)) {
            bill.Times = timesGiven;
            bill.Credited = paid;
            bill.AccountSurplus = balance;
            bill.TimeSurplus = timeSurplus;
        } else {
            bill.Times = 0;
            bill.FundSurplus = newBalance;
            bill.AccountSurplus = balance;
        }
    }

    bill.CreateTime = now();
    // The bill counts in the business day of its creation time, which DMSys decides and which need
    // not be the calendar day.
    bill.BillDate = DMSys->GetBusinessDateOf(bill.CreateTime);
    const int newBill = WriteTopUpBill(bill);
    if (newBill <= 0) {
        message = QStringLiteral("充值账单生成失败");
        return false;
    }

    // A top-up with nothing paid still has its bill but no payment row, so its receipt later finds
    // no pay mode.
    if (paid > Money()) {
        const int posRecord = sale.Made ? sale.RecordId : 0;
        if (dm_DAO->AddTopUpPayDetail(newBill, payMode, paid, depositDetail, creditDetail, posRecord) <= 0) {
            message = QStringLiteral("充值结算失败");
            return false;
        }
    }
    // The points held before come from the card table row passed in; they are not read again
    // inside the unit.
    if (bonusPoints > Money())
        TDM_Model_Member::ApplyPointsOperation(1, bill.CardId, bill.CardNo, bill.MemberName, bill.CardType,
                                               bonusPoints, pointsBefore);
    const QDateTime day = bill.BillDate.startOfDay();
    // Deferred so that the refresh reads committed figures and a rolled-back top-up triggers none.
    TransactionGuard::afterCommit(dbMemberTopUp(),
                                  [this, day] { StartBusinessDayRefresh(kCardMoneyGroup, day); });
    // Reached when all steps have succeeded; the early returns leave without marking the write as
    // done.
    ownWrite.Written();
    unit->commit();
    billId = newBill;
    return true;
}

// Writes just the bill and its payment row for a deposit that has already been booked. The caller
// supplies the code, the surplus figures and the deposit detail id, and no balance or times are
// changed here. As in TopUpCard(), false means the unit was not committed and billId stays 0.
bool TDM_Member::CreateTopUpBill(const QStandardItemModel* cardTable, int row, const QString& billCode,
                                 const QDateTime& billDate, int depositDetailId, Money credited, Money paid,
                                 Money accountSurplus, Money fundSurplus, int times, int timeSurplus,
                                 int payMode, int& billId, QString& message)
{
    billId = 0;
    message.clear();
    auto field = [&](const char* name) { return MemoryTable::Value(cardTable, row, QLatin1String(name)); };
    TTopUpBill bill;
    bill.Code = billCode;
    bill.CardId = field("ID").toInt();
    bill.CardNo = field("CardNO").toString();
    bill.CardType = field("CardTypeName").toString();
    bill.MemberName = field("MemberName").toString();
    bill.SaleType = field("SaleType").toInt();
    bill.Paid = paid;
    bill.Credited = credited;
    bill.Times = times;
    bill.FundSurplus = fundSurplus;
    bill.AccountSurplus = accountSurplus;
    bill.TimeSurplus = timeSurplus;
    bill.CreateTime = billDate;
    // The day the cashier chose is the day the bill counts in.
    bill.BillDate = billDate.date();

    TransactionGuard unit(dbMemberTopUp());
    const int newBill = WriteTopUpBill(bill);
    if (newBill <= 0) {
        message = QStringLiteral("充值账单生成失败");
        return false;
    }
    // The two zeros stand where TopUpCard() passes the member credit detail and the terminal
    // record; this path has neither.
    if (paid > Money() && dm_DAO->AddTopUpPayDetail(newBill, payMode, paid, depositDetailId, 0, 0) < 1) {
        message = QStringLiteral("充值结算失败");
        return false;
    }
    TransactionGuard::afterCommit(dbMemberTopUp(),
                                  [this, billDate] { StartBusinessDayRefresh(kCardMoneyGroup, billDate); });
    unit.commit();
    billId = newBill;
    return true;
}

// The handler is optional: with none set, a top-up is saved in the same way and no refresh runs.
void TDM_Member::StartBusinessDayRefresh(int group, const QDateTime& date)
{
    if (OnBusinessDayRefresh)
        OnBusinessDayRefresh(group, date);
}

// ---------------------------------------------------------------- withdrawal records

QString TDM_Member::NextWithdrawalBillCode()
{
    // Numbered from its own table, so a withdrawal and a top-up can carry the same code.
    return nextCode(QStringLiteral("select max(vhrBillCode) from Card_WithdrawalRecords"
                                   " where vhrBillCode <> '' and vhrBillCode not glob '*[^0-9]*'"));
}

// Inserts or updates one withdrawal record from an encoded parameter text and returns its id. It
// touches no balance or ledger row and opens no unit, so a caller that needs these to go together
// must hold one around the call.
int TDM_Member::SaveWithdrawalRecord(const QString& argumentText)
{
    auto text = [&](const char* name) {
        return Tvx_StrTools::GetEncodedParamValue(argumentText, QLatin1String(name));
    };
    // The text must be a number as a whole: "12" gives 12, while "12a", an empty value or one out
    // of range gives 0.
    auto integer = [&](const char* name) {
        bool ok = false;
        const int v = text(name).trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    // An amount that cannot be parsed is stored as zero, not refused.
    auto money = [&](const char* name) {
        Money m;
        return Money::parse(text(name).trimmed(), &m) ? m : Money();
    };
    QDateTime time = DbTime::fromText(text("dtmTime").trimmed());
    if (!time.isValid())
        time = now();
    // The day the record counts in: the bill date given, else the business
    // day of its time.
    QDateTime billDate = DbTime::fromText(text("dtmBillDate").trimmed());
    billDate = (billDate.isValid() ? billDate.date() : DMSys->GetBusinessDateOf(time)).startOfDay();

    const int id = integer("intID");
    bool exists = false;
    // An id that is given but not found leads to an insert, and the id returned is then the new
    // row's, not the one passed in.
    if (id > 0) {
        TDAOQuery find(dbMemberTopUp(),
                       QStringLiteral("select intID from Card_WithdrawalRecords where intID = :id"));
        find.bind(QStringLiteral("id"), id);
        find.open();
        exists = find.next();
    }
    // The update leaves intCreateManID and vhrCreateMan alone, so a record keeps its first creator
    // whoever changes it later. The placeholders :manId and :man therefore exist only in the
    // insert, and :id only in the update, which is why the binding below branches too.
    TDAOQuery q(
        dbMemberTopUp(),
        exists ? QStringLiteral("update Card_WithdrawalRecords set vhrBillCode = :code, intCardID = :card,"
                                " decMoney = :money, dtmTime = :time, uGUID = :guid, vhrCardNO = :cardNo,"
                                " vhrCardType = :cardType, vhrMemberName = :member, intSaleType = :saleType,"
                                " decFundSurplus = :fund, decAccountSurplus = :account,"
                                " intTimeSurplus = :times, dtmBillDate = :billDate where intID = :id")
               : QStringLiteral("insert into Card_WithdrawalRecords (vhrBillCode, intCardID, decMoney,"
                                " dtmTime, uGUID, vhrCardNO, vhrCardType, vhrMemberName, intSaleType,"
                                " decFundSurplus, decAccountSurplus, intTimeSurplus, dtmBillDate,"
                                " intCreateManID, vhrCreateMan) values (:code, :card, :money, :time, :guid,"
                                " :cardNo, :cardType, :member, :saleType, :fund, :account, :times, :billDate,"
                                " :manId, :man)"));
    q.bind(QStringLiteral("code"), text("vhrBillCode"));
    q.bind(QStringLiteral("card"), integer("intMemberCardID"));
    q.bind(QStringLiteral("money"), money("decMoney").toVariant());
    q.bind(QStringLiteral("time"), time);
    q.bind(QStringLiteral("guid"), text("uGUID"));
    q.bind(QStringLiteral("cardNo"), text("vhrCardNO"));
    q.bind(QStringLiteral("cardType"), text("vhrCardType"));
    q.bind(QStringLiteral("member"), text("vhrMemberName"));
    q.bind(QStringLiteral("saleType"), integer("intSaleType"));
    q.bind(QStringLiteral("fund"), money("decFundSurplus").toVariant());
    q.bind(QStringLiteral("account"), money("decAccountSurplus").toVariant());
    q.bind(QStringLiteral("times"), integer("intTimeSurplus"));
    q.bind(QStringLiteral("billDate"), billDate);
    if (exists) {
        q.bind(QStringLiteral("id"), id);
    } else {
        q.bind(QStringLiteral("manId"), operatorId());
        q.bind(QStringLiteral("man"), operatorNameMemberTopUp());
    }
    q.execute();
    return exists ? id : int(q.lastInsertId());
}

// ---------------------------------------------------------------- receipt fields

void TDM_Member::OpenTopUpPrintBill(int billId)
{
    // Cleared first, so a bill that is not found leaves an empty map and not the fields of the
    // bill printed before.
    m_topUpPrintBill.clear();
    // The pay mode comes from the bill's payment row with the lowest id. Without such a row it is
    // NULL and reads as 0 when the receipt is filled.
    TDAOQuery q(
        dbMemberTopUp(),
        QStringLiteral("select a.*, (select p.intPayMode from Sale_BillPayDetails p where p.intType = 2"
                       " and p.intBillID = a.intID order by p.intID limit 1) as intPayMode"
                       " from SaveMoneyBill a where a.intID = :id"));
    q.bind(QStringLiteral("id"), billId);
    q.open();
    if (q.next())
        m_topUpPrintBill = readRow(
            q, {QStringLiteral("vhrCode"), QStringLiteral("dtmCreateTime"), QStringLiteral("vhrMemberCardNO"),
                QStringLiteral("vhrMemberName"), QStringLiteral("vhrMemberCardType"),
                QStringLiteral("intSaleType"), QStringLiteral("decAccountMoney"), QStringLiteral("intTime"),
                QStringLiteral("decFUNDMoney"), QStringLiteral("intPayMode"),
                QStringLiteral("decAccountSurplus"), QStringLiteral("intTimeSurplus")});
}

void TDM_Member::OpenWithdrawalPrintRecord(int recordId)
{
    // Emptied before the lookup for the same reason as the top-up bill.
    m_withdrawalPrintRecord.clear();
    TDAOQuery q(dbMemberTopUp(), QStringLiteral("select * from Card_WithdrawalRecords where intID = :id"));
    q.bind(QStringLiteral("id"), recordId);
    q.open();
    if (q.next())
        m_withdrawalPrintRecord =
            readRow(q, {QStringLiteral("vhrBillCode"), QStringLiteral("dtmTime"), QStringLiteral("vhrCardNO"),
                        QStringLiteral("vhrMemberName"), QStringLiteral("vhrCardType"),
                        QStringLiteral("decMoney"), QStringLiteral("intSaleType"),
                        QStringLiteral("intTimeSurplus"), QStringLiteral("decAccountSurplus")});
}

// Works from the row OpenTopUpPrintBill() stored, so that must run first. With no bill loaded, or
// for a name not listed here, value is left as the caller passed it.
void TDM_Member::GetTopUpPrintField(const QString& name, QVariant& value)
{
    const QVariantMap& b = m_topUpPrintBill;
    if (b.isEmpty())
        return;
    const int saleType = b.value(QStringLiteral("intSaleType")).toInt();
    // Cards that are neither money nor package cards are printed as times cards. A package card
    // shows its top-up as money, but its balance line is set to an empty text.
    const bool moneyCard = saleType == toInt(CardSaleType::Money);
    const bool packageCard = saleType == toInt(CardSaleType::Package);
    const int payMode = b.value(QStringLiteral("intPayMode")).toInt();
    if (name == QStringLiteral("单位名称"))
        value = DMSys->GetShopName();
    else if (name == QStringLiteral("单据号"))
        value = QStringLiteral("单据号:") + b.value(QStringLiteral("vhrCode")).toString();
    else if (name == QStringLiteral("充值时间"))
        value = QStringLiteral("充值时间:") + receiptTime(b.value(QStringLiteral("dtmCreateTime")));
    else if (name == QStringLiteral("会员卡号"))
        value = QStringLiteral("会员卡号:") + b.value(QStringLiteral("vhrMemberCardNO")).toString();
    else if (name == QStringLiteral("顾客姓名"))
        value = QStringLiteral("姓名:") + b.value(QStringLiteral("vhrMemberName")).toString();
    else if (name == QStringLiteral("卡类型"))
        value = QStringLiteral("卡类型:") + b.value(QStringLiteral("vhrMemberCardType")).toString();
    else if (name == QStringLiteral("充值金额"))
        // A package card is topped up with money: its bill holds no times.
        value =
            moneyCard || packageCard
                ? QStringLiteral("充值金额:") + currencyText(b.value(QStringLiteral("decAccountMoney")))
                : QStringLiteral("充值次数:") + QString::number(b.value(QStringLiteral("intTime")).toInt());
    else if (name == QStringLiteral("实收金额"))
        value =
            (payMode == toInt(PayMode::Cash) ? QStringLiteral("实收金额:") : QStringLiteral("结算金额:")) +
            currencyText(b.value(QStringLiteral("decFUNDMoney")));
    else if (name == QStringLiteral("结算方式"))
        value = QStringLiteral("结算方式:") + TDMSys::GetPayModeName(payMode);
    else if (name == QStringLiteral("卡余额"))
        value = moneyCard
                    ? QStringLiteral("余额:") + currencyText(b.value(QStringLiteral("decAccountSurplus")))
                : packageCard ? QString()
                              : QStringLiteral("剩余次数:") +
                                    QString::number(b.value(QStringLiteral("intTimeSurplus")).toInt());
    else if (name == QStringLiteral("联系地址"))
        value = QStringLiteral("地址:") + DMSys->GetShopAddress();
}

// Needs OpenWithdrawalPrintRecord() first and leaves value alone in the same cases as the top-up
// version. The balance line differs: here a times card shows the times left and all other types,
// package cards included, show the account balance.
void TDM_Member::GetWithdrawalPrintField(const QString& name, QVariant& value)
{
    const QVariantMap& r = m_withdrawalPrintRecord;
    if (r.isEmpty())
        return;
    if (name == QStringLiteral("单位名称"))
        value = DMSys->GetShopName();
    else if (name == QStringLiteral("单据号"))
        value = QStringLiteral("单据号:") + r.value(QStringLiteral("vhrBillCode")).toString();
    else if (name == QStringLiteral("取款时间"))
        value = QStringLiteral("取款时间:") + receiptTime(r.value(QStringLiteral("dtmTime")));
    else if (name == QStringLiteral("会员卡号"))
        value = QStringLiteral("会员卡号:") + r.value(QStringLiteral("vhrCardNO")).toString();
    else if (name == QStringLiteral("顾客姓名"))
        value = QStringLiteral("姓名:") + r.value(QStringLiteral("vhrMemberName")).toString();
    else if (name == QStringLiteral("卡类型"))
        value = QStringLiteral("卡类型:") + r.value(QStringLiteral("vhrCardType")).toString();
    else if (name == QStringLiteral("取款金额"))
        value = QStringLiteral("取款金额:") + currencyText(r.value(QStringLiteral("decMoney")));
    else if (name == QStringLiteral("卡余额"))
        value = r.value(QStringLiteral("intSaleType")).toInt() == toInt(CardSaleType::Times)
                    ? QStringLiteral("剩余次数:") +
                          QString::number(r.value(QStringLiteral("intTimeSurplus")).toInt())
                    : QStringLiteral("余额:") + currencyText(r.value(QStringLiteral("decAccountSurplus")));
    else if (name == QStringLiteral("联系地址"))
        value = QStringLiteral("地址:") + DMSys->GetShopAddress();
}

// Afterwards GetTopUpPrintField() fills nothing until another bill is opened.
void TDM_Member::CloseTopUpPrintBill()
{
    m_topUpPrintBill.clear();
}

void TDM_Member::CloseWithdrawalPrintRecord()
{
    m_withdrawalPrintRecord.clear();
}
