/*
 * Builds a sheet with one row per employee, showing turnover, customers, commission and card
 * operations of a period, followed by blocks of columns per item kind. Calculate chains two
 * halves: Read gathers the figures into hashes without touching the model, and Fill writes them
 * into rows that FillEmployees must have put there before. Both halves meet on text keys, the
 * employee's id or "id|kind", so the two must spell them alike. The sums are made in C++ from one
 * ordered row statement per run of days, first per bill and then per key, and the runs are added
 * up in day order. That summing relies on the rows of a bill, and of a line within it, coming
 * together.
 */
#include "reports/EmployeeTurnoverSheet.h"

#include "core/CreditedTurnover.h"
#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/ParallelRead.h"
#include "core/SqlSum.h"
#include "core/dm_DAO.h"
#include "reports/StatementStop.h"

#include <algorithm>

namespace {

// The sale bills the sheet counts, on the bill c.
const QString kTurnoverSheetBill =
    QStringLiteral("coalesce(c.intBackOut,0)=0 and c.dtmAccountTime is not null"
                   " and (:intIgnoreNotInStatiBill<>0 or c.intInStati<>0)"
                   " and (:intIgnoreTrial<>0 or c.intTrialer is not null)"
                   " and c.dtmFillDate>=:dtmSDate and c.dtmFillDate<:dtmEDate"
                   " and (:intBillKind=0 or (:intBillKind=1 and coalesce(c.intBuyerType,0)<>3)"
                   " or (:intBillKind=2 and c.intBuyerType=3))");

// Binds the parameters of kTurnoverSheetBill and no others, so a statement that also filters by
// employee has to bind intEmployeeID itself.
void bindTurnoverSheetBill(TDAOQuery& q, const TEmployeeTurnoverSheet::Period& period, int billKind,
                           bool ignoreNotInStati)
{
    q.bind(QStringLiteral("intIgnoreNotInStatiBill"), ignoreNotInStati ? 1 : 0);
    // With 1 the test on intTrialer holds for every bill, so bills without a trialer are counted
    // as well.
    q.bind(QStringLiteral("intIgnoreTrial"), 1);
    q.bind(QStringLiteral("dtmSDate"), period.start);
    q.bind(QStringLiteral("dtmEDate"), period.end);
    // 0 takes every bill, 1 those whose buyer type is not 3 (a null type included), 2 those of
    // type 3. Another value would match no bill at all.
    q.bind(QStringLiteral("intBillKind"), billKind);
}

TSheetField turnoverSheetField(const QString& name, const QString& title, TSheetFieldKind kind, bool summed)
{
    TSheetField f;
    f.name = name;
    f.title = title;
    f.kind = kind;
    f.summed = summed;
    return f;
}

// Zero and negative amounts become a null value, so that the cell stays blank instead of showing a
// figure.
QVariant turnoverSheetPositive(Money value)
{
    return value > Money() ? value.toVariant() : QVariant();
}

QVariant turnoverSheetPositive(int value)
{
    return value > 0 ? QVariant(value) : QVariant();
}

} // namespace

TEmployeeTurnoverSheet::TEmployeeTurnoverSheet(const QSqlDatabase& db) : m_db(db) {}

// A statement that uses this condition must name the bill c and bind its parameters through
// BindSaleBill.
QString TEmployeeTurnoverSheet::SaleBillCondition()
{
    return kTurnoverSheetBill;
}

// The bill's own sex code decides first: 2 for a man, 1 for a woman, and the opposite code ends
// the test with 0. Without such a code a buyer type equal to the wanted code gives 1, and only
// then is the member's record asked. With intBuyerSex null and intBuyerType 3, for example, the
// member's vhrSex decides. An unknown member gives null, which a "case when" takes as not true, so
// such a buyer counts as neither man nor woman.
QString TEmployeeTurnoverSheet::BuyerSexTest(bool man)
{
    return QStringLiteral("(case when c.intBuyerSex=%1 then 1 when coalesce(c.intBuyerSex,0) in (1,2) then 0"
                          " when c.intBuyerType=%1 then 1 else (select m.vhrSex from Member_Info m"
                          " where m.intID=c.intBuyerID)='%2' end)")
        .arg(man ? 2 : 1)
        .arg(man ? QStringLiteral("男") : QStringLiteral("女"));
}

void TEmployeeTurnoverSheet::BindSaleBill(TDAOQuery& q, const Period& period, int billKind,
                                          bool ignoreNotInStati)
{
    bindTurnoverSheetBill(q, period, billKind, ignoreNotInStati);
}

// ---------------------------------------------------------------- periods

TEmployeeTurnoverSheet::Period TEmployeeTurnoverSheet::DayPeriod(const QDate& day)
{
    // The end is the midnight after the day and is itself excluded, as the condition tests
    // dtmFillDate<:dtmEDate. A bill filled at 23:59:59 is still in.
    return {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))};
}

TEmployeeTurnoverSheet::Period TEmployeeTurnoverSheet::MonthPeriod(const QString& month, int firstDay)
{
    const QDate first =
        QDate::fromString(month.trimmed() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!first.isValid())
        RaiseError(QStringLiteral("营业月份“%1”无效").arg(month));
    // The first day is held to 1 to 28 because each of those exists in every month, February
    // included. Month "2024-03" with first day 26 thus runs from 26 March up to, but not
    // including, 26 April; a first day of 31 is taken as 28.
    const QDate start(first.year(), first.month(), std::clamp(firstDay, 1, 28));
    return {QDateTime(start, QTime(0, 0)), QDateTime(start.addMonths(1), QTime(0, 0))};
}

TEmployeeTurnoverSheet::Period TEmployeeTurnoverSheet::RangePeriod(const QDate& from, const QDate& to)
{
    // Equal dates pass and give a period of one day, since the end is moved to the midnight after
    // the last date.
    if (to < from)
        RaiseError(QStringLiteral("统计日期段的结束日期不能小于开始日期"));
    return {QDateTime(from, QTime(0, 0)), QDateTime(to.addDays(1), QTime(0, 0))};
}

// ---------------------------------------------------------------- fields and titles

