/*
 * Moves money on and off a member card and writes the rows that go with it. The card row is first
 * copied into plain values, and the input checks run on that copy before any transaction. Then a
 * unit opens, the stored card is read again through TLoadedCard, the member module or the account
 * manager books the amount, and the record is saved. Commit comes last, so a return or exception
 * before it keeps none of the rows. The only state shared between calls is m_current, which
 * Deposit fills for the time EmitGains runs and AddTopUpGain reads.
 */
#include "cards/CardDepositWithdrawal.h"

#include "cards/AccountRecords.h"
#include "cards/LoadedCard.h"
#include "cards/dm_AccountMgr.h"
#include "core/CommonFunctions.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "core/dm_DAO.h"
#include "core/vx_StrTools.h"
#include "members/DM_Member.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"

#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <exception>
#include <optional>

namespace {

constexpr int kCardMoneyGroup = 2;
// Operation kind written in the card operation record. It is a separate value from kTopUpGainKind,
// which marks the commission rows, although both are 2.
constexpr int kTopUpOperation = 2;

QSqlDatabase dbCardDepositWithdrawal()
{
    return DMSys->Connection();
}

// Snapshot of the card row as it was loaded. It is not refreshed after a booking, and Withdraw
// relies on that to work out what was really taken.
struct CardValues
{
    int id = 0, memberId = 0, cardTypeId = 0, saleType = 0, status = 0, time = 0;
    QString cardTypeName, memberName;
    Money timeMoney, balance, withdrawable;
    double timeRate = 0;
};

CardValues cardValues(const QStandardItemModel* card, int row)
{
    auto field = [&](const char* name) { return MemoryTable::Value(card, row, QLatin1String(name)); };
    CardValues c;
    c.id = field("ID").toInt();
    c.memberId = field("MemberID").toInt();
    c.cardTypeId = field("CardTypeID").toInt();
    c.saleType = field("SaleType").toInt();
    c.status = field("Status").toInt();
    c.time = field("Time").toInt();
    c.cardTypeName = field("CardTypeName").toString();
    c.memberName = field("MemberName").toString();
    c.timeMoney = Money::fromVariant(field("TimeMoney"));
    c.timeRate = field("TimeRate").toDouble();
    c.balance = Money::fromVariant(field("Balance"));
    c.withdrawable = Money::fromVariant(field("FundSurplus2"));
    return c;
}

// Inside the withdrawal's unit: the card is as the operator saw it. A sale,
// a top-up or another withdrawal on another workstation since the card was
// loaded refuses the withdrawal, also when the amount still fits: the
// operator decides on the balance as it is now, and the slip states what is
// left of it.
void requireBalanceAsLoaded(const TLoadedCard& loaded, Money amount)
{
    // This read raises by itself when the card's status has changed, so the code below deals with
    // the balance alone.
    const TLoadedCard::TState stored = loaded.RequireStatus();
    if (stored.balance == loaded.Loaded().balance)
        return;
    const QString asked = QStringLiteral("本次取款") + amount.toString(2);
    // CompareMoney answers 3 when the first amount is below the second. With 500.00 loaded, 450.00
    // stored and 300.00 asked, the amount fits but the exception is still raised, with the text
    // that asks for a check. Only an amount that doesn't fit gets the shortfall.
    const bool fits = TDMSys::CompareMoney(stored.balance, amount) != 3;
    throw EChangedElsewhere(TLoadedCard::BalanceChangedText(
        stored.balance,
        asked + (fits ? QStringLiteral("，请核对后再取款")
                      : QStringLiteral("，余额不足") + (amount - stored.balance).toString(2))));
}

} // namespace

namespace {

// Commas are dropped wherever they stand, so "1,234.5" and "12,34.5" both read as 1234.5. Blank
// text is refused here, before Money::parse.
bool parseNumber(const QString& text, Money& value)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    return !t.isEmpty() && Money::parse(t, &value);
}

} // namespace

bool TCardDepositWithdrawal::ParseAmount(const QString& text, Money& amount)
{
    // Parsed into a local first, so the caller's amount stays as it was when the text is refused.
    Money typed;
    if (!parseNumber(text, typed))
        return false;
    amount = typed.rounded2();
    return true;
}

QString TCardDepositWithdrawal::MoneyText(Money amount)
{
    return QStringLiteral("¥") + amount.toGroupedString(2);
}

// ---------------------------------------------------------------- deposit

