/*
 * Keeps commission values per turnover tier for jobs and employees in two parallel tables and
 * works out what each grid cell shows. Load copies the rows of the window's kind into memory,
 * ValueCell answers from those copies, and Store goes back to the database for the current row
 * before it writes, then reloads. Load has to run before cells are asked for, since the
 * constructor leaves both lists empty. The static helpers validate and order tiers and sections
 * without touching the database. The category class at the end is independent of the loaded rows
 * and queries the database on each call.
 */
#include "commission/TurnoverTierSettings.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"

#include <algorithm>
#include <cmath>

namespace {

// The column order is a contract with rowOf, which reads by position. %1 takes the owner column,
// which differs between the two tables. The coalesce defaults turn rows with empty keys into
// general rows (item kind 0, category 0, bill kind 1), so the comparisons in find work on plain
// integers.
const QString kTierRowFields =
    QStringLiteral("intID, %1, coalesce(intItemKind,0), coalesce(intTurnoverCate,0), coalesce(intBillKind,1),"
                   " decBeginTurnover, decEndTurnover, decCostRate, intGainType, decGainValue,"
                   " intGainType_A, decGainValue_A");

QString tierTable(bool jobs)
{
    return jobs ? QStringLiteral("GainTurnoverByAreaJob") : QStringLiteral("GainTurnoverByArea");
}

QString tierOwnerColumn(bool jobs)
{
    return jobs ? QStringLiteral("intJobID") : QStringLiteral("intEmployeeID");
}

// A plain decimal number as the grid shows it.
QString tierNumberText(double v)
{
    // Fifteen significant digits hide binary noise and drop trailing zeros: 0.1 + 0.2 shows as 0.3
    // and 12.50 as 12.5. From 1e15 upwards this format switches to an exponent.
    return QString::number(v, 'g', 15);
}

// Both halves must hold: a type of 0, as Store gives a fresh row, counts as unset even beside a
// value, and so does a valid type without a value.
bool tierPairSet(const QVariant& type, const QVariant& value)
{
    const int t = type.toInt();
    return !value.isNull() && (t == toInt(GainType::Rate) || t == toInt(GainType::Fixed));
}

// A typed bound; raises the message when the text is no number.
double tierBound(const QString& text, const QString& message)
{
    double v = 0;
    if (!Conversion::TryToFloat(text.trimmed(), &v))
        RaiseError(message);
    return v;
}

} // namespace

// Any mode other than 2 becomes 1, so m_mode is always one of the two. Nothing is read here.
TTurnoverTierSettings::TTurnoverTierSettings(const QSqlDatabase& db, Kind kind, int turnoverMode)
    : m_db(db), m_kind(kind), m_mode(turnoverMode == 2 ? 2 : 1)
{}

void TTurnoverTierSettings::SetTurnoverMode(int mode)
{
    m_mode = mode == 2 ? 2 : 1;
    // The Sections query filters by m_mode, so the rows in memory belong to the previous mode
    // until this reload.
    Load();
}

void TTurnoverTierSettings::Load()
{
    readTable(true);
    readTable(false);
}

// The condition is shared by readTable and storedRow, so that Store looks for its row under the
// same filter the grid was read with. Only the Sections text contains :mode, and both callers bind
// it for that kind alone. An empty result means no filter.
QString TTurnoverTierSettings::kindCondition() const
{
    if (m_kind == Plain)
        return QStringLiteral("coalesce(intItemKind,0)=0 and coalesce(intTurnoverCate,0)=0"
                              " and (decGainValue is not null or decGainValue_A is not null)");
    if (m_kind == Sections)
        return QStringLiteral("intTurnoverMode=:mode");
    return QString();
}