QList<TSheetField> TEmployeeTurnoverSheet::FixedFields()
{
    using K = TSheetFieldKind;
    // Fill finds these fields by name but places the item kind columns by number, from
    // DynamicPosition on. Adding or removing a field here therefore has to be matched there. The
    // customer price is not summed, because an average per employee does not add up to one for the
    // sheet.
    QList<TSheetField> f;
    f << turnoverSheetField(QStringLiteral("intEmployeeID"), QStringLiteral("员工|姓名"), K::Text, false)
      << turnoverSheetField(QStringLiteral("vhrJob"), QStringLiteral("员工|工种"), K::Text, false)
      << turnoverSheetField(QStringLiteral("intTodayPers"), QStringLiteral("当日业绩|客数"), K::Count, true)
      << turnoverSheetField(QStringLiteral("decGuestPrice"), QStringLiteral("当日业绩|客单价"), K::Money,
                            false)
      << turnoverSheetField(QStringLiteral("decTodayMoney_NSpecify"), QStringLiteral("当日业绩|业绩|生客"),
                            K::Money, true)
      << turnoverSheetField(QStringLiteral("decTodayMoney_Specify"), QStringLiteral("当日业绩|业绩|点客"),
                            K::Money, true)
      << turnoverSheetField(QStringLiteral("decTodayMoney"), QStringLiteral("当日业绩|业绩|总计"), K::Money,
                            true)
      << turnoverSheetField(QStringLiteral("decGainMoney"), QStringLiteral("当日业绩|提成额|项目"), K::Money,
                            true)
      << turnoverSheetField(QStringLiteral("decTurnoverGainMoney"), QStringLiteral("当日业绩|提成额|业绩"),
                            K::Money, true)
      << turnoverSheetField(QStringLiteral("intClientCount_M"), QStringLiteral("顾客数|生客|男"), K::Count,
                            true)
      << turnoverSheetField(QStringLiteral("intClientCount_W"), QStringLiteral("顾客数|生客|女"), K::Count,
                            true)
      << turnoverSheetField(QStringLiteral("intClientCount"), QStringLiteral("顾客数|生客|总"), K::Count,
                            true)
      << turnoverSheetField(QStringLiteral("intSpecifyClientCount_M"), QStringLiteral("顾客数|点客|男"),
                            K::Count, true)
      << turnoverSheetField(QStringLiteral("intSpecifyClientCount_W"), QStringLiteral("顾客数|点客|女"),
                            K::Count, true)
      << turnoverSheetField(QStringLiteral("intSpecifyClientCount"), QStringLiteral("顾客数|点客|总"),
                            K::Count, true)
      << turnoverSheetField(QStringLiteral("intCardCount"), QStringLiteral("会员卡|办卡"), K::Count, true)
      << turnoverSheetField(QStringLiteral("decSufficientMoney2"), QStringLiteral("会员卡|充值额|办卡"),
                            K::Money, true)
      << turnoverSheetField(QStringLiteral("decSufficientMoney"), QStringLiteral("会员卡|充值额|续卡"),
                            K::Money, true)
      << turnoverSheetField(QStringLiteral("decCardGainMoney"), QStringLiteral("会员卡|提成额"), K::Money,
                            true);
    // The job's id travels with the row without being shown. It is appended last, after the
    // visible fields, and Fill leaves it alone when it clears a row.
    TSheetField job = turnoverSheetField(QStringLiteral("intJobID"), QString(), K::Text, false);
    job.hidden = true;
    f << job;
    return f;
}

// Changes titles and visibility only, and returns the note that goes with them. Mode and range
// kind must be the ones later handed to Fill, because both ask ComputesTierGain with them:
// otherwise the tier column could be shown empty, or be computed while hidden.
QString TEmployeeTurnoverSheet::ApplyTitles(TTurnoverColumnModel& model, int mode, int rangeKind)
{
    QString head = QStringLiteral("当日业绩与提成");
    if (mode == MonthMode)
        head =
            rangeKind == BusinessMonth ? QStringLiteral("当月业绩与提成") : QStringLiteral("时段业绩与提成");
    const bool tier = ComputesTierGain(mode, rangeKind);
    model.SetTitle(QStringLiteral("intTodayPers"), head + QStringLiteral("|客数"));
    model.SetTitle(QStringLiteral("decGuestPrice"), head + QStringLiteral("|客单价"));
    model.SetTitle(QStringLiteral("decTodayMoney"), head + QStringLiteral("|业绩|合计"));
    model.SetTitle(QStringLiteral("decTodayMoney_Specify"), head + QStringLiteral("|业绩|点客"));
    model.SetTitle(QStringLiteral("decTodayMoney_NSpecify"), head + QStringLiteral("|业绩|生客"));
    // With the tier column hidden the item commission is alone under its heading, so its title
    // drops the last level that would tell the two apart.
    model.SetTitle(QStringLiteral("decGainMoney"),
                   head + (tier ? QStringLiteral("|提成额|项目") : QStringLiteral("|提成额")));
    model.SetTitle(QStringLiteral("decTurnoverGainMoney"), head + QStringLiteral("|提成额|业绩"));
    model.SetHidden(QStringLiteral("decTurnoverGainMoney"), !tier);
    return tier ? QStringLiteral("注：以上项目分类和小计中的“提成”仅包含项目提成，不包含营业额提成")
                : QStringLiteral("注：以上“提成额”仅包含项目提成，不包含营业额提成");
}

