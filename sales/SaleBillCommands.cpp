#include "sales/SaleBillCommands.h"

#include "core/BatchDataSet.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/OwnWrites.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "sales/BillMultiPay.h"
#include "sales/DM_Sale.h"

namespace {

QSqlDatabase dbSaleBillCommands()
{
    return DMSys->Connection();
}

QString mergedText(const QString& parentCode)
{
    return QStringLiteral("当前单据已经被【%1】单据合单了").arg(parentCode);
}

struct BillState
{
    bool found = false;
    bool backedOut = false;
    bool settled = false;
    QString code;
    QDate fillDate;
};

BillState billState(int billId)
{
    BillState s;
    TDAOQuery q(dbSaleBillCommands(),
                QStringLiteral("select intBackOut, intIsAccount, vhrBillCode, dtmFillDate"
                               " from Sale_Bill where intID = :id"));
    q.bind(QStringLiteral("id"), billId);
    q.open();
    if (q.next()) {
        s.found = true;
        s.backedOut = q.value(0).toInt() == 1;
        s.settled = q.value(1).toInt() == 1;
        s.code = q.value(2).toString();
        s.fillDate = QDate::fromString(q.value(3).toString().left(10), Qt::ISODate);
    }
    return s;
}

bool hasPayments(int billId)
{
    TDAOQuery q(
        dbSaleBillCommands(),
        QStringLiteral("select count(*) from Sale_BillPayDetails where intType = 1 and intBillID = :id"));
    q.bind(QStringLiteral("id"), billId);
    q.open();
    return q.next() && q.value(0).toInt() > 0;
}

} // namespace

std::function<void(int, const QString&)>& TSaleBillCommands::ReversePayments()
{
    static std::function<void(int, const QString&)> hook;
    return hook;
}

QString TSaleBillCommands::DeleteRefusal(int billId)
{
    const BillState s = billState(billId);
    if (s.backedOut)
        return QStringLiteral("不能删除,单据已作废.");
    if (s.settled)
        return QStringLiteral("不能删除,单据已结算.");
    if (DM_Sale->GetBillTrialer(billId) > 0)
        return QStringLiteral("不能删除,单据已审核.");
    QString parentCode;
    if (DM_Sale->GetParentBill(billId, parentCode) > 0)
        return QStringLiteral("不能删除,") + mergedText(parentCode);
    return QString();
}

bool TSaleBillCommands::DeleteBill(int billId, QString& message, bool* changedElsewhere)
{
    message.clear();
    if (changedElsewhere)
        *changedElsewhere = false;
    try {
        TransactionGuard unit(dbSaleBillCommands());
        // Asked again inside the unit: another workstation may have settled,
        // backed out, audited, merged or deleted the bill since it was shown.
        if (!billState(billId).found)
            RaiseError(QStringLiteral("没有找到相关数据"));
        if (const QString refusal = DeleteRefusal(billId); !refusal.isEmpty())
            RaiseError(refusal);
        if (DM_Sale->Bill()->RowCount() != 1 ||
            DM_Sale->Bill()->Value(0, TBatchDataSet::KeyField()).toInt() != billId)
            RaiseError(QStringLiteral("没有找到相关数据"));
        // Deleted only as this desk shows it: a line another workstation
        // added or changed meanwhile is not deleted unseen.
        DM_Sale->RequireBillAsLoaded(billId, TDM_Sale::TBillWrite::Delete);
        if (!DM_Sale->DeleteBill(&message))
            return false;
        unit.commit();
        return true;
    } catch (const EChangedElsewhere& e) {
        message = ErrorText(e);
        if (changedElsewhere)
            *changedElsewhere = true;
        return false;
    } catch (const std::exception& e) {
        message = ErrorText(e);
        return false;
    }
}

