/*
 * Reads, checks and writes card type rows, with TCardTypeRecord as the carrier in both directions.
 * A new type starts in NewRecord with id 0, goes through ValidateCardType for code and name, then
 * through SaveCardType, which settles the values that depend on the sale type and hands over to
 * WriteRow. SaveCardType does not repeat the code and name checks, so ValidateCardType has to come
 * first. Stopping and deleting work on the stored row by id and leave loaded records as they were.
 */
#include "cards/CardTypes.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"

#include <QVariant>

namespace {

// The order is a contract with readRecord, which reads by position; a column added or moved here
// needs the same change there.
const char* const kColumns =
    "intID, vhrCode, vhrName, intSaleType, decDiscount, decJFRate, decTimeMoney,"
    " decTimeRate, intShowNO, vhrRemark, intIsStop, intIsWithdrawal, intLifeDays,"
    " decBaseValue, decGainMoneyRote, decAccountMinimumMoney, decOpenCardSaveingMoney,"
    " decOpenCardPresentMoney";

// Expects the query to stand on a row selected with kColumns. Nulls read as 0 or empty text, so
// the two flags are taken from the raw values before that difference is lost.
TCardTypeRecord readRecord(const TDAOQuery& q)
{
    TCardTypeRecord r;
    r.id = q.value(0).toInt();
    r.code = q.value(1).toString();
    r.name = q.value(2).toString();
    r.saleType = q.value(3).toInt();
    r.discount = q.value(4).toDouble();
    r.hasJFRate = !q.value(5).isNull();
    r.jfRate = q.value(5).toDouble();
    // One filled half is enough to count as a ratio. With money 100 and a null rate the flag is
    // true and the rate reads 0, and WriteRow would then store that 0 in place of the null.
    r.hasTimeRatio = !q.value(6).isNull() || !q.value(7).isNull();
    r.timeMoney = Money::fromVariant(q.value(6));
    r.timeRate = q.value(7).toDouble();
    r.showNo = q.value(8).toInt();
    r.remark = q.value(9).toString();
    r.isStop = q.value(10).toInt() != 0;
    r.isWithdrawal = q.value(11).toInt() != 0;
    r.lifeDays = q.value(12).toInt();
    r.baseValue = Money::fromVariant(q.value(13));
    r.gainRote = q.value(14).toDouble();
    r.minimumMoney = Money::fromVariant(q.value(15));
    r.openPaid = Money::fromVariant(q.value(16));
    r.openGift = Money::fromVariant(q.value(17));
    return r;
}

QSqlDatabase conn()
{
    return DMSys->Connection();
}

} // namespace

QList<TCardTypeRecord> TCardTypes::List(bool stopped)
{
    // A null stop flag counts as in use, so such a type shows in the list for stopped false and
    // not in the other one.
    TDAOQuery q(conn(), QStringLiteral("select %1 from Member_CardType where coalesce(intIsStop,0)=:stop"
                                       " order by intShowNO, vhrCode")
                            .arg(QLatin1String(kColumns)));
    q.bind(QStringLiteral("stop"), stopped ? 1 : 0);
    q.open();
    QList<TCardTypeRecord> out;
    while (q.next())
        out.append(readRecord(q));
    return out;
}

bool TCardTypes::Load(int id, TCardTypeRecord& record)
{
    TDAOQuery q(
        conn(),
        QStringLiteral("select %1 from Member_CardType where intID=:id").arg(QLatin1String(kColumns)));
    q.bind(QStringLiteral("id"), id);
    q.open();
    if (!q.next()) {
        // Resetting the record keeps values of an earlier load from passing as this type's; its id
        // is 0 afterwards, which SaveCardType would treat as a new type.
        record = TCardTypeRecord();
        return false;
    }
    record = readRecord(q);
    return true;
}

bool TCardTypes::CardTypeInUse(int id)
{
    // The coalesce matters: for a card without a status reason the comparison with a null would
    // not be true, and the card would drop out of the count.
    TDAOQuery q(conn(), QStringLiteral("select count(*) from Member_CardInfo where"
                                       " coalesce(vhrStatusReason,'')<>'退卡' and intCardTypeID=:id"));
    q.bind(QStringLiteral("id"), id);
    q.open();
    return q.next() && q.value(0).toInt() > 0;
}

