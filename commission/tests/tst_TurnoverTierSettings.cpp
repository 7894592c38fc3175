// Turnover-tier commission rows: tier entry, the row rules (three parts,
// empty rows deleted, the push), inherited values, sections per turnover
// mode, and the statistics categories.
#include "commission/TurnoverTierSettings.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <memory>

namespace tst_TurnoverTierSettings_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

using TS = TTurnoverTierSettings;

// Returns the highest intID in the table, which is the row just added only as long as ids ascend.
// An empty table gives 0, because a null maximum converts to 0. The table name is pasted into the
// SQL, since a name cannot be a bound parameter.
int lastTierId(const char* table)
{
    return value(QString("select max(intID) from %1").arg(table)).toInt();
}

// Adds a row that is in use (bitIsStoped 0) and returns its id. The parent decides what the row
// counts as: the tests use 2 for jobs, and 3 and 4 for the item categories listed under 服务 and 产品.
// The id is read back right after the insert, so nothing may be inserted in between.
int baseRow(int parent, const QString& code, const QString& name)
{
    exec("insert into BaseData (intParentID, vhrCode, vhrName, bitIsStoped) values (?, ?, ?, 0)",
         {parent, code, name});
    return lastTierId("BaseData");
}

// Turns a refusal into a value that can be compared: the message of an EKorvaneError, or an empty
// string when the call went through. Exceptions of other types are not caught and fail the test.
QString refusalOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EKorvaneError& e) {
        return e.message();
    }
    return QString();
}

// Folds text and inheritance into one string, so a single comparison checks both. An inherited 5
// reads "grey 5" and an own 5 reads "5". An expected empty string therefore also proves that the
// cell is not marked as inherited, as that would read "grey ".
QString shownTier(const TS::Cell& c)
{
    return c.Inherited ? "grey " + c.Text : c.Text;
}

// kRate and kFixed are two columns over one stored pair of type and value, told apart by the type:
// 19 for a rate, 20 for a fixed amount. Storing through one replaces what the other showed. kRateA
// is the rate column of the separate designated pair.
const TS::Column kRate{TS::UndesignatedPart, true};
const TS::Column kFixed{TS::UndesignatedPart, false};
const TS::Column kRateA{TS::DesignatedPart, true};
const TS::Column kCost{TS::CostPart, true};

} // namespace

// Q_OBJECT in a .cpp file needs the .moc include at the end, or the slots have no meta-object and
// the class does not link.
class tst_TurnoverTierSettings : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each test function and around each data row, so no row
    // sees what an earlier one stored.
    void init();
    void cleanup();

    // Qt Test finds the rows of a test by name: addTier_data feeds addTier. Renaming one slot
    // without the other cuts the test off from its data.
    void addTier_data();
    void addTier();
    void cellRefusals_data();
    void cellRefusals();
    void unsavedTierIsGoneOnReload();
    void clearingKeepsOrDeletesTheRow();
    void clearingOnePairKeepsItsType_data();
    void clearingOnePairKeepsItsType();
    void pushAndInheritance();
    void lookupFindsTheStoredTiers();
    void categoryChainAndCostOnlyRow();
    void categoryModeFollowsStatisticsCategories();
    void sectionsKeepTypedBoundsAndModes();
    void sectionChecks_data();
    void sectionChecks();
    void sectionsInOrderOfTheirBounds();
    void deletingSectionLeavesOtherCategoriesAndMode();
    void initialisingModes();
    void sectionPushKeepsTheOtherMode();
    void statisticsCategoryUpkeep();

private:
    // Place of a general job row: item kind and statistics category are 0, and the bill kind is 1.
    // Tests that need another key copy the place and change that field.
    TS::Place jobPlace(double b, double e) const { return TS::Place{true, m_job, 0, 0, 0, 1, b, e}; }
    // As jobPlace, but for one employee. The job id goes along because an employee cell without a
    // value of its own takes the job's.
    TS::Place empPlace(int e, double lo, double hi) const
    {
        return TS::Place{false, e, m_job, 0, 0, 1, lo, hi};
    }

    std::unique_ptr<TestHome> m_home;
    int m_job = 0;
    int m_e1 = 0;
    int m_e2 = 0;
};