QString TSaleBillCommands::BackOutRefusal(int billId, const QDate& businessDate)
{
    const BillState s = billState(billId);
    if (!s.found)
        return QStringLiteral("没有找到相关数据");
    if (s.backedOut)
        return QStringLiteral("单据已作废.");
    if (DM_Sale->GetBillTrialer(billId) > 0)
        return QStringLiteral("作废失败,单据已审核.");
    if (DMSys->GetIsOnlyBackOutTodayBill() && s.fillDate != businessDate)
        return QStringLiteral("作废失败,只能作废当天的单据.");
    QString parentCode;
    if (DM_Sale->GetParentBill(billId, parentCode) > 0)
        return QStringLiteral("作废失败,") + mergedText(parentCode);
    return QString();
}

bool TSaleBillCommands::BackOutBill(int billId, QString& message)
{
    message.clear();
    const BillState s = billState(billId);
    if (!s.found) {
        message = QStringLiteral("没有找到相关数据");
        return false;
    }
    if (s.backedOut) {
        message = QStringLiteral("单据已作废.");
        return false;
    }
    if (!ReversePayments() && hasPayments(billId)) {
        message = QStringLiteral("不能退回单据的收款.");
        return false;
    }
    // The bank-card sales are voided on the terminal before the unit opens
    // (its wait never holds the database). A void it refuses refuses the
    // back-out: the card stays charged for a bill that stays as it was.
    const TBillMultiPay::TTerminalVoids voids = TBillMultiPay::VoidStoredTerminalSales(billId, s.code);
    QStringList voided;
    for (const Money& amount : voids.voided)
        voided << amount.toString() + QStringLiteral("元");
    const QString voidedText = voided.isEmpty() ? QString()
                                                : QStringLiteral("\n以下银行卡消费已在Pos机上撤销: ") +
                                                      voided.join(QStringLiteral(", "));
    if (!voids.refusal.isEmpty()) {
        message = QStringLiteral("作废失败,") + voids.refusal + voidedText;
        return false;
    }
    try {
        TransactionGuard unit(dbSaleBillCommands());
        // Asked again inside the unit: another workstation may have backed
        // the bill out or audited it since it was shown.
        if (billState(billId).backedOut)
            RaiseError(QStringLiteral("单据已作废."));
        if (DM_Sale->GetBillTrialer(billId) > 0)
            RaiseError(QStringLiteral("作废失败,单据已审核."));
        // The stock bills go back first: when they cannot, nothing else is
        // done. The bill's own back-out checks its stock before its mark.
        if (!DM_Sale->BackOutBill(billId, true))
            RaiseError(QStringLiteral("单据作废失败！"));
        if (!DM_Sale->BackOutUnionChildren(billId))
            RaiseError(QStringLiteral("合单的单据作废失败！"));
        if (ReversePayments())
            ReversePayments()(billId, s.code);
        unit.commit();
        return true;
    } catch (const std::exception& e) {
        // The terminal's voids stand (its records are kept): the cashier is
        // told which, and a later back-out does not void them again.
        message = ErrorText(e) +
                  (voided.isEmpty() ? QString() : QStringLiteral("\n单据未作废,") + voidedText.mid(1));
        return false;
    }
}

int TSaleBillCommands::PriorBillID(int billId, bool isNewBill)
{
    if (billId <= 0 || isNewBill)
        return DM_Sale->GetLastBillID();
    const int id = DM_Sale->GetPriorBillID(billId);
    return id > 0 ? id : DM_Sale->GetLastBillID();
}

int TSaleBillCommands::NextBillID(int billId, bool isNewBill)
{
    if (billId <= 0 || isNewBill)
        return DM_Sale->GetFirstBillID();
    const int id = DM_Sale->GetNextBillID(billId);
    return id > 0 ? id : DM_Sale->GetFirstBillID();
}

int TSaleBillCommands::FindBillByCode(const QString& code)
{
    if (code.isEmpty())
        return 0;
    TDAOQuery q(dbSaleBillCommands(),
                QStringLiteral("select intID from Sale_Bill where vhrBillCode = :code order by intID"));
    q.bind(QStringLiteral("code"), code);
    q.open();
    return q.next() ? q.value(0).toInt() : 0;
}

