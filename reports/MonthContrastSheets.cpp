#include "reports/MonthContrastSheets.h"

#include "core/CreditedTurnover.h"
#include "core/DAOQuery.h"
#include "core/DbTime.h"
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
    // The months of the range as ranges of the stored fill time, each from
    // midnight of its first day: a time falls in the month of its day and a
    // date alone (which counts for the day before) in that day's month.
    QStringList months;
    QStringList bounds; // where each month after the first begins
    for (QDate first(start.date().year(), start.date().month(), 1); QDateTime(first, QTime(0, 0)) < end;
         first = first.addMonths(1)) {
        if (!months.isEmpty())
            bounds << DbTime::toText(QDateTime(first, QTime(0, 0)));
        months << first.toString(QStringLiteral("yyyy-MM"));
    }
    Tdm_DAO::TTurnoverTotals totals;
    if (months.isEmpty())
        return totals;
    // The statistics' lines of the range (on items of the kind when one is
    // given) by fill time, bill, line and row, so that a bill's month is
    // found by moving on through the months and an employee's first row on
    // a line comes first: each line counts once per employee, with his
    // first row on it.
    TDAOQuery q(
        m_db, QStringLiteral("select c.intID, c.dtmFillDate, b.intID, a.intEmployeeID, %4"
                             " from Sale_Bill c cross join Sale_BillEntry b cross join Sale_EntryEmployee a%1"
                             " where b.intBillID=c.intID and a.intSaleEntryID=b.intID and %2%3"
                             " order by c.dtmFillDate, c.intID, b.intID, a.intID")
                  .arg(itemKind ? QStringLiteral(" cross join ProductItem d") : QString(),
                       TEmployeeTurnoverSheet::SaleBillCondition(),
                       itemKind ? QStringLiteral(" and d.intID=b.intItemID and d.intProItemType=:intItemKind")
                                : QString(),
                       CreditedTurnover::Sql(QStringLiteral("a"), QStringLiteral("b"))));
    TEmployeeTurnoverSheet::BindSaleBill(q, {start, end}, 0, false);
    if (itemKind)
        q.bind(QStringLiteral("intItemKind"), itemKind);
    QHash<QString, double> sums;
    int month = 0;
    int bill = 0;
    int entry = 0;
    QList<int> entryEmployees; // the employees of the current line so far
    q.open();
    while (q.next()) {
        // A row without an employee is nobody's first.
        if (q.value(3).isNull())
            continue;
        const int rowBill = q.value(0).toInt();
        if (rowBill != bill) {
            bill = rowBill;
            const QString filled = q.value(1).toString();
            while (month < bounds.size() && filled >= bounds.at(month))
                ++month;
        }
        const int rowEntry = q.value(2).toInt();
        if (rowEntry != entry) {
            entry = rowEntry;
            entryEmployees.clear();
        }
        const int employee = q.value(3).toInt();
        if (entryEmployees.contains(employee))
            continue;
        entryEmployees.append(employee);
        const QVariant turnover = q.value(4);
        if (!turnover.isNull())
            sums[QString::number(employee) + QLatin1Char('|') + months.at(month)] += turnover.toDouble();
    }
    q.close();
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        totals[it.key()].credited = Money::fromDouble(it.value());
    return totals;
}