// The order matters: the test home comes before the objects that work in it, and DMSys before
// dm_DAO, which borrows its connection. The job comes before the employees because their rows
// store its id. Both employees share the job, so one can hold own values while the other shows
// inheritance.
void tst_TurnoverTierSettings::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_job = baseRow(2, "01", "发型师");
    exec("insert into Employee (vhrCode, vhrName, intJobID, intStatus, bitIsDel) values"
         " ('001', '张三', ?, 1, 0), ('002', '李四', ?, 1, 0)",
         {m_job, m_job});
    m_e1 = value("select intID from Employee where vhrCode='001'").toInt();
    m_e2 = value("select intID from Employee where vhrCode='002'").toInt();
}

// Undoes init in reverse. dm_DAO goes before DMSys, whose connection it is bound to, and the test
// home last. The globals are nulled so that no dangling pointer outlives the test.
void tst_TurnoverTierSettings::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_TurnoverTierSettings::addTier_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("tiers");
    // The list that addTier builds before each row. A refused entry has to leave exactly this list
    // behind.
    const QStringList start{"0,1000", "0,5000", "5000,10000"};
    QTest::newRow("same tier") << "0"
                               << "5000"
                               << "已经存在完全相同的提成金额区段" << start;
    QTest::newRow("upper equal") << "300"
                                 << "300"
                                 << "提成金额上限不能小于或等于提成金额下限" << start;
    QTest::newRow("upper below") << "300"
                                 << "200"
                                 << "提成金额上限不能小于或等于提成金额下限" << start;
    QTest::newRow("not a number") << "abc"
                                  << "5000"
                                  << "提成金额区段数值有误" << start;
    QTest::newRow("negative") << "-1"
                              << "5000"
                              << "提成金额数值有误" << start;
    // Tiers may overlap; only an identical pair is refused. Order goes by the lower bound, then by
    // the upper, so 0,3000 lands between 0,1000 and 0,5000.
    QTest::newRow("overlap in order")
        << "0"
        << "3000" << QString() << QStringList{"0,1000", "0,3000", "0,5000", "5000,10000"};
    QTest::newRow("whole numbers kept")
        << "2000.4"
        << "6000" << QString() << QStringList{"0,1000", "0,5000", "2000,6000", "5000,10000"};
    QTest::newRow("at the end") << "10000"
                                << "20000" << QString()
                                << QStringList{"0,1000", "0,5000", "5000,10000", "10000,20000"};
    // The checks compare the whole numbers the list keeps.
    QTest::newRow("rounds onto a stored tier") << "0.4"
                                               << "999.6"
                                               << "已经存在完全相同的提成金额区段" << start;
    // The typed 0.4 is above 0.2, but both round to 0, so the tier would be empty.
    QTest::newRow("rounds to no tier") << "0.2"
                                       << "0.4"
                                       << "提成金额上限不能小于或等于提成金额下限" << start;
    // 4999.6 becomes 5000, level with a stored lower bound, so the upper bound decides. The
    // comparison is numeric: as text, "10000" would sort before "7000".
    QTest::newRow("rounds in order") << "4999.6"
                                     << "7000" << QString()
                                     << QStringList{"0,1000", "0,5000", "5000,7000", "5000,10000"};
}

void tst_TurnoverTierSettings::addTier()
{
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(QString, message);
    QFETCH(QStringList, tiers);
    QStringList list;
    // Entered in the wrong order on purpose, so the comparison below shows that AddTier places
    // each tier itself.
    TS::AddTier(list, "5000", "10000");
    TS::AddTier(list, "0", "5000");
    TS::AddTier(list, "0", "1000");
    QCOMPARE(list, (QStringList{"0,1000", "0,5000", "5000,10000"}));
    QCOMPARE(refusalOf([&] { TS::AddTier(list, lower, upper); }), message);
    QCOMPARE(list, tiers);
}

void tst_TurnoverTierSettings::cellRefusals_data()
{
    // Kind and part travel as plain ints and are cast back in cellRefusals, which spares
    // registering the enums as metatypes for QFETCH.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("part");
    QTest::addColumn<bool>("rate");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("plain rate") << int(TS::Plain) << 2 << true << "-1"
                                << "提成率数值应该大于0";
    // The wording for a bad fixed amount depends on the kind, as the category row below shows,
    // while a bad rate reads the same in both. A negative rate and text that is no number share
    // one message.
    QTest::newRow("plain fixed") << int(TS::Plain) << 3 << false << "-0.5"
                                 << "提成额数值有误";
    QTest::newRow("plain text") << int(TS::Plain) << 2 << true << "x1"
                                << "提成率数值应该大于0";
    QTest::newRow("category cost") << int(TS::ByCategory) << 1 << true << "-3"
                                   << "提成率数值应该大于0";
    QTest::newRow("category fixed") << int(TS::ByCategory) << 2 << false << "-3"
                                    << "固定提成数值有误";
    // Zero is stored like other numbers and creates a row. Only empty text clears a cell.
    QTest::newRow("zero is a value") << int(TS::Plain) << 2 << true << "0" << QString();
}