// The order of the fields in each list is a contract with Fill, which writes them by offset from
// the group's first column: five for the split, three without it, and two for a subtotal. A field
// inserted here shifts figures into the wrong columns unless Fill follows.
TItemKindColumnSet TEmployeeTurnoverSheet::ItemKindColumns(bool split)
{
    using K = TSheetFieldKind;
    TItemKindColumnSet columns;
    const QString count = QStringLiteral("nClientCount_");
    const QString countS = QStringLiteral("nClientCount_S_");
    const QString money = QStringLiteral("fTotalMoney_");
    const QString moneyS = QStringLiteral("fTotalMoney_S_");
    const QString gain = QStringLiteral("fGainMoney_");
    if (split) {
        columns.memberFields = {{count, QStringLiteral("|客数|生客"), K::Count},
                                {countS, QStringLiteral("|客数|点客"), K::Count},
                                {money, QStringLiteral("|业绩|生客"), K::Money},
                                {moneyS, QStringLiteral("|业绩|点客"), K::Money},
                                {gain, QStringLiteral("|提成额"), K::Money}};
        // In the split layout the columns under a category differ from the member columns in the
        // title of the commission alone, so the list is copied and its last entry retitled.
        columns.categoryFields = columns.memberFields;
        columns.categoryFields.last().suffix = QStringLiteral("|提成");
    } else {
        columns.memberFields = {{count, QStringLiteral("|客数"), K::Count},
                                {money, QStringLiteral("|业绩"), K::Money},
                                {gain, QStringLiteral("|提成额"), K::Money}};
        columns.categoryFields = {{count, QStringLiteral("|客数"), K::Count},
                                  {money, QStringLiteral("|业绩"), K::Money},
                                  {gain, QStringLiteral("|提成"), K::Money}};
    }
    columns.subtotalFields = {
        {QStringLiteral("fCategoryMoney_"), QStringLiteral("|小计|业绩"), K::Money},
        {QStringLiteral("fCategoryGainMoney_"), QStringLiteral("|小计|提成额"), K::Money}};
    return columns;
}

// ---------------------------------------------------------------- rows and figures

void TEmployeeTurnoverSheet::FillEmployees(TTurnoverColumnModel& model) const
{
    // The left join keeps employees whose job is missing from BaseData; their job name is then
    // empty. The order of this statement becomes the order of the rows, as Fill does not sort
    // them.
    TDAOQuery q(m_db, QStringLiteral("select e.intID, e.intJobID, j.vhrName from Employee e"
                                     " left join BaseData j on j.intID=e.intJobID"
                                     " where coalesce(e.bitIsDel,0)=0 order by e.vhrCode, e.intID"));
    q.open();
    const int id = model.FieldIndex(QStringLiteral("intEmployeeID"));
    const int job = model.FieldIndex(QStringLiteral("intJobID"));
    const int jobName = model.FieldIndex(QStringLiteral("vhrJob"));
    model.BeginBatch();
    model.ClearRows();
    while (q.next()) {
        const int row = model.AppendRow();
        model.SetValue(row, id, q.value(0).toInt());
        model.SetValue(row, job, q.value(1).toInt());
        // Only the first ten characters of the job name are shown.
        model.SetValue(row, jobName, q.value(2).toString().left(10));
    }
    model.EndBatch();
}

// Stores the selection and reads nothing; the statements run in Read. An employee id of 0 means
// everyone.
TEmployeeTurnoverSheet::FigureSets::FigureSets(const QSqlDatabase& db, GroupBy by, int employeeId,
                                               const Period& period, int billKind, bool ignoreNotInStati)
    : m_db(db), m_by(by), m_employeeId(employeeId), m_period(period), m_billKind(billKind),
      m_ignoreNotInStati(ignoreNotInStati)
{}

namespace {

// The key of a line's group: its employee, or the day of its bill.
QString turnoverSheetLineKey(TEmployeeTurnoverSheet::GroupBy by)
{
    // The text of this value becomes the key of the figures. turnoverSheetCards groups by the
    // matching expression on its own table, so that card operations of a day or an employee land
    // under the same key as the bills.
    return by == TEmployeeTurnoverSheet::GroupBy::Employee
               ? QStringLiteral("a.intEmployeeID")
               : Tdm_DAO::DayOfTimeSql(QStringLiteral("c.dtmFillDate"));
}

// The bills of the period by their fill time, then their lines, then the
// lines' employees (one employee's only, when given).
const QString kTurnoverSheetLines =
    QStringLiteral(" from Sale_Bill c cross join Sale_BillEntry b cross join Sale_EntryEmployee a"
                   " where b.intBillID=c.intID and a.intSaleEntryID=b.intID"
                   " and (:intEmployeeID=0 or a.intEmployeeID=:intEmployeeID) and %1");

} // namespace

namespace {

// The figures of one key's lines on one bill.
struct TurnoverSheetBill
{
    // The number the key was given by TurnoverSheetNames, not an employee's id.
    int key = 0;
    // The commission takes in every row, while the three turnovers take in only an employee's
    // first row on each line. Designated and free turnover together make up the whole.
    TSqlSum turnover, designatedTurnover, freeTurnover, gain;
    // Flags rather than counts, because a bill is one customer for a key however many lines it
    // has. A bill with both designated and other rows sets both.
    bool free = false, designated = false;
    bool freeMan = false, freeWoman = false, designatedMan = false, designatedWoman = false;
};

// The figures of one key's lines on items of one kind.
struct TurnoverSheetKind
{
    // turnover and turnoverSpecify add every row of the kind. credited adds only first rows on
    // bills that are in the statistics, so it can be lower than the other two together.
    TSqlSum gain, turnover, turnoverSpecify, credited;
    int count = 0;
    int countSpecify = 0;
    int creditedBills = 0;
    // Serves only while rows are being added, to tell whether the bill was counted already. It has
    // no meaning once runs of days are joined, so Add leaves it out.
    int lastCreditedBill = 0;

    // Adds the figures of later days: a bill lies in one run of days, so
    // the credited bills add up.
    void Add(const TurnoverSheetKind& later)
    {
        gain.Add(later.gain);
        turnover.Add(later.turnover);
        turnoverSpecify.Add(later.turnoverSpecify);
        credited.Add(later.credited);
        count += later.count;
        countSpecify += later.countSpecify;
        creditedBills += later.creditedBills;
    }
};

// The sums of one key's bills.
struct TurnoverSheetKey
{
    // Only the counts in here are kept up to date while summing. The money sums stay in the
    // TSqlSum members beside it until Read turns them into values.
    TEmployeeTurnoverSheet::Figures figures;
    TSqlSum turnover, designated, free, gain;