bool TCardDepositWithdrawal::Deposit(const QStandardItemModel* card, int row, const TDepositInput& in,
                                     TDepositResult& result, QString& message)
{
    result = {};
    message.clear();
    const CardValues c = cardValues(card, row);
    if (c.status == 1) {
        message = QStringLiteral("会员卡已经禁用");
        return false;
    }
    const bool packageCard = c.saleType == toInt(CardSaleType::Package);
    const bool timeCard = c.saleType == toInt(CardSaleType::Times);

    // A package card may take money without payment (a gift).
    Money paid;
    // hasPaid is false for blank and for malformed text alike, which is why the package card check
    // below looks at the text again. Rounding comes before the comparison: "0.004" becomes 0.00
    // and is refused for a card that must be paid.
    const bool hasPaid = ParseAmount(in.paidText, paid);
    if (!packageCard && (!hasPaid || !(paid > Money()))) {
        message = QStringLiteral("请输入存款实收金额");
        return false;
    }
    // For a package card blank text and "0" both pass as a gift, while "abc" or "-5" is refused.
    if (packageCard && (in.paidText.trimmed().isEmpty() ? false : !hasPaid || paid.isNegative())) {
        message = QStringLiteral("请输入存款实收金额");
        return false;
    }
    if (!hasPaid)
        paid = Money();

    Money credited;
    if (!ParseAmount(in.creditedText, credited)) {
        message = QStringLiteral("请输入充值金额");
        return false;
    }
    // A count card has to pass this check too, although its credited amount is replaced by the
    // paid one further down.
    if (!(credited > Money())) {
        message = QStringLiteral("卡充值金额必须大于0");
        return false;
    }

    // Points keep the ledger's four decimals.
    Money bonus;
    // Unreadable bonus text counts as no bonus and doesn't stop the deposit.
    if (!parseNumber(in.bonusText, bonus))
        bonus = Money();
    int times = 0;
    if (timeCard) {
        // Anything but zero is refused here, a negative bonus included. For the other card types a
        // negative bonus is turned into zero below.
        if (!bonus.isZero()) {
            message = QStringLiteral("次卡不能送积分");
            return false;
        }
        credited = paid;
        // Must stay ahead of TimesForPaid, which works out the number of times from this amount.
        if (c.timeMoney.isZero()) {
            message = QStringLiteral("次卡比的金额为0");
            return false;
        }
        times = TMemberCardIssue::TimesForPaid(paid, c.timeMoney, c.timeRate);
    }
    if (!(bonus > Money()))
        bonus = Money();

    // Member credit is charged only with an administrator's consent when
    // the shop asks for it, as at card issue.
    if (in.payMode == toInt(PayMode::MemberCredit) && DM_Member && DM_Member->NeedVerifyMemberCredit() &&
        !(AdminCheck && AdminCheck(QStringLiteral("验证会员挂账")))) {
        message = QStringLiteral("验证失败");
        return false;
    }

    // Still outside the unit, so an exception from this check is turned into the message.
    // Exceptions raised inside the unit further down go on to the caller.
    try {
        if (!dm_AccountMgr->CheckDepositAllowed(c.id, message))
            return false;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
        return false;
    }

    // A package card's gift (nothing paid) goes on its stored value as a
    // deposit line: the stored-value deposit books only paid money.
    QStringList giftLines;
    if (packageCard && paid.isZero()) {
        TCardDepositLine line{QString()};
        line.Set(TCardDepositLine::StoredValueItem, Money(), credited, Money());
        giftLines << line.Text();
    }

    // The bank-card sale is made before the unit opens; the unit's rollback
    // voids it.
    const TDM_Member::TTopUpBankSale sale = TDM_Member::MakeTopUpBankSale(in.payMode, paid);
    {
        // The optional lets the opening stand in its own try block while the guard lives on to the
        // end of the outer one.
        std::optional<TransactionGuard> unit;
        try {
            unit.emplace(dbCardDepositWithdrawal());
        } catch (...) {
            // No unit exists yet, so no rollback would void the sale. It has to be done by hand
            // before the exception goes on.
            TDM_Member::VoidTopUpBankSale(sale);
            throw;
        }
        // Registered before the first step that can fail, so that leaving the block without a
        // commit voids the bank sale as well.
        TDM_Member::VoidTopUpBankSaleOnRollback(sale);
        // Money on a card that another workstation returned or lost since
        // it was loaded would lie on a card nobody uses.
        TLoadedCard(card, row).RequireStatus();
        int billId = 0;
        if (!DM_Member->TopUpCard(card, row, times, credited, paid, in.payMode, bonus,
                                  giftLines.isEmpty() ? nullptr : &giftLines, billId, message, &sale))
            return false;
        const int operateId =
            dm_DAO->AddCardOperateRecord(c.id, kTopUpOperation, paid, in.cardNo, c.cardTypeName);
        // Must be filled before EmitGains runs: AddTopUpGain receives only the commission values
        // and takes the paid amount and the card from here.
        m_current = {true, c.id, in.cardNo, c.cardTypeName, paid};
        // Ends the commission window on a normal exit and on an exception from EmitGains alike.
        // Calls to AddTopUpGain after that do nothing.
        struct Reset
        {
            TCurrent& current;
            ~Reset() { current.active = false; }
        } reset{m_current};
        if (EmitGains)
            EmitGains(operateId);
        unit->commit();
        // The ids are handed out only after the commit. A refused deposit leaves the result as it
        // was cleared on entry, without ids of rows that were rolled back.
        result.billId = billId;
        result.operateRecordId = operateId;
    }
    result.credited = credited;
    result.times = times;
    result.memberName = c.memberName;
    message = QStringLiteral("会员【%1】的【%2】号卡,本次成功存款【%3】元")
                  .arg(c.memberName, in.cardNo, MoneyText(credited));
    return true;
}