// Does not ask CardTypeInUse itself; a caller that must keep types with cards has to ask before
// this.
bool TCardTypes::DeleteCardType(int id)
{
    TDAOQuery q(conn(), QStringLiteral("delete from Member_CardType where intID=:id"));
    q.bind(QStringLiteral("id"), id);
    return q.execute() == 1;
}

// The database flips the flag from its stored value in one statement, so the result does not
// depend on a record loaded earlier. A null flag counts as 0 and becomes 1.
void TCardTypes::ToggleStop(int id)
{
    TDAOQuery q(conn(),
                QStringLiteral("update Member_CardType set intIsStop ="
                               " (case when coalesce(intIsStop,0)=0 then 1 else 0 end) where intID=:id"));
    q.bind(QStringLiteral("id"), id);
    q.execute();
}

QString TCardTypes::NextCode()
{
    return DMSys->GenerateCode("select max(cast(vhrCode as integer)) as maxcode from Member_CardType"
                               " where vhrCode between '0%' and '9%'",
                               QStringLiteral("会员卡类型编码"));
}

// Nothing is written here; the id stays 0, so the save inserts. Both flags start true to give
// either kind of type an editable value, and SaveCardType clears the one that does not belong to
// the sale type.
TCardTypeRecord TCardTypes::NewRecord(int saleType)
{
    TCardTypeRecord r;
    r.saleType = saleType;
    r.code = NextCode();
    r.discount = 1;
    r.hasJFRate = true;
    r.hasTimeRatio = true;
    // A time type starts at 100 money for 10 times, which passes the ratio checks in SaveCardType;
    // other types start with a points rate of 100 and an empty ratio of 0.
    if (saleType == int(CardSaleType::Times)) {
        r.timeMoney = Money::fromInt(100);
        r.timeRate = 10;
    } else {
        r.jfRate = 100;
    }
    return r;
}

// The checks run in a fixed order and stop at the first refusal, so message and field describe one
// problem. On success both are left untouched, and callers should go by the result.
bool TCardTypes::ValidateCardType(const TCardTypeRecord& record, QString& message, QString& field)
{
    // Trimmed in the same way as SaveCardType does before writing, so the text compared with the
    // table is the text that gets stored.
    const QString code = record.code.trimmed();
    const QString name = record.name.trimmed();
    if (code.isEmpty()) {
        message = QStringLiteral("编码不能为空！");
        field = QStringLiteral("code");
        return false;
    }
    if (name.isEmpty()) {
        message = QStringLiteral("名称不能为空！");
        field = QStringLiteral("name");
        return false;
    }
    {
        // The record's own row is left out, so saving a type under its unchanged code passes. A
        // new record has id 0 and is compared with the rows of all other ids.
        TDAOQuery q(conn(),
                    QStringLiteral("select intID from Member_CardType where vhrCode=:code and intID<>:id"));
        q.bind(QStringLiteral("code"), code);
        q.bind(QStringLiteral("id"), record.id);
        q.open();
        if (q.next()) {
            message = QStringLiteral("编码已被使用，请重新输入未使用的编码！");
            field = QStringLiteral("code");
            return false;
        }
    }
    TDAOQuery q(conn(), QStringLiteral("select intID, intIsStop from Member_CardType where vhrName=:name"
                                       " order by intID"));
    q.bind(QStringLiteral("name"), name);
    q.open();
    // The first row in id order decides. For a new record a row found here belongs to another type
    // and refuses the name.
    if (q.next() && q.value(0).toInt() != record.id) {
        message = name + QStringLiteral(" 已经存在！");
        // A stopped type is missing from the list of types in use, so the message for a new record
        // adds that the name belongs to a disabled one.
        if (record.id == 0 && q.value(1).toInt() == 1)
            message += QStringLiteral("但是已被禁用！");
        field = QStringLiteral("name");
        return false;
    }
    return true;
}