bool TSaleBillCommands::BillCodesReferenced()
{
    TDAOQuery q(dbSaleBillCommands(),
                QStringLiteral("select 1 where exists (select 1 from Member_AccountDetail d join Sale_Bill b"
                               " on b.vhrBillCode = d.vhrOPKey where coalesce(b.vhrBillCode, '') <> '')"
                               " or exists (select 1 from CentOperateDetail d join Sale_Bill b"
                               " on b.vhrBillCode = d.vhrBillCode where coalesce(b.vhrBillCode, '') <> '')"
                               " or exists (select 1 from Material_Bill d join Sale_Bill b"
                               " on b.vhrBillCode = d.vhrOPKey where coalesce(b.vhrBillCode, '') <> '')"
                               " or exists (select 1 from Dev_PosMachineOperateRecord d join Sale_Bill b"
                               " on b.vhrBillCode = d.vhrBillCode where coalesce(b.vhrBillCode, '') <> '')"));
    q.open();
    return q.next();
}

bool TSaleBillCommands::RenumberBillCodes(QString& message, const std::function<void()>& progress)
{
    message.clear();
    try {
        // The wait is shown before the unit opens: nothing waits or handles
        // events while the database is held.
        if (progress) {
            TDAOQuery any(dbSaleBillCommands(), QStringLiteral("select 1 from Sale_Bill limit 1"));
            any.open();
            if (any.next())
                progress();
        }
        TransactionGuard unit(dbSaleBillCommands());
        // Asked inside the unit: a card payment, points or a stock bill that
        // another workstation keyed by a bill code meanwhile refuses the
        // renumbering, so that no record keeps a code another bill takes.
        if (BillCodesReferenced())
            RaiseError(QStringLiteral("会员卡账户、积分、库房单据或银联记录引用了收银单据号，"
                                      "不能重新生成收银单据号."));
        // The bill this program's desk shows takes its new code.
        TOwnWrite own(dbSaleBillCommands(), {{QStringLiteral("Sale_Bill"), 0}},
                      QStringLiteral("重新生成收银单据号"));
        {
            TDAOQuery up(dbSaleBillCommands(),
                         QStringLiteral("update BasicData_SystemProfile set vhrCategory = 'USERSET',"
                                        " vhrKey = '前台收银单据号', vhrValue = '无', vhrValue1 = '1',"
                                        " vhrExplanation = '6', bitReadOnly = 0, bitIsSystem = 0"
                                        " where intID = 10"));
            if (up.execute() == 0) {
                TDAOQuery ins(
                    dbSaleBillCommands(),
                    QStringLiteral("insert into BasicData_SystemProfile (intID, vhrCategory, vhrKey,"
                                   " vhrValue, vhrValue1, vhrExplanation, bitReadOnly,"
                                   " bitIsSystem) values (10, 'USERSET', '前台收银单据号',"
                                   " '无', '1', '6', 0, 0)"));
                ins.execute();
            }
        }
        // The codes are emptied first (an empty code is not numbered, so no
        // two bills hold one code meanwhile) and given again in id order.
        TDAOQuery(dbSaleBillCommands(), QStringLiteral("update Sale_Bill set vhrBillCode = ''")).execute();
        QList<int> ids;
        {
            TDAOQuery q(dbSaleBillCommands(), QStringLiteral("select intID from Sale_Bill order by intID"));
            q.open();
            while (q.next())
                ids.append(q.value(0).toInt());
        }
        for (int id : ids) {
            const QString code = DM_Sale->NewBillCode();
            if (code.isEmpty() || code == QLatin1String("-1"))
                RaiseError(QStringLiteral("单据号错误"));
            TDAOQuery u(dbSaleBillCommands(),
                        QStringLiteral("update Sale_Bill set vhrBillCode = :code where intID = :id"));
            u.bind(QStringLiteral("code"), code).bind(QStringLiteral("id"), id);
            u.execute();
        }
        own.Written();
        unit.commit();
        return true;
    } catch (const std::exception& e) {
        message = ErrorText(e);
        return false;
    }
}