void TCardDepositWithdrawal::AddTopUpGain(int operateRecordId, int kind, Money fixed, double rate,
                                          int employeeId)
{
    // The rows are written with kTopUpGainKind whatever kind the caller passes.
    Q_UNUSED(kind);
    // A row without an employee, or one that arrives while no deposit is being booked, is dropped
    // silently.
    if (!m_current.active || employeeId <= 0)
        return;
    dm_DAO->AddCardOperateGainDetail(operateRecordId, kTopUpGainKind, m_current.paid, fixed, rate,
                                     m_current.cardTypeName, m_current.cardNo, m_current.cardId, employeeId);
}

void TCardDepositWithdrawal::GetEmployeeTopUpGain(int cardTypeId, int employeeId, double& rate, Money& fixed)
{
    // Cleared first, so values from an earlier call can't be taken for this employee's commission.
    rate = 0;
    fixed = Money();
    dm_DAO->GetEmployeeCardTypeGain(cardTypeId, employeeId, kTopUpGainKind, &rate, &fixed);
}

// ---------------------------------------------------------------- withdrawal

bool TCardDepositWithdrawal::Withdraw(const QStandardItemModel* card, int row, const QString& cardNo,
                                      const QString& amountText, int& recordId, QString& message)
{
    recordId = 0;
    message.clear();
    const CardValues c = cardValues(card, row);
    if (c.status == 1) {
        message = QStringLiteral("会员卡已经禁用");
        return false;
    }
    if (c.saleType == toInt(CardSaleType::Times)) {
        message = QStringLiteral("会员卡为次卡,不能取款");
        return false;
    }
    if (!DM_Member->CardTypeAllowsWithdrawal(c.cardTypeId)) {
        message = QStringLiteral("该卡类型不能取款");
        return false;
    }
    // The amount is taken in cents: it is compared as rounded.
    Money amount;
    // The check sees the rounded amount: "0.004" becomes 0.00 and is refused, "0.005" becomes 0.01
    // and goes on.
    if (!ParseAmount(amountText, amount) || !(amount > Money())) {
        message = QStringLiteral("取款金额必须大于零");
        return false;
    }
    // With 50.00 withdrawable, 80.00 is refused and 50.00 passes. This uses the figure loaded with
    // the card; the stored balance is compared later, inside the unit.
    if (TDMSys::CompareMoney(c.withdrawable, amount) == 3) {
        message = QStringLiteral("可取金额不足");
        return false;
    }
    try {
        if (!dm_AccountMgr->CheckWithdrawalAllowed(c.id, message))
            return false;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
        return false;
    }

    // Starts the refresh from its destructor, so success, refusal and exception are all covered
    // once reached is set. It holds a reference and therefore sees the flag as it stands on exit.
    struct Refresh
    {
        const bool& reached;
        ~Refresh()
        {
            if (reached && DM_Member)
                DM_Member->StartBusinessDayRefresh(kCardMoneyGroup, DMSys->GetBusinessDate().startOfDay());
        }
    };
    bool reached = false;
    // Declared before the unit so that it is destroyed after it: the refresh starts when the
    // transaction has already been committed or rolled back.
    Refresh refresh{reached};
    TransactionGuard unit(dbCardDepositWithdrawal());
    const TLoadedCard loaded(card, row);
    // Has to come before the booking. The amount taken is later computed from the loaded balance,
    // which is right only if that equals the stored one.
    requireBalanceAsLoaded(loaded, amount);
    const QString code = DM_Member->NextWithdrawalBillCode();
    reached = true;
    // The booking takes the whole balance where the amount meets it at the
    // cent (the amount shown as withdrawable); the record states what is
    // left as the card now shows it.
    int detail = 0;
    // A package card's money is booked by the account manager, other cards' through the member
    // controller. Either way a detail id not above 0 means that nothing was booked.
    if (c.saleType == toInt(CardSaleType::Package))
        detail = dm_AccountMgr->WithdrawFromCardMoney(c.id, code, amount);
    else
        detail = MemberController->AddWithdrawalDetail(c.id, code, message,
                                                       dm_DAO->CardMoneyWithdrawal(c.id, amount));
    if (detail <= 0)
        return false;
    // Read again after the booking to see its real effect. With a balance of 100.004 and 100.00
    // asked, the whole balance goes and taken is 100.004, not 100.00.
    const Money taken = c.balance - loaded.RequireStatus().balance;

    // The record is passed as encoded name and value pairs. decMoney states the amount asked for,
    // while both surplus values subtract what was really taken. intTimeSurplus can be the loaded
    // value because count cards were refused above.
    QString text;
    auto set = [&text](const char* name, const QString& value) {
        Tvx_StrTools::SetEncodedParamValue(text, QLatin1String(name), value);
    };
    set("vhrBillCode", code);
    set("intMemberCardID", QString::number(c.id));
    set("decMoney", amount.toString(2));
    set("dtmTime", DbTime::toText(DMSys->GetNow()));
    set("uGUID", NewGuidString());
    set("vhrCardNO", cardNo);
    set("vhrCardType", c.cardTypeName);
    set("vhrMemberName", c.memberName);
    set("intSaleType", QString::number(c.saleType));
    set("decFundSurplus", (c.withdrawable - taken).toString(2));
    set("decAccountSurplus", (c.balance - taken).toString(2));
    set("intTimeSurplus", QString::number(c.time));
    recordId = DM_Member->SaveWithdrawalRecord(text);
    // Returning before the commit undoes the booking too, so no money leaves the card without a
    // withdrawal record.
    if (recordId <= 0) {
        recordId = 0;
        return false;
    }
    unit.commit();
    // A text left by the earlier calls is kept for the operator; the standard one only fills a
    // gap.
    if (message.isEmpty())
        message = QStringLiteral("操作成功");
    return true;
}

