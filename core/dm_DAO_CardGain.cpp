// Card issue and top-up commission of the data-access object: the settings
// of an employee for a card type, the commissions earned by card operations,
// the payment lines of top-up bills, and the buyer-kind and system-user
// lists.
#include "core/dm_DAO.h"

#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/RunDateTime.h"
#include "core/SharedCodes.h"
#include "core/dm_Common.h"
#include "core/vx_StrTools.h"

namespace {

// Takes the time from dm_Common when that object exists, then from DMSys, and from the local clock
// only when neither is there. The order matters: rows written here should carry the same clock as
// the rest of the program whenever one of those objects can supply it.
QDateTime daoNow()
{
    if (dm_Common)
        return dm_Common->GetNow();
    return DMSys ? DMSys->GetNow() : TRunDateTime::LocalNow();
}

// The setting columns of a card-operation kind.
struct CardGainColumns
{
    QString rate;
    QString fixedAmount;
};

// Maps an operation kind to its percentage column and its fixed-amount column. The suffix 2 does
// not mean the same thing in both pairs: for card issue it marks the rate, for top-up the fixed
// amount. Swapping a pair would read a sum of money as a percentage.
CardGainColumns cardGainColumns(int kind)
{
    if (kind == toInt(CardOperateGainKind::CardIssue))
        return {QStringLiteral("decCreateCardGain2"), QStringLiteral("decCreateCardGain")};
    if (kind == toInt(CardOperateGainKind::TopUp))
        return {QStringLiteral("decSufficientGain"), QStringLiteral("decSufficientGain2")};
    // No value is returned after this call, so the function relies on RaiseError not coming back.
    RaiseError(QStringLiteral("卡操作提成模式出错"));
}

// A null that still has the integer type, for binding SQL NULL to an integer column.
QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

} // namespace

// Looks for the employee's own setting first and falls back to the row of the employee's job. Both
// outputs are zero when neither gives a value. An unknown kind raises before the outputs are
// touched.
void Tdm_DAO::GetEmployeeCardTypeGain(int cardTypeId, int employeeId, int kind, double* rate,
                                      Money* fixedAmount)
{
    const CardGainColumns columns = cardGainColumns(kind);
    *rate = 0;
    *fixedAmount = Money();
    const QSqlDatabase db = Connection();

    TDAOQuery employee(db, QStringLiteral("select intJobID from Employee where intID=:intID"));
    employee.bind(QStringLiteral("intID"), employeeId);
    employee.open();
    if (!employee.next())
        return;
    const QVariant jobId = employee.value(QStringLiteral("intJobID"));
    employee.close();

    // Reads the first setting row; true when it has either value of the kind.
    auto readSetting = [&](TDAOQuery& q) {
        q.open();
        bool found = false;
        if (q.next()) {
            const QVariant r = q.value(columns.rate);
            const QVariant f = q.value(columns.fixedAmount);
            // Null and zero differ here. A row with a null rate and a fixed amount of 0 counts as
            // a setting, so the employee earns nothing and the job's row is not consulted. Only a
            // row with both columns null lets the search go on.
            if (!r.isNull() || !f.isNull()) {
                *rate = r.toDouble();
                *fixedAmount = Money::fromVariant(f);
                found = true;
            }
        }
        q.close();
        return found;
    };

    // Column names cannot be bound as parameters, so they are put into the text; they come only
    // from the literals in cardGainColumns.
    const QString select =
        QStringLiteral("select %1, %2 from Member_CardTypeGainSetting where intCardTypeID=:intCardTypeID")
            .arg(columns.rate, columns.fixedAmount);
    // With duplicate rows the lowest intID decides, even if both its values are null and a later
    // row has some.
    TDAOQuery own(db, select + QStringLiteral(" and intEmployeeID=:intEmployeeID order by intID limit 1"));
    own.bind(QStringLiteral("intCardTypeID"), cardTypeId);
    own.bind(QStringLiteral("intEmployeeID"), employeeId);
    // readSetting writes the outputs only on success, so an employee without a job leaves here
    // with the zeros set at the start.
    if (readSetting(own) || jobId.isNull())
        return;

    // The job's row is the one that belongs to no employee.
    TDAOQuery job(db, select + QStringLiteral(" and intJobID=:intJobID and coalesce(intEmployeeID,0)=0"
                                              " order by intID limit 1"));
    job.bind(QStringLiteral("intCardTypeID"), cardTypeId);
    job.bind(QStringLiteral("intJobID"), jobId.toInt());
    if (!readSetting(job)) {
        *rate = 0;
        *fixedAmount = Money();
    }
}

