// Two workstations edit the commission settings of one owner and one item
// (or card type, or turnover tier): each has the settings window open over
// the rows as it read them, on a connection of its own. A value saved on
// one desk writes only its own cell of the one row of the owner and item:
// no second row for the same key, and clearing a cell never takes a value
// the other desk set in a sibling cell of the row.
#include "commission/CardOperateGainSettings.h"
#include "commission/PersGainSettings.h"
#include "commission/TurnoverTierSettings.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <functional>
#include <memory>

namespace tst_CommissionTwoDesks_unit {

using TestSql::exec;
using TestSql::value;

namespace {

const char kDeskB[] = "commission_desk_b";

enum Settings
{
    ItemCommission,     // cells: rate, designated rate, cost rate
    CardTypeCommission, // cells: 1 issue fixed, 2 issue rate, 3 top-up fixed, 4 top-up rate
    TurnoverTier        // cells: cost, rate, designated rate
};

// One desk's settings window: edits a cell of the owner's row of the item.
class Desk
{
public:
    virtual ~Desk() = default;
    virtual void Edit(int cell, const QString& text) = 0;
};

class ItemDesk : public Desk
{
public:
    ItemDesk(const QSqlDatabase& db, int job) : m_s(db, {})
    {
        m_s.Load();
        m_s.SelectJob(job);
    }
    void Edit(int cell, const QString& text) override
    {
        const auto& row = m_s.AllItems().at(0);
        if (cell == 3) {
            m_s.EditCost(row, TPersGainSettings::CostRateNoCard, text);
            return;
        }
        for (const auto& d : m_s.Descriptors())
            if (d.SettingMode == TPersGainSettings::CommissionMode && d.Field.BillKind == 1 &&
                d.Field.Specify == (cell == 2) && d.Field.GainRate && d.Field.BeginTurnover == 0) {
                m_s.EditValue(row, d, text);
                return;
            }
        QFAIL("no such column");
    }

private:
    TPersGainSettings m_s;
};

class CardTypeDesk : public Desk
{
public:
    CardTypeDesk(const QSqlDatabase& db, int job, int type) : m_s(db, false), m_type(type)
    {
        m_s.Load();
        m_s.SelectJob(job);
    }
    void Edit(int cell, const QString& text) override { m_s.Edit(m_type, cell, text); }

private:
    TCardOperateGainSettings m_s;
    int m_type;
};

class TierDesk : public Desk
{
public:
    TierDesk(const QSqlDatabase& db, int job) : m_s(db, TTurnoverTierSettings::ByCategory), m_job(job)
    {
        m_s.Load();
    }
    void Edit(int cell, const QString& text) override
    {
        using TS = TTurnoverTierSettings;
        TS::Place p;
        p.owner = m_job;
        p.itemKind = 1;
        p.turnoverCate = 7;
        p.end = 10000;
        const TS::Column column{cell == 1   ? TS::CostPart
                                : cell == 2 ? TS::UndesignatedPart
                                            : TS::DesignatedPart,
                                true};
        m_s.Store(p, column, text, false);
    }

private:
    TTurnoverTierSettings m_s;
    int m_job;
};

// The stored rows of the settings (all of the one job and item or card
// type): their values.
QStringList storedRows(int settings)
{
    switch (settings) {
    case ItemCommission:
        return TestSql::rows("select intGainType, decGainValue, intGainType_A,"
                             " decGainValue_A, bitCostPercent, decCost from GainItemJob order by intID");
    case CardTypeCommission:
        return TestSql::rows("select decCreateCardGain, decCreateCardGain2,"
                             " decSufficientGain2, decSufficientGain from Member_CardTypeGainSetting"
                             " order by intID");
    default:
        return TestSql::rows("select intItemKind, intTurnoverCate, decCostRate, intGainType,"
                             " decGainValue, intGainType_A, decGainValue_A from GainTurnoverByAreaJob"
                             " order by intID");
    }
}

} // namespace

class tst_CommissionTwoDesks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cellSavedOnBothDesks_data();
    void cellSavedOnBothDesks();

private:
    std::unique_ptr<Desk> open(int settings, const QSqlDatabase& db) const;

    std::unique_ptr<TestHome> m_home;
    int m_job = 0;
    int m_type = 0;
};

void tst_CommissionTwoDesks::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    exec("insert into BaseData (intParentID, vhrCode, vhrName, bitIsStoped) values (2, '01', '发型师', 0)");
    m_job = value("select max(intID) from BaseData").toInt();
    exec("insert into ProductItem (vhrCode, vhrName, vhrShortCode, intDataType, bitIsStop)"
         " values ('001', '剪发', 'JF', 0, 0)");
    exec("insert into Member_CardType (vhrCode, vhrName, intSaleType) values ('01', '金卡', 1)");
    m_type = value("select max(intID) from Member_CardType").toInt();
    TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), QLatin1String(kDeskB), 20000);
}