// Changes the record as well as the table: the caller gets back trimmed texts, cleared values and,
// for a new type, the id. A refusal happens before any of these changes and before any write.
bool TCardTypes::SaveCardType(TCardTypeRecord& record, QString& message, QString& field)
{
    if (record.saleType == int(CardSaleType::Times)) {
        if (!record.hasTimeRatio || record.timeMoney <= Money()) {
            message = QStringLiteral("次数比的金额无效,请重新输入!");
            field = QStringLiteral("timeMoney");
            return false;
        }
        if (record.timeRate <= 0) {
            message = QStringLiteral("次数比的次数无效,请重新输入!");
            field = QStringLiteral("timeRate");
            return false;
        }
        // A cleared flag makes WriteRow store null, so the points rate of a time type is empty in
        // the table and not 0. The money branch does the same with both halves of the ratio. A
        // package type enters neither branch and keeps what the record holds.
        record.hasJFRate = false;
        record.jfRate = 0;
    } else if (record.saleType == int(CardSaleType::Money)) {
        record.hasTimeRatio = false;
        record.timeMoney = Money();
        record.timeRate = 0;
    }
    // The column is a factor where 1 means full price, so an unset 0 must not be stored as it is.
    if (record.discount <= 0)
        record.discount = 1;
    record.code = record.code.trimmed();
    record.name = record.name.trimmed();
    WriteRow(record);
    return true;
}

// Insert and update share the parameter names, so one list of binds serves both; a new column has
// to go into both texts, the binds, kColumns and readRecord.
void TCardTypes::WriteRow(TCardTypeRecord& r)
{
    const bool isNew = r.id == 0;
    TDAOQuery q(
        conn(),
        isNew ? QStringLiteral(
                    "insert into Member_CardType (vhrCode, vhrName, intSaleType, decDiscount, decJFRate,"
                    " decTimeMoney, decTimeRate, intShowNO, vhrRemark, intIsStop, intIsWithdrawal,"
                    " intLifeDays, decBaseValue, decGainMoneyRote, decAccountMinimumMoney,"
                    " decOpenCardSaveingMoney, decOpenCardPresentMoney) values (:code, :name, :saleType,"
                    " :discount, :jf, :timeMoney, :timeRate, :showNo, :remark, :stop, :withdrawal, :life,"
                    " :baseValue, :gain, :minimum, :openPaid, :openGift)")
              : QStringLiteral(
                    "update Member_CardType set vhrCode=:code, vhrName=:name, intSaleType=:saleType,"
                    " decDiscount=:discount, decJFRate=:jf, decTimeMoney=:timeMoney, decTimeRate=:timeRate,"
                    " intShowNO=:showNo, vhrRemark=:remark, intIsStop=:stop, intIsWithdrawal=:withdrawal,"
                    " intLifeDays=:life, decBaseValue=:baseValue, decGainMoneyRote=:gain,"
                    " decAccountMinimumMoney=:minimum, decOpenCardSaveingMoney=:openPaid,"
                    " decOpenCardPresentMoney=:openGift where intID=:id"));
    // Base value and gain rate belong to the types that are not packages, the opening deposit to
    // packages; the group that does not apply is written as null whatever the record holds. The
    // minimum balance is written for either.
    const bool package = r.saleType == int(CardSaleType::Package);
    q.bind(QStringLiteral("code"), r.code);
    q.bind(QStringLiteral("name"), r.name);
    q.bind(QStringLiteral("saleType"), r.saleType);
    q.bind(QStringLiteral("discount"), r.discount);
    q.bind(QStringLiteral("jf"), r.hasJFRate ? QVariant(r.jfRate) : QVariant());
    q.bind(QStringLiteral("timeMoney"), r.hasTimeRatio ? r.timeMoney.toVariant() : QVariant());
    q.bind(QStringLiteral("timeRate"), r.hasTimeRatio ? QVariant(r.timeRate) : QVariant());
    q.bind(QStringLiteral("showNo"), r.showNo);
    q.bind(QStringLiteral("remark"), r.remark);
    q.bind(QStringLiteral("stop"), r.isStop ? 1 : 0);
    q.bind(QStringLiteral("withdrawal"), r.isWithdrawal ? 1 : 0);
    q.bind(QStringLiteral("life"), r.lifeDays);
    q.bind(QStringLiteral("baseValue"), package ? QVariant() : r.baseValue.toVariant());
    q.bind(QStringLiteral("gain"), package ? QVariant() : QVariant(r.gainRote));
    q.bind(QStringLiteral("minimum"), r.minimumMoney.toVariant());
    q.bind(QStringLiteral("openPaid"), package ? r.openPaid.toVariant() : QVariant());
    q.bind(QStringLiteral("openGift"), package ? r.openGift.toVariant() : QVariant());
    if (!isNew)
        q.bind(QStringLiteral("id"), r.id);
    q.execute();
    // Taken over after the insert has run, so a raised database error leaves the id at 0 and the
    // record can be saved again as new.
    if (isNew)
        r.id = int(q.lastInsertId());
}