// ---------------------------------------------------------------- append a top-up bill

bool TCardDepositWithdrawal::AppendTopUpBill(const QStandardItemModel* card, int row, const TAppendInput& in,
                                             int& billId, QString& message)
{
    billId = 0;
    message.clear();
    // A null card gives default values, whose memberId of 0 is refused by the next check. The row
    // is therefore not read from a null table.
    const CardValues c = card ? cardValues(card, row) : CardValues{};
    if (c.memberId <= 0) {
        message = QStringLiteral("没有会员卡信息");
        return false;
    }
    if (!in.billTime.isValid()) {
        message = QStringLiteral("单据时间不正确，请输入");
        return false;
    }
    const int times = c.saleType == toInt(CardSaleType::Times)
                          ? TMemberCardIssue::TimesForPaid(in.paid, c.timeMoney, c.timeRate)
                          : 0;
    TransactionGuard unit(dbCardDepositWithdrawal());
    if (!DM_Member->CreateTopUpBill(card, row, DM_Member->NextTopUpBillCode(), in.billTime,
                                    in.depositDetailId, in.credited, in.paid, in.accountSurplus,
                                    in.fundSurplus, times, in.timeSurplus, in.payMode, billId, message))
        return false;
    unit.commit();
    message = QStringLiteral("操作成功");
    return true;
}

// ---------------------------------------------------------------- card record

void TCardDepositWithdrawal::LoadCardRecord(int cardId, QStandardItemModel* table)
{
    // Must run first: it opens the rows that MemberCardByID hands to FillCardTable.
    DM_Member->OpenCardById(cardId);
    TDM_Member::FillCardTable(DM_Member->MemberCardByID(), table);
    // An empty table has no row to correct, and cards of other sale types keep the figures just
    // loaded.
    if (table->rowCount() < 1 ||
        MemoryTable::Value(table, 0, QStringLiteral("SaleType")).toInt() != toInt(CardSaleType::Package))
        return;
    // Both columns get the same value. Withdraw reads FundSurplus2 as the withdrawable amount, so
    // a package card can give back no more than this paid part.
    const QVariant v = TLoadedCard::PackagePaidPart(cardId).toVariant();
    for (const char* name : {"Balance", "FundSurplus2"}) {
        // Columns are found by their header text; a table without one of them is left alone there.
        for (int col = 0; col < table->columnCount(); ++col)
            if (table->headerData(col, Qt::Horizontal).toString() == QLatin1String(name))
                table->setData(table->index(0, col), v);
    }
}