void tst_CommissionTwoDesks::cleanup()
{
    QSqlDatabase::database(QLatin1String(kDeskB), false).close();
    QSqlDatabase::removeDatabase(QLatin1String(kDeskB));
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

std::unique_ptr<Desk> tst_CommissionTwoDesks::open(int settings, const QSqlDatabase& db) const
{
    switch (settings) {
    case ItemCommission:
        return std::make_unique<ItemDesk>(db, m_job);
    case CardTypeCommission:
        return std::make_unique<CardTypeDesk>(db, m_job, m_type);
    default:
        return std::make_unique<TierDesk>(db, m_job);
    }
}

void tst_CommissionTwoDesks::cellSavedOnBothDesks_data()
{
    QTest::addColumn<int>("settings");
    QTest::addColumn<QString>("before"); // "cell=text" saved before both desks read, or empty
    QTest::addColumn<int>("cellB");
    QTest::addColumn<QString>("textB");
    QTest::addColumn<int>("cellA");
    QTest::addColumn<QString>("textA"); // empty: cleared
    QTest::addColumn<QStringList>("rowsAfter");

    auto r = [](const QString& row) { return QStringList{row}; };
    // 提成: type (19 rate), value, designated type and value, cost flag, cost.
    QTest::newRow("item, same cell, no row before")
        << int(ItemCommission) << QString() << 1 << "5" << 1 << "8" << r("19|8|0|-|0|-");
    QTest::newRow("item, sibling cells, no row before")
        << int(ItemCommission) << QString() << 2 << "6" << 1 << "8" << r("19|8|19|6|0|-");
    QTest::newRow("item, cost set elsewhere, cell cleared")
        << int(ItemCommission) << "1=5" << 3 << "40" << 1 << QString() << r("-|-|0|-|1|40");
    QTest::newRow("item, designated set elsewhere, cell cleared")
        << int(ItemCommission) << "1=5" << 2 << "6" << 1 << QString() << r("-|-|19|6|0|-");
    QTest::newRow("item, row cleared elsewhere, cell set")
        << int(ItemCommission) << "1=5" << 1 << QString() << 2 << "6" << r("0|-|19|6|0|-");
    // 办卡/充值提成 by card type: the four cells.
    QTest::newRow("card type, same cell, no row before")
        << int(CardTypeCommission) << QString() << 2 << "5" << 2 << "8" << r("-|8|-|-");
    QTest::newRow("card type, other pair, no row before")
        << int(CardTypeCommission) << QString() << 4 << "3" << 2 << "8" << r("-|8|-|3");
    QTest::newRow("card type, other pair set elsewhere, cell cleared")
        << int(CardTypeCommission) << "2=5" << 4 << "3" << 2 << QString() << r("-|-|-|3");
    // 业绩段提成 by item kind: kind, category, cost, type, value, designated
    // type and value.
    QTest::newRow("tier, sibling cells, no row before")
        << int(TurnoverTier) << QString() << 3 << "6" << 2 << "8" << r("1|7|-|19|8|19|6");
    QTest::newRow("tier, cost set elsewhere, cell cleared")
        << int(TurnoverTier) << "2=5" << 1 << "40" << 2 << QString() << r("1|7|40|-|-|0|-");
}

void tst_CommissionTwoDesks::cellSavedOnBothDesks()
{
    QFETCH(int, settings);
    QFETCH(QString, before);
    QFETCH(int, cellB);
    QFETCH(QString, textB);
    QFETCH(int, cellA);
    QFETCH(QString, textA);
    QFETCH(QStringList, rowsAfter);
    if (!before.isEmpty())
        open(settings, DMSys->Connection())->Edit(before.section('=', 0, 0).toInt(), before.section('=', 1));

    // Both desks read the settings; desk B saves first.
    const std::unique_ptr<Desk> deskA = open(settings, DMSys->Connection());
    const std::unique_ptr<Desk> deskB = open(settings, QSqlDatabase::database(QLatin1String(kDeskB)));
    deskB->Edit(cellB, textB);
    deskA->Edit(cellA, textA);
    QCOMPARE(storedRows(settings), rowsAfter);
}

KORVANE_TEST_MAIN(tst_CommissionTwoDesks)

} // namespace tst_CommissionTwoDesks_unit
#include "tst_CommissionTwoDesks.moc"