void tst_TurnoverTierSettings::cellRefusals()
{
    QFETCH(int, kind);
    QFETCH(int, part);
    QFETCH(bool, rate);
    QFETCH(QString, text);
    QFETCH(QString, message);
    TS s(DMSys->Connection(), TS::Kind(kind));
    s.Load();
    TS::Place p = jobPlace(0, 5000);
    // General rows have item kind 0. For ByCategory the place needs a nonzero one, and 7 serves as
    // an arbitrary key.
    p.itemKind = kind == TS::Plain ? 0 : 7;
    QCOMPARE(refusalOf([&] { s.Store(p, TS::Column{TS::Part(part), rate}, text, false); }), message);
    // Starting from an empty table, a refused value must leave no row behind, and an accepted one
    // exactly one.
    QCOMPARE(value("select count(*) from GainTurnoverByAreaJob").toInt(), message.isEmpty() ? 1 : 0);
}

void tst_TurnoverTierSettings::unsavedTierIsGoneOnReload()
{
    TS s(DMSys->Connection(), TS::Plain);
    s.Load();
    QStringList tiers;
    // AddTier touches only the string list. A tier reaches the database once a value is stored for
    // it, and 5000 to 10000 never gets one.
    TS::AddTier(tiers, "0", "5000");
    TS::AddTier(tiers, "5000", "10000");
    TS::AddTier(tiers, "10000", "20000");
    s.Store(jobPlace(0, 5000), kRate, "5", false);
    s.Store(empPlace(m_e1, 10000, 20000), kFixed, "30", false);
    QStringList reread;
    // The tiers are gathered from the stored rows of jobs and employees alike: the first comes
    // from the job's row, the last from the employee's.
    dm_DAO->ListTurnoverTiers(reread, 0);
    QCOMPARE(reread, (QStringList{"0,5000", "10000,20000"}));

    // Clearing the only value deletes the employee's row, and with it the last trace of the tier
    // 10000 to 20000.
    s.Store(empPlace(m_e1, 10000, 20000), kFixed, "", false);
    reread.clear();
    dm_DAO->ListTurnoverTiers(reread, 0);
    QCOMPARE(reread, QStringList{"0,5000"});
}

void tst_TurnoverTierSettings::clearingKeepsOrDeletesTheRow()
{
    TS s(DMSys->Connection(), TS::Plain);
    s.Load();
    const TS::Place p = jobPlace(0, 5000);
    s.Store(p, kRate, "5", false);
    s.Store(p, kRateA, "8", false);
    // Both pairs share one row, each with type 19 for a rate. The closing "-" is the turnover
    // mode, which the Plain kind leaves unset; that keeps such rows apart from the sections.
    QCOMPARE(
        rows("select intGainType, decGainValue, intGainType_A, decGainValue_A, intItemKind, intTurnoverCate,"
             " intBillKind, intTurnoverMode from GainTurnoverByAreaJob"),
        QStringList{"19|5|19|8|0|0|1|-"});
    // The fixed column edits the same pair: the last entry wins.
    s.Store(p, kFixed, "12.345", false);
    // The pair now holds a fixed amount, so the rate column goes blank although 5 was entered
    // there. The amount is kept to two decimals: 12.345 shows as 12.35.
    QCOMPARE(s.ValueCell(p, kRate).Text, QString());
    QCOMPARE(s.ValueCell(p, kFixed).Text, QString("12.35"));

    // The row survives because the designated pair still holds 8. Once that is cleared too,
    // nothing is left in the row and it is deleted.
    s.Store(p, kFixed, "", false);
    QCOMPARE(
        rows("select coalesce(decGainValue,'-'), intGainType_A, decGainValue_A from GainTurnoverByAreaJob"),
        QStringList{"-|19|8"});
    s.Store(p, kRateA, "", false);
    QCOMPARE(value("select count(*) from GainTurnoverByAreaJob").toInt(), 0);
}