    // Adds the bills of later days (the card figures are kept apart).
    void Add(const TurnoverSheetKey& later)
    {
        TEmployeeTurnoverSheet::Figures& f = figures;
        const TEmployeeTurnoverSheet::Figures& l = later.figures;
        f.todayPers += l.todayPers;
        f.clientCount += l.clientCount;
        f.specifyClientCount += l.specifyClientCount;
        f.clientCountM += l.clientCountM;
        f.clientCountW += l.clientCountW;
        f.specifyClientCountM += l.specifyClientCountM;
        f.specifyClientCountW += l.specifyClientCountW;
        turnover.Add(later.turnover);
        designated.Add(later.designated);
        free.Add(later.free);
        gain.Add(later.gain);
    }
};

// The card issues and top-ups credited to one key: sums as the statement
// gives them.
struct TurnoverSheetCards
{
    int count = 0;
    // Variants rather than Money, so that a key with no issue or no top-up keeps a null sum,
    // distinct from a sum of 0.
    QVariant issued, toppedUp, gain;
};

// Two sums of the statement added up as its sum() adds: either as it is
// where the other is empty.
QVariant turnoverSheetAdded(const QVariant& a, const QVariant& b)
{
    // Null and 120 give 120, and null with null stays null. Treating null as 0 would turn a blank
    // cell into a zero.
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    TSqlSum sum;
    sum.Add(a);
    sum.Add(b);
    return sum.Value();
}

// What one run of days adds to the figure sets, by the keys' texts and
// "key|kind".
struct TurnoverSheetTally
{
    QHash<QString, TurnoverSheetKey> keys;
    QHash<QString, TurnoverSheetKind> kinds;
    QHash<QString, TurnoverSheetCards> cards;

    // Adds the figures of the run of days after this one's.
    void Add(const TurnoverSheetTally& later)
    {
        // The subscript creates an empty entry for a key this run has not met, so an employee who
        // first appears in a later run is taken over whole.
        for (auto it = later.keys.cbegin(); it != later.keys.cend(); ++it)
            keys[it.key()].Add(*it);
        for (auto it = later.kinds.cbegin(); it != later.kinds.cend(); ++it)
            kinds[it.key()].Add(*it);
        for (auto it = later.cards.cbegin(); it != later.cards.cend(); ++it) {
            TurnoverSheetCards& c = cards[it.key()];
            c.count += it->count;
            c.issued = turnoverSheetAdded(c.issued, it->issued);
            c.toppedUp = turnoverSheetAdded(c.toppedUp, it->toppedUp);
            c.gain = turnoverSheetAdded(c.gain, it->gain);
        }
    }
};

// The flags of a line's row as the statement packs them.
enum TurnoverSheetFlag
{
    // Each flag is a bit of its own, and turnoverSheetRowsSql adds the same numbers up. A row with
    // 11, for example, is in the statistics, designated and of a woman buyer: 1 + 2 + 8. The
    // values here and in the statement must be changed together.
    InStatistics = 1,
    DesignatedRow = 2,
    ManBuyer = 4,
    WomanBuyer = 8
};

// The values of a column numbered as they first come, so that millions of
// rows are summed by number; each keeps its text.
class TurnoverSheetNames
{
public:
    int Of(const QVariant& v)
    {
        // Whole numbers are looked up as they are, which spares making a text for each row; the
        // text is made once, when the value is new. Values 57, 12, 57 get the numbers 0, 1, 0.
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            const qint64 whole = v.toLongLong();
            const auto it = m_wholes.constFind(whole);
            if (it != m_wholes.cend())
                return *it;
            return m_wholes.insert(whole, add(v.toString())).value();
        }
        const QString text = v.toString();
        const auto it = m_texts.constFind(text);
        if (it != m_texts.cend())
            return *it;
        return m_texts.insert(text, add(text)).value();
    }
    const QString& Text(int number) const { return m_names.at(number); }
    int Count() const { return int(m_names.size()); }

private:
    int add(const QString& text)
    {
        // A number is the place of its text in the list. Texts are only appended, so numbers given
        // out stay valid and run without gaps from 0.
        m_names.append(text);
        return int(m_names.size()) - 1;
    }
    QHash<qint64, int> m_wholes;
    QHash<QString, int> m_texts;
    QStringList m_names;
};

// The kind of every item with one, numbered, read once: looked up per row,
// years of rows cost as much again as reading them.
QHash<qint64, int> turnoverSheetItemKinds(const QSqlDatabase& db, TurnoverSheetNames& kindNames)
{
    QHash<qint64, int> itemKinds;
    TDAOQuery items(db, QStringLiteral("select intID, intProItemType from ProductItem"));
    items.open();
    // Items without a kind are left out, so their lines are treated like lines whose item is gone.
    // The kinds are numbered through the caller's names object, which is needed again later to
    // turn the numbers back into text.
    while (items.next())
        if (!items.value(1).isNull())
            itemKinds.insert(items.value(0).toLongLong(), kindNames.Of(items.value(1)));
    items.close();
    return itemKinds;
}

// Every row of the lines' employees once, by bill, line and row, so that a
// bill's rows come together and an employee's first row on a line comes
// first: the key, the employee, the bill, the line, the item, the flags
// (TurnoverSheetFlag), the commission and the credited turnover. The rows
// are read from the index of the lines' employees; the credited turnover
// visits the table only for a row without its turnover money.
QString turnoverSheetRowsSql(TEmployeeTurnoverSheet::GroupBy by)
{
    // TurnoverSheetRowSums::Add reads these columns by position, so their order must not change on
    // its own. The sort is part of the result too: without it a bill could be closed before its
    // last row and count as two customers, and the first row of an employee on a line would be
    // left to chance.
    return QStringLiteral("select %1, a.intEmployeeID, c.intID, b.intID, b.intItemID,"
                          " (case when c.intInStati<>0 then 1 else 0 end)"
                          " + (case when coalesce(a.bitIsAssigner,0)<>0 then 2 else 0 end)"
                          " + (case when %2 then 4 else 0 end) + (case when %3 then 8 else 0 end),"
                          " a.decGainMoney, %4")
               .arg(turnoverSheetLineKey(by), TEmployeeTurnoverSheet::BuyerSexTest(true),
                    TEmployeeTurnoverSheet::BuyerSexTest(false),
                    CreditedTurnover::Sql(QStringLiteral("a"), QStringLiteral("b"))) +
           kTurnoverSheetLines.arg(kTurnoverSheetBill) +
           QStringLiteral(" order by c.dtmFillDate, c.intID, b.intID, a.intID");
}

