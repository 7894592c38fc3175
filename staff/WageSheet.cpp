/*
 * Fills, shows, calculates, saves and posts the monthly wage sheet stored in Employee_Wage.
 * EnsureWageRows gives the employees their rows, Open loads the rows of a month together with the
 * state a later save compares against, and buildColumns settles which fields are shown. SetValue
 * and CalculateRows change the loaded rows in memory only; Save writes the changed ones in one
 * unit. PostCurrentPeriod works on the stored rows, not the loaded ones, and hands over to the
 * next period. Since another workstation may post a month at any time, the writing methods test
 * for that again inside their units.
 */
#include "staff/WageSheet.h"

#include "core/DbTime.h"
#include "core/Messenger.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "staff/DM_Employee.h"
#include "staff/StaffSql.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlRecord>
#include <utility>

namespace {

// decBasePay and decTotal also mark the two ends of the span of columns that CalcTotal adds up.
const QString kYear = QStringLiteral("intAccountYear");
const QString kMonth = QStringLiteral("intAccountPeriod");
const QString kTotal = QStringLiteral("decTotal");
const QString kBasePay = QStringLiteral("decBasePay");

// Only the keys the sheet has columns for.
bool isWageItemKey(const QString& key)
{
    // Item1, Item10 and Item30 match; Item0, Item07 and Item31 do not, as there is no such field
    // in TableFields.
    static const QRegularExpression re(QStringLiteral("^Item([1-9]|[12][0-9]|30)$"));
    return re.match(key).hasMatch();
}

QVariant nullMoney()
{
    // A null typed as a number, which is stored as an SQL null: no amount, as distinct from an
    // amount of zero.
    return QVariant(QMetaType(QMetaType::Double));
}

QVariant moneyValue(Money m)
{
    return m.toVariant();
}

TDM_Employee& employeeModule()
{
    // A missing module ends the call with a message the operator can read instead of a null
    // dereference.
    if (!DM_Employee)
        RaiseError(QStringLiteral("员工数据模块未创建"));
    return *DM_Employee;
}

Tdm_DAO& daoModule()
{
    if (!dm_DAO)
        RaiseError(QStringLiteral("数据访问模块未创建"));
    return *dm_DAO;
}

} // namespace

QStringList TWageSheet::TableFields()
{
    // The fields Open copies into a row, 47 in all: 16 fixed ones, thirty item amounts and the
    // total. SavedFields is derived from this list, so a field added here is also compared and
    // written by Save.
    QStringList fields{QStringLiteral("intID"),
                       kYear,
                       kMonth,
                       QStringLiteral("intDeptID"),
                       QStringLiteral("intJobID"),
                       QStringLiteral("intEmployeeID"),
                       QStringLiteral("vhrEmployeeCode"),
                       QStringLiteral("vhrEmployeeName"),
                       kBasePay,
                       QStringLiteral("decMemberCardGain"),
                       QStringLiteral("decItemGain"),
                       QStringLiteral("decItemGain_P"),
                       QStringLiteral("decTurnoverGain"),
                       QStringLiteral("decTurnoverGain_A"),
                       QStringLiteral("decTurnoverGain_Guest"),
                       QStringLiteral("decCWMoney")};
    for (int i = 1; i <= 30; ++i)
        fields << QStringLiteral("Item%1").arg(i);
    fields << kTotal;
    return fields;
}

// ---------------------------------------------------------------- range

TWageSheet::TRange TWageSheet::CalcRange(const TWagePeriods::TPeriod& period)
{
    TRange range;
    range.begin = QDateTime(period.begin, QTime(0, 0, 0));
    // The range ends the day before the next stored period begins: begins of 26 January and 26
    // February give 26 January 00:00:00 to 25 February 23:59:59. The next stored period need not
    // be the next month, so a gap lengthens the range.
    QSqlQuery q = StaffSql::run(
        QStringLiteral("select dtmBeginDate from AccountMonth"
                       " where (intAccountYear = ? and intAccountPeriod > ?) or intAccountYear > ?"
                       " order by intAccountYear, intAccountPeriod limit 1"),
        {period.year, period.month, period.year});
    QDate last;
    if (q.next())
        last = DbTime::fromText(q.value(0).toString()).date().addDays(-1);
    // Without a later period, or with no usable date in it, the range is one calendar month: 26
    // December runs to 25 January.
    if (!last.isValid())
        last = period.begin.addMonths(1).addDays(-1);
    range.end = QDateTime(last, QTime(23, 59, 59));
    return range;
}

