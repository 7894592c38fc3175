// Operation kinds, their operations and the default kinds of categories and
// items.
#include "commission/ItemOperateKinds.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <memory>

namespace tst_ItemOperateKinds_unit {

// Kinds are made through m_kinds, while categories and items are inserted directly with SQL. An
// item's default has three states: no row (inherits from its category), a row with 0 (explicitly
// no kind) and a row with a kind's id.
class tst_ItemOperateKinds : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void codes();
    void operationChecks_data();
    void operationChecks();
    void deletingAKindRemovesItsDefaults();
    void defaultsShownAndInherited();
    void resetOfACategorysItems();
    void viewOnlyRefusesEveryChange();

private:
    QString error(const std::function<void()>& f);
    int category(const QString& code, const QString& name);
    int item(const QString& code, int category);
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TItemOperateKinds> m_kinds;
};

void tst_ItemOperateKinds::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_kinds = std::make_unique<TItemOperateKinds>(DMSys->Connection());
}

// m_kinds works on the connection of DMSys, so it is released first; the home goes last.
void tst_ItemOperateKinds::cleanup()
{
    m_kinds.reset();
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// Returns an empty string when f raises nothing, so an accepted call compares equal to an empty
// refusal. Exceptions of other types are not caught here and fail the test.
QString tst_ItemOperateKinds::error(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EKorvaneError& e) {
        return e.message();
    }
    return QString();
}

// Files the category under parent 3, the same number that CategoryDefaults is given further down.
// The new id is read back as the highest one, which works because nothing else inserts in between.
int tst_ItemOperateKinds::category(const QString& code, const QString& name)
{
    TestSql::exec("insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped) "
                  "values (3, 2, ?, ?, 0, 0)",
                  {code, name});
    return TestSql::value("select max(intID) from BaseData").toInt();
}

// intProItemType ties the item to its category, and it is through this link that the category's
// default reaches the item.
int tst_ItemOperateKinds::item(const QString& code, int category)
{
    TestSql::exec("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType, bitIsStop) "
                  "values (?, ?, 0, ?, 0)",
                  {code, "项目" + code, category});
    return TestSql::value("select max(intID) from ProductItem").toInt();
}

void tst_ItemOperateKinds::codes()
{
    QCOMPARE(m_kinds->NextKindCode(), QString("001"));
    // A name of blanks only counts as no name. The refused call uses up no code: the next kind
    // still gets 001.
    QCOMPARE(error([&] { m_kinds->AddKind("  "); }), QString("新操作种类名称未设置"));
    const int kind = m_kinds->AddKind(" 烫染 ");
    QCOMPARE(m_kinds->Kinds().first().Caption(), QString("001.烫染"));
    QCOMPARE(m_kinds->NextKindCode(), QString("002"));
    // NewOperation only prepares a record with the next code; nothing is stored until
    // SaveOperation.
    TItemOperateKinds::Operation op = m_kinds->NewOperation(kind);
    QCOMPARE(op.Code, QString("01"));
    op.Name = "洗";
    op.Rate = "100";
    m_kinds->SaveOperation(op);
    QCOMPARE(m_kinds->NewOperation(kind).Code, QString("02"));
    const TItemOperateKinds::Operation stored = m_kinds->Operations(kind).first();
    QCOMPARE(stored.Rate, QString("100"));
    QVERIFY(!stored.BeforeCostGain);
}

// Both ends of the range are allowed. A text that is no number gets the range message, while a
// blank one has a message of its own.
void tst_ItemOperateKinds::operationChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("hundred") << "洗"
                             << "100"
                             << "";
    QTest::newRow("zero") << "洗"
                          << "0"
                          << "";
    QTest::newRow("above") << "洗"
                           << "100.5"
                           << "操作率数值必须在0~100之间";
    QTest::newRow("below") << "洗"
                           << "-1"
                           << "操作率数值必须在0~100之间";
    QTest::newRow("not a number") << "洗"
                                  << "五十"
                                  << "操作率数值必须在0~100之间";
    QTest::newRow("empty") << "洗"
                           << " "
                           << "操作的比率必须设置";
    QTest::newRow("no name") << " "
                             << "50"
                             << "操作名称尚未设置";
}

