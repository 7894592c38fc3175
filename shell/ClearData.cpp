// The data truncation's steps.
#include "shell/ClearData.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/TransactionGuard.h"
#include "sales/DM_Sale.h"
#include "shell/InitDataBase.h"
#include "stock/DM_Material.h"

#include <QList>

// A day missing in the earlier year moves back to the month's last one: 29 February 2024 gives 28
// February 2023.
QDateTime TClearData::DefaultCutOff(const QDateTime& now)
{
    return now.addYears(-1);
}

// The folder text must already end in a separator, since none is added. 5 March 2024, 14:07 gives
// "Cut_20240305_1407.mdbbak"; two calls within one minute give the same name.
QString TClearData::DefaultBackupFileName(const QDateTime& now)
{
    return TDMSys::GetBackupDir() + QStringLiteral("Cut_") + now.toString(QStringLiteral("yyyyMMdd_HHmm")) +
           QStringLiteral(".mdbbak");
}

bool TClearData::Backup(const QString& file)
{
    return TInitDataBase::Backup(file);
}

void TClearData::Truncate(const QDateTime& cutOff, const TProgress& progress)
{
    const QSqlDatabase db = DMSys->Connection();
    const QString cut = DbTime::toText(cutOff);
    // Calling an empty std::function throws, and progress is empty by default, hence the test.
    auto report = [&progress](int bar, int position, int maximum, const QString& text) {
        if (progress)
            progress(bar, position, maximum, text);
    };
    // Each statement passed to run or firstText must contain :dCutTime, because the cut-off is
    // bound every time.
    auto run = [&db, &cut](const QString& sql) {
        TDAOQuery q(db, sql);
        q.bind(QStringLiteral("dCutTime"), cut);
        q.execute();
    };
    auto firstText = [&db, &cut](const QString& sql) {
        TDAOQuery q(db, sql);
        q.bind(QStringLiteral("dCutTime"), cut);
        q.open();
        return q.next() ? q.value(0).toString() : QString();
    };
    TransactionGuard guard(db);

    // Sales.
    const QString lastSale =
        firstText(QStringLiteral("select vhrBillCode from Sale_Bill"
                                 " where dtmFillDate <= :dCutTime order by intID desc limit 1"));
    // The last bill code has to be read and recorded before the bills go. With no bill up to the
    // cut-off, or without the sales module, the numbering is left alone.
    if (!lastSale.isEmpty() && DM_Sale) {
        bool newDay = false;
        QString addCode;
        DM_Sale->GetLastAddCode(newDay, addCode);
        DM_Sale->SetBillCodeStart(lastSale, addCode, cutOff);
    }
    report(0, 1, 5, QStringLiteral("前台收银 生成单据期初数据!"));
    // This subselect is evaluated again in each delete below, so Sale_Bill must be emptied last;
    // once its rows are gone, the dependent rows could no longer be found.
    const QString saleBills = QStringLiteral("select intID from Sale_Bill where dtmFillDate <= :dCutTime");
    run(QStringLiteral("delete from Sale_BillPayDetails where intType = 1 and intBillID in (%1)")
            .arg(saleBills));
    report(0, 2, 5, QStringLiteral("前台收银 截断支付数据!"));
    // Employee rows hang on the bill entries, not on the bills, so they go before Sale_BillEntry.
    run(QStringLiteral("delete from Sale_EntryEmployee where intSaleEntryID in"
                       " (select intID from Sale_BillEntry where intBillID in (%1))")
            .arg(saleBills));
    report(0, 3, 5, QStringLiteral("前台收银 截断服务员工数据!"));
    run(QStringLiteral("delete from Sale_BillEntry where intBillID in (%1)").arg(saleBills));
    report(0, 4, 5, QStringLiteral("前台收银 截断明细数据!"));
    run(QStringLiteral("delete from Sale_Bill where dtmFillDate <= :dCutTime"));
    report(0, 5, 5, QStringLiteral("前台收银 截断单据数据!"));

    // Stock.
    QList<int> products;
    {
        // The products are collected first, and the block ends this query before the loop starts
        // to write balances.
        TDAOQuery q(db, QStringLiteral("select distinct b.intMaterialID from Material_Bill a"
                                       " join Material_BillEntry b on a.intID = b.intBillID"
                                       " where a.dtmBillDate <= :dCutTime and b.intMaterialID is not null"
                                       " order by b.intMaterialID"));
        q.bind(QStringLiteral("dCutTime"), cut);
        q.open();
        while (q.next())
            products << q.value(0).toInt();
    }
    // One step for each product, one for the numbering and one for the deletion. Three products
    // give a maximum of 5: balances at 1 to 3, numbering at 4, deletion at 5.
    const int maximum = int(products.size()) + 2;
    int position = 0;
    for (int product : products) {
        // The stock at the cut-off is worked out from bills that DeleteBillsUpTo removes further
        // down, so each opening balance must be set before that call.
        const TDM_Material::TStockValue v = DM_Material->CalcProductStockAt(product, cutOff);
        DM_Material->SetProductOpeningBalance(product, v.Amount, v.CostPrice, v.StockMoney, cutOff);
        report(1, ++position, maximum, QStringLiteral("进销存 生成产品期初数据!"));
    }
    const QString lastStock =
        firstText(QStringLiteral("select vhrBillCode from Material_Bill"
                                 " where dtmBillDate <= :dCutTime order by intID desc limit 1"));
    if (!lastStock.isEmpty())
        DM_Material->SetBillCodeStart(lastStock, cutOff);
    report(1, ++position, maximum, QStringLiteral("进销存 生成单据期初数据!"));
    DM_Material->DeleteBillsUpTo(cutOff);
    report(1, maximum, maximum, QStringLiteral("进销存 截断数据!"));
    // Nothing is final until here; an error raised earlier skips the commit. The closing message
    // follows it, so it is reported only for a finished truncation.
    guard.commit();
    report(1, maximum, maximum, QStringLiteral("数据截断完成!"));
}