void tst_TurnoverTierSettings::clearingOnePairKeepsItsType_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("designated"); // the pair cleared
    QTest::addColumn<bool>("rate");       // its column
    QTest::addColumn<QString>("row");     // type|value|type_A|value_A
    // The plain window keeps the column's type on the cleared pair.
    QTest::newRow("plain, rate") << int(TS::Plain) << false << true << "19|-|20|8";
    QTest::newRow("plain, fixed") << int(TS::Plain) << false << false << "20|-|20|8";
    QTest::newRow("plain, designated rate") << int(TS::Plain) << true << true << "20|5|19|-";
    QTest::newRow("plain, designated fixed") << int(TS::Plain) << true << false << "20|5|20|-";
    // The window by item kind empties the type with the value.
    QTest::newRow("by category, rate") << int(TS::ByCategory) << false << true << "-|-|20|8";
}

void tst_TurnoverTierSettings::clearingOnePairKeepsItsType()
{
    QFETCH(int, kind);
    QFETCH(bool, designated);
    QFETCH(bool, rate);
    QFETCH(QString, row);
    TS s(DMSys->Connection(), TS::Kind(kind));
    s.Load();
    TS::Place p = jobPlace(0, 5000);
    p.itemKind = kind == TS::Plain ? 0 : 7;
    s.Store(p, TS::Column{TS::UndesignatedPart, false}, "5", false);
    s.Store(p, TS::Column{TS::DesignatedPart, false}, "8", false);
    // The other pair keeps its value, so the row is not deleted and its types can still be read.
    s.Store(p, TS::Column{designated ? TS::DesignatedPart : TS::UndesignatedPart, rate}, "", false);
    // coalesce turns null into "-", which keeps an emptied type distinct from a stored 0.
    QCOMPARE(
        rows("select coalesce(intGainType, '-'), coalesce(decGainValue, '-'), coalesce(intGainType_A, '-'),"
             " coalesce(decGainValue_A, '-') from GainTurnoverByAreaJob"),
        QStringList{row});
}

void tst_TurnoverTierSettings::pushAndInheritance()
{
    TS s(DMSys->Connection(), TS::Plain);
    s.Load();
    s.Store(jobPlace(0, 5000), kRate, "5", false);
    s.Store(empPlace(m_e1, 0, 5000), kRate, "7", false);
    s.Store(empPlace(m_e1, 0, 5000), kRateA, "9", false);

    QCOMPARE(shownTier(s.ValueCell(empPlace(m_e1, 0, 5000), kRate)), QString("7"));
    QCOMPARE(shownTier(s.ValueCell(empPlace(m_e2, 0, 5000), kRate)), QString("grey 5"));
    // A set pair of the other kind is not inherited over.
    QCOMPARE(shownTier(s.ValueCell(empPlace(m_e1, 0, 5000), kFixed)), QString());
    // The job's pair is a rate, so the fixed column has nothing to inherit and stays blank without
    // the grey mark.
    QCOMPARE(shownTier(s.ValueCell(empPlace(m_e2, 0, 5000), kFixed)), QString());

    // Without the push the employees' own values stay.
    s.Store(jobPlace(0, 5000), kRate, "6", false);
    QCOMPARE(shownTier(s.ValueCell(empPlace(m_e1, 0, 5000), kRate)), QString("7"));
    QCOMPARE(shownTier(s.ValueCell(empPlace(m_e2, 0, 5000), kRate)), QString("grey 6"));

    // With it the undesignated part of the tier is cleared on every
    // employee; the designated one stays.
    s.Store(jobPlace(0, 5000), kRate, "4", true);
    QCOMPARE(shownTier(s.ValueCell(empPlace(m_e1, 0, 5000), kRate)), QString("grey 4"));
    QCOMPARE(shownTier(s.ValueCell(empPlace(m_e1, 0, 5000), kRateA)), QString("9"));
    // The first employee's row remains because it still carries the designated 9. The second
    // employee never had a row, and the push does not create one.
    QCOMPARE(value("select count(*) from GainTurnoverByArea").toInt(), 1);

    // Entering the job's value for the employee makes it his own.
    s.Store(empPlace(m_e2, 0, 5000), kRate, "4", false);
    QCOMPARE(shownTier(s.ValueCell(empPlace(m_e2, 0, 5000), kRate)), QString("4"));
}

// A tier includes its lower bound and excludes its upper one, so adjoining tiers share a bound
// without both matching: 5000 already earns 6. Beyond the last tier the rate is 0. The employee
// has no rows of his own, so the lookup has to reach those of his job.
void tst_TurnoverTierSettings::lookupFindsTheStoredTiers()
{
    TS s(DMSys->Connection(), TS::Plain);
    s.Load();
    s.Store(jobPlace(0, 5000), kRate, "3", false);
    s.Store(jobPlace(5000, 10000), kRate, "6", false);
    const struct
    {
        double turnover;
        double rate;
    } cases[] = {{0, 3}, {4999.99, 3}, {5000, 6}, {9999.99, 6}, {10000, 0}};
    for (const auto& c : cases) {
        const auto gain = dm_DAO->LookupTurnoverTierGain(m_e1, false, 0, 0, 1, 1, c.turnover);
        // The exact comparison of doubles works because the rates are small whole numbers. The
        // turnover is put in the message because a loop, unlike data rows, does not tell which
        // case failed.
        QVERIFY2(gain.rate == c.rate, qPrintable(QString::number(c.turnover)));
    }
}