// Removes the personal settings of everyone now in the job, for one card type. The job's own row
// with a null intEmployeeID does not match the list and stays, so GetEmployeeCardTypeGain then
// falls back to it for these employees.
void Tdm_DAO::DeleteJobEmployeesCardTypeGain(int jobId, int cardTypeId)
{
    TDAOQuery q(
        Connection(),
        QStringLiteral("delete from Member_CardTypeGainSetting where intCardTypeID=:intCardTypeID"
                       " and intEmployeeID in (select intID from Employee where intJobID=:intJobID)"));
    q.bind(QStringLiteral("intCardTypeID"), cardTypeId);
    q.bind(QStringLiteral("intJobID"), jobId);
    q.execute();
}

// Stores the commission as computed money next to the rate or fixed amount it came from, and
// returns the new row's id.
int Tdm_DAO::AddCardOperateGainDetail(int operateRecordId, int kind, Money amount, Money fixedAmount,
                                      double rate, const QString& cardTypeName, const QString& cardNo,
                                      int cardId, int employeeId)
{
    const QSqlDatabase db = Connection();

    // Dated by the card operation's bill, else by the operation itself.
    QDateTime time;
    if (operateRecordId > 0) {
        TDAOQuery rec(
            db, QStringLiteral("select dtmBillDate, dtmTime from Card_OperateRecords where intID=:intID"));
        rec.bind(QStringLiteral("intID"), operateRecordId);
        rec.open();
        if (rec.next()) {
            time = DbTime::fromText(rec.value(QStringLiteral("dtmBillDate")).toString());
            // A bill date that is null or cannot be parsed gives an invalid time, which leads to
            // the operation's own time.
            if (!time.isValid())
                time = DbTime::fromText(rec.value(QStringLiteral("dtmTime")).toString());
        }
        rec.close();
    }
    if (!time.isValid())
        time = daoNow();

    // These start as typed nulls. With neither a rate nor a fixed amount the row is still
    // inserted, with all three columns null.
    QVariant gainRate(QMetaType(QMetaType::Double));
    QVariant gainValue(QMetaType(QMetaType::Double));
    QVariant gainMoney(QMetaType(QMetaType::Double));
    // The rate is a percentage and wins over the fixed amount: 500 at rate 2 gives 500 * 0.02 =
    // 10, and any fixed amount passed along is not stored.
    if (rate != 0) {
        gainRate = rate;
        gainMoney = QVariant::fromValue(amount.mul(rate / 100.0));
    } else if (!fixedAmount.isZero()) {
        gainValue = QVariant::fromValue(fixedAmount);
        gainMoney = QVariant::fromValue(fixedAmount);
    }

    TDAOQuery q(
        db, QStringLiteral("insert into Member_CardOperateGainDetails (intCORID, intGainType, intEmployeeID,"
                           " intCardID, vhrCardNo, vhrCardTypeName, decAmount, decGainRate, decGainValue,"
                           " decGainMoney, dtmTime, bitValid)"
                           " values (:intCORID, :intGainType, :intEmployeeID, :intCardID, :vhrCardNo,"
                           " :vhrCardTypeName, :decAmount, :decGainRate, :decGainValue, :decGainMoney,"
                           " :dtmTime, 1)"));
    q.bind(QStringLiteral("intCORID"), operateRecordId);
    q.bind(QStringLiteral("intGainType"), kind);
    q.bind(QStringLiteral("intEmployeeID"), employeeId);
    q.bind(QStringLiteral("intCardID"), cardId);
    q.bind(QStringLiteral("vhrCardNo"), cardNo);
    q.bind(QStringLiteral("vhrCardTypeName"), cardTypeName);
    q.bind(QStringLiteral("decAmount"), QVariant::fromValue(amount));
    q.bind(QStringLiteral("decGainRate"), gainRate);
    q.bind(QStringLiteral("decGainValue"), gainValue);
    q.bind(QStringLiteral("decGainMoney"), gainMoney);
    q.bind(QStringLiteral("dtmTime"), time);
    q.execute();
    return int(q.lastInsertId());
}

