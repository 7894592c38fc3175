#include "reports/MonthContrastSheets.h"

#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/dm_DAO.h"
#include "reports/EmployeeTurnoverSheet.h"

#include <QDate>
#include <QDateTime>

TMonthContrastSheet::TMonthContrastSheet(const QSqlDatabase& db, Kind kind) : m_db(db), m_kind(kind) {}

QList<TSheetField> TMonthContrastSheet::Fields() const
{
    const QString subject = m_kind == Employees ? QStringLiteral("员工") : QStringLiteral("项目种类");
    QList<TSheetField> fields;
    TSheetField id;
    id.name = QStringLiteral("intID");
    id.hidden = true;
    fields << id;
    TSheetField code;
    code.name = QStringLiteral("vhrCode");
    code.title = subject + QStringLiteral("|编号");
    fields << code;
    TSheetField name;
    name.name = QStringLiteral("vhrName");
    name.title = subject + (m_kind == Employees ? QStringLiteral("|姓名") : QStringLiteral("|名称"));
    fields << name;
    TSheetField group;
    group.name = m_kind == Employees ? QStringLiteral("intJobID") : QStringLiteral("intParentID");
    group.hidden = true;
    fields << group;
    for (int m = 1; m <= 13; ++m) {
        TSheetField f;
        f.name = m <= 12 ? QStringLiteral("decTM_%1").arg(m) : QStringLiteral("decTMTotal");
        f.title = m <= 12 ? QStringLiteral("各月营业情况|%1月").arg(m, 2, 10, QLatin1Char('0'))
                          : QStringLiteral("各月营业情况|总计");
        f.kind = TSheetFieldKind::Money;
        f.summed = true;
        fields << f;
    }
    return fields;
}

void TMonthContrastSheet::FillRows(TTurnoverColumnModel& model) const
{
    TDAOQuery q(m_db,
                m_kind == Employees
                    ? QStringLiteral("select intID, vhrCode, vhrName, intJobID from Employee order by intID")
                    : QStringLiteral("select a.intID, a.vhrCode, a.vhrName, a.intParentID from BaseData a"
                                     " where (a.bitIsStoped=0) and (a.intParentID in (3,4))"
                                     " order by a.intID"));
    q.open();
    model.BeginBatch();
    model.ClearRows();
    while (q.next()) {
        const int row = model.AppendRow();
        for (int c = 0; c < 4; ++c)
            model.SetValue(row, c, c == 0 || c == 3 ? QVariant(q.value(c).toInt()) : q.value(c));
    }
    model.EndBatch();
}

void TMonthContrastSheet::ClearMonths(TTurnoverColumnModel& model)
{
    const int first = model.FieldIndex(QStringLiteral("decTM_1"));
    const int last = model.FieldIndex(QStringLiteral("decTMTotal"));
    model.ClearValues(first, last);
}

void TMonthContrastSheet::Calculate(TTurnoverColumnModel& model, int year, int itemKind,
                                    const std::function<void(int done, int total)>& progress) const
{
    if (!dm_DAO)
        RaiseError(QStringLiteral("数据模块尚未建立"));
    const int first = model.FieldIndex(QStringLiteral("decTM_1"));
    const int totalField = model.FieldIndex(QStringLiteral("decTMTotal"));
    struct Batch
    {
        TTurnoverColumnModel& m;
        explicit Batch(TTurnoverColumnModel& model) : m(model) { m.BeginBatch(); }
        ~Batch() { m.EndBatch(); }
    } batch(model);
    ClearMonths(model);
    // The months of every employee (or item kind) of the year from one
    // statement over the year's bills.
    const QDateTime yearStart(QDate(year, 1, 1), QTime(0, 0));
    const QDateTime yearEnd = yearStart.addYears(1);
    using Key = Tdm_DAO::TTurnoverKey;
    const Tdm_DAO::TTurnoverTotals totals =
        m_kind == Employees
            ? CreditedByMonth(yearStart, yearEnd, itemKind)
            : dm_DAO->GetTurnoverTotals(int(Key::ItemKind) | int(Key::Month), yearStart, yearEnd, 0);
    const int shown = model.VisibleRowCount();
    for (int v = 0; v < shown; ++v) {
        const int row = model.SourceRow(v);
        const int id = model.Value(row, 0).toInt();
        double sum = 0;
        for (int m = 1; m <= 12; ++m) {
            const Tdm_DAO::TTurnoverTotal t =
                totals.value(QString::number(id) + QLatin1Char('|') +
                             QDate(year, m, 1).toString(QStringLiteral("yyyy-MM")));
            const Money value = m_kind == Employees ? t.credited : t.sales;
            model.SetValue(row, first + m - 1, value.toDouble());
            sum += value.toDouble();
        }
        model.SetValue(row, totalField, sum);
        if (progress)
            progress(v + 1, shown);
    }
}

Tdm_DAO::TTurnoverTotals TMonthContrastSheet::CreditedByMonth(const QDateTime& start, const QDateTime& end,
                                                              int itemKind) const
{
    // The statistics' bills of the months, each line once per employee
    // with his first row on it (on items of the kind when one is given).
    TDAOQuery q(
        m_db, QStringLiteral(
                  "select a.intEmployeeID, substr(%1,1,7),"
                  " sum(coalesce(a.decTurnoverMoney, b.decDiscountTotal*coalesce(a.decTurnoverRate,100)/100))"
                  " from Sale_Bill c cross join Sale_BillEntry b cross join Sale_EntryEmployee a%2"
                  " where b.intBillID=c.intID and a.intSaleEntryID=b.intID and %3%4"
                  " and a.intID=(select min(x.intID) from Sale_EntryEmployee x where "
                  "x.intSaleEntryID=a.intSaleEntryID"
                  " and x.intEmployeeID=a.intEmployeeID) group by 1, 2")
                  .arg(Tdm_DAO::DayOfTimeSql(QStringLiteral("c.dtmFillDate")),
                       itemKind ? QStringLiteral(" join ProductItem d on d.intID=b.intItemID") : QString(),
                       TEmployeeTurnoverSheet::SaleBillCondition(),
                       itemKind ? QStringLiteral(" and d.intProItemType=:intItemKind") : QString()));
    TEmployeeTurnoverSheet::BindSaleBill(q, {start, end}, 0, false);
    if (itemKind)
        q.bind(QStringLiteral("intItemKind"), itemKind);
    Tdm_DAO::TTurnoverTotals totals;
    q.open();
    while (q.next())
        totals[q.value(0).toString() + QLatin1Char('|') + q.value(1).toString()].credited =
            Money::fromVariant(q.value(2));
    q.close();
    return totals;
}