// Keys and bounds become plain numbers, but the cost and the pairs stay QVariant, because an empty
// value and a stored 0 mean different things: 0 is shown, empty lets the search for an inherited
// value go on.
TTurnoverTierSettings::Row TTurnoverTierSettings::rowOf(const TDAOQuery& q)
{
    Row r;
    r.id = q.value(0).toInt();
    r.owner = q.value(1).toInt();
    r.itemKind = q.value(2).toInt();
    r.turnoverCate = q.value(3).toInt();
    r.billKind = q.value(4).toInt();
    r.begin = q.value(5).toDouble();
    r.end = q.value(6).toDouble();
    r.cost = q.value(7);
    r.type = q.value(8);
    r.value = q.value(9);
    r.typeA = q.value(10);
    r.valueA = q.value(11);
    return r;
}

// Replaces one of the two lists completely, which invalidates every Row pointer that find returned
// from it.
void TTurnoverTierSettings::readTable(bool jobs)
{
    const QString condition = kindCondition();
    // Ending the order with intID puts the oldest of several rows with equal keys first. find
    // returns the first match and storedRow takes the lowest intID, so both settle on the same
    // row.
    TDAOQuery q(m_db,
                QStringLiteral("select %1 from %2%3 order by %4, decBeginTurnover, decEndTurnover, intID")
                    .arg(kTierRowFields.arg(tierOwnerColumn(jobs)), tierTable(jobs),
                         condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition,
                         tierOwnerColumn(jobs)));
    if (m_kind == Sections)
        q.bind(QStringLiteral("mode"), m_mode);
    QList<Row>& rows = jobs ? m_jobRows : m_employeeRows;
    rows.clear();
    q.open();
    while (q.next())
        rows.append(rowOf(q));
    q.close();
}

// Asks the database rather than the lists, with the same coalesce defaults as the field list, so a
// row with empty key columns is matched by 0, 0 and 1. Returns nullopt when no row fits.
std::optional<TTurnoverTierSettings::Row> TTurnoverTierSettings::storedRow(bool job, int owner, int itemKind,
                                                                           int turnoverCate, int billKind,
                                                                           double begin, double end) const
{
    const QString condition = kindCondition();
    TDAOQuery q(m_db,
                QStringLiteral("select %1 from %2 where %3=:owner and coalesce(intItemKind,0)=:kind"
                               " and coalesce(intTurnoverCate,0)=:cate and coalesce(intBillKind,1)=:bill"
                               " and decBeginTurnover=:begin and decEndTurnover=:end%4"
                               " order by intID limit 1")
                    .arg(kTierRowFields.arg(tierOwnerColumn(job)), tierTable(job), tierOwnerColumn(job),
                         condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition));
    q.bind(QStringLiteral("owner"), owner);
    q.bind(QStringLiteral("kind"), itemKind);
    q.bind(QStringLiteral("cate"), turnoverCate);
    q.bind(QStringLiteral("bill"), billKind);
    q.bind(QStringLiteral("begin"), begin);
    q.bind(QStringLiteral("end"), end);
    if (m_kind == Sections)
        q.bind(QStringLiteral("mode"), m_mode);
    q.open();
    if (!q.next())
        return std::nullopt;
    return rowOf(q);
}

// Every key must match, and the bounds are compared exactly, so callers should pass bounds as they
// were read or parsed, not recalculated ones. The pointer lives in the member list and is valid
// only until the next Load.
const TTurnoverTierSettings::Row* TTurnoverTierSettings::find(bool job, int owner, int itemKind,
                                                              int turnoverCate, int billKind, double begin,
                                                              double end) const
{
    for (const Row& r : job ? m_jobRows : m_employeeRows)
        if (r.owner == owner && r.itemKind == itemKind && r.turnoverCate == turnoverCate &&
            r.billKind == billKind && r.begin == begin && r.end == end)
            return &r;
    return nullptr;
}