void tst_ItemOperateKinds::operationChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, rate);
    QFETCH(QString, refusal);
    const int kind = m_kinds->AddKind("烫染");
    TItemOperateKinds::Operation op = m_kinds->NewOperation(kind);
    op.Name = name;
    op.Rate = rate;
    QCOMPARE(error([&] { m_kinds->SaveOperation(op); }), refusal);
    // A refused operation must leave no row behind, which also shows that NewOperation stored
    // none.
    QCOMPARE(m_kinds->Operations(kind).size(), refusal.isEmpty() ? 1 : 0);
}

void tst_ItemOperateKinds::deletingAKindRemovesItsDefaults()
{
    const int keep = m_kinds->AddKind("保留");
    const int gone = m_kinds->AddKind("删除");
    // Gives both kinds one operation, so the count of 1 after the deletion shows that only the
    // deleted kind lost its own.
    for (int kind : {keep, gone}) {
        TItemOperateKinds::Operation op = m_kinds->NewOperation(kind);
        op.Name = "洗";
        op.Rate = "50";
        m_kinds->SaveOperation(op);
    }
    const int cate = category("01", "烫发类");
    const int a = item("001", cate);
    const int b = item("002", cate);
    m_kinds->SetCategoryDefault(cate, gone, false);
    m_kinds->SetItemDefault(a, gone);
    m_kinds->SetItemDefault(b, keep);
    // Deleting a kind takes its operations and its category and item defaults along. Item b points
    // to the other kind and keeps its row.
    m_kinds->DeleteKind(gone);
    QCOMPARE(m_kinds->Kinds().size(), 1);
    QCOMPARE(TestSql::value("select count(*) from Item_OperateDetails").toInt(), 1);
    QCOMPARE(TestSql::value("select count(*) from ItemCate_DefaultOperate").toInt(), 0);
    QCOMPARE(TestSql::rows("select intItemID, intOperateKindID from Item_DefaultOperate"),
             QStringList({QString("%1|%2").arg(b).arg(keep)}));
}

void tst_ItemOperateKinds::defaultsShownAndInherited()
{
    const int kind = m_kinds->AddKind("烫染");
    const int cate = category("01", "烫发类");
    const int other = category("02", "护理类");
    const int a = item("001", cate);
    const int b = item("002", cate);
    const int c = item("003", other);
    m_kinds->SetCategoryDefault(cate, kind, false);
    // The 0 is stored as a row and blocks the category's kind; std::nullopt, used further down,
    // removes the row and lets the kind through again.
    m_kinds->SetItemDefault(a, 0); // no kind at all
    // The three rows show the three cases: a has its own 0, b inherits from its category, and c
    // belongs to a category without a default and stays blank.
    QList<TItemOperateKinds::DefaultRow> rows = m_kinds->ItemDefaults(0, 0);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).Shown, QString("无缺审操作种类"));
    QVERIFY(!rows.at(0).Inherited);
    QCOMPARE(rows.at(1).Shown, QString("001.烫染"));
    QVERIFY(rows.at(1).Inherited);
    QCOMPARE(rows.at(2).Shown, QString());
    QCOMPARE(m_kinds->ItemDefaults(0, other).size(), 1);

    // Closing keeps the 0 and drops defaults of kinds that went.
    TestSql::exec("insert into Item_DefaultOperate (intItemID, intOperateKindID) values (?, 99)", {c});
    // Kind 99 does not exist, so the row of c goes. The 0 of a matches no kind either, but it must
    // survive because it is a deliberate setting.
    m_kinds->CleanUp();
    QCOMPARE(TestSql::rows("select intItemID, intOperateKindID from Item_DefaultOperate"),
             QStringList({QString("%1|0").arg(a)}));
    // Clearing the cell brings the category's kind back, in grey.
    m_kinds->SetItemDefault(a, std::nullopt);
    rows = m_kinds->ItemDefaults(0, cate);
    QVERIFY(rows.at(0).Inherited);
    QCOMPARE(rows.at(0).Shown, QString("001.烫染"));

    // A fallback kind shows in grey where nothing else applies.
    TItemOperateKinds withFallback(DMSys->Connection(), false, kind);
    // The first category has a default of its own, which wins over the fallback; the second has
    // none and takes it.
    const QList<TItemOperateKinds::DefaultRow> cats = withFallback.CategoryDefaults(3);
    QCOMPARE(cats.size(), 2);
    QVERIFY(!cats.at(0).Inherited);
    QVERIFY(cats.at(1).Inherited);
    QCOMPARE(cats.at(1).Shown, QString("001.烫染"));
    (void)b;
}

