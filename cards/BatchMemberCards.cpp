/*
 * Turns a first and a last card number into the full run of numbers and stores a card and an
 * account row for each. CreateBatch checks the card type, has Numbers build the run, and only then
 * opens the transaction in which it reads the numbers in use and inserts the rows. Because
 * everything is committed at the end, an error on a later number also undoes the cards before it.
 * Both the run and the numbers in use are trimmed and put in upper case, which is what makes them
 * comparable.
 */
#include "cards/BatchMemberCards.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/PasswordHash.h"
#include "core/TransactionGuard.h"
#include "core/vx_StrTools.h"

#include <QSet>

namespace {

// The rest of a number after its prefix as a count; false when it is none.
bool countOf(const QString& rest, qint64& out)
{
    if (rest.isEmpty())
        return false;
    // The digits are checked by hand because toLongLong would also accept a sign or surrounding
    // spaces.
    for (const QChar c : rest)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    out = rest.toLongLong(&ok);
    // The limit is that of qint32, since Numbers narrows each count to that type before padding
    // it. Digits too many for 64 bits already fail through ok.
    return ok && out <= std::numeric_limits<qint32>::max();
}

} // namespace

QStringList TBatchMemberCards::Numbers(const QString& startText, const QString& endText)
{
    const QString start = startText.trimmed().toUpper();
    const QString end = endText.trimmed().toUpper();
    if (start.isEmpty())
        RaiseError(QStringLiteral("未设置“起始卡号”"));
    // A single number is taken as it stands and needs no digits at all; only a real run has to end
    // in a count.
    if (end.isEmpty() || end == start)
        return {start};
    if (start.size() != end.size())
        RaiseError(QStringLiteral("“起始卡号”和“结束卡号”位数应该一致"));
    int prefix = 0;
    // Equal length keeps end.at in range, and as the two texts differ the loop stops before their
    // end. For "A0098" to "A0102" the common part is "A0", the counts are 98 and 102, and the
    // width is 3, giving "A0098", "A0099", "A0100" and so on.
    while (prefix < start.size() && start.at(prefix) == end.at(prefix))
        ++prefix;
    qint64 first = 0;
    qint64 last = 0;
    if (!countOf(start.mid(prefix), first) || !countOf(end.mid(prefix), last))
        RaiseError(QStringLiteral("给出的卡号可能格式不有问题"));
    if (last < first)
        RaiseError(QStringLiteral("“结束卡号”不能小于“起始卡号”"));
    const QString head = start.left(prefix);
    const int width = int(start.size()) - prefix;
    QStringList numbers;
    numbers.reserve(int(last - first + 1));
    for (qint64 n = first; n <= last; ++n)
        numbers << head + Tvx_StrTools::ZeroPadInt(qint32(n), width);
    return numbers;
}

int TBatchMemberCards::CreateBatch(int cardTypeId, const QString& start, const QString& end,
                                   const QString& operatorName, const QString& defaultPassword)
{
    if (cardTypeId <= 0)
        RaiseError(QStringLiteral("未选择“所属卡类型”"));
    const QSqlDatabase db = DMSys->Connection();
    TDAOQuery type(db, QStringLiteral("select intSaleType, vhrCode, vhrName, decDiscount, decTimeRate,"
                                      " decTimeMoney from Member_CardType where intID = :id"));
    type.bind(QStringLiteral("id"), cardTypeId);
    type.open();
    if (!type.next())
        RaiseError(QStringLiteral("未选择“所属卡类型”"));
    // The terms are copied out before the query is closed, and are then written into each card, so
    // a card row carries its own copy of the type's name, discount and rates.
    const QVariantList terms{type.value(0), type.value(1), type.value(2),
                             type.value(3), type.value(4), type.value(5)};
    type.close();
    const QStringList numbers = Numbers(start, end);
    const QString password = TPasswordHash::Make(defaultPassword);

    TransactionGuard unit(db);
    // A number stays taken until its card is returned: a lost card keeps it.
    QSet<QString> inUse;
    // The null test is needed because in SQL a comparison of null with <> is not true, so cards
    // without a status reason would otherwise drop out and their numbers would look free.
    TDAOQuery used(db, QStringLiteral("select vhrCardNO from Member_CardInfo"
                                      " where vhrStatusReason is null or vhrStatusReason <> '退卡'"));
    used.open();
    while (used.next())
        inUse.insert(used.value(0).toString().trimmed().toUpper());
    used.close();

    const QDateTime now = DMSys->GetNow();
    TDAOQuery card(db, QStringLiteral("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID,"
                                      " vhrCreateMan, dtmCreateTime, intSaleType, vhrCardTypeCode,"
                                      " vhrCardTypeName, decDiscount, decTimeRate, decTimeMoney, vhrPassWord,"
                                      " intStatus) values (:no, null, :type, :man, :now, :saleType, :code,"
                                      " :name, :discount, :timeRate, :timeMoney, :password, 0)"));
    TDAOQuery account(db, QStringLiteral("insert into Member_Account (intMemberCardID, vhrMemberCardNO,"
                                         " dtmStartTime) values (:card, :no, :now)"));
    for (const QString& number : numbers) {
        // The set is not extended with the new numbers; it need not be, as the counts in a run
        // rise by one and cannot repeat.
        if (inUse.contains(number))
            RaiseError(QStringLiteral("卡号：") + number + QStringLiteral(" 已存在"));
        card.bind(QStringLiteral("no"), number);
        card.bind(QStringLiteral("type"), cardTypeId);
        card.bind(QStringLiteral("man"), operatorName);
        card.bind(QStringLiteral("now"), now);
        card.bind(QStringLiteral("saleType"), terms.at(0));
        card.bind(QStringLiteral("code"), terms.at(1));
        card.bind(QStringLiteral("name"), terms.at(2));
        card.bind(QStringLiteral("discount"), terms.at(3));
        card.bind(QStringLiteral("timeRate"), terms.at(4));
        card.bind(QStringLiteral("timeMoney"), terms.at(5));
        card.bind(QStringLiteral("password"), password);
        card.execute();
        // The new card's id has to be taken right after its insert, as it links the account row to
        // the card.
        account.bind(QStringLiteral("card"), int(card.lastInsertId()));
        account.bind(QStringLiteral("no"), number);
        account.bind(QStringLiteral("now"), now);
        account.execute();
    }
    unit.commit();
    return int(numbers.size());
}

QString TBatchMemberCards::ReportText(int count)
{
    return QStringLiteral("成功生成指定卡类型的 %1 个会员卡").arg(count);
}