// The result says whether to stop searching, not whether there is something to show. A null row
// means go on, which lets callers pass the result of find directly.
bool TTurnoverTierSettings::readPart(const Row* row, Column column, Cell* cell) const
{
    if (!row)
        return false;
    // The cost rate has no type beside it, so an empty value alone decides that the search goes
    // on.
    if (column.part == CostPart) {
        if (row->cost.isNull())
            return false;
        cell->Value = row->cost.toDouble();
        cell->Text = tierNumberText(row->cost.toDouble());
        return true;
    }
    const bool designated = column.part == DesignatedPart;
    const QVariant& type = designated ? row->typeA : row->type;
    const QVariant& value = designated ? row->valueA : row->value;
    // The plain window inherits wherever the pair is unset; the others stop
    // at any value.
    if (m_kind == Plain ? !tierPairSet(type, value) : value.isNull())
        return false;
    // The rate and fixed columns read the same pair. If the pair holds a fixed amount of 5, the
    // rate column gets true with an empty cell: the row has decided this part, so no inherited
    // rate may appear next to the fixed amount.
    const int wanted = toInt(column.rate ? GainType::Rate : GainType::Fixed);
    if (type.toInt() == wanted) {
        cell->Value = value.toDouble();
        cell->Text = tierNumberText(value.toDouble());
    }
    return true;
}

// Tries the place's own row first, then a chain of fallbacks from most to least specific; the
// first row for which readPart returns true ends the search.
TTurnoverTierSettings::Cell TTurnoverTierSettings::ValueCell(const Place& p, Column column) const
{
    Cell cell;
    // The plain window knows only general rows, so whatever category or bill kind the place
    // carries is overridden. Store does the same, which keeps reading and writing on one row.
    const int ownKind = m_kind == Plain ? 0 : p.itemKind;
    const int ownCate = m_kind == Plain ? 0 : p.turnoverCate;
    const int ownBill = m_kind == Plain ? 1 : p.billKind;
    if (readPart(find(p.job, p.owner, ownKind, ownCate, ownBill, p.begin, p.end), column, &cell))
        return cell;

    QList<const Row*> chain;
    // For a job's place the fallback is the job itself, which has its own general row behind its
    // category rows.
    const int job = p.job ? p.owner : p.jobOfEmployee;
    // An employee's category cell looks at the job's row of that category before the employee's
    // own general row, so a category setting outranks a general one.
    if (m_kind != Plain && !p.job) {
        chain.append(find(true, job, p.itemKind, p.turnoverCate, p.billKind, p.begin, p.end));
        chain.append(find(false, p.owner, 0, 0, 1, p.begin, p.end));
    }
    // The job's general row comes last. A job in the plain window gets no chain at all, because
    // its general row was the one already tried.
    if (m_kind != Plain || !p.job)
        chain.append(find(true, job, 0, 0, 1, p.begin, p.end));
    for (const Row* r : chain) {
        if (readPart(r, column, &cell)) {
            // A row can stop the search with an empty cell when its pair is of the other type;
            // such a cell is not marked as inherited, since it shows no value.
            cell.Inherited = cell.Value.isValid();
            return cell;
        }
    }
    return Cell{};
}

// The plain window words the refusal of a fixed amount differently from the two category windows.
QString TTurnoverTierSettings::fixedMessage() const
{
    return m_kind == Plain ? QStringLiteral("提成额数值有误") : QStringLiteral("固定提成数值有误");
}

