/*
 * Builds one select over bills and their entries from the ticked filters and opens it into the
 * caller's model. Each ticked filter adds an SQL condition with a named placeholder, a phrase for
 * the operator and, once the query exists, the bound value. A tick must therefore be handled both
 * before and after the query is built.
 */
#include "members/MemberCardSaleLog.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/SqlDates.h"
#include "members/DM_Member.h"

#include <QSqlQueryModel>

bool TMemberCardSaleLog::Load(QSqlQueryModel* model, const Filter& f, QString& conditionText)
{
    conditionText.clear();
    model->clear();
    // Looks at the typed texts, not at the ticks. Model and text are already emptied, so nothing
    // of an earlier search stays.
    if (f.CardNo.isEmpty() && f.Name.isEmpty())
        return false;
    QString condition;
    if (f.ByCard) {
        condition += QStringLiteral(" and a.vhrBuyerCardCode = :card");
        conditionText += QStringLiteral("卡号等于") + f.CardNo + QLatin1Char(';');
    }
    if (f.ByName) {
        condition += QStringLiteral(" and a.vhrBuyerName = :name");
        conditionText += QStringLiteral("顾客等于") + f.Name + QLatin1Char(';');
    }
    // The left join keeps a bill without entries as one row with empty item columns; this
    // condition drops such rows.
    if (f.ByItem) {
        condition += QStringLiteral(" and b.intItemID = :item");
        conditionText += QStringLiteral("项目等于") + f.ItemName + QLatin1Char(';');
    }
    if (f.ByDate) {
        condition += QStringLiteral(" and %1 between :start and :end")
                         .arg(SqlDates::DateOf(QStringLiteral("a.dtmFillDate")));
        conditionText += QStringLiteral("消费日期从%1到%2;").arg(f.StartText, f.EndText);
    }
    TDAOQuery q(
        DMSys->Connection(),
        QStringLiteral(
            "select a.vhrBuyerCardCode as 会员卡号, a.vhrBuyerName as 顾客姓名, a.dtmFillDate as 消费日期,"
            " a.vhrBillCode as 单据号, b.vhrItemName as 项目名称, b.decAmount as 数量,"
            " b.decDiscountTotal as 折扣金额, b.vhrEmployeeName as 服务员工,"
            " case when exists (select 1 from Sale_EntryEmployee z where coalesce(z.bitIsAssigner, 0) <> 0"
            "  and z.intSaleBillID = a.intID) then '是' else '否' end as 单据指定客,"
            " b.vhrNote as 项目备注"
            " from Sale_Bill a left join Sale_BillEntry b on a.intID = b.intBillID"
            " where a.intIsAccount = 1 and coalesce(a.intBackOut, 0) = 0") +
            condition +
            QStringLiteral(" order by a.vhrBuyerCardCode desc, a.dtmFillDate desc, a.vhrBillCode desc"));
    // Binding repeats the ticks above, so the bound names match the placeholders in the text.
    if (f.ByCard)
        q.bind(QStringLiteral("card"), f.CardNo);
    if (f.ByName)
        q.bind(QStringLiteral("name"), f.Name);
    if (f.ByItem)
        q.bind(QStringLiteral("item"), f.ItemId);
    if (f.ByDate) {
        // Both days are bound as date text and count in full, since between includes its ends.
        q.bind(QStringLiteral("start"), f.Start.toString(QStringLiteral("yyyy-MM-dd")));
        q.bind(QStringLiteral("end"), f.End.toString(QStringLiteral("yyyy-MM-dd")));
    }
    TDM_Member::OpenQuery(model, q);
    return true;
}