// Two settings objects write to the same tables: plain holds the general rows, s those by item
// kind. After plain stores something, s is loaded again so that it sees the new row.
void tst_TurnoverTierSettings::categoryChainAndCostOnlyRow()
{
    const int hair = baseRow(3, "01", "美发");
    TS plain(DMSys->Connection(), TS::Plain);
    plain.Load();
    TS s(DMSys->Connection(), TS::ByCategory);
    s.Load();
    TS::Place job = jobPlace(0, 5000);
    job.itemKind = hair;
    TS::Place emp = empPlace(m_e1, 0, 5000);
    emp.itemKind = hair;

    // The chain: job's general row, then the employee's general row, then
    // the job's row of the same category.
    plain.Store(jobPlace(0, 5000), kRate, "1", false);
    s.Load();
    QCOMPARE(shownTier(s.ValueCell(job, kRate)), QString("grey 1"));
    QCOMPARE(shownTier(s.ValueCell(emp, kRate)), QString("grey 1"));
    // From here each step adds a source that outranks the ones before: job general 1, employee
    // general 2, job category 3, own category 4.
    plain.Store(empPlace(m_e1, 0, 5000), kRate, "2", false);
    s.Load();
    QCOMPARE(shownTier(s.ValueCell(emp, kRate)), QString("grey 2"));
    // The category outweighs the owner: the job's 3 for this category hides the employee's own
    // general 2.
    s.Store(job, kRate, "3", false);
    QCOMPARE(shownTier(s.ValueCell(emp, kRate)), QString("grey 3"));
    QCOMPARE(shownTier(s.ValueCell(job, kRate)), QString("3"));
    s.Store(emp, kRate, "4", false);
    QCOMPARE(shownTier(s.ValueCell(emp, kRate)), QString("4"));
    // Card-bill columns fall back to the general values of bills without card.
    TS::Place card = emp;
    card.billKind = 2;
    // The card bill takes the employee's general 2, not the 3 or 4 stored for the same category on
    // bills without card. The fallback drops the category along with the bill kind.
    QCOMPARE(shownTier(s.ValueCell(card, kRate)), QString("grey 2"));

    // A row holding only a cost rate stays; clearing the cost deletes it.
    s.Store(card, kCost, "30", false);
    // A row made by a cost rate alone has type 0 and a null value for its pair. That differs from
    // a pair cleared in the ByCategory window, whose type is null.
    QCOMPARE(rows("select intItemKind, intTurnoverCate, intBillKind, decCostRate, intGainType, "
                  "coalesce(decGainValue,'-') from GainTurnoverByArea where intBillKind=2"),
             QStringList{QString("%1|0|2|30|0|-").arg(hair)});
    QCOMPARE(shownTier(s.ValueCell(card, kCost)), QString("30"));
    s.Store(card, kCost, "", false);
    QCOMPARE(value("select count(*) from GainTurnoverByArea where intBillKind=2").toInt(), 0);
    // With a pair set, clearing the cost keeps the row.
    s.Store(emp, kCost, "10", false);
    s.Store(emp, kCost, "", false);
    QCOMPARE(
        rows("select coalesce(decCostRate,'-'), decGainValue from GainTurnoverByArea where intItemKind=?",
             {hair}),
        QStringList{"-|4"});
}