// Checks the text, optionally clears the employees, then inserts, updates or deletes the row. The
// rate and fixed columns of a part share one pair, so storing one replaces the other. Validation
// comes before the transaction, so refused text changes nothing.
void TTurnoverTierSettings::Store(const Place& p, Column column, const QString& text, bool push)
{
    const QString refusal =
        column.part == CostPart || column.rate ? QStringLiteral("提成率数值应该大于0") : fixedMessage();
    const QString typed = text.trimmed();
    // Stays null for empty text, and from here on a null number means that the cell is being
    // cleared.
    QVariant number;
    if (!typed.isEmpty()) {
        double v = 0;
        // The finite check is separate because infinity would pass the test for negative values,
        // and so would NaN, for which every ordering comparison is false.
        if (!Conversion::TryToFloat(typed, &v) || !std::isfinite(v) || v < 0)
            RaiseError(refusal);
        // A fixed amount is money: cents, rounded half away from zero.
        if (column.part != CostPart && !column.rate)
            v = Money::fromDouble(v).rounded2().toDouble();
        number = v;
    }
    const int itemKind = m_kind == Plain ? 0 : p.itemKind;
    const int cate = m_kind == Plain ? 0 : p.turnoverCate;
    const int billKind = m_kind == Plain ? 1 : p.billKind;
    const Money begin = Money::fromDouble(p.begin);
    const Money end = Money::fromDouble(p.end);

    TransactionGuard unit(m_db);
    // Clearing the employees applies only to a job's place. It shares the transaction with the
    // job's own write, and only the Sections window restricts it to the active mode.
    if (p.job && push) {
        if (m_kind == Sections)
            dm_DAO->ClearJobEmployeesTurnoverModeGain(p.owner, itemKind, cate, billKind, begin, end,
                                                      int(column.part), m_mode);
        else
            dm_DAO->ClearJobEmployeesTurnoverGain(p.owner, itemKind, cate, billKind, begin, end,
                                                  int(column.part));
    }

    const QString table = tierTable(p.job);
    // A cell shown without an own value and cleared stores nothing; else the
    // row is the one stored now (another workstation may have added it,
    // removed it or set its other columns since the grid was read), and
    // only this cell's columns are written.
    const bool shown = find(p.job, p.owner, itemKind, cate, billKind, p.begin, p.end) != nullptr;
    const std::optional<Row> stored =
        shown || !number.isNull() ? storedRow(p.job, p.owner, itemKind, cate, billKind, p.begin, p.end)
                                  : std::nullopt;
    const Row* row = stored ? &*stored : nullptr;
    const bool designated = column.part == DesignatedPart;
    const QString typeColumn = designated ? QStringLiteral("intGainType_A") : QStringLiteral("intGainType");
    const QString valueColumn =
        designated ? QStringLiteral("decGainValue_A") : QStringLiteral("decGainValue");
    // A cleared pair keeps the column's type in the plain window; the
    // windows by item kind empty it with the value.
    const QVariant gainType = number.isNull() && m_kind != Plain
                                  ? QVariant()
                                  : QVariant(toInt(column.rate ? GainType::Rate : GainType::Fixed));
    qint64 id = row ? row->id : 0;
    // Clearing a cell that has no row needs no write of its own, but the commit is still required
    // because the push may already have cleared employee rows.
    if (!row && number.isNull()) {
        unit.commit();
        Load();
        return;
    }
    if (!row) {
        // Creates the row with its keys only, both types being 0 and so unset; the update further
        // down fills in the one cell. Inside the transaction the row is never left without a
        // value. Windows other than Sections leave the turnover mode empty.
        TDAOQuery insert(m_db,
                         QStringLiteral("insert into %1 (%2, intItemKind, intTurnoverCate, intBillKind,"
                                        " intTurnoverMode, decBeginTurnover, decEndTurnover, intGainType,"
                                        " intGainType_A) values (:owner, :kind, :cate, :bill, :mode, :begin,"
                                        " :end, 0, 0)")
                             .arg(table, tierOwnerColumn(p.job)));
        insert.bind(QStringLiteral("owner"), p.owner);
        insert.bind(QStringLiteral("kind"), itemKind);
        insert.bind(QStringLiteral("cate"), cate);
        insert.bind(QStringLiteral("bill"), billKind);
        insert.bind(QStringLiteral("mode"), m_kind == Sections ? QVariant(m_mode) : QVariant());
        insert.bind(QStringLiteral("begin"), p.begin);
        insert.bind(QStringLiteral("end"), p.end);
        insert.execute();
        id = insert.lastInsertId();
    } else if (number.isNull()) {
        // Cleared: the row goes when nothing else of it is set.
        bool othersSet = false;
        // Only the two parts other than the cleared one are examined. Clearing the undesignated
        // pair of a row that also has a cost rate of 3 keeps the row; without that cost and
        // without a designated pair, it is deleted.
        switch (column.part) {
        case CostPart:
            othersSet = tierPairSet(row->type, row->value) || tierPairSet(row->typeA, row->valueA);
            break;
        case UndesignatedPart:
            othersSet = !row->cost.isNull() || tierPairSet(row->typeA, row->valueA);
            break;
        case DesignatedPart:
            othersSet = !row->cost.isNull() || tierPairSet(row->type, row->value);
            break;
        }
        if (!othersSet) {
            TDAOQuery del(m_db, QStringLiteral("delete from %1 where intID=:id").arg(table));
            del.bind(QStringLiteral("id"), id);
            del.execute();
            unit.commit();
            Load();
            return;
        }
    }
    // Only the columns of this part are named, so changes made elsewhere to the other parts of the
    // row survive. The type is bound only when the statement contains it.
    const QString set = column.part == CostPart
                            ? QStringLiteral("decCostRate=:value")
                            : QStringLiteral("%1=:type, %2=:value").arg(typeColumn, valueColumn);
    TDAOQuery update(m_db, QStringLiteral("update %1 set %2 where intID=:id").arg(table, set));
    if (column.part != CostPart)
        update.bind(QStringLiteral("type"), gainType);
    update.bind(QStringLiteral("value"), number);
    update.bind(QStringLiteral("id"), id);
    update.execute();
    unit.commit();
    // Refreshes both lists, because a push changes employee rows as well as the job's row.
    Load();
}