// ---------------------------------------------------------------- groups

QList<TWageSheet::TGroupNode> TWageSheet::GroupNodes(GroupKind kind)
{
    QList<TGroupNode> nodes;
    // Departments and jobs share the table BaseData; the name of the parent row tells them apart.
    // The ids answered here are what Open and GroupEmployees take as groupId. Entries with a blank
    // name are left out.
    QSqlQuery q = StaffSql::run(
        QStringLiteral("select c.intID, c.vhrName from BaseData c join BaseData p on p.intID = c.intParentID"
                       " where p.vhrName = ? and trim(coalesce(c.vhrName, '')) <> ''"
                       " order by c.intShowNO, c.intID"),
        {kind == ByDept ? QStringLiteral("部门信息") : QStringLiteral("职务信息")});
    while (q.next())
        nodes.append({q.value(0).toInt(), q.value(1).toString()});
    return nodes;
}

int TWageSheet::LoadGroupTab()
{
    const QVariant v = StaffSql::scalar(QStringLiteral("select vhrValue from BasicData_SystemProfile"
                                                       " where vhrKey = '职工分类' order by intID limit 1"));
    // A missing row, an empty value or other text all give tab 0.
    return v.toString().trimmed() == QLatin1String("1") ? 1 : 0;
}

void TWageSheet::StoreGroupTab(int tab)
{
    const QString value = QString::number(tab == 1 ? 1 : 0);
    TransactionGuard unit(StaffSql::db());
    // The same choice of row as in LoadGroupTab, lowest id first, so the value written is the one
    // read back. An unchanged value causes no update.
    QSqlQuery q = StaffSql::run(QStringLiteral("select intID, vhrValue from BasicData_SystemProfile"
                                               " where vhrKey = '职工分类' order by intID limit 1"));
    if (q.next()) {
        if (q.value(1).toString() != value)
            StaffSql::run(QStringLiteral("update BasicData_SystemProfile set vhrValue = ? where intID = ?"),
                          {value, q.value(0)});
    } else {
        // The row has an id of its own; an id taken by another setting is
        // left alone (the tab is then not remembered).
        StaffSql::run(
            QStringLiteral("insert into BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue)"
                           " values (?, 'Employee', '职工分类', ?) on conflict(intID) do nothing"),
            {kGroupTabSettingId, value});
    }
    unit.commit();
}

