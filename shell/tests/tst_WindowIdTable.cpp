// The window ids: module availability, the seeded module rows and the stock
// report lists.
#include "core/DMSys.h"
#include "core/testsupport/TestHome.h"
#include "shell/DMBasicDataPurview.h"
#include "shell/WindowIdTable.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQuery>
#include <QtTest>

namespace tst_WindowIdTable_unit {

// Checks the lookups for window ids without opening a window. Availability and the always-allowed
// ids are pure functions of their arguments. Only everyIdHasItsModuleRow needs a database, so it
// builds its own TestHome and DMSys instead of sharing them through init and cleanup.
class tst_WindowIdTable : public QObject
{
    Q_OBJECT
private slots:
    void availability_data();
    void availability();
    void alwaysAllowed();
    void everyIdHasItsModuleRow();
    void stockReportLists();
};

void tst_WindowIdTable::availability_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("onLine");
    QTest::addColumn<bool>("newAttendance");
    QTest::addColumn<bool>("expected");

    // Each id here gets one row, with the online flag on and the new attendance off.
    for (int never : {328, 429, 430, 431, 432, 612, 702, 703, 704, 714, 715, 902})
        QTest::addRow("%d never offered", never) << never << true << false << false;
    QTest::newRow("709 with the online flag") << 709 << true << true << true;
    QTest::newRow("709 without the online flag") << 709 << false << true << false;
    QTest::newRow("604 new attendance") << 604 << true << true << false;
    QTest::newRow("606 new attendance") << 606 << true << true << false;
    // 608 mirrors 604 and 606: with the online flag held on, only the attendance flag flips the
    // result.
    QTest::newRow("608 new attendance") << 608 << true << true << true;
    QTest::newRow("604 old attendance") << 604 << true << false << true;
    QTest::newRow("606 old attendance") << 606 << true << false << true;
    QTest::newRow("608 old attendance") << 608 << true << false << false;
    QTest::newRow("433 designed hidden") << 433 << false << false << true;
    QTest::newRow("501") << 501 << false << false << true;
    // An id without a window still counts as available, so IsAvailable can't be used to test
    // whether an id exists. Contains does that.
    QTest::newRow("an id of no window") << 12345 << true << true << true;
}

void tst_WindowIdTable::availability()
{
    QFETCH(int, id);
    QFETCH(bool, onLine);
    QFETCH(bool, newAttendance);
    QFETCH(bool, expected);
    QCOMPARE(TDMBasicDataPurview::IsAvailable(id, onLine, newAttendance), expected);
}

void tst_WindowIdTable::alwaysAllowed()
{
    for (int id : {429, 430, 901, 902})
        QVERIFY(TDMBasicDataPurview::IsAlwaysAllowed(id));
    // 428, 431, 900 and 903 border the allowed pairs, so a rule widened to a range by mistake
    // fails here.
    for (int id : {0, 428, 431, 501, 701, 900, 903})
        QVERIFY(!TDMBasicDataPurview::IsAlwaysAllowed(id));
    // 429 and 430 are never offered in menus, yet every user may open them.
    QVERIFY(!TDMBasicDataPurview::IsAvailable(429, true, true));
    QVERIFY(!TDMBasicDataPurview::IsAvailable(430, true, true));
}

void tst_WindowIdTable::everyIdHasItsModuleRow()
{
    TestHome home;
    DMSys = new TDMSys;
    // Maps each expected id to its expected parent, with 0 for a top item. It is filled from the
    // menu, then by hand, and at the end its size must equal the row count of BasicData_Purview.
    QHash<int, int> parentOf;
    for (const TMenuTemplateItem& top : TWindowIdTable::MainMenu()) {
        parentOf.insert(top.Id, 0);
        for (const TMenuTemplateItem& item : top.Items) {
            if (!item.IsSeparator())
                parentOf.insert(item.Id, top.Id);
        }
    }
    // Entered by hand so that 404 and 407 are known below whether or not the menu has an item for
    // them.
    parentOf.insert(404, 400);
    parentOf.insert(407, 400);
    QCOMPARE(TWindowIdTable::Ids().size(), 111);
    QVERIFY(TWindowIdTable::Contains(404));
    QVERIFY(TWindowIdTable::Contains(407));
    QVERIFY(TWindowIdTable::Contains(901));
    QVERIFY(!TWindowIdTable::Contains(100));
    QVERIFY(TWindowIdTable::Caption(404).isEmpty());
    for (int id : TWindowIdTable::Ids())
        QVERIFY2(parentOf.contains(id), qPrintable(QString::number(id)));
    // Rights that are no window: changing, deleting and adding members,
    // changing cards, adjusting a package card's balance, and the extra
    // records' category management and record editing, of members and of
    // the shop.
    for (auto [id, parent] : {std::pair{323, 300},
                              {324, 300},
                              {325, 300},
                              {326, 300},
                              {327, 300},
                              {329, 300},
                              {330, 300},
                              {614, 600},
                              {615, 600}}) {
        QVERIFY(!TWindowIdTable::Contains(id));
        parentOf.insert(id, parent);
    }

    QSqlQuery q(DMSys->Connection());
    QVERIFY(q.exec("SELECT intID, intParentID, vhrName, bitIsEndLv, bitIsHide FROM BasicData_Purview"));
    int rows = 0;
    while (q.next()) {
        ++rows;
        const int id = q.value(0).toInt();
        // Checked before the parent is compared, because value() returns 0 for an unknown id and
        // would make it look like a top item.
        QVERIFY2(parentOf.contains(id), qPrintable(QString::number(id)));
        QCOMPARE(q.value(1).toInt(), parentOf.value(id));
        if (!TWindowIdTable::Caption(id).isEmpty())
            QCOMPARE(q.value(2).toString(), TWindowIdTable::Caption(id));
        // An id with a parent is a leaf and a top item is not, except 901, which stands alone. So
        // 700 gives false, 701 true and 901 true.
        const bool isLeaf = parentOf.value(id) != 0 || id == 901;
        QCOMPARE(q.value(3).toInt() != 0, isLeaf);
        QCOMPARE(q.value(4).toInt(), 0);
    }
    QCOMPARE(rows, parentOf.size());
    delete DMSys;
}

void tst_WindowIdTable::stockReportLists()
{
    const QList<int> totals{412, 414, 416, 418, 420, 422, 427};
    int count = 0;
    for (int id = 400; id < 500; ++id) {
        // An id without a list yields null, so the loop can probe the whole range from 400 to 499.
        if (const TStockReportList* l = TWindowIdTable::StockReportList(id)) {
            ++count;
            QCOMPARE(l->Caption, TWindowIdTable::Caption(id));
            QCOMPARE(l->Totals, totals.contains(id));
        }
    }
    QCOMPARE(count, 14);
    // The conditions are compared to the letter, spaces and parentheses included: 418 has no
    // parentheses, 421 has them.
    QCOMPARE(TWindowIdTable::StockReportList(418)->Condition, QString(" intBillType=2 "));
    QCOMPARE(TWindowIdTable::StockReportList(421)->Condition, QString(" (intBillType=6) "));
    QCOMPARE(TWindowIdTable::StockReportList(426)->OwnerLabel, QString("领用人"));
    QVERIFY(!TWindowIdTable::StockReportList(409));
}

KORVANE_TEST_MAIN(tst_WindowIdTable)

} // namespace tst_WindowIdTable_unit
#include "tst_WindowIdTable.moc"
