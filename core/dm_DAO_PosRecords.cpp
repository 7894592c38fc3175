// The records of the bank POS terminal's approved operations.
#include "core/dm_DAO.h"

#include "core/BankCardNo.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/RunDateTime.h"
#include "core/dm_Common.h"
#include "core/vx_StrTools.h"

namespace {

// Takes the time from dm_Common first, then from DMSys, and from the local clock when neither
// object exists, so a record can be stamped in each of these states.
QDateTime posNow()
{
    if (dm_Common)
        return dm_Common->GetNow();
    return DMSys ? DMSys->GetNow() : TRunDateTime::LocalNow();
}

} // namespace

int Tdm_DAO::SavePosRecord(const QString& record)
{
    // Texts are stored as texts, an empty one too.
    auto field = [&record](const char* name) {
        // Qt binds a null QString as SQL NULL, so a null value is replaced by a non-null empty
        // text here.
        const QString value = Tvx_StrTools::GetEncodedParamValue(record, QLatin1String(name));
        return value.isNull() ? QStringLiteral("") : value;
    };
    Money money;
    // An unreadable amount is stored as 0 and does not stop the record from being saved.
    if (!Money::parse(field("Money"), &money))
        money = Money();
    // Date and time are read as one text of 14 digits; a date without its time does not parse, and
    // dtmTxnTime is then stored as NULL.
    const QDateTime txn =
        QDateTime::fromString(field("TxnDate") + field("TxnTime"), QStringLiteral("yyyyMMddHHmmss"));

    TDAOQuery q(
        Connection(),
        QStringLiteral("insert into Dev_PosMachineOperateRecord (vhrBillCode, intTransType, vhrCardType, "
                       "vhrCardNo, vhrBatchNo, decMoney, vhrIssCode, vhrSysRefNo, dtmTxnTime, dtmTime) "
                       "values (:vhrBillCode, :intTransType, :vhrCardType, :vhrCardNo, :vhrBatchNo, "
                       ":decMoney, :vhrIssCode, :vhrSysRefNo, :dtmTxnTime, :dtmTime)"));
    q.bind(QStringLiteral("vhrBillCode"), field("BillCode"));
    q.bind(QStringLiteral("intTransType"), field("TransType").toInt());
    q.bind(QStringLiteral("vhrCardType"), field("CardType"));
    // What is bound is the result of MaskBankCardNo, not the number as the record carries it.
    q.bind(QStringLiteral("vhrCardNo"), MaskBankCardNo(field("CardNo")));
    q.bind(QStringLiteral("vhrBatchNo"), field("BatchNo"));
    q.bind(QStringLiteral("decMoney"), money.toVariant());
    q.bind(QStringLiteral("vhrIssCode"), field("IssCode"));
    q.bind(QStringLiteral("vhrSysRefNo"), field("SysRefNo"));
    q.bind(QStringLiteral("dtmTxnTime"), txn.isValid() ? QVariant(DbTime::toText(txn)) : QVariant());
    q.bind(QStringLiteral("dtmTime"), DbTime::toText(posNow()));
    q.execute();
    return int(q.lastInsertId());
}