// Deletes by operation id alone, across all kinds and employees. Rows added without an operation
// share the id they were given, such as 0, so passing that id removes all of them.
void Tdm_DAO::DeleteCardOperateGainDetails(int operateRecordId)
{
    TDAOQuery q(Connection(),
                QStringLiteral("delete from Member_CardOperateGainDetails where intCORID=:intCORID"));
    q.bind(QStringLiteral("intCORID"), operateRecordId);
    q.execute();
}

// Adds one payment line with intType fixed at 2 and returns its id.
int Tdm_DAO::AddTopUpPayDetail(int billId, int payMode, Money amount, int extraId, int cardDetailId,
                               int posOperateId)
{
    TDAOQuery q(
        Connection(),
        QStringLiteral("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney,"
                       " intExtraID, intPosOperateID, intCardDetailID, dtmPayTime, vhrGUID)"
                       " values (2, :intBillID, :intPayMode, :decPayMoney, :intExtraID, :intPosOperateID,"
                       " :intCardDetailID, :dtmPayTime, :vhrGUID)"));
    q.bind(QStringLiteral("intBillID"), billId);
    q.bind(QStringLiteral("intPayMode"), payMode);
    q.bind(QStringLiteral("decPayMoney"), QVariant::fromValue(amount));
    // Stored as given, even when 0, unlike the two ids below, which become NULL when not positive.
    q.bind(QStringLiteral("intExtraID"), extraId);
    // A terminal operation belongs only to a bank-card payment.
    q.bind(QStringLiteral("intPosOperateID"),
           payMode == toInt(PayMode::BankCard) && posOperateId > 0 ? QVariant(posOperateId) : nullInt());
    q.bind(QStringLiteral("intCardDetailID"), cardDetailId > 0 ? QVariant(cardDetailId) : nullInt());
    // The payment time is the moment of this call, not a date taken from the bill.
    q.bind(QStringLiteral("dtmPayTime"), daoNow());
    q.bind(QStringLiteral("vhrGUID"), Tvx_StrTools::NewGuidHex());
    q.execute();
    return int(q.lastInsertId());
}

// The numbers are what the bill column stores, so a caption may be reworded but its number must
// stay. Nothing here clears the list first.
void Tdm_DAO::FillBuyerTypeList(TPickList& list)
{
    // Sale_Bill.intBuyerType.
    list.append(QStringLiteral("散客女"), 1);
    list.append(QStringLiteral("散客男"), 2);
    list.append(QStringLiteral("会员卡"), 3);
    list.append(QStringLiteral("无卡顾客"), 4);
}

// Users whose bitIsStoped is null are left out too, because null = 0 is not true in SQL.
void Tdm_DAO::FillSysUserList(TPickList& list)
{
    TDAOQuery q(Connection(), QStringLiteral("select intID, vhrCode, vhrName from BasicData_SysUser"
                                             " where bitIsStoped=0 order by vhrCode"));
    q.open();
    // Code 01 with name Li shows as 01:Li, while the entry's value is the user's intID.
    while (q.next())
        list.append(q.value(QStringLiteral("vhrCode")).toString() + QLatin1Char(':') +
                        q.value(QStringLiteral("vhrName")).toString(),
                    q.value(QStringLiteral("intID")).toInt());
    q.close();
}