// One row of the statement.
struct TurnoverSheetRow
{
    int key = 0; // numbered by the sums' key names
    qint64 employee = 0, bill = 0, entry = 0;
    QVariant item, gain, turnover;
    int flags = 0;
    // Worked out by employee, not by key. When grouping by day, two employees on one line are both
    // first, and the line's turnover counts for each of them.
    bool first = false; // the employee's first row on the line
};

// The statement's rows summed as they come: by key over whole bills (the
// lines' figures) and by key and item kind.
class TurnoverSheetRowSums
{
public:
    // The map of item kinds is kept as a pointer and must outlive this object. Null switches the
    // sums by kind off, and the item column is then not read at all.
    TurnoverSheetRowSums(TEmployeeTurnoverSheet::GroupBy by, bool lines, const QHash<qint64, int>* itemKinds)
        : m_by(by), m_lines(lines), m_itemKinds(itemKinds)
    {}

    // Adds the statement's current row.
    void Add(const TDAOQuery& q)
    {
        // A row without an employee is nobody's first and shows nowhere.
        const QVariant employee = q.value(1);
        if (employee.isNull())
            return;
        TurnoverSheetRow row;
        // By employee the key is the employee's id, read once.
        row.key = m_keyNames.Of(m_by == TEmployeeTurnoverSheet::GroupBy::Employee ? employee : q.value(0));
        // Key numbers have no gaps, so they can index a vector. The slot has to exist before the
        // bill is closed, because closeBill uses the number without checking it.
        if (size_t(row.key) >= m_keySums.size())
            m_keySums.resize(size_t(row.key) + 1);
        row.employee = employee.toLongLong();
        row.bill = q.value(2).toLongLong();
        row.entry = q.value(3).toLongLong();
        if (m_itemKinds)
            row.item = q.value(4);
        row.flags = q.value(5).toInt();
        row.gain = q.value(6);
        row.turnover = q.value(7);
        // A new bill id means that the previous bill is complete, as rows come sorted by bill. Its
        // figures must be passed on before the new row is added, or two bills would merge into one
        // customer. At the very first row there is nothing to close.
        if (row.bill != m_billId) {
            closeBill();
            m_billId = row.bill;
        }
        if (row.entry != m_entryId) {
            m_entryEmployees.clear();
            m_entryId = row.entry;
        }
        // An employee may have several rows on one line. With a turnover of 100 on each of two
        // rows and commissions of 5 and 3, he gets a commission of 8 but a turnover of 100, not
        // 200.
        row.first = !m_entryEmployees.contains(row.employee);
        if (row.first)
            m_entryEmployees.append(row.employee);
        if (m_lines)
            addToBill(row);
        if (m_itemKinds)
            addToKind(row);
    }

    // The sums once every row is added, by the keys' texts and "key|kind".
    TurnoverSheetTally Tally(const TurnoverSheetNames& kindNames)
    {
        // The last bill has no following row to close it, so it is closed here, before the key
        // sums are copied out.
        closeBill();
        TurnoverSheetTally tally;
        if (m_lines) {
            tally.keys.reserve(m_keyNames.Count());
            for (int key = 0; key < m_keyNames.Count(); ++key)
                tally.keys.insert(m_keyNames.Text(key), m_keySums[size_t(key)]);
        }
        // The upper 32 bits hold the key's number and the lower 32 the kind's. kindNames must be
        // the object that numbered the item kinds, or the figures would go to other kinds.
        for (auto it = m_kindSums.cbegin(); it != m_kindSums.cend(); ++it)
            tally.kinds.insert(m_keyNames.Text(int(it.key() >> 32)) + QLatin1Char('|') +
                                   kindNames.Text(int(it.key() & 0xffffffffu)),
                               *it);
        return tally;
    }

private:
    // The current bill's figures go to their keys.
    void closeBill()
    {
        for (const TurnoverSheetBill& b : std::as_const(m_bill)) {
            TurnoverSheetKey& k = m_keySums[size_t(b.key)];
            TEmployeeTurnoverSheet::Figures& f = k.figures;
            // Each bill is one customer for the key, whatever its number of lines. A bill with
            // designated and free rows adds 1 here and 1 to both clientCount and
            // specifyClientCount, so those two may total more than todayPers.
            ++f.todayPers;
            k.turnover.Add(b.turnover.Value());
            k.designated.Add(b.designatedTurnover.Value());
            k.free.Add(b.freeTurnover.Value());
            k.gain.Add(b.gain.Value());
            // The flags add as 0 or 1, which turns a yes or no per bill into a number of
            // customers.
            f.clientCount += b.free;
            f.specifyClientCount += b.designated;
            f.clientCountM += b.freeMan;
            f.clientCountW += b.freeWoman;
            f.specifyClientCountM += b.designatedMan;
            f.specifyClientCountW += b.designatedWoman;
        }
        m_bill.clear();
    }

    // A line counts for an employee once, with his first row on it.
    void addToBill(const TurnoverSheetRow& row)
    {
        const int key = row.key;
        // A plain search is enough, since the list holds only the keys of one bill: its employees,
        // or a single day.
        auto b = std::find_if(m_bill.begin(), m_bill.end(),
                              [key](const TurnoverSheetBill& x) { return x.key == key; });
        if (b == m_bill.end()) {
            m_bill.append(TurnoverSheetBill());
            // Appending can move the list's storage, so the iterator is taken anew instead of
            // being used from before.
            b = m_bill.end() - 1;
            b->key = key;
        }
        const bool designated = row.flags & DesignatedRow;
        // Commission and the two customer flags come ahead of the test for the first row, because
        // every row of an employee counts for them. What follows the test would be doubled by his
        // further rows.
        b->gain.Add(row.gain);
        b->free = b->free || !designated;
        b->designated = b->designated || designated;
        if (!row.first)
            return;
        b->turnover.Add(row.turnover);
        (designated ? b->designatedTurnover : b->freeTurnover).Add(row.turnover);
        // A buyer of unknown sex has neither flag, so men and women can total less than the
        // customers.
        if (row.flags & ManBuyer)
            (designated ? b->designatedMan : b->freeMan) = true;
        if (row.flags & WomanBuyer)
            (designated ? b->designatedWoman : b->freeWoman) = true;
    }