void tst_ItemOperateKinds::resetOfACategorysItems()
{
    const int k1 = m_kinds->AddKind("一");
    const int k2 = m_kinds->AddKind("二");
    const int cate = category("01", "烫发类");
    const int other = category("02", "护理类");
    const int a = item("001", cate);
    const int b = item("002", cate);
    const int c = item("003", other);
    m_kinds->SetItemDefault(a, 0);
    m_kinds->SetItemDefault(b, k1);
    m_kinds->SetItemDefault(c, k1);
    // With false as the last argument, the items' own defaults stay, so all three rows are still
    // there.
    m_kinds->SetCategoryDefault(cate, k2, false);
    QCOMPARE(TestSql::value("select count(*) from Item_DefaultOperate").toInt(), 3);
    // With true, the own rows of the category's items are deleted, including the 0 of a, so that
    // they follow the category again. Item c is in another category and is left alone. The
    // category's k2 is replaced by k1 in its one row.
    m_kinds->SetCategoryDefault(cate, k1, true);
    QCOMPARE(TestSql::rows("select intItemID from Item_DefaultOperate"), QStringList({QString::number(c)}));
    QCOMPARE(TestSql::rows("select intCateID, intOperateKindID from ItemCate_DefaultOperate"),
             QStringList({QString("%1|%2").arg(cate).arg(k1)}));
    m_kinds->SetCategoryDefault(cate, std::nullopt, false);
    QCOMPARE(TestSql::value("select count(*) from ItemCate_DefaultOperate").toInt(), 0);
    // Clears the remaining item default, that of c, but keeps the kinds themselves.
    m_kinds->Initialise();
    QCOMPARE(TestSql::value("select count(*) from Item_DefaultOperate").toInt(), 0);
    QCOMPARE(m_kinds->Kinds().size(), 2);
}

// The kind is added through the writable m_kinds; view is a second object on the same connection
// that may only read.
void tst_ItemOperateKinds::viewOnlyRefusesEveryChange()
{
    const int kind = m_kinds->AddKind("烫染");
    TItemOperateKinds view(DMSys->Connection(), true);
    // Preparing an operation is allowed in a view-only object since it stores nothing. Name and
    // rate are valid, so only the missing permission can cause the refusal.
    TItemOperateKinds::Operation op = view.NewOperation(kind);
    op.Name = "洗";
    op.Rate = "10";
    // No operation or item with id 1 was created: the permission is checked whether or not the
    // target exists.
    const QList<QPair<QString, std::function<void()>>> refusals = {
        {"不能新增操作种类，可能是没有操作权限", [&] { view.AddKind("新"); }},
        {"不能删除当前操作类别，可能是没有操作权限", [&] { view.DeleteKind(kind); }},
        {"不能新增操作，可能是没有操作权限", [&] { view.SaveOperation(op); }},
        {"不能删除当前操作，可能是没有权限", [&] { view.DeleteOperation(1); }},
        {"不能进行该操作，可能是没有操作权限", [&] { view.Initialise(); }},
        {"不能进行该操作，可能是没有操作权限", [&] { view.SetItemDefault(1, 0); }},
    };
    for (const auto& [message, change] : refusals)
        QCOMPARE(error(change), message);
    QCOMPARE(m_kinds->Kinds().size(), 1);
    QCOMPARE(m_kinds->Operations(kind).size(), 0);
}

KORVANE_TEST_MAIN(tst_ItemOperateKinds)

} // namespace tst_ItemOperateKinds_unit
#include "tst_ItemOperateKinds.moc"