// ---------------------------------------------------------------- tiers and sections

void TTurnoverTierSettings::AddTier(QStringList& tiers, const QString& lower, const QString& upper)
{
    // The list must already be sorted by lower and then upper bound, as repeated calls leave it;
    // both the duplicate check and the insert position depend on that.
    const QString bad = QStringLiteral("提成金额区段数值有误");
    const double typedLow = tierBound(lower, bad);
    const double typedUp = tierBound(upper, bad);
    // Tested on the typed numbers, before rounding: -0.4 is refused here, although it would
    // otherwise round to zero.
    if (typedLow < 0 || typedUp < 0)
        RaiseError(QStringLiteral("提成金额数值有误"));
    // The list keeps whole numbers: the checks compare what it will hold.
    const QString tier = QString::asprintf("%.0f,%.0f", typedLow, typedUp);
    double low = 0;
    double up = 0;
    // Reads the bounds back from the rounded text. Typed bounds of 1.2 and 1.4 both become 1, so
    // the next check refuses them although the typed upper bound was larger.
    TierBounds(tier, &low, &up);
    if (up <= low)
        RaiseError(QStringLiteral("提成金额上限不能小于或等于提成金额下限"));
    int at = int(tiers.size());
    for (int i = 0; i < tiers.size(); ++i) {
        double b = 0;
        double e = 0;
        TierBounds(tiers.at(i), &b, &e);
        if (b == low && e == up)
            RaiseError(QStringLiteral("已经存在完全相同的提成金额区段"));
        // Stops at the first tier that sorts after the new one. With "0,1000" and "1000,5000" in
        // the list, a new 0 to 5000 passes the first and stops at the second, so it goes between
        // them. An equal tier would have been met earlier.
        if (b > low || (b == low && e > up)) {
            at = i;
            break;
        }
    }
    tiers.insert(at, tier);
}

// Works on the bounds as typed, without rounding, and adds nothing to the list; the caller
// receives the section and has to place it.
TTurnoverTierSettings::Section TTurnoverTierSettings::CheckSection(const QList<Section>& sections,
                                                                   int category, const QString& lower,
                                                                   const QString& upper)
{
    const QString bad = QStringLiteral("提成区段数值有误");
    const double low = tierBound(lower, bad);
    const double up = tierBound(upper, bad);
    if (low < 0 || up < 0)
        RaiseError(QStringLiteral("提成数值有误"));
    if (up <= low)
        RaiseError(QStringLiteral("提成上限不能小于或等于提成下限"));
    // The same bounds may occur again under another category; only an exact repeat within one
    // category is refused.
    for (const Section& s : sections)
        if (s.category == category && s.begin == low && s.end == up)
            RaiseError(QStringLiteral("已经存在完全相同的提成区段"));
    return Section{category, low, up, QString::asprintf("%.0f~%.0f", low, up)};
}