    // Lines whose item is gone have no kind and no column.
    void addToKind(const TurnoverSheetRow& row)
    {
        // A null item is sent straight to the end of the map, because converted to a number it
        // would be looked up as item 0.
        const auto kind =
            row.item.isNull() ? m_itemKinds->cend() : m_itemKinds->constFind(row.item.toLongLong());
        if (kind == m_itemKinds->cend())
            return;
        // Packs both numbers into one key: key 2 and kind 5 become 2 shifted up by 32 bits, plus
        // 5. Going through 32 bit types keeps either half from spilling into the other.
        TurnoverSheetKind& k = m_kindSums[(quint64(quint32(row.key)) << 32) | quint32(*kind)];
        const bool designated = row.flags & DesignatedRow;
        // Unlike the figures per bill, these take in every row: two rows of one employee on a line
        // count twice, in number and in turnover.
        k.gain.Add(row.gain);
        (designated ? k.countSpecify : k.count) += 1;
        (designated ? k.turnoverSpecify : k.turnover).Add(row.turnover);
        // This test makes a difference only when bills outside the statistics were let in;
        // otherwise the statement has already dropped them.
        if (row.flags & InStatistics) {
            // The rows of a bill are adjacent, so comparing with the last one counted is enough to
            // count each bill once: rows of bills 7, 7, 9 give 2. The test for zero makes sure
            // that the first bill is counted whatever its id.
            if (k.lastCreditedBill != row.bill || k.creditedBills == 0)
                ++k.creditedBills;
            k.lastCreditedBill = int(row.bill);
            if (row.first)
                k.credited.Add(row.turnover);
        }
    }

    TEmployeeTurnoverSheet::GroupBy m_by;
    bool m_lines;
    const QHash<qint64, int>* m_itemKinds; // none: the kinds are not summed
    TurnoverSheetNames m_keyNames;
    // Indexed by the numbers m_keyNames gives out, so both grow together.
    std::vector<TurnoverSheetKey> m_keySums;
    QHash<quint64, TurnoverSheetKind> m_kindSums; // by key and kind number
    QList<TurnoverSheetBill> m_bill;              // the current bill's keys
    QList<qint64> m_entryEmployees;               // the employees of the current line so far
    qint64 m_billId = 0;
    qint64 m_entryId = 0;
};

// The valid card issues and top-ups credited to each key.
QHash<QString, TurnoverSheetCards> turnoverSheetCards(const QSqlDatabase& db,
                                                      TEmployeeTurnoverSheet::GroupBy by, int employeeId,
                                                      const TEmployeeTurnoverSheet::Period& period)
{
    // The operations are chosen by their own time, not by a bill's, and the bill kind does not
    // apply to them. The sums of amounts have no else branch, so they are null where a key has no
    // operation of that type. The commission is summed over all types.
    TDAOQuery cards(
        db,
        QStringLiteral("select %1, sum(case when intGainType=1 then 1 else 0 end),"
                       " sum(case when intGainType=1 then decAmount end),"
                       " sum(case when intGainType=2 then decAmount end), sum(decGainMoney)"
                       " from Member_CardOperateGainDetails where dtmTime>=:dtmSDate and dtmTime<:dtmEDate"
                       " and (:intEmployeeID=0 or intEmployeeID=:intEmployeeID) and coalesce(bitValid,0)<>0"
                       " group by 1")
            .arg(by == TEmployeeTurnoverSheet::GroupBy::Employee
                     ? QStringLiteral("intEmployeeID")
                     : Tdm_DAO::DayOfTimeSql(QStringLiteral("dtmTime"))));
    cards.bind(QStringLiteral("intEmployeeID"), employeeId);
    cards.bind(QStringLiteral("dtmSDate"), period.start);
    cards.bind(QStringLiteral("dtmEDate"), period.end);
    QHash<QString, TurnoverSheetCards> byKey;
    cards.open();
    while (cards.next())
        byKey.insert(cards.value(0).toString(), TurnoverSheetCards{cards.value(1).toInt(), cards.value(2),
                                                                   cards.value(3), cards.value(4)});
    cards.close();
    return byKey;
}

// The lines' and the card operations' figures of one run of days, on the
// connection given and nothing else: the runs of a long period are read
// at the same time, each on a connection and thread of its own.
TurnoverSheetTally turnoverSheetTally(const QSqlDatabase& db, TEmployeeTurnoverSheet::GroupBy by,
                                      int employeeId, const TEmployeeTurnoverSheet::Period& period,
                                      int billKind, bool ignoreNotInStati, bool lines, bool kinds)
{
    // The names must last until Tally, which turns the kind numbers back into text with them. The
    // map below must likewise outlive the sums, which only point to it.
    TurnoverSheetNames kindNames;
    const QHash<qint64, int> itemKinds = kinds ? turnoverSheetItemKinds(db, kindNames) : QHash<qint64, int>();
    TDAOQuery q(db, turnoverSheetRowsSql(by));
    q.bind(QStringLiteral("intEmployeeID"), employeeId);
    bindTurnoverSheetBill(q, period, billKind, ignoreNotInStati);
    TurnoverSheetRowSums sums(by, lines, kinds ? &itemKinds : nullptr);
    q.open();
    while (q.next())
        sums.Add(q);
    q.close();
    TurnoverSheetTally tally = sums.Tally(kindNames);
    // Card figures belong to the lines and have no item kind, so a caller who wants only the kinds
    // is spared this statement.
    if (lines)
        tally.cards = turnoverSheetCards(db, by, employeeId, period);
    return tally;
}

// The fill times of a run of days that lie in the period.
TEmployeeTurnoverSheet::Period turnoverSheetPartPeriod(const TEmployeeTurnoverSheet::Period& period,
                                                       const ParallelRead::Part& part)
{
    // The first and last run are cut to the period, which need not begin or end at midnight: with
    // a start at 10:00 the first run also begins at 10:00. Inner limits are midnights, each the
    // end of one run and the start of the next, so no bill is counted twice or left out.
    return {std::max(period.start, QDateTime(part.first, QTime(0, 0))),
            std::min(period.end, QDateTime(part.last.addDays(1), QTime(0, 0)))};
}

} // namespace