QList<int> TWageSheet::GroupEmployees(GroupKind kind, int groupId)
{
    // The conditions are appended with "and", so EmployeeSql must end inside a where clause, call
    // the employee table "a" and put the id in its first column. A null status counts as not 2;
    // groupId 0 takes all groups.
    QString sql =
        TDM_Employee::EmployeeSql() + QStringLiteral(" and (a.intStatus is null or a.intStatus <> 2)");
    QVariantList values;
    if (groupId != 0) {
        sql +=
            kind == ByDept ? QStringLiteral(" and a.intDeptID = ?") : QStringLiteral(" and a.intJobID = ?");
        values << groupId;
    }
    sql += QStringLiteral(" order by a.vhrCode");
    QList<int> ids;
    QSqlQuery q = StaffSql::run(sql, values);
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

bool TWageSheet::IsPosted(int year, int month)
{
    // A month without a row, or with a null posted mark, counts as not posted.
    return StaffSql::scalar(QStringLiteral("select count(*) from AccountMonth where intAccountYear = ?"
                                           " and intAccountPeriod = ? and intIsPost <> 0"),
                            {year, month})
               .toInt() != 0;
}

bool TWageSheet::EnsureWageRows(int year, int month, const QList<int>& employees)
{
    TransactionGuard unit(StaffSql::db());
    // The period was current when the window read it; another workstation
    // may have posted it since.
    if (IsPosted(year, month))
        return false;
    for (int employeeId : employees) {
        // An id without an Employee row is passed over; the others still get their rows.
        QSqlQuery e = StaffSql::run(QStringLiteral("select intDeptID, intJobID, vhrCode, vhrName, decBasePay"
                                                   " from Employee where intID = ?"),
                                    {employeeId});
        if (!e.next())
            continue;
        const QVariant row =
            StaffSql::scalar(QStringLiteral("select intID from Employee_Wage where intAccountYear = ?"
                                            " and intAccountPeriod = ? and intEmployeeID = ?"),
                             {year, month, employeeId});
        if (row.isValid() && !row.isNull()) {
            // A row that exists follows the employee to his present department and job but keeps
            // its name, code and amounts. A new row starts with the base pay of the moment, and
            // its other amounts stay unset until they are calculated or entered.
            StaffSql::run(
                QStringLiteral("update Employee_Wage set intDeptID = ?, intJobID = ? where intID = ?"),
                {e.value(0), e.value(1), row});
        } else {
            StaffSql::run(
                QStringLiteral("insert into Employee_Wage (intAccountYear, intAccountPeriod, intDeptID,"
                               " intJobID, intEmployeeID, vhrEmployeeCode, vhrEmployeeName, decBasePay)"
                               " values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {year, month, e.value(0), e.value(1), employeeId, e.value(2), e.value(3), e.value(4)});
        }
    }
    unit.commit();
    return true;
}

// ---------------------------------------------------------------- sheet

QStringList TWageSheet::SavedFields()
{
    // intID only serves to find the row. Department and job are kept up by EnsureWageRows; leaving
    // them out of both the comparison and the update means that a transfer made meanwhile neither
    // refuses a save nor is undone by it.
    QStringList fields = TableFields();
    fields.removeOne(QStringLiteral("intID"));
    fields.removeOne(QStringLiteral("intDeptID"));
    fields.removeOne(QStringLiteral("intJobID"));
    return fields;
}

TLoadedState TWageSheet::rowState(qint64 id, const QString& employeeName) const
{
    // This text names the row in the message when a save is refused. It takes the month from
    // m_year and m_month, so Open sets them before it builds any state.
    TLoadedState state(QStringLiteral("%1年%2月员工【%3】的工资").arg(m_year).arg(m_month).arg(employeeName));
    state.Record(QStringLiteral("select %1 from Employee_Wage where intID = ?")
                     .arg(SavedFields().join(QStringLiteral(", "))),
                 {id});
    return state;
}

void TWageSheet::Open(int year, int month, GroupKind kind, int groupId)
{
    m_year = year;
    m_month = month;
    m_rows.clear();
    m_employeeCodes.clear();
    QString sql = QStringLiteral("select intID, vhrEmployeeName from Employee_Wage"
                                 " where intAccountYear = ? and intAccountPeriod = ?");
    QVariantList values{year, month};
    if (groupId != 0) {
        sql += kind == ByDept ? QStringLiteral(" and intDeptID = ?") : QStringLiteral(" and intJobID = ?");
        values << groupId;
    }
    sql += QStringLiteral(" order by vhrEmployeeCode, intID");
    // The list is read to its end first, because q is used again for the single rows below.
    QList<std::pair<qint64, QString>> listed;
    QSqlQuery q = StaffSql::run(sql, values);
    while (q.next())
        listed.append({q.value(0).toLongLong(), q.value(1).toString()});
    const QStringList fields = TableFields();
    for (const auto& [id, name] : listed) {
        TRow row;
        row.id = id;
        // What the save compares with is read before the values shown: a
        // change in between refuses the save instead of being overwritten.
        row.loaded = rowState(id, name);
        row.loaded.Take(StaffSql::db());
        q = StaffSql::run(QStringLiteral("select * from Employee_Wage where intID = ?"), {id});
        // A row deleted since the list was read is left out of the sheet.
        if (!q.next())
            continue;
        const QSqlRecord r = q.record();
        for (const QString& f : fields)
            row.values.insert(f, r.value(f));
        m_rows.append(row);
    }
    q = StaffSql::run(QStringLiteral("select intID, vhrCode from Employee"));
    while (q.next())
        m_employeeCodes.insert(q.value(0).toInt(), q.value(1).toString());
    m_canChange = !IsPosted(year, month);
    m_state = Browse;
    // Must come after the rows are loaded: a stopped item gets its column only if the loaded rows
    // hold amounts for it.
    buildColumns();
}

QString TWageSheet::StateText() const
{
    // Outside editing the text tells whether the month is open or posted, as known from the last
    // Open, or from a Save that found it posted.
    switch (m_state) {
    case Inserted:
        return QStringLiteral("新增");
    case Changed:
        return QStringLiteral("修改");
    case Saved:
        return m_canChange ? QStringLiteral("未结转") : QStringLiteral("已结转");
    default:
        return m_canChange ? QStringLiteral("未结转") : QStringLiteral("已结转");
    }
}

// The order of the columns carries meaning: CalcTotal adds every column from decBasePay up to the
// one before decTotal. A new amount belongs between these two, and a text or id column must stay
// outside them. A field that gets no column here does not enter the total.
void TWageSheet::buildColumns()
{
    m_columns.clear();
    m_stoppedItemFields.clear();
    const auto add = [this](const char* field, const char* caption, bool editable = false) {
        m_columns.append({QString::fromUtf8(field), QString::fromUtf8(caption), editable});
    };
    add("intAccountYear", "年份");
    add("intAccountPeriod", "月份");
    add("intEmployeeID", "员工编码");
    add("vhrEmployeeName", "员工姓名");
    add("decBasePay", "基本工资");
    add("decMemberCardGain", "会员卡提成");
    add("decItemGain", "项目提成");
    TDM_Employee& settings = employeeModule();
    if (settings.GetDistProductItemGain())
        add("decItemGain_P", "销售产品提成");
    // calculateRow fills the turnover fields by the same setting, so the two places must change
    // together.
    if (settings.GetDistSpecify()) {
        add("decTurnoverGain", "营业额提成(非指定客)");
        add("decTurnoverGain_A", "营业额提成(指定客)");
        add("decTurnoverGain_Guest", "营业额提成(按客数)");
    } else {
        add("decTurnoverGain", "营业额提成(按金额)");
        add("decTurnoverGain_Guest", "营业额提成(按客数)");
    }
    add("decCWMoney", "考勤奖惩");
    QSqlQuery q =
        StaffSql::run(QStringLiteral("select vhrName, trim(coalesce(vhrKey, '')), bitIsStop from WageItem"
                                     " order by intShowNO, vhrCode"));
    QSet<QString> taken;
    while (q.next()) {
        const QString key = q.value(1).toString();
        // When two items share a key, the first by display order and code gets the column; a
        // second one would add the same amount to the total twice.
        if (!isWageItemKey(key) || taken.contains(key))
            continue;
        const bool stopped = q.value(2).toInt() != 0;
        // A stopped item stays visible in months where its amounts add up to something, so that
        // the total can still be followed column by column.
        if (stopped && ColumnSum(key) == Money())
            continue;
        taken.insert(key);
        if (stopped)
            m_stoppedItemFields.insert(key);
        // The wage item columns are the only editable ones. The caption is the item's name, and
        // calculateRow looks the amount up by it.
        m_columns.append({key, q.value(0).toString(), true});
    }
    add("decTotal", "合计");
}

int TWageSheet::ColumnOf(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field == field)
            return i;
    return -1;
}

Money TWageSheet::ColumnSum(const QString& field) const
{
    Money sum;
    for (const TRow& row : m_rows)
        sum += Money::fromVariant(row.values.value(field));
    return sum;
}

void TWageSheet::CalcTotal(TRow& row) const
{
    // The total of a posted month stays as it was stored.
    if (!m_canChange)
        return;
    const int first = ColumnOf(kBasePay);
    const int last = ColumnOf(kTotal);
    Money total;
    // Base pay 3000, item commission 120.5 and attendance -50 give 3070.50. Rounding is done once,
    // on the sum. Without a base pay column first is -1 and the loop does not run.
    for (int c = first; c >= 0 && c < last; ++c)
        total += Money::fromVariant(row.values.value(m_columns.at(c).field));
    row.values.insert(kTotal, moneyValue(total.rounded2()));
}

bool TWageSheet::SetValue(int row, const QString& field, const QVariant& value)
{
    const int column = ColumnOf(field);
    // Refuses a posted month, a row outside the sheet, and a field that has no column or a
    // calculated one.
    if (!m_canChange || row < 0 || row >= m_rows.size() || column < 0 || !m_columns.at(column).editable)
        return false;
    TRow& r = m_rows[row];
    // Clearing a cell stores a null, not 0. Any other entry is rounded to two decimals before it
    // goes into the total.
    r.values.insert(field, value.isValid() && !value.isNull()
                               ? moneyValue(Money::fromVariant(value).rounded2())
                               : nullMoney());
    CalcTotal(r);
    r.changed = true;
    m_state = Changed;
    return true;
}

// ---------------------------------------------------------------- calculation

QHash<int, QVariant> TWageSheet::manualAttendance(const TRange& range, int employeeId) const
{
    QHash<int, QVariant> sums;
    // Sums the audited entries per employee, with intProperty as the factor of each amount. The
    // first ten characters of the time are compared as yyyy-MM-dd text, so an entry made late on
    // the last day still counts.
    QString sql = QStringLiteral("select intEmployeeID, sum(coalesce(intProperty, 0) * coalesce(考勤金额, 0))"
                                 " from V_CheckWorkLog where intAuditing = 1"
                                 " and substr(登记时间, 1, 10) between ? and ?");
    QVariantList values{range.begin.date().toString(Qt::ISODate), range.end.date().toString(Qt::ISODate)};
    if (employeeId != 0) {
        sql += QStringLiteral(" and intEmployeeID = ?");
        values << employeeId;
    }
    sql += QStringLiteral(" group by intEmployeeID");
    QSqlQuery q = StaffSql::run(sql, values);
    // An employee without entries is absent from the result, and calculateRow then gives him a
    // null rather than 0.
    while (q.next())
        sums.insert(q.value(0).toInt(), moneyValue(Money::fromVariant(q.value(1))));
    return sums;
}

// Recalculates one row in memory from the employee's data and the range; the steps may come in any
// order except the total, which needs the amounts before it. allRows matters only for an employee
// who is deleted or not found.
void TWageSheet::calculateRow(TRow& row, const TRange& range, bool allRows,
                              const QHash<int, QVariant>& attendance)
{
    const int employeeId = row.values.value(QStringLiteral("intEmployeeID")).toInt();
    TDM_Employee& settings = employeeModule();
    Tdm_DAO& dao = daoModule();

    // 1-2: name and base pay of the employee while he is not deleted.
    QSqlQuery e = StaffSql::run(QStringLiteral("select vhrName, decBasePay from Employee where intID = ?"
                                               " and (bitIsDel is null or bitIsDel = 0)"),
                                {employeeId});
    if (e.next()) {
        row.values.insert(QStringLiteral("vhrEmployeeName"), e.value(0));
        row.values.insert(kBasePay,
                          e.value(1).isNull() ? nullMoney() : moneyValue(Money::fromVariant(e.value(1))));
    } else {
        // The calculation of the whole sheet keeps the name stored in the row; a calculation of
        // chosen rows blanks it. The base pay becomes null in both cases.
        if (!allRows)
            row.values.insert(QStringLiteral("vhrEmployeeName"), QString());
        row.values.insert(kBasePay, nullMoney());
    }
    // 3: card issue and top-up commission.
    row.values.insert(QStringLiteral("decMemberCardGain"),
                      moneyValue(dao.GetEmployeeCardOperateGainTotal(employeeId, 0, range.begin, range.end)));
    // 4: item commission, services and products apart when asked.
    const TDM_Employee::TItemGainSum itemGain =
        settings.SumEmployeeItemGain(employeeId, range.begin.date(), range.end.date());
    // buildColumns shows decItemGain_P by the same setting. Undivided, the full commission goes
    // into decItemGain alone, so it is counted once.
    if (settings.GetDistProductItemGain()) {
        row.values.insert(QStringLiteral("decItemGain"), moneyValue(itemGain.service));
        row.values.insert(QStringLiteral("decItemGain_P"), moneyValue(itemGain.product));
    } else {
        row.values.insert(QStringLiteral("decItemGain"), moneyValue(itemGain.total));
    }
    // 5: turnover-tier commission.
    const int calcMode = settings.GetTurnoverCalcMode();
    const bool byItemKind = settings.GetTurnoverGainItemKind();
    const bool designatedApart = settings.GetDistSpecify();
    const bool billKindsApart = settings.GetDistBillKind();
    // The section setting has an effect only while the commission goes by item kind.
    const bool perCategory = byItemKind && settings.GetTurnoverGainItemKindSection();
    const bool tierByTier = settings.GetTurnoverGainEvery();
    // One call for each way of treating designated guests, with all other settings equal: 1 takes
    // the plain turnover, 2 the designated one and 0 both together.
    const auto tierGain = [&](int specifyMode) {
        return dao.CalcEmployeeTurnoverGain(calcMode, employeeId, range.begin, range.end, tierByTier, 0,
                                            specifyMode, 0, 0, byItemKind, billKindsApart, designatedApart,
                                            perCategory);
    };
    if (designatedApart) {
        const Tdm_DAO::TTurnoverGainSum plain = tierGain(1);
        const Tdm_DAO::TTurnoverGainSum designated = tierGain(2);
        row.values.insert(QStringLiteral("decTurnoverGain"), moneyValue(plain.moneyGain));
        row.values.insert(QStringLiteral("decTurnoverGain_A"), moneyValue(designated.moneyGain));
        // The commission by number of guests has one column only, so both parts are added here;
        // the money parts stay apart.
        row.values.insert(QStringLiteral("decTurnoverGain_Guest"),
                          moneyValue(plain.countGain + designated.countGain));
    } else {
        const Tdm_DAO::TTurnoverGainSum all = tierGain(0);
        row.values.insert(QStringLiteral("decTurnoverGain"), moneyValue(all.moneyGain));
        row.values.insert(QStringLiteral("decTurnoverGain_Guest"), moneyValue(all.countGain));
    }
    // 6: attendance. The day verdicts count from the first to the last day
    // of the range, both included.
    if (DMSys && DMSys->GetCanNewAttendance()) {
        // The end is passed as the day after the last one: a range up to 31 January passes 1
        // February, so that the 31st still counts. The sign is turned because the column is added
        // to the total and a deduction must lower it: 50 becomes -50.
        row.values.insert(QStringLiteral("decCWMoney"),
                          moneyValue(-dao.GetEmployeeAttendanceDeduction(employeeId, range.begin.date(),
                                                                         range.end.date().addDays(1))));
    } else {
        row.values.insert(QStringLiteral("decCWMoney"), attendance.value(employeeId, nullMoney()));
    }
    // 7: the amounts of the active wage items shown; stopped ones keep theirs.
    for (const TColumn& c : std::as_const(m_columns)) {
        // Skipping the stopped items keeps amounts that were earned while the item was active. The
        // fixed columns are passed over because they are not editable.
        if (!c.editable || m_stoppedItemFields.contains(c.field))
            continue;
        row.values.insert(c.field, moneyValue(settings.GetWageItemAmountByName(employeeId, c.caption)));
    }
    // 8: the total.
    CalcTotal(row);
    // Set even when the amounts come out as before, so Save checks and writes every calculated
    // row.
    row.changed = true;
}

void TWageSheet::CalculateRows(const QList<int>& rows, const TRange& range, bool allRows)
{
    if (!m_canChange || rows.isEmpty())
        return;
    // The manual attendance is summed once for all rows instead of once per row. For a single row
    // the query is narrowed to its employee; an index outside the sheet gives employee 0, which
    // means no narrowing, and the loop below then skips that index.
    const bool manual = !(DMSys && DMSys->GetCanNewAttendance());
    QHash<int, QVariant> attendance;
    if (manual)
        attendance = manualAttendance(
            range,
            rows.size() == 1 ? m_rows.value(rows.first()).value(QStringLiteral("intEmployeeID")).toInt() : 0);
    for (int i : rows)
        if (i >= 0 && i < m_rows.size())
            calculateRow(m_rows[i], range, allRows, attendance);
    m_state = Changed;
}

void TWageSheet::CalculateAll(const TRange& range)
{
    QList<int> all;
    for (int i = 0; i < m_rows.size(); ++i)
        all << i;
    // Passing true keeps the stored names of deleted employees.
    CalculateRows(all, range, true);
}

bool TWageSheet::Save()
{
    if (!m_canChange || m_rows.isEmpty())
        return false;
    // The order of this list fixes the order of the placeholders; the values below are appended in
    // the same order, with the row id last.
    const QStringList fields = SavedFields();
    QStringList sets;
    for (const QString& f : fields)
        sets << f + QStringLiteral(" = ?");
    const QString sql =
        QStringLiteral("update Employee_Wage set %1 where intID = ?").arg(sets.join(QStringLiteral(", ")));
    const QSqlDatabase db = StaffSql::db();
    TransactionGuard unit(db);
    // Another workstation may have posted the month since the sheet was
    // opened: its rows stay as they were posted.
    if (IsPosted(m_year, m_month)) {
        // From here on the sheet is read-only in memory too, so SetValue and CalculateRows refuse
        // further changes.
        m_canChange = false;
        m_state = Browse;
        RaiseError(PostedMessage());
    }
    // Nor is a row overwritten that another workstation changed since it
    // was loaded (a hand edit, a save of its own calculation): the save is
    // refused, naming each such row.
    QStringList changedElsewhere;
    for (const TRow& row : std::as_const(m_rows)) {
        if (!row.changed)
            continue;
        // Each conflict is collected rather than ending the loop, so that the operator sees all
        // rows concerned at once. No row has been written at this point.
        try {
            row.loaded.Check(db);
        } catch (const EChangedElsewhere& e) {
            changedElsewhere << e.message();
        }
    }
    WriteCheck::Require(changedElsewhere.isEmpty(), changedElsewhere.join(QLatin1Char('\n')));
    for (TRow& row : m_rows) {
        if (!row.changed)
            continue;
        QVariantList values;
        for (const QString& f : fields)
            values << row.values.value(f);
        values << row.id;
        StaffSql::run(sql, values);
        // The row as just written becomes the new state to compare with; otherwise the next save
        // would take this one for a change made elsewhere.
        row.loaded.Retake(db);
    }
    unit.commit();
    // The marks are cleared only after the commit, so rows of a save that failed still count as
    // changed and are written by the next attempt.
    for (TRow& row : m_rows)
        row.changed = false;
    m_state = Saved;
    return true;
}

// ---------------------------------------------------------------- posting

namespace {

int periodWageRows(const TWagePeriods::TPeriod& period)
{
    return StaffSql::scalar(QStringLiteral("select count(*) from Employee_Wage where intAccountYear = ?"
                                           " and intAccountPeriod = ?"),
                            {period.year, period.month})
        .toInt();
}

} // namespace

std::optional<TWagePeriods::TPeriod> TWageSheet::PostCurrentPeriod(QString& message,
                                                                   const TWagePeriods::TMonthChooser& chooser,
                                                                   const QDate& today, int confirmedPeriodId)
{
    // No period answered with an empty message means that the choice of a month was cancelled or
    // no current period was found; with a message, the posting was refused. A confirmedPeriodId of
    // 0 or less posts whatever period is current.
    message.clear();
    if (!TWagePeriods::CurrentPeriod()) {
        if (!TWagePeriods::EnsureCurrentPeriod(chooser, today))
            return std::nullopt;
    }
    // When the period to follow is the operator's choice, it is asked for
    // now: nothing waits for a person inside the unit. Cancelling it posts
    // nothing.
    std::optional<std::pair<int, int>> chosen;
    // The question is asked only if the posting would get that far: the current period is the
    // confirmed one, it has wage rows, and the month to follow cannot be found by the calendar.
    if (const auto before = TWagePeriods::CurrentPeriod();
        before && (confirmedPeriodId <= 0 || before->id == confirmedPeriodId) &&
        periodWageRows(*before) > 0 && TWagePeriods::PostingNeedsChosenMonth(*before)) {
        int year = today.year();
        int month = today.month();
        if (!chooser || !chooser(year, month))
            return std::nullopt;
        chosen = std::make_pair(year, month);
    }
    // Hands the month chosen above to EnsureCurrentPeriod without a dialog. If none was asked for
    // it answers false, just like a cancelled dialog.
    const TWagePeriods::TMonthChooser takenChoice = [chosen](int& year, int& month) {
        if (!chosen)
            return false;
        year = chosen->first;
        month = chosen->second;
        return true;
    };
    TransactionGuard unit(StaffSql::db());
    // Read again inside the unit: another workstation may have posted the
    // period the user confirmed.
    const std::optional<TWagePeriods::TPeriod> current = TWagePeriods::CurrentPeriod();
    if (!current)
        return std::nullopt;
    // If the confirmed period is no longer current, its successor must not be posted in its place.
    // The message names the confirmed month when its row still exists.
    if (confirmedPeriodId > 0 && current->id != confirmedPeriodId) {
        QSqlQuery q = StaffSql::run(
            QStringLiteral("select intAccountYear, intAccountPeriod from AccountMonth where intID = ?"),
            {confirmedPeriodId});
        message = q.next() ? AlreadyPostedMessage(q.value(0).toInt(), q.value(1).toInt()) : PostedMessage();
        return std::nullopt;
    }
    if (periodWageRows(*current) == 0) {
        message = QStringLiteral("没有计算或没有找到当前期间的工资数据，不能结转！");
        return std::nullopt;
    }
    // Posted has to be written before the next period is sought: EnsureCurrentPeriod takes the
    // calendar branch only when the last stored period is posted.
    StaffSql::run(QStringLiteral("update AccountMonth set intIsPost = 1, intIsThis = 0 where intID = ?"),
                  {current->id});
    // The month after it in the calendar, also when a start month chosen
    // before the stored periods was stored after them.
    const int next = TWagePeriods::FollowingPeriodId(current->year, current->month);
    // Posting November 2024 with December stored and open just moves the mark. After December 2024
    // with nothing stored behind it, EnsureCurrentPeriod creates the twelve months of 2025 and
    // makes January current.
    if (next > 0) {
        StaffSql::run(QStringLiteral("update AccountMonth set intIsThis = 1 where intID = ?"), {next});
        message = QStringLiteral("工资结转成功！");
    } else {
        // The periods changed on another workstation since the choice was
        // (or was not) asked for: nothing is posted.
        WriteCheck::Require(TWagePeriods::EnsureCurrentPeriod(takenChoice, today),
                            WriteCheck::ModifiedText(QStringLiteral("工资结转期间")));
        message = QStringLiteral("工资结转成功！,并自动创建了新的结转期间！");
    }
    unit.commit();
    // Read back after the commit, so the answer is the period that is current now, not the one
    // just posted.
    return TWagePeriods::CurrentPeriod();
}

// ---------------------------------------------------------------- SMS

QString TWageSheet::SmsText(const TRow& row, const QString& shopName)
{
    // The locale is fixed, so the amount looks alike whatever the language of the workstation:
    // 3070.5 becomes ¥3,070.50.
    const QLocale china(QLocale::Chinese, QLocale::China);
    const Money total = Money::fromVariant(row.value(kTotal));
    return QStringLiteral("%1,你在%2年%3月的工资是%4元.")
               .arg(row.value(QStringLiteral("vhrEmployeeName")).toString())
               .arg(row.value(kYear).toInt())
               .arg(row.value(kMonth).toInt())
               .arg(china.toCurrencyString(total.toDouble(), QStringLiteral("¥"), 2)) +
           shopName;
}

QString TWageSheet::EmployeeMobile(int employeeId)
{
    // Empty when the employee has no row, no number or only blanks; SendWageSms tests for exactly
    // that.
    return StaffSql::scalar(QStringLiteral("select vhrMobile from Employee where intID = ?"), {employeeId})
        .toString()
        .trimmed();
}

bool TWageSheet::SendWageSms(const TRow& row, bool interactive, QString& result)
{
    result.clear();
    // The number is read from Employee at the time of sending, whereas name, month and total come
    // from the row handed in, including changes not yet saved.
    const QString mobile = EmployeeMobile(row.value(QStringLiteral("intEmployeeID")).toInt());
    if (mobile.isEmpty()) {
        result =
            row.value(QStringLiteral("vhrEmployeeName")).toString() + QStringLiteral(",没有设置移动电话");
        return false;
    }
    if (!DMSys)
        RaiseError(QStringLiteral("系统数据模块未创建"));
    // SendSms takes a list, here with the one number. Its answer is passed on, and result is
    // handed to it as well.
    QStringList numbers{mobile};
    return DMSys->SendSms(numbers, SmsText(row, DMSys->GetShopName()), QString(), interactive, result);
}