void TTurnoverTierSettings::TierBounds(const QString& tier, double* begin, double* end)
{
    // Missing parts read as 0, because value() returns an empty string beyond the end: "500" gives
    // 500 and 0.
    const QStringList parts = tier.split(QLatin1Char(','));
    *begin = parts.value(0).toDouble();
    *end = parts.value(1).toDouble();
}

QString TTurnoverTierSettings::TierCaption(const QString& tier, const QString& separator)
{
    double b = 0;
    double e = 0;
    TierBounds(tier, &b, &e);
    return tierNumberText(b) + separator + tierNumberText(e);
}

QString TTurnoverTierSettings::SectionText(double begin, double end)
{
    return tierNumberText(begin) + QLatin1Char('~') + tierNumberText(end);
}

// Works from the loaded rows only, so it reflects the last Load and its filter. In the plain
// window, which loads no category rows, the result is empty.
QList<TTurnoverTierSettings::Section> TTurnoverTierSettings::OwnerSections(bool job, int owner,
                                                                           int jobOfEmployee,
                                                                           int categoryMode,
                                                                           bool billKinds) const
{
    QList<Section> out;
    auto take = [&](const QList<Row>& rows, int who) {
        for (const Row& r : rows) {
            if (r.owner != who || (!billKinds && r.billKind != 1))
                continue;
            // The category mode decides which key column names the category. A row with item kind
            // 7 and turnover category 0 gives category 7 in mode 1, but category 0 in mode 2.
            const int category = categoryMode == 2 ? r.turnoverCate : r.itemKind;
            const int other = categoryMode == 2 ? r.itemKind : r.turnoverCate;
            // Leaves out general rows and rows that carry the key of the other mode.
            if (category == 0 || other != 0)
                continue;
            // The same section can occur once per bill kind, and for an employee also in the job's
            // rows; it is listed once.
            const bool known = std::any_of(out.begin(), out.end(), [&](const Section& s) {
                return s.category == category && s.begin == r.begin && s.end == r.end;
            });
            if (!known)
                out.append(Section{category, r.begin, r.end, SectionText(r.begin, r.end)});
        }
    };
    if (job) {
        take(m_jobRows, owner);
    } else {
        take(m_employeeRows, owner);
        // An employee also sees the sections set on the job, since ValueCell falls back to those
        // rows.
        take(m_jobRows, jobOfEmployee);
    }
    // Equal bounds under different categories keep the order in which they were found, so an
    // employee's own sections stay ahead of those of the job.
    std::stable_sort(out.begin(), out.end(), SectionBefore);
    return out;
}

// Strict comparison: two sections with equal bounds are not before each other, as the standard
// sort algorithms require.
bool TTurnoverTierSettings::SectionBefore(const Section& a, const Section& b)
{
    return a.begin < b.begin || (a.begin == b.begin && a.end < b.end);
}

void TTurnoverTierSettings::DeleteSection(int jobId, int categoryMode, int category, double begin, double end)
{
    const QString categoryColumn =
        categoryMode == 2 ? QStringLiteral("intTurnoverCate") : QStringLiteral("intItemKind");
    // Bill kind is left out of the condition on purpose, so the rows of both kinds go together.
    // The bounds must equal the stored ones exactly.
    const QString rows = QStringLiteral("decBeginTurnover=:begin and decEndTurnover=:end and %1=:category"
                                        " and intTurnoverMode=:mode")
                             .arg(categoryColumn);
    TransactionGuard unit(m_db);
    for (const bool jobs : {true, false}) {
        // Employee rows carry no job, so they are reached through the employees who hold the job
        // at this moment.
        const QString owner =
            jobs ? QStringLiteral("intJobID=:job")
                 : QStringLiteral("intEmployeeID in (select intID from Employee where intJobID=:job)");
        TDAOQuery q(m_db, QStringLiteral("delete from %1 where %2 and %3").arg(tierTable(jobs), owner, rows));
        q.bind(QStringLiteral("job"), jobId);
        q.bind(QStringLiteral("begin"), begin);
        q.bind(QStringLiteral("end"), end);
        q.bind(QStringLiteral("category"), category);
        q.bind(QStringLiteral("mode"), m_mode);
        q.execute();
    }
    unit.commit();
    Load();
}