// Either result may be null and is then neither computed nor written. When the reading is
// cancelled the error is raised before the results are touched, so the caller's hashes keep what
// they held.
void TEmployeeTurnoverSheet::FigureSets::Read(QHash<QString, Figures>* lines,
                                              QHash<QString, KindFigures>* kinds, bool credited,
                                              const std::atomic_bool* cancel) const
{
    // A long period is read in runs of days at once; a day or a month is
    // one run, read on this connection. The runs' sums are added in their
    // order, a bill lying in one run alone.
    const QDate last =
        m_period.end.time() == QTime(0, 0) ? m_period.end.date().addDays(-1) : m_period.end.date();
    // The end of the period is excluded, so the last day depends on its time: an end of 1 April
    // 00:00 gives 31 March, while 1 April 12:00 gives 1 April.
    const QList<ParallelRead::Part> parts = ParallelRead::SplitByBills(m_db, m_period.start.date(), last);
    const QList<TurnoverSheetTally> tallies = ParallelRead::Map<TurnoverSheetTally>(
        m_db, parts, [&](const QSqlDatabase& db, const ParallelRead::Part& part) {
            // A named local, so that it lasts until the reading in the next statement is over.
            const TStatementStop stop(db, cancel);
            return turnoverSheetTally(db, m_by, m_employeeId,
                                      parts.size() > 1 ? turnoverSheetPartPeriod(m_period, part) : m_period,
                                      m_billKind, m_ignoreNotInStati, lines != nullptr, kinds != nullptr);
        });
    // A statement broken off ends its rows as though they were all: what
    // was read is not the figures.
    if (cancel && cancel->load())
        RaiseError(QStringLiteral("提取数据被人为中断"));
    // Gives an empty tally when there are no parts, where at(0) would not be allowed.
    TurnoverSheetTally tally = tallies.value(0);
    for (qsizetype i = 1; i < tallies.size(); ++i)
        tally.Add(tallies.at(i));

    if (lines) {
        QHash<QString, Figures> keyFigures;
        keyFigures.reserve(tally.keys.size());
        for (auto it = tally.keys.cbegin(); it != tally.keys.cend(); ++it) {
            // Keys of rows that counted nowhere (the kinds' alone) have no line.
            if (it->figures.todayPers == 0)
                continue;
            // The counts are copied as they are, and the money is filled in from the sums, which
            // were kept apart until all runs had been added.
            Figures f = it->figures;
            f.todayMoney = it->turnover.Value();
            f.todayMoneySpecify = it->designated.Value();
            f.todayMoneyNSpecify = it->free.Value();
            f.gainMoney = it->gain.Value();
            keyFigures.insert(it.key(), f);
        }
        // The subscript adds an entry for a key with card operations but no bills, so an employee
        // who only sold cards still gets figures. This has to follow the loop over the bills,
        // whose insert would replace the entry and lose the card figures.
        for (auto it = tally.cards.cbegin(); it != tally.cards.cend(); ++it) {
            Figures& f = keyFigures[it.key()];
            f.cardCount = it->count;
            f.sufficientMoney2 = it->issued;
            f.sufficientMoney = it->toppedUp;
            f.cardGainMoney = it->gain;
        }
        *lines = keyFigures;
    }
    if (kinds) {
        kinds->clear();
        for (auto it = tally.kinds.cbegin(); it != tally.kinds.cend(); ++it) {
            KindFigures& k = (*kinds)[it.key()];
            k.gain = Money::fromVariant(it->gain.Value());
            k.count = it->count;
            k.countSpecify = it->countSpecify;
            k.turnover = Money::fromVariant(it->turnover.Value());
            k.turnoverSpecify = Money::fromVariant(it->turnoverSpecify.Value());
            // Without this request the credited members keep their initial values, so a caller
            // must not read them as figures.
            if (credited) {
                k.creditedBills = it->creditedBills;
                k.credited = Money::fromVariant(it->credited.Value());
            }
        }
    }
}

// ---------------------------------------------------------------- calculation

TEmployeeTurnoverSheet::SheetFigures TEmployeeTurnoverSheet::Read(const QList<TItemKindGroup>& groups,
                                                                  const Options& options,
                                                                  const std::atomic_bool* cancel) const
{
    // Every employee's figures at once: a few statements over the bills of
    // the period, whatever the number of employees and item kinds.
    const FigureSets sets(m_db, GroupBy::Employee, 0, options.period, options.billKind,
                          options.ignoreNotInStati);
    // Subtotal groups need no reading, as Fill adds them up from the kinds before them. If there
    // is no other group, the statement on the items and the sums by kind are skipped.
    const bool anyKind =
        std::any_of(groups.cbegin(), groups.cend(), [](const TItemKindGroup& g) { return !g.categoryTotal; });
    // Without the split the kinds show the turnover credited to each.
    SheetFigures figures;
    sets.Read(&figures.lines, anyKind ? &figures.kinds : nullptr, !options.split, cancel);
    return figures;
}

// Reads without a way to cancel. A caller who needs that, or wants to read apart from the model,
// calls Read and Fill separately.
void TEmployeeTurnoverSheet::Calculate(TTurnoverColumnModel& model, const QList<TItemKindGroup>& groups,
                                       const Options& options,
                                       const std::function<void(int done, int total)>& progress) const
{
    // The figures are read before Fill is entered, so an error while reading leaves the model as
    // it was.
    Fill(model, groups, options, Read(groups, options), progress);
}