// The mode is 1 while no statistics category exists and turns to 2 with the first one. Values are
// then keyed by intTurnoverCate instead of intItemKind.
void tst_TurnoverTierSettings::categoryModeFollowsStatisticsCategories()
{
    const int hair = baseRow(3, "01", "美发");
    TTurnoverCategories cats(DMSys->Connection());
    QCOMPARE(cats.CategoryMode(), 1);
    QCOMPARE(cats.GridRows(1, 0).size(), 1);
    TS s(DMSys->Connection(), TS::ByCategory);
    s.Load();
    TS::Place job = jobPlace(0, 5000);
    job.itemKind = hair;
    s.Store(job, kRate, "5", false);

    const int stat = cats.NewCategory("烫染");
    QCOMPARE(cats.CategoryMode(), 2);
    const auto grid = cats.GridRows(2, 0);
    QCOMPARE(grid.size(), 1);
    QCOMPARE(grid.at(0).Code, QString("001"));
    QCOMPARE(grid.at(0).Name, QString("烫染"));
    // The item kind stays 0 here: a row is keyed by either the item kind or the statistics
    // category, not by both.
    TS::Place byStat = jobPlace(0, 5000);
    byStat.turnoverCate = stat;
    s.Load();
    // The 5 stored by item kind does not carry over to the new statistics category.
    QCOMPARE(s.ValueCell(byStat, kRate).Text, QString());
    s.Store(byStat, kRate, "8", false);
    // The change of mode leaves the older row in place; the new value gets a row beside it.
    QCOMPARE(
        rows("select intItemKind, intTurnoverCate, decGainValue from GainTurnoverByAreaJob order by intID"),
        (QStringList{QString("%1|0|5").arg(hair), QString("0|%1|8").arg(stat)}));
}

void tst_TurnoverTierSettings::sectionsKeepTypedBoundsAndModes()
{
    const int hair = baseRow(3, "01", "美发");
    const int dye = baseRow(3, "02", "染发");
    TS s(DMSys->Connection(), TS::Sections, 1);
    s.Load();
    // Unlike AddTier, CheckSection keeps the fraction: 100.5 stays 100.5 and is stored that way.
    const TS::Section added = TS::CheckSection({}, hair, "100.5", "200");
    QCOMPARE(added.begin, 100.5);
    QCOMPARE(added.end, 200.0);
    TS::Place job{true, m_job, 0, hair, 0, 1, added.begin, added.end};
    s.Store(job, kRate, "5", false);
    QCOMPARE(rows("select decBeginTurnover, decEndTurnover, intTurnoverMode from GainTurnoverByAreaJob"),
             QStringList{"100.5|200|1"});
    // Stored second but with lower bounds, so it has to come first in the list. The later checks
    // at index 1 rely on this.
    TS::Place other = job;
    other.itemKind = dye;
    other.begin = 0;
    other.end = 100;
    s.Store(other, kRate, "1", false);

    // A fresh object shows that the sections come from the stored rows and not from what s still
    // holds.
    TS reloaded(DMSys->Connection(), TS::Sections, 1);
    reloaded.Load();
    const auto sections = reloaded.OwnerSections(true, m_job, 0, 1, false);
    QCOMPARE(sections.size(), 2);
    QCOMPARE(sections.at(1).text, QString("100.5~200"));
    QCOMPARE(sections.at(1).category, hair);
    QCOMPARE(reloaded.ValueCell(job, kRate).Text, QString("5"));
    // The employee sees his job's sections, the values in grey.
    TS::Place emp{false, m_e1, m_job, hair, 0, 1, 100.5, 200};
    QCOMPARE(reloaded.OwnerSections(false, m_e1, m_job, 1, false).size(), 2);
    QCOMPARE(shownTier(reloaded.ValueCell(emp, kRate)), QString("grey 5"));

    // Customer count: none of the amount rows show.
    reloaded.SetTurnoverMode(2);
    QVERIFY(reloaded.OwnerSections(true, m_job, 0, 1, true).isEmpty());
    QCOMPARE(reloaded.ValueCell(job, kRate).Text, QString());
    // Same owner, category and bounds as the row holding 5. The mode is part of the key, so the 9
    // gets a row of its own and the 5 is back once the mode returns to 1.
    reloaded.Store(job, kRate, "9", false);
    reloaded.SetTurnoverMode(1);
    QCOMPARE(reloaded.ValueCell(job, kRate).Text, QString("5"));
    // Rows of the windows without modes are no sections.
    TS plain(DMSys->Connection(), TS::Plain);
    plain.Load();
    plain.Store(jobPlace(0, 5000), kRate, "2", false);
    // Loaded again to take in the row that plain wrote. The count stays 2 because that row has no
    // turnover mode.
    reloaded.Load();
    QCOMPARE(reloaded.OwnerSections(true, m_job, 0, 1, true).size(), 2);
}

void tst_TurnoverTierSettings::sectionChecks_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("message");
    QTest::newRow("same bounds") << "0"
                                 << "1000" << 1 << "已经存在完全相同的提成区段";
    // The duplicate check works within one category, so equal bounds under another are accepted.
    // Overlap within a category is accepted too.
    QTest::newRow("other category") << "0"
                                    << "1000" << 2 << QString();
    QTest::newRow("overlap") << "500"
                             << "1500" << 1 << QString();
    QTest::newRow("not a number") << "0"
                                  << "x" << 1 << "提成区段数值有误";
    QTest::newRow("negative") << "-5"
                              << "10" << 1 << "提成数值有误";
    QTest::newRow("upper not above") << "10"
                                     << "10" << 1 << "提成上限不能小于或等于提成下限";
}