// Clears the mode for all jobs and employees, not for one owner. It takes the mode as an argument
// and leaves the active one unchanged.
void TTurnoverTierSettings::InitialiseMode(int mode)
{
    // Rows written by the windows without a turnover mode have it empty, and they are removed
    // together with mode 1. Any argument other than 2 is treated as 1.
    const QString rows = mode == 2 ? QStringLiteral("intTurnoverMode=2")
                                   : QStringLiteral("(intTurnoverMode=1 or intTurnoverMode is null)");
    TransactionGuard unit(m_db);
    for (const bool jobs : {true, false}) {
        TDAOQuery q(m_db, QStringLiteral("delete from %1 where %2").arg(tierTable(jobs), rows));
        q.execute();
    }
    unit.commit();
    Load();
}

// ---------------------------------------------------------------- statistics categories

int TTurnoverCategories::CategoryMode() const
{
    TDAOQuery q(m_db, QStringLiteral("select count(*) from BaseData where intParentID=:parent"));
    q.bind(QStringLiteral("parent"), StatisticsParent);
    q.open();
    // Even a single statistics category switches the whole grid to mode 2.
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.close();
    return n > 0 ? 2 : 1;
}

QList<TTurnoverCategories::Category> TTurnoverCategories::GridRows(int categoryMode, int tab) const
{
    // The tab matters only in mode 1; in mode 2 the parent is the same for every tab.
    const int parent = categoryMode == 2 ? StatisticsParent : (tab == 1 ? 4 : 3);
    TDAOQuery q(m_db, QStringLiteral("select intID, vhrCode, vhrName from BaseData where intParentID=:parent"
                                     " and coalesce(bitIsStoped,0)=0 order by vhrCode"));
    q.bind(QStringLiteral("parent"), parent);
    QList<Category> out;
    q.open();
    while (q.next())
        out.append(Category{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    q.close();
    return out;
}

// Unlike GridRows, this does not filter out stopped categories, so they can still be managed in
// the dialog.
TPickList TTurnoverCategories::StatisticsCategories() const
{
    TDAOQuery q(m_db, QStringLiteral(
                          "select intID, vhrName from BaseData where intParentID=:parent order by vhrCode"));
    q.bind(QStringLiteral("parent"), StatisticsParent);
    TPickList out;
    q.open();
    while (q.next())
        out.append(q.value(1).toString(), q.value(0).toInt());
    q.close();
    return out;
}

namespace {

// "code:服务\name" or "code:产品\name" of an item category row (alias a).
QString itemCategoryText(const QString& a)
{
    // Only the alias is put into the SQL text, so it must be a fixed name from the code. Any
    // parent other than 3 is labelled as a product, so callers should supply only rows of parents
    // 3 and 4.
    return QStringLiteral("%1.vhrCode || case %1.intParentID when 3 then ':服务' else ':产品' end || '\\' ||"
                          " %1.vhrName")
        .arg(a);
}

// Expects the id in the first column and the text in the second. It appends to the list without
// emptying it.
void readTurnoverCategoryPicks(TDAOQuery& q, TPickList& out)
{
    q.open();
    while (q.next())
        out.append(q.value(1).toString(), q.value(0).toInt());
    q.close();
}

} // namespace

TPickList TTurnoverCategories::FreeItemCategories() const
{
    // The null test in the subquery is essential: in SQL, one null among the values of "not in"
    // keeps the condition from ever being true, and the list would come back empty.
    TDAOQuery q(m_db, QStringLiteral("select b.intID, %1 from BaseData b where b.intParentID in (3,4)"
                                     " and coalesce(b.bitIsStoped,0)=0 and b.intID not in"
                                     " (select intKey2 from sys_KeyCorrelateSet where intType=:type"
                                     " and intKey2 is not null) order by b.intParentID, b.vhrCode")
                          .arg(itemCategoryText(QStringLiteral("b"))));
    q.bind(QStringLiteral("type"), CorrelateType);
    TPickList out;
    readTurnoverCategoryPicks(q, out);
    return out;
}

int TTurnoverCategories::NewCategory(const QString& name)
{
    // The next code is fetched inside the same transaction as the insert that uses it.
    TransactionGuard unit(m_db);
    const QString code = dm_DAO->NextBaseDataCode(StatisticsParent, 3);
    TDAOQuery q(m_db,
                QStringLiteral("insert into BaseData (intParentID, vhrCode, vhrName, intType, bitIsStoped)"
                               " values (:parent, :code, :name, 2, 0)"));
    q.bind(QStringLiteral("parent"), StatisticsParent);
    q.bind(QStringLiteral("code"), code);
    q.bind(QStringLiteral("name"), name);
    q.execute();
    const int id = int(q.lastInsertId());
    unit.commit();
    return id;
}

void TTurnoverCategories::DeleteCategory(int id)
{
    // The parent condition limits the delete to statistics categories; the id of an item category
    // matches nothing.
    TDAOQuery q(m_db, QStringLiteral("delete from BaseData where intID=:id and intParentID=:parent"));
    q.bind(QStringLiteral("id"), id);
    q.bind(QStringLiteral("parent"), StatisticsParent);
    q.execute();
}

// Members come in the order in which they were linked, not by code. They are added to whatever the
// list already holds, so a caller who reuses a list has to clear it first.
void TTurnoverCategories::LoadMembers(int id, TPickList& members) const
{
    TDAOQuery q(m_db, QStringLiteral("select b.intID, %1 from sys_KeyCorrelateSet k join BaseData b"
                                     " on b.intID=k.intKey2 where k.intType=:type and k.intKey=:key"
                                     " order by k.intID")
                          .arg(itemCategoryText(QStringLiteral("b"))));
    q.bind(QStringLiteral("type"), CorrelateType);
    q.bind(QStringLiteral("key"), id);
    readTurnoverCategoryPicks(q, members);
}

// Adding a member twice is harmless: the pair is looked up first and inserted only when absent.
// The item category's id is returned in both cases.
int TTurnoverCategories::AddMember(int id, int itemCategory)
{
    TransactionGuard unit(m_db);
    TDAOQuery held(m_db, QStringLiteral("select count(*) from sys_KeyCorrelateSet where intType=:type"
                                        " and intKey=:key and intKey2=:key2"));
    held.bind(QStringLiteral("type"), CorrelateType);
    held.bind(QStringLiteral("key"), id);
    held.bind(QStringLiteral("key2"), itemCategory);
    held.open();
    const bool exists = held.next() && held.value(0).toInt() > 0;
    held.close();
    if (!exists) {
        TDAOQuery q(m_db, QStringLiteral("insert into sys_KeyCorrelateSet (intType, intKey, intKey2)"
                                         " values (:type, :key, :key2)"));
        q.bind(QStringLiteral("type"), CorrelateType);
        q.bind(QStringLiteral("key"), id);
        q.bind(QStringLiteral("key2"), itemCategory);
        q.execute();
    }
    unit.commit();
    return itemCategory;
}

// Removes only the link between the two; both categories remain, and the item category is offered
// again by FreeItemCategories once no other link holds it. A pair that does not exist is no error
// here.
void TTurnoverCategories::RemoveMember(int id, int itemCategory)
{
    TDAOQuery q(m_db, QStringLiteral("delete from sys_KeyCorrelateSet where intType=:type and intKey=:key"
                                     " and intKey2=:key2"));
    q.bind(QStringLiteral("type"), CorrelateType);
    q.bind(QStringLiteral("key"), id);
    q.bind(QStringLiteral("key2"), itemCategory);
    q.execute();
}