void TEmployeeTurnoverSheet::Fill(TTurnoverColumnModel& model, const QList<TItemKindGroup>& groups,
                                  const Options& options, const SheetFigures& figures,
                                  const std::function<void(int done, int total)>& progress) const
{
    const bool tier = ComputesTierGain(options.mode, options.rangeKind);
    const auto field = [&model](const char* name) { return model.FieldIndex(QLatin1String(name)); };
    const int fId = field("intEmployeeID");
    const int fJob = field("intJobID");
    const int fJobName = field("vhrJob");
    const int total = model.AllRowCount();
    // Ends the batch on every way out, including an exception from the calculation or from
    // progress; the model would otherwise be left in its batch.
    struct Batch
    {
        TTurnoverColumnModel& m;
        explicit Batch(TTurnoverColumnModel& model) : m(model) { m.BeginBatch(); }
        ~Batch() { m.EndBatch(); }
    } batch(model);

    const QHash<QString, Figures>& lines = figures.lines;
    const QHash<QString, KindFigures>& kinds = figures.kinds;
    // The tier commission's sales totals of every employee read at once.
    const Tdm_DAO::TEmployeeTurnoverBatch turnovers(tier ? dm_DAO : nullptr);

    for (int row = 0; row < total; ++row) {
        const int employee = model.Value(row, fId).toInt();
        // Must be the same text as the key from the statement, the id in plain decimal digits, or
        // the lookup finds nothing and the row stays empty without an error.
        const QString key = QString::number(employee);
        // Figures of an earlier calculation go; the row keeps its employee.
        for (int c = 0; c < model.FieldCount(); ++c)
            if (c != fId && c != fJob && c != fJobName)
                model.SetValue(row, c, QVariant());
        // An employee without bills or card operations gets default figures here, so his row is
        // still written.
        const Figures f = lines.value(key);
        model.SetValue(row, field("intTodayPers"), f.todayPers);
        model.SetValue(row, field("decTodayMoney"), f.todayMoney);
        model.SetValue(row, field("decTodayMoney_Specify"), f.todayMoneySpecify);
        model.SetValue(row, field("decTodayMoney_NSpecify"), f.todayMoneyNSpecify);
        model.SetValue(row, field("decGainMoney"), f.gainMoney);
        model.SetValue(row, field("intClientCount"), f.clientCount);
        model.SetValue(row, field("intSpecifyClientCount"), f.specifyClientCount);
        model.SetValue(row, field("intClientCount_M"), f.clientCountM);
        model.SetValue(row, field("intClientCount_W"), f.clientCountW);
        model.SetValue(row, field("intSpecifyClientCount_M"), f.specifyClientCountM);
        model.SetValue(row, field("intSpecifyClientCount_W"), f.specifyClientCountW);
        model.SetValue(row, field("intCardCount"), f.cardCount);
        model.SetValue(row, field("decSufficientMoney2"), f.sufficientMoney2);
        model.SetValue(row, field("decSufficientMoney"), f.sufficientMoney);
        model.SetValue(row, field("decCardGainMoney"), f.cardGainMoney);
        // Turnover per customer: 300 over 4 bills gives 75. With no customers the cell is blank,
        // which also avoids dividing by zero.
        model.SetValue(row, field("decGuestPrice"),
                       f.todayPers > 0 ? QVariant(f.todayMoney.toDouble() / f.todayPers) : QVariant());

        // When the data-access object is missing the column stays blank, as the loop above has
        // just cleared it.
        if (tier && dm_DAO) {
            const Tdm_DAO::TTurnoverGainSum sum = dm_DAO->CalcEmployeeTurnoverGain(
                options.calcMode, employee, options.period.start, options.period.end, options.tierByTier,
                options.billKind, 0, 0, 0, options.categoryTiers, options.distBillKind, options.distSpecify,
                options.byItemCategory);
            // The column shows both parts of the tier commission together, that on the turnover
            // and that on the number of customers.
            model.SetValue(row, field("decTurnoverGainMoney"), (sum.moneyGain + sum.countGain).toVariant());
        }

        // Collect what the kinds add up to since the last subtotal. The groups must therefore come
        // with each subtotal after the kinds it covers.
        Money runningTurnover;
        Money runningGain;
        for (const TItemKindGroup& g : groups) {
            const int i = DynamicPosition + g.firstField;
            if (g.categoryTotal) {
                // The turnover alone decides whether a subtotal is shown; with a turnover of 0 the
                // commission cell stays blank too, even if there is some.
                if (runningTurnover > Money()) {
                    model.SetValue(row, i, runningTurnover.toVariant());
                    model.SetValue(row, i + 1, turnoverSheetPositive(runningGain));
                }
                // Reset even when nothing was written. Kinds of 100 and 50 give a subtotal of 150,
                // and the next category has to start from 0 again.
                runningTurnover = Money();
                runningGain = Money();
                continue;
            }
            // Spelled as TurnoverSheetRowSums::Tally spells it, such as "12|5" for employee 12 and
            // kind 5. A kind without lines gives empty figures and blank cells.
            const QString kindKey = key + QLatin1Char('|') + QString::number(g.itemKind);
            const KindFigures k = kinds.value(kindKey);
            Money turnover;
            if (options.split) {
                // The offsets follow the field order of ItemKindColumns(true), and those of the
                // other branch the order of ItemKindColumns(false). The split must be the one the
                // columns were built with, or the figures run into the neighbouring group.
                model.SetValue(row, i, turnoverSheetPositive(k.count));
                model.SetValue(row, i + 1, turnoverSheetPositive(k.countSpecify));
                model.SetValue(row, i + 2, turnoverSheetPositive(k.turnover));
                model.SetValue(row, i + 3, turnoverSheetPositive(k.turnoverSpecify));
                model.SetValue(row, i + 4, turnoverSheetPositive(k.gain));
                turnover = k.turnover + k.turnoverSpecify;
            } else {
                // The layouts take their turnover from different sums: here only first rows on
                // bills in the statistics, with the split every row. Subtotals of the same period
                // can therefore differ between them.
                turnover = k.credited;
                model.SetValue(row, i, turnoverSheetPositive(k.creditedBills));
                model.SetValue(row, i + 1, turnoverSheetPositive(turnover));
                model.SetValue(row, i + 2, turnoverSheetPositive(k.gain));
            }
            // A kind outside the sum still shows its own figures but is left out of the category's
            // subtotal.
            if (g.inSum) {
                runningTurnover += turnover;
                runningGain += k.gain;
            }
        }
        // Called once a row is complete, with a count from 1, so the last call reports done equal
        // to total. With no rows it is not called at all.
        if (progress)
            progress(row + 1, total);
    }
}
