// Card types, top-up schemes and the accounts behind member cards.
//
// A money card has one stored-value account. A package card has several,
// listed in Card_AccountSet: a stored-value account (item -1), possibly a
// second money category (item -2) and one time-item account per service
// item bought as times. Account lines passed in and out are argument texts
// (see core/dm_DAO_Lines.h for their numbers).
#include "core/dm_DAO.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/SharedCodes.h"
#include "core/dm_DAO_LedgerBook.h"
#include "core/dm_DAO_LedgerRows.h"
#include "core/dm_DAO_Lines.h"
#include "core/dm_DAO_Unit.h"

#include <algorithm>
#include <vector>

using namespace DAOLines;

namespace {

// Texts handed to RaiseError. GetCardMoneyAccountID raises the first one both for a card id
// without a row and for a card on which no fitting account is found, so a caller cannot tell the
// two apart by the text.
const QString kNoMoneyAccount = QStringLiteral("该卡没有卡金账户");
const QString kItemOnCard = QStringLiteral("目标计次项目在本卡内已存在");
const QString kBadArguments = QStringLiteral("调用参数有误");
const QString kPartlyDone = QStringLiteral("操作未完全成功，可能有部分操作已完成");

// Item ids of the money categories in account lines and Card_AccountSet.
constexpr int kStoredValueItem = -1;
// accountOfItem has no branch for this id and returns 0 for it; categoryOfItem maps it to the
// second money category.
constexpr int kSecondMoneyItem = -2;

// Operation kinds of account lines.
constexpr int kOperateConsume = 1;
// ApplyAccountOperations and CancelAccountOperations raise kBadArguments for a kind other than
// these two. A line must keep its kind after it was applied, because the cancellation chooses its
// path by it.
constexpr int kOperateDeposit = 2;

// Whole hundredths of a unit (0.01) in the money type's raw value.
constexpr std::int64_t kCent = Money::Scale / 100;

// Field names inside the argument lines. GetFundModeSplit and GetCardTypeOpeningSplit write
// ItemID, Money, FundMoney and FundTime, the same fields that DepositToCardAccounts reads, so a
// renamed field has to change for writers and readers together.
const QString kItemID = QStringLiteral("ItemID");
const QString kMoney = QStringLiteral("Money");
const QString kFundMoney = QStringLiteral("FundMoney");
const QString kFundTime = QStringLiteral("FundTime");
// Signed in ExchangeCardTimesAndMoney: -3 gives three times back, 3 buys three.
const QString kTime = QStringLiteral("Time");
// Input in ExchangeCardTimesAndMoney, where it is the price taken from the stored value; output in
// ApplyAccountOperations, where it receives the equivalent reported by the consumption.
const QString kAccountMoney = QStringLiteral("AccountMoney");
const QString kAccountID = QStringLiteral("AccountID");
const QString kOperateKind = QStringLiteral("OperateKind");
// Filled in by ApplyAccountOperations and ExchangeCardTimesAndMoney with the id of the booked
// movement; CancelAccountOperations reads it back to know what to undo.
const QString kDetailID = QStringLiteral("DetailID");

// One row of Card_AccountSet, held in memory. A method that opens an account while it works
// through its lines must add the new row to its own list, or a later line for the same item would
// open a second account.
struct CardAccount
{
    // A CardAccountCategory as its integer value, as stored in the table.
    int category = 0;
    int account = 0;
    // A service item id when positive, otherwise one of the money constants above.
    int item = 0;
};

// Reads the card's account rows in the order they were added. The searches over the result take
// the first match, so this order decides which account is used when two rows would fit. A card
// without rows gives an empty list.
std::vector<CardAccount> cardAccounts(const QSqlDatabase& db, int cardId)
{
    TDAOQuery q(db, QStringLiteral("select intAccountCate, intAccountID, intItemID from Card_AccountSet"
                                   " where intCardID=:intCardID order by intID"));
    q.bind(QStringLiteral("intCardID"), cardId);
    q.open();
    std::vector<CardAccount> out;
    while (q.next())
        out.push_back(CardAccount{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    q.close();
    return out;
}

// The account of a line's item among the card's accounts: a time item by
// its item, the stored value by its category; 0 when none.
int accountOfItem(const std::vector<CardAccount>& rows, int itemId)
{
    for (const CardAccount& r : rows) {
        // The check for a positive id keeps 0 and the money constants from being matched through
        // the item column.
        if (itemId > 0 && r.item == itemId)
            return r.account;
        // Matched by category and not by item, so a stored-value row is found whatever its item
        // column holds.
        if (itemId == kStoredValueItem && r.category == toInt(CardAccountCategory::StoredValue))
            return r.account;
    }
    return 0;
}

// Anything but the two money constants is taken as a time item, so the caller has to check that
// the id is a real service item where that matters.
int categoryOfItem(int itemId)
{
    if (itemId == kStoredValueItem)
        return toInt(CardAccountCategory::StoredValue);
    if (itemId == kSecondMoneyItem)
        return toInt(CardAccountCategory::SecondMoney);
    return toInt(CardAccountCategory::TimeItem);
}

// The query must already be bound and must select intID, vhrCode and vhrName, since the columns
// are read by name. Entries are appended as "code:name" with the id as their value; what the list
// held before stays.
void readCodeColonNameList(TDAOQuery& q, TPickList& list)
{
    q.open();
    while (q.next())
        list.append(q.value(QStringLiteral("vhrCode")).toString() + QLatin1Char(':') +
                        q.value(QStringLiteral("vhrName")).toString(),
                    q.value(QStringLiteral("intID")).toInt());
    q.close();
}

// ASCII letters in lower case, as names are compared.
QString lowerAscii(const QString& text)
{
    QString out = text;
    // Letters outside A to Z, accented ones included, pass through unchanged. Capital and small
    // ASCII letters lie 32 apart, as 'A' 65 and 'a' 97.
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

} // namespace

// ---------------------------------------------------------------- card types and schemes

void Tdm_DAO::FillCardTypeList(TPickList& list, int saleType)
{
    // The coalesce makes a type whose stop flag is null count as not stopped.
    QString sql =
        QStringLiteral("select intID, vhrCode, vhrName from Member_CardType where coalesce(intIsStop,0)=0");
    // A sale type of 0 means no filter. The placeholder is added under the same condition as its
    // bind below; the two must stay in step.
    if (saleType != 0)
        sql += QStringLiteral(" and intSaleType=:saleType");
    sql += QStringLiteral(" order by vhrCode");
    TDAOQuery q(Connection(), sql);
    if (saleType != 0)
        q.bind(QStringLiteral("saleType"), saleType);
    readCodeColonNameList(q, list);
}

// Compares the trimmed names in code, without regard to ASCII case, and leaves out the type's own
// row, so that saving a type under its unchanged name is no duplicate. Stopped types are compared
// too, so their names stay taken.
bool Tdm_DAO::CardTypeNameExists(int cardTypeId, const QString& name)
{
    const QString wanted = lowerAscii(name.trimmed());
    TDAOQuery q(Connection(), QStringLiteral("select vhrName from Member_CardType where intID<>:intID"));
    q.bind(QStringLiteral("intID"), cardTypeId);
    q.open();
    while (q.next())
        if (lowerAscii(q.value(0).toString().trimmed()) == wanted)
            return true;
    return false;
}

int Tdm_DAO::GetCardTypeOfCard(int cardId)
{
    TDAOQuery q(Connection(), QStringLiteral("select intCardTypeID from Member_CardInfo where intID=:intID"));
    q.bind(QStringLiteral("intID"), cardId);
    q.open();
    // 0 stands for an unknown card as well as for a card whose type is null.
    return q.next() ? q.value(0).toInt() : 0;
}

void Tdm_DAO::FillFundModeList(TPickList& list, int cardType)
{
    // A card type of 0 lists the schemes of every type.
    QString sql = QStringLiteral("select intID, vhrCode, vhrName from CardType_FundMode");
    if (cardType != 0)
        sql += QStringLiteral(" where intCardTypeID=:cardType");
    sql += QStringLiteral(" order by vhrCode");
    TDAOQuery q(Connection(), sql);
    if (cardType != 0)
        q.bind(QStringLiteral("cardType"), cardType);
    readCodeColonNameList(q, list);
}

// The paid part of a line is its share of the scheme's paid amount; a
// scheme that credits nothing (total 0) gives its lines no paid part.
void Tdm_DAO::GetFundModeSplit(int fundModeId, QStringList& lines, Money* paid, Money* total)
{
    QSqlDatabase db = Connection();
    // Both amounts stay zero when the scheme does not exist; the caller then gets zeros and not an
    // error.
    Money schemePaid, schemeTotal;
    {
        TDAOQuery q(db, QStringLiteral(
                            "select decTotalMoney, decFundMoney from CardType_FundMode where intID=:intID"));
        q.bind(QStringLiteral("intID"), fundModeId);
        q.open();
        if (q.next()) {
            schemeTotal = Money::fromVariant(q.value(0));
            schemePaid = Money::fromVariant(q.value(1));
        }
        q.close();
    }
    if (paid)
        *paid = schemePaid;
    if (total)
        *total = schemeTotal;
    // The caller's list is replaced, not extended.
    lines.clear();
    TDAOQuery q(db, QStringLiteral("select intItemID, decMoney, decTime from CardType_FundModeDetails"
                                   " where intFundModeID=:intFundModeID order by intID"));
    q.bind(QStringLiteral("intFundModeID"), fundModeId);
    q.open();
    while (q.next()) {
        QString line;
        setInt(line, kItemID, q.value(0).toInt());
        // A null column leaves its field out of the line instead of writing a zero, so a line can
        // carry money, times or both.
        if (!q.isNull(QStringLiteral("decMoney"))) {
            const Money m = Money::fromVariant(q.value(1));
            setMoney(line, kMoney, m);
            // The line's money times paid over credited: in a scheme that credits 1200 for 1000
            // paid, a line of 300 gets a paid part of 300 * 1000 / 1200 = 250.
            setMoney(line, kFundMoney, m.mulRatio(schemePaid.raw(), schemeTotal.raw()));
        }
        // Times travel in the money type as well, which lets them have fractions.
        if (!q.isNull(QStringLiteral("decTime")))
            setMoney(line, kFundTime, Money::fromVariant(q.value(2)));
        lines << line;
    }
    q.close();
}

// Splits what a new card starts with, the deposit plus the gift, into account lines. The preset
// time items take their value out of the total first, what is left becomes a stored-value line,
// and then the deposit is spread over the lines as their paid parts. The result has the form that
// DepositToCardAccounts takes.
void Tdm_DAO::GetCardTypeOpeningSplit(int cardTypeId, QStringList& lines, Money* deposit, Money* total)
{
    QSqlDatabase db = Connection();
    Money saving, gift;
    {
        TDAOQuery q(
            db, QStringLiteral("select decOpenCardSaveingMoney, decOpenCardPresentMoney from Member_CardType"
                               " where intID=:intID"));
        q.bind(QStringLiteral("intID"), cardTypeId);
        q.open();
        if (q.next()) {
            saving = Money::fromVariant(q.value(0));
            gift = Money::fromVariant(q.value(1));
        }
        q.close();
    }
    const Money openingTotal = saving + gift;
    if (deposit)
        *deposit = saving;
    if (total)
        *total = openingTotal;
    lines.clear();
    // A type that opens with no money gives no lines, preset times included. This also keeps a
    // zero total out of the ratio below. The output amounts are already set at this point.
    if (openingTotal.isZero())
        return;

    Money rest = openingTotal;
    // Runs parallel to lines: whatever is appended to one needs its partner in the other, since
    // the paid shares below pair them by index.
    QList<Money> moneys;
    // The comparison also drops rows whose default times are null.
    TDAOQuery q(
        db, QStringLiteral("select intItemID, decMoney, decTime, decDefaultTime from CardType_ConsumeItemSet"
                           " where intCardTypeID=:intCardTypeID and decDefaultTime>0 order by intID"));
    q.bind(QStringLiteral("intCardTypeID"), cardTypeId);
    q.open();
    while (q.next()) {
        const Money price = Money::fromVariant(q.value(1));
        const Money packageTimes = Money::fromVariant(q.value(2));
        const Money defaultTimes = Money::fromVariant(q.value(3));
        Money m;
        // decMoney is the price of decTime times, and the card starts with decDefaultTime of them:
        // at 500 for 10 times, 4 preset times are worth 500 * 4 / 10 = 200. With a zero price or
        // zero package times the item keeps its times but is valued at nothing.
        if (!price.isZero() && !packageTimes.isZero())
            m = price.mulRatio(defaultTimes.raw(), packageTimes.raw());
        QString line;
        setInt(line, kItemID, q.value(0).toInt());
        setMoney(line, kFundTime, defaultTimes);
        setMoney(line, kMoney, m);
        lines << line;
        moneys << m;
        rest -= m;
    }
    q.close();
    // The rest is zero or negative when the items use up or exceed the opening total; then there
    // is no stored-value line.
    if (rest > Money()) {
        QString line;
        setInt(line, kItemID, kStoredValueItem);
        setMoney(line, kMoney, rest);
        lines << line;
        moneys << rest;
    }
    // Each line's paid share is in proportion to its money; when the lines
    // split the whole total the last share takes what the others leave of
    // the deposit, so the shares add up to it exactly.
    Money split, others;
    for (const Money& m : moneys)
        split += m;
    for (int i = 0; i < lines.size(); ++i) {
        Money f = moneys.at(i).mulRatio(saving.raw(), openingTotal.raw());
        // Example: deposit 800, gift 200, one item worth 200 and a stored-value rest of 800. The
        // item's paid part is 200 * 800 / 1000 = 160, and the last line takes 800 - 160 = 640.
        // When the items exceed the total, split differs from it and the last line keeps its plain
        // proportion too.
        if (i + 1 == lines.size() && split == openingTotal)
            f = saving - others;
        others += f;
        setMoney(lines[i], kFundMoney, f);
    }
}

// Removes the lines of a scheme and leaves its row in CardType_FundMode, so GetFundModeSplit still
// reports the amounts afterwards but gives no lines.
void Tdm_DAO::DeleteFundModeDetails(int fundModeId)
{
    TDAOQuery q(Connection(),
                QStringLiteral("delete from CardType_FundModeDetails where intFundModeID=:intFundModeID"));
    q.bind(QStringLiteral("intFundModeID"), fundModeId);
    q.execute();
}

// ---------------------------------------------------------------- card accounts

int Tdm_DAO::NewCardAccount(int cardId, int category, int itemId)
{
    // The account type is derived from the category before anything is written; an unknown
    // category returns 0 and leaves the database as it was.
    int type = 0;
    if (category == toInt(CardAccountCategory::StoredValue))
        type = toInt(MemberAccountType::PackageStoredValue);
    else if (category == toInt(CardAccountCategory::SecondMoney))
        type = toInt(MemberAccountType::PackageSecondMoney);
    else if (category == toInt(CardAccountCategory::TimeItem))
        type = toInt(MemberAccountType::PackageTimeItem);
    else
        return 0;

    QSqlDatabase db = Connection();
    // Stays null when the card has no row; the account is then created without a card number.
    QVariant cardNo;
    {
        TDAOQuery q(db, QStringLiteral("select vhrCardNO from Member_CardInfo where intID=:intID"));
        q.bind(QStringLiteral("intID"), cardId);
        q.open();
        if (q.next())
            cardNo = q.value(0);
        q.close();
    }
    // The account and its link to the card are written as one unit, because an account without its
    // Card_AccountSet row would not be found by the lookups over the card's accounts. Methods such
    // as DepositToCardAccounts call this inside a unit of their own.
    LedgerUnit unit(db);
    TDAOQuery a(db, QStringLiteral("insert into Member_Account (intType, intMemberID, vhrMemberCardNO)"
                                   " values (:intType, :intMemberID, :vhrMemberCardNO)"));
    a.bind(QStringLiteral("intType"), type);
    // The card's id goes into intMemberID here, and intMemberCardID is not set. The account is
    // reached through Card_AccountSet; the money-card queries search by intMemberCardID.
    a.bind(QStringLiteral("intMemberID"), cardId);
    a.bind(QStringLiteral("vhrMemberCardNO"), cardNo);
    a.execute();
    const int accountId = int(a.lastInsertId());
    TDAOQuery s(
        db, QStringLiteral("insert into Card_AccountSet (intCardID, intAccountCate, intAccountID, intItemID)"
                           " values (:intCardID, :intAccountCate, :intAccountID, :intItemID)"));
    s.bind(QStringLiteral("intCardID"), cardId);
    s.bind(QStringLiteral("intAccountCate"), category);
    s.bind(QStringLiteral("intAccountID"), accountId);
    s.bind(QStringLiteral("intItemID"), itemId);
    s.execute();
    unit.commit();
    return accountId;
}

// Finds the account that holds a card's stored value, in Member_Account for a money card and
// through Card_AccountSet for a package card. It raises when there is none and does not return 0,
// so a caller that can open an account has to catch the error, as DepositToCardMoney does.
int Tdm_DAO::GetCardMoneyAccountID(int cardId)
{
    QSqlDatabase db = Connection();
    TDAOQuery c(db, QStringLiteral("select intSaleType from Member_CardInfo where intID=:intID"));
    c.bind(QStringLiteral("intID"), cardId);
    c.open();
    if (!c.next())
        RaiseError(kNoMoneyAccount);
    const bool noSaleType = c.isNull(QStringLiteral("intSaleType"));
    const int saleType = c.value(0).toInt();
    c.close();

    int id = 0;
    // A card without a sale type is treated as a money card, and an account without a type as its
    // money account. With several accounts the lowest id is used.
    if (noSaleType || saleType == toInt(CardSaleType::Money)) {
        TDAOQuery q(db, QStringLiteral("select intID from Member_Account where intMemberCardID=:c"
                                       " and (intType is null or intType=:intType) order by intID"));
        q.bind(QStringLiteral("c"), cardId);
        q.bind(QStringLiteral("intType"), toInt(MemberAccountType::CardMoney));
        q.open();
        if (q.next())
            id = q.value(0).toInt();
    } else if (saleType == toInt(CardSaleType::Package)) {
        TDAOQuery q(db, QStringLiteral("select intAccountID from Card_AccountSet where intCardID=:c"
                                       " and intAccountCate=:cate order by intID"));
        q.bind(QStringLiteral("c"), cardId);
        q.bind(QStringLiteral("cate"), toInt(CardAccountCategory::StoredValue));
        q.open();
        if (q.next())
            id = q.value(0).toInt();
    }
    // Cards of other sale types matched no branch above and end here as well.
    if (id <= 0)
        RaiseError(kNoMoneyAccount);
    return id;
}

// All lines are one unit: a line that fails takes back the whole deposit
// and the error reaches the caller.
void Tdm_DAO::DepositToCardAccounts(int cardId, const QString& key, const QStringList& lines)
{
    QSqlDatabase db = Connection();
    LedgerUnit unit(db);
    std::vector<CardAccount> rows = cardAccounts(db, cardId);
    for (const QString& line : lines) {
        const int itemId = readInt(line, kItemID);
        const Money fundTime = readMoney(line, kFundTime);
        const Money money = readMoney(line, kMoney);
        const Money fundMoney = readMoney(line, kFundMoney);
        // A second-money line is not looked up among the card's accounts; it gets a new account.
        int accountId = itemId == kSecondMoneyItem ? 0 : accountOfItem(rows, itemId);
        // The account is opened before the amounts are looked at, so a line with neither money nor
        // times still leaves an empty account on the card.
        if (accountId == 0) {
            const int category = categoryOfItem(itemId);
            accountId = NewCardAccount(cardId, category, itemId);
            // A later line of the same item books on the same new account.
            rows.push_back(CardAccount{category, accountId, itemId});
        }
        // One positive amount is enough to book the line; the other may be zero.
        if (fundTime > Money() || money > Money())
            DepositAccount(accountId, key, money, fundTime, fundMoney);
    }
    unit.commit();
}

int Tdm_DAO::DepositToCardMoney(int cardId, const QString& key, Money money, Money paidPart)
{
    QSqlDatabase db = Connection();
    LedgerUnit unit(db);
    int accountId = 0;
    // The lookup raises when the card has no money account. Here that is no failure but the sign
    // to open one below, so the error is turned into 0.
    try {
        accountId = GetCardMoneyAccountID(cardId);
    } catch (const std::exception&) {
        accountId = 0;
    }
    if (accountId <= 0) {
        // A money card keeps its stored value in the account that the
        // stored-value lookup finds again; other cards in a package account.
        TDAOQuery c(db, QStringLiteral("select intSaleType from Member_CardInfo where intID=:intID"));
        c.bind(QStringLiteral("intID"), cardId);
        c.open();
        // A null sale type means a money card, in agreement with GetCardMoneyAccountID, so that
        // the next lookup finds the account opened here.
        const bool moneyCard = c.next() && (c.isNull(QStringLiteral("intSaleType")) ||
                                            c.value(0).toInt() == toInt(CardSaleType::Money));
        c.close();
        accountId = moneyCard
                        ? EnsureCardMoneyAccount(cardId)
                        : NewCardAccount(cardId, toInt(CardAccountCategory::StoredValue), kStoredValueItem);
    }
    int id = 0;
    // The paid part decides whether a deposit is booked. Without one the method returns 0, but an
    // account opened above is still committed.
    if (paidPart > Money())
        id = DepositAccountWhole(accountId, 0, key, paidPart, money);
    unit.commit();
    return id;
}

int Tdm_DAO::WithdrawFromCardMoney(int cardId, const QString& key, Money money)
{
    // An amount of zero or less returns before the account is looked up, so it raises no error on
    // a card that has no money account.
    if (!(money > Money()))
        return 0;
    const int accountId = GetCardMoneyAccountID(cardId);
    return WithdrawAccount(accountId, key, true, Money(), money);
}

// Times given back become stored value at their value and paid part; times
// bought are paid from the stored value. All lines are one unit.
void Tdm_DAO::ExchangeCardTimesAndMoney(int cardId, const QString& key, QStringList& lines)
{
    QSqlDatabase db = Connection();
    LedgerUnit unit(db);
    std::vector<CardAccount> rows = cardAccounts(db, cardId);
    // Found or opened before the lines are read, since the times given back pay into this account
    // and the times bought are paid from it.
    int storedValue = accountOfItem(rows, kStoredValueItem);
    if (storedValue == 0) {
        storedValue = NewCardAccount(cardId, toInt(CardAccountCategory::StoredValue), kStoredValueItem);
        rows.push_back(CardAccount{toInt(CardAccountCategory::StoredValue), storedValue, kStoredValueItem});
    }

    // Times given back.
    for (QString& line : lines) {
        // The lines are walked twice. The times given back come first whatever their place in the
        // list, so that their value is already on the stored-value account when the purchases draw
        // on it.
        const Money time = readMoney(line, kTime);
        if (!time.isNegative())
            continue;
        const int itemId = readInt(line, kItemID);
        if (itemId <= 0)
            continue;
        // Looked up but not opened: an item that the card does not have gives nothing back, and
        // its line is passed over without a DetailID.
        const int account = accountOfItem(rows, itemId);
        if (account == 0)
            continue;
        Money equivalent, paid;
        // The count is negated, so a line of -3 withdraws 3 times. The withdrawal reports what
        // those times were worth and how much of that was paid, and both go on to the stored
        // value, which keeps the paid part intact across the exchange.
        const int detail = WithdrawAccount(account, key, false, -time, Money(), &equivalent, &paid);
        setInt(line, kDetailID, detail);
        if (equivalent > Money())
            DepositAccount(storedValue, key, equivalent, Money(), paid);
    }

    // Times bought.
    for (QString& line : lines) {
        const Money time = readMoney(line, kTime);
        if (!(time > Money()))
            continue;
        const int itemId = readInt(line, kItemID);
        const Money accountMoney = readMoney(line, kAccountMoney);
        int account = itemId > 0 ? accountOfItem(rows, itemId) : 0;
        // The new account is added to the list, so that a second line for the same item puts its
        // times on the same account.
        if (account == 0) {
            account = NewCardAccount(cardId, toInt(CardAccountCategory::TimeItem), itemId);
            rows.push_back(CardAccount{toInt(CardAccountCategory::TimeItem), account, itemId});
        }
        // Starts as the price and is replaced by the paid part that the withdrawal reports, so the
        // times bought carry the same paid share as the money they were bought with. At a price of
        // zero there is no withdrawal and no DetailID, and the times are deposited without value.
        Money paid = accountMoney;
        if (accountMoney > Money()) {
            const int detail =
                WithdrawAccount(storedValue, key, false, Money(), accountMoney, nullptr, &paid);
            // Raising here skips the commit, which also takes back the times given back in the
            // first pass.
            if (detail <= 0)
                RaiseError(kPartlyDone);
            // This is the movement on the stored-value account; for times given back the DetailID
            // is the movement on the time account.
            setInt(line, kDetailID, detail);
        }
        DepositAccount(account, key, accountMoney, time, paid);
    }
    unit.commit();
}

// The lines are one unit: a line that fails takes back the lines before it.
void Tdm_DAO::ApplyAccountOperations(const QString& key, bool checkOnly, QStringList& lines)
{
    // Books each line by its kind and writes the outcome back into it, so that the same lines can
    // later be handed to CancelAccountOperations. With checkOnly set, the flag goes on to
    // ConsumeAccount.
    LedgerUnit unit(Connection());
    for (QString& line : lines) {
        const int accountId = readInt(line, kAccountID);
        const int kind = readInt(line, kOperateKind);
        const Money value = readMoney(line, kMoney);
        int detail = 0;
        Money paid, equivalent;
        if (kind == kOperateConsume) {
            detail = ConsumeAccount(accountId, toInt(AccountDetailType::Consumption), Money(), Money(),
                                    Money(), value, key, checkOnly, &paid, &equivalent);
        } else if (kind == kOperateDeposit) {
            // A deposit has nothing to test, so a check books nothing and the line gets a DetailID
            // of 0.
            if (!checkOnly)
                detail = DepositAccount(accountId, key, value, Money(), Money());
        } else {
            RaiseError(kBadArguments);
        }
        // Written for deposits as well, whose paid part and equivalent stay zero, so that values
        // left in the line from an earlier call do not survive.
        setInt(line, kDetailID, detail);
        setMoney(line, kFundMoney, paid);
        setMoney(line, kAccountMoney, equivalent);
    }
    unit.commit();
}

// One unit; a cancellation that fails takes back the others and the error
// reaches the caller.
void Tdm_DAO::CancelAccountOperations(const QStringList& lines)
{
    LedgerUnit unit(Connection());
    for (const QString& line : lines) {
        // Needs the lines as ApplyAccountOperations left them, with DetailID and OperateKind. They
        // are cancelled in the order given.
        const int detail = readInt(line, kDetailID);
        const int kind = readInt(line, kOperateKind);
        if (kind == kOperateConsume)
            CancelConsumption(detail);
        else if (kind == kOperateDeposit)
            CancelDeposit(detail);
        else
            RaiseError(kBadArguments);
    }
    unit.commit();
}

std::optional<QStringList> Tdm_DAO::ListCardTimeItemAccounts(int cardId)
{
    // The left joins keep an account on the list when its item or its account row is gone; the
    // name is then empty and the surplus zero.
    TDAOQuery q(Connection(), QStringLiteral("select s.intAccountID, s.intItemID, p.vhrName, a.decTimeSurplus"
                                             " from Card_AccountSet s"
                                             " left join ProductItem p on p.intID=s.intItemID"
                                             " left join Member_Account a on a.intID=s.intAccountID"
                                             " where s.intCardID=:intCardID and s.intAccountCate=:cate"
                                             " order by s.intID"));
    q.bind(QStringLiteral("intCardID"), cardId);
    q.bind(QStringLiteral("cate"), toInt(CardAccountCategory::TimeItem));
    q.open();
    QStringList out;
    while (q.next()) {
        const Money surplus = Money::fromVariant(q.value(3));
        QString line;
        // These lines use field names of their own, not the constants at the top.
        setInt(line, QStringLiteral("intAccountID"), q.value(0).toLongLong());
        setInt(line, QStringLiteral("intTimeCardPayItemID"), q.value(1).toLongLong());
        setText(line, QStringLiteral("vhrPayItem"), q.value(2).toString());
        setMoney(line, QStringLiteral("decSurplusTime"), surplus);
        // The valid surplus is the whole surplus; no part of it is held back here.
        setMoney(line, QStringLiteral("decValidSurplusTime"), surplus);
        out << line;
    }
    q.close();
    // A card without time items gives no value at all, not an empty list, so the caller must test
    // the optional before using it.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

// One unit: the item is looked for on the card after the write lock is
// taken, so two workstations cannot both move an account onto the same item.
void Tdm_DAO::ChangeCardTimeItem(int cardId, int oldItemId, int newItemId)
{
    QSqlDatabase db = Connection();
    LedgerUnit unit(db);
    TDAOQuery q(db, QStringLiteral("select count(*) from Card_AccountSet where intCardID=:intCardID"
                                   " and intItemID=:intItemID"));
    q.bind(QStringLiteral("intCardID"), cardId);
    q.bind(QStringLiteral("intItemID"), newItemId);
    q.open();
    // The count covers the whole card, so passing the present item as the new one raises too.
    const bool exists = q.next() && q.value(0).toInt() > 0;
    q.close();
    if (exists)
        RaiseError(kItemOnCard);
    // Only the link row changes; the account keeps its id, its balance and its movements under the
    // new item. When the old item is not on the card, nothing is updated and no error is raised.
    TDAOQuery u(db, QStringLiteral("Update Card_AccountSet set intItemID=:intItemID"
                                   " where (intCardID=:intCardID) and (intItemID=:intOldItemID)"));
    u.bind(QStringLiteral("intItemID"), newItemId);
    u.bind(QStringLiteral("intCardID"), cardId);
    u.bind(QStringLiteral("intOldItemID"), oldItemId);
    u.execute();
    unit.commit();
}

void Tdm_DAO::DeleteUsedUpTimeItemAccounts(int cardId)
{
    // Unlinks the accounts from the card and leaves their Member_Account rows in place. A surplus
    // of null or within 0.009 of zero counts as used up: 0.005 goes, 0.01 stays, and so does a
    // negative surplus of -0.5.
    TDAOQuery q(Connection(), QStringLiteral("delete from Card_AccountSet where intCardID=:intCardID"
                                             " and intAccountCate=:cate and intAccountID in"
                                             " (select intID from Member_Account where decTimeSurplus is null"
                                             " or abs(decTimeSurplus)<0.009)"));
    q.bind(QStringLiteral("intCardID"), cardId);
    q.bind(QStringLiteral("cate"), toInt(CardAccountCategory::TimeItem));
    q.execute();
}

Money Tdm_DAO::GetCardPointsSurplus(int cardId)
{
    const int accountId = EnsureCardPointsAccount(cardId);
    // An id below 1 means that there is no points account, which reads as a balance of zero.
    if (accountId < 1)
        return Money();
    return GetAccountMoneySurplus(accountId);
}

// ---------------------------------------------------------------- balances as they stand

Money Tdm_DAO::GetCardStoredValue(int cardId)
{
    QSqlDatabase db = Connection();
    TDAOQuery c(db, QStringLiteral("select intSaleType from Member_CardInfo where intID=:intID"));
    c.bind(QStringLiteral("intID"), cardId);
    c.open();
    // A card that is unknown or has no sale type is not a package card and takes the calculation
    // from movements below.
    const bool package = c.next() && !c.isNull(QStringLiteral("intSaleType")) &&
                         c.value(0).toInt() == toInt(CardSaleType::Package);
    c.close();
    if (package) {
        const std::vector<CardAccount> rows = cardAccounts(db, cardId);
        const auto stored = std::find_if(rows.cbegin(), rows.cend(), [](const CardAccount& a) {
            return a.category == toInt(CardAccountCategory::StoredValue);
        });
        // Takes the first stored-value row, the same account that accountOfItem chooses for
        // deposits.
        return stored == rows.cend() ? Money() : GetAccountMoneySurplus(stored->account);
    }
    // The balance is calculated from the card's movements and comes back in the money type's raw
    // integer units, so it is read with fromRaw and not with fromVariant. The placeholder name
    // passed into the expression must match the bind.
    TDAOQuery q(db,
                QStringLiteral("select ") + TLedgerBook::CardMovementsBalanceRaw(QStringLiteral(":card")));
    q.bind(QStringLiteral("card"), cardId);
    q.open();
    return q.next() ? Money::fromRaw(q.value(0).toLongLong()) : Money();
}

// Adds up the money value of the stored-value and time-item accounts. Time items count with their
// money surplus, not their number of times, and second-money accounts are left out.
Money Tdm_DAO::GetPackageCardTotal(int cardId)
{
    Money total;
    for (const CardAccount& a : cardAccounts(Connection(), cardId))
        if (a.category == toInt(CardAccountCategory::StoredValue) ||
            a.category == toInt(CardAccountCategory::TimeItem))
            total += GetAccountMoneySurplus(a.account);
    return total;
}

int Tdm_DAO::GetCardTimesLeft(int cardId)
{
    // Read from the card's own row, not from an account; an unknown card gives 0.
    TDAOQuery q(Connection(), QStringLiteral("select intTime from Member_CardInfo where intID=:intID"));
    q.bind(QStringLiteral("intID"), cardId);
    q.open();
    return q.next() ? q.value(0).toInt() : 0;
}

Money Tdm_DAO::GetMemberCreditSurplus(int memberId)
{
    return GetAccountMoneySurplus(EnsureMemberCreditAccount(memberId));
}

// A times card may always be returned; a money card when no money is left
// on its accounts (opening balance included); a package card when none of
// its stored-value accounts holds money and none of its time items holds
// times. Money counts at the cent, as the card shows it; times from a
// hundredth of a time. Anything else may not.
bool Tdm_DAO::CanReturnCard(int cardId)
{
    QSqlDatabase db = Connection();
    // The card's own sale type goes before that of its card type, which is used when the card has
    // none.
    TDAOQuery c(db, QStringLiteral(
                        "select coalesce(c.intSaleType, t.intSaleType) as intSaleType from Member_CardInfo c"
                        " left join Member_CardType t on t.intID=c.intCardTypeID where c.intID=:intID"));
    c.bind(QStringLiteral("intID"), cardId);
    c.open();
    if (!c.next() || c.isNull(QStringLiteral("intSaleType")))
        return false;
    const int saleType = c.value(0).toInt();
    c.close();

    if (saleType == toInt(CardSaleType::Times))
        return true;
    if (saleType == toInt(CardSaleType::Money)) {
        TDAOQuery a(db, QStringLiteral("select ") + TLedgerBook::CardMoneyLeftRaw(QStringLiteral(":c")));
        a.bind(QStringLiteral("c"), cardId);
        a.open();
        const Money left = a.next() ? Money::fromRaw(a.value(0).toLongLong()) : Money();
        a.close();
        // Compared at the cent: a rest of 0.004 does not stop the return, while a debt of 5.00
        // does, since the balance has to be zero and not merely used up.
        return CompareMoney(left, Money()) == 0;
    }
    if (saleType == toInt(CardSaleType::Package)) {
        // The inner join leaves out links whose account row is gone, so these cannot block a
        // return. A package card without accounts may be returned.
        TDAOQuery a(
            db, QStringLiteral("select s.intAccountCate, a.decMoneySurplus, a.decTimeSurplus"
                               " from Card_AccountSet s inner join Member_Account a on a.intID=s.intAccountID"
                               " where s.intCardID=:c"));
        a.bind(QStringLiteral("c"), cardId);
        a.open();
        while (a.next()) {
            const int category = a.value(0).toInt();
            if (category == toInt(CardAccountCategory::StoredValue) &&
                CompareMoney(Money::fromVariant(a.value(1)), Money()) != 0)
                return false;
            // The sign is ignored: 0.01 and -0.01 of a time both block the return, 0.009 does not.
            if (category == toInt(CardAccountCategory::TimeItem) &&
                Money::fromVariant(a.value(2)).abs().raw() >= kCent)
                return false;
        }
        return true;
    }
    return false;
}

// The rests a returnable card's accounts may still hold below what the
// card shows: money below half a cent, times below a hundredth of a time.
// Each is booked off under the key, so that a returned card keeps nothing.
// A money card's accounts take plain movements, as its withdrawals and
// sale debits are; a package card's accounts are matched first-in.
void Tdm_DAO::ClearCardRests(int cardId, const QString& key)
{
    QSqlDatabase db = Connection();
    LedgerUnit unit(db);
    TDAOQuery c(db, QStringLiteral("select intSaleType from Member_CardInfo where intID=:intID"));
    c.bind(QStringLiteral("intID"), cardId);
    c.open();
    const int saleType = c.next() ? c.value(0).toInt() : 0;
    c.close();
    if (saleType == toInt(CardSaleType::Money)) {
        clearMoneyCardRests(cardId, key);
    } else if (saleType == toInt(CardSaleType::Package)) {
        for (const CardAccount& a : cardAccounts(db, cardId)) {
            Money money, times;
            // Times are cleared first and the money is read afterwards in a second call, because
            // withdrawing times can take value from the same account and change what is left to
            // clear.
            GetAccountSurplus(a.account, nullptr, &times, nullptr, nullptr);
            // Only a positive rest below a hundredth is taken, such as 0.004; larger amounts stay
            // untouched, so calling this on a card that still holds times does not wipe them.
            if (times > Money() && times.raw() < kCent)
                WithdrawAccount(a.account, key, false, times, Money());
            // The sign chooses the movement that brings the money to zero: 0.003 is withdrawn,
            // -0.003 is met by a deposit of 0.003 without a paid part.
            GetAccountSurplus(a.account, &money, nullptr, nullptr, nullptr);
            // A withdrawal of nothing in cents takes the whole rest that
            // meets it at the cent.
            if (money > Money() && CompareMoney(money, Money()) == 0)
                WithdrawAccount(a.account, key, false, Money(), Money());
            else if (money < Money() && CompareMoney(money, Money()) == 0)
                DepositAccount(a.account, key, -money, Money(), Money());
        }
    }
    unit.commit();
}

// Opens no unit of its own; ClearCardRests calls it inside one, which makes the movements and
// recalculated balances of several accounts stand or fall together.
void Tdm_DAO::clearMoneyCardRests(int cardId, const QString& key)
{
    LedgerRows rows(*this);
    // The rests are collected first and booked after the query's scope has closed, so that no
    // movement is written while the balances are still being read.
    std::vector<std::pair<int, Money>> rests;
    {
        TDAOStatement q(rows.cache(), rows.db(),
                        QStringLiteral("select ma.intID, ") +
                            TLedgerBook::AccountMoneyBalanceRaw(QStringLiteral("ma.intID")) +
                            QStringLiteral(" from Member_Account ma where ma.intMemberCardID=?"
                                           " and (ma.intType is null or ma.intType=1)"));
        q.exec({cardId});
        while (q.next()) {
            const Money rest = Money::fromRaw(q.value(1).toLongLong());
            // Keeps what is not zero but shows as zero at the cent: 0.003 and -0.002 are kept, 0
            // and 0.01 are not.
            if (!rest.isZero() && CompareMoney(rest, Money()) == 0)
                rests.emplace_back(q.value(0).toInt(), rest);
        }
    }
    for (const auto& [account, rest] : rests) {
        TLedgerDetail d;
        d.accountId = account;
        // The movement runs against the rest. For 0.003 it is a withdrawal with property -1 and a
        // paid part of 0.003; for -0.002 it is a deposit with property 1, an amount of 0.002 and
        // no paid part. The amount itself is positive in both cases, and the property carries the
        // direction.
        d.dataType = toInt(rest > Money() ? AccountDetailType::Withdrawal : AccountDetailType::Deposit);
        d.opType = key;
        d.key = key;
        d.property = rest > Money() ? -1 : 1;
        d.accountMoney = rest.abs().toVariant();
        d.fundMoney = (rest > Money() ? rest : Money()).toVariant();
        // Without the system module the operator's name stays empty and the rest is booked all the
        // same.
        d.opMan = DMSys ? DMSys->CurrentUser().UserName : QString();
        d.time = LedgerRows::now();
        rows.book().AddDetail(d);
        // Must follow AddDetail, so that the account's balance takes in the new movement; the
        // change is announced once the balance is up to date.
        RecalcAccount(account);
        rows.announce(account);
    }
}