void tst_TurnoverTierSettings::sectionChecks()
{
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(int, category);
    QFETCH(QString, message);
    // One stored section, from 0 to 1000 under category 1, which the rows of the data table are
    // measured against.
    const QList<TS::Section> have{{1, 0, 1000, "0~1000"}};
    QCOMPARE(refusalOf([&] { TS::CheckSection(have, category, lower, upper); }), message);
}

void tst_TurnoverTierSettings::sectionsInOrderOfTheirBounds()
{
    const int hair = baseRow(3, "01", "美发");
    TS s(DMSys->Connection(), TS::Sections, 1);
    s.Load();
    // Stored from highest to lowest, so neither the order of entry nor that of the ids can give
    // the expected result. The two sections starting at 500 are ordered by their upper bound.
    // Sorting the texts would wrongly put "1000~2000" ahead of "500~800".
    for (const auto& [b, e] : {std::pair{1000.0, 2000.0}, std::pair{500.0, 1000.0}, std::pair{500.0, 800.0},
                               std::pair{100.5, 200.0}})
        s.Store(TS::Place{true, m_job, 0, hair, 0, 1, b, e}, kRate, "5", false);
    QStringList texts;
    for (const TS::Section& section : s.OwnerSections(true, m_job, 0, 1, false))
        texts << section.text;
    QCOMPARE(texts, (QStringList{"100.5~200", "500~800", "500~1000", "1000~2000"}));
}

void tst_TurnoverTierSettings::deletingSectionLeavesOtherCategoriesAndMode()
{
    const int hair = baseRow(3, "01", "美发");
    const int dye = baseRow(3, "02", "染发");
    TS s(DMSys->Connection(), TS::Sections, 1);
    s.Load();
    // Leaves four rows in each table, one per mode and category. The employee's rows differ from
    // the job's in bill kind (2 instead of 1) and in column, to show that deleting a section is
    // not limited by either.
    for (int mode : {1, 2}) {
        s.SetTurnoverMode(mode);
        for (int cat : {hair, dye}) {
            s.Store(TS::Place{true, m_job, 0, cat, 0, 1, 0, 1000}, kRate, "5", false);
            s.Store(TS::Place{false, m_e1, m_job, cat, 0, 2, 0, 1000}, kFixed, "20", false);
        }
    }
    s.SetTurnoverMode(1);
    // Acts in the current mode, hence the switch just before. It removes the job's row and also
    // that of the employee in this job, so one of the four rows goes from each table.
    s.DeleteSection(m_job, 1, hair, 0, 1000);
    const QString left = "select intItemKind, intTurnoverMode from %1 order by intTurnoverMode, intItemKind";
    // The same three rows are expected in both tables. The order holds because hair was added
    // before dye and has the lower id.
    const QStringList expected{QString("%1|1").arg(dye), QString("%1|2").arg(hair), QString("%1|2").arg(dye)};
    QCOMPARE(rows(left.arg("GainTurnoverByAreaJob")), expected);
    QCOMPARE(rows(left.arg("GainTurnoverByArea")), expected);
}

void tst_TurnoverTierSettings::initialisingModes()
{
    // Written by direct SQL so that a row without a mode stands beside those of modes 1 and 2. The
    // employee table gets no row of mode 1.
    exec(
        "insert into GainTurnoverByAreaJob (intJobID, intTurnoverMode, decBeginTurnover, decEndTurnover,"
        " intGainType, decGainValue) values (?, null, 0, 1, 19, 1), (?, 1, 0, 1, 19, 1), (?, 2, 0, 1, 19, 1)",
        {m_job, m_job, m_job});
    exec("insert into GainTurnoverByArea (intEmployeeID, intTurnoverMode, decBeginTurnover, decEndTurnover,"
         " intGainType, decGainValue) values (?, null, 0, 1, 19, 1), (?, 2, 0, 1, 19, 1)",
         {m_e1, m_e1});
    TS s(DMSys->Connection(), TS::Sections, 2);
    s.InitialiseMode(2);
    // Only the rows of mode 2 are gone, from both tables. Null is shown as "0", and union all is
    // needed because a plain union would merge the two equal zeros.
    QCOMPARE(rows("select coalesce(intTurnoverMode, 0) from GainTurnoverByAreaJob union all"
                  " select coalesce(intTurnoverMode, 0) from GainTurnoverByArea"),
             (QStringList{"0", "1", "0"}));
    // Initialising mode 1 also removes the rows without a mode, so it takes the general rows with
    // it and both tables end up empty.
    s.InitialiseMode(1);
    QCOMPARE(
        value(
            "select (select count(*) from GainTurnoverByAreaJob) + (select count(*) from GainTurnoverByArea)")
            .toInt(),
        0);
}

void tst_TurnoverTierSettings::sectionPushKeepsTheOtherMode()
{
    const int hair = baseRow(3, "01", "美发");
    TS s(DMSys->Connection(), TS::Sections, 1);
    s.Load();
    const TS::Place emp{false, m_e1, m_job, hair, 0, 1, 0, 1000};
    const TS::Place job{true, m_job, 0, hair, 0, 1, 0, 1000};
    s.Store(emp, kRate, "7", false);
    s.SetTurnoverMode(2);
    s.Store(emp, kRate, "8", false);
    s.Store(emp, kCost, "10", false);
    // Pushed while mode 2 is set. The employee's 8 is cleared but his row stays because of the
    // cost rate 10, and the 7 of mode 1 is not touched.
    s.Store(job, kRate, "5", true);
    QCOMPARE(rows("select intTurnoverMode, coalesce(decGainValue,'-'), coalesce(decCostRate,'-')"
                  " from GainTurnoverByArea order by intTurnoverMode"),
             (QStringList{"1|7|-", "2|-|10"}));
    QCOMPARE(shownTier(s.ValueCell(emp, kRate)), QString("grey 5"));
}

void tst_TurnoverTierSettings::statisticsCategoryUpkeep()
{
    const int hair = baseRow(3, "01", "美发");
    const int dye = baseRow(3, "02", "染发");
    const int shampoo = baseRow(4, "01", "洗护");
    baseRow(3, "03", "停用");
    exec("update BaseData set bitIsStoped=1 where vhrName='停用'");
    TTurnoverCategories cats(DMSys->Connection());
    // The stopped category is left out. Services come before products although both start at code
    // 01, so the order goes by group first and then by code.
    QCOMPARE(cats.FreeItemCategories().texts(),
             (QStringList{"01:服务\\美发", "02:服务\\染发", "01:产品\\洗护"}));

    const int a = cats.NewCategory("甲");
    const int b = cats.NewCategory("乙");
    // Statistics categories are BaseData rows under parent 100. The codes are numbered by
    // NewCategory in three digits, and the rows start out in use.
    QCOMPARE(rows("select vhrCode, vhrName, intType, bitIsStoped from BaseData where intParentID=100 order "
                  "by vhrCode"),
             (QStringList{"001|甲|2|0", "002|乙|2|0"}));
    QCOMPARE(cats.StatisticsCategories().texts(), (QStringList{"甲", "乙"}));
    QCOMPARE(cats.AddMember(a, shampoo), shampoo);
    QCOMPARE(cats.AddMember(a, hair), hair);
    // Adding a member twice is accepted without an error and without a second link, so the count
    // below stays at 2.
    cats.AddMember(a, hair);
    QCOMPARE(value("select count(*) from sys_KeyCorrelateSet where intType=100").toInt(), 2);
    TPickList members;
    cats.LoadMembers(a, members);
    QCOMPARE(members.texts(), (QStringList{"01:产品\\洗护", "01:服务\\美发"}));
    // An item category that belongs to a statistics category is no longer offered, which leaves
    // only the unassigned one.
    QCOMPARE(cats.FreeItemCategories().texts(), QStringList{"02:服务\\染发"});

    cats.RemoveMember(a, shampoo);
    cats.DeleteCategory(b);
    QCOMPARE(cats.StatisticsCategories().texts(), QStringList{"甲"});
    // Only the link between the first category and hair is left. intKey holds the statistics
    // category and intKey2 its member.
    QCOMPARE(rows("select intKey, intKey2 from sys_KeyCorrelateSet"),
             QStringList{QString("%1|%2").arg(a).arg(hair)});
    // Only statistics categories are deleted.
    cats.DeleteCategory(dye);
    QCOMPARE(value("select count(*) from BaseData where intID=?", {dye}).toInt(), 1);
}

KORVANE_TEST_MAIN(tst_TurnoverTierSettings)

} // namespace tst_TurnoverTierSettings_unit
#include "tst_TurnoverTierSettings.moc"
