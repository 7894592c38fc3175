/*
 * Checks the helpers that turn the checked items of a list box into a comma-framed id string and
 * back, and those that add typed columns to a table model and find or place them in a grid. The
 * list tests share one filler that stores each id as item data, and they read results back through
 * the id string, so both directions are tested against each other. The column test is a single
 * sequence: the columns it creates first are the ones later looked up, shown and moved, so its
 * steps depend on their order.
 */
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/ui/vx_CtlTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QHeaderView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace tst_vx_CtlTools_unit {

class tst_vx_CtlTools : public QObject
{
    Q_OBJECT

private:
    // Passing the box to the item's constructor appends the item and hands over ownership. The id
    // goes into UserRole as well as the text, and an explicit Unchecked state gives each item a
    // check state to start from.
    static void fill(QListWidget& box, const QList<int>& ids)
    {
        for (int id : ids) {
            auto* item = new QListWidgetItem(QString::number(id), &box);
            item->setData(Qt::UserRole, id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }

private slots:
    void idsOfCheckedItems()
    {
        QListWidget box;
        fill(box, {1, 4, 7, 9});
        QCOMPARE(Tvx_CtlTools::IdsOfCheckedItems(&box), QString());
        box.item(1)->setCheckState(Qt::Checked);
        box.item(3)->setCheckState(Qt::Checked);
        // The ids come in box order, with a comma before the first and after the last. With
        // nothing checked the result is an empty string, not a lone comma.
        QCOMPARE(Tvx_CtlTools::IdsOfCheckedItems(&box), QStringLiteral(",4,9,"));
    }

    void checkItemsByIds_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("checked");
        QTest::newRow("one") << ",9,"
                             << ",9,";
        // Outer blanks are dropped, and 5 has no item in the box, so it vanishes without an error
        // while 1 and 7 are checked.
        QTest::newRow("trimmed, unknown ids ignored") << "  ,1,5,7, "
                                                      << ",1,7,";
        QTest::newRow("empty unchecks all") << ""
                                            << "";
    }

    void checkItemsByIds()
    {
        QFETCH(QString, list);
        QListWidget box;
        fill(box, {1, 4, 7, 9});
        // No row expects id 4, so this earlier check mark must be cleared by the call; merely
        // adding marks would leave 4 in the result.
        box.item(1)->setCheckState(Qt::Checked);
        Tvx_CtlTools::CheckItemsByIds(list, &box);
        QTEST(Tvx_CtlTools::IdsOfCheckedItems(&box), "checked");
    }

    void checkItemsByIdsMalformed_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("no leading comma") << "4,9,";
        QTest::newRow("no closing comma") << ",4";
        QTest::newRow("not a number") << ",a,";
    }

    void checkItemsByIdsMalformed()
    {
        QFETCH(QString, list);
        QListWidget box;
        fill(box, {4});
        try {
            Tvx_CtlTools::CheckItemsByIds(list, &box);
            QFAIL("no error");
        } catch (const EKorvaneError& e) {
            QCOMPARE(e.message(), QStringLiteral("枚举字串有误 !"));
        }
        QListWidget empty;
        // The text is still malformed here, but with no items the call must return without
        // throwing; an exception would escape the test.
        Tvx_CtlTools::CheckItemsByIds(list, &empty); // an empty box is left alone
    }

    void createFieldsAndGridColumns()
    {
        QStandardItemModel table;
        // The result is the index of the new column, or -1 for a refused type code. The refused
        // codes 0 and 8 add nothing, which is why the next valid call continues with 2 and the
        // count ends at 4.
        QCOMPARE(Tvx_CtlTools::CreateField(&table, 1, QStringLiteral("intJobID")), 0);
        QCOMPARE(Tvx_CtlTools::CreateField(&table, 2, QStringLiteral("vhrName")), 1);
        QCOMPARE(Tvx_CtlTools::CreateField(&table, 0, QStringLiteral("bad")), -1);
        QCOMPARE(Tvx_CtlTools::CreateField(&table, 8, QStringLiteral("bad")), -1);
        QCOMPARE(Tvx_CtlTools::CreateField(&table, 3, QStringLiteral("decJob1")), 2);
        QCOMPARE(Tvx_CtlTools::CreateField(&table, 6, QStringLiteral("Remark")), 3);
        QCOMPARE(table.columnCount(), 4);
        QCOMPARE(DataSetFields::fieldTypeCode(&table, 2), 3);
        QVERIFY(DataSetFields::isMemoField(&table, 3));

        QTableView grid;
        grid.setModel(&table);
        QCOMPARE(Tvx_CtlTools::FindGridColumn(&grid, QStringLiteral("decJob1")), 2);
        // The field name is matched with its exact case.
        QCOMPARE(Tvx_CtlTools::FindGridColumn(&grid, QStringLiteral("decjob1")), -1);
        QCOMPARE(Tvx_CtlTools::FindGridColumn(&grid, QStringLiteral("none")), -1);

        grid.setColumnHidden(2, true);
        // The return value is the logical column 2, while position 0 is where it is displayed. The
        // call also has to show the hidden column again.
        QCOMPARE(Tvx_CtlTools::AddGridColumn(&grid, QStringLiteral("decJob1"), 0), 2);
        QVERIFY(!grid.isColumnHidden(2));
        QCOMPARE(grid.horizontalHeader()->visualIndex(2), 0);
        // Position -1 means the end. The first move left the display order 2, 0, 1, 3; moving
        // column 0 last gives 2, 1, 3, 0, hence visual index 3.
        QCOMPARE(Tvx_CtlTools::AddGridColumn(&grid, QStringLiteral("intJobID"), -1), 0);
        QCOMPARE(grid.horizontalHeader()->visualIndex(0), 3);
        QCOMPARE(Tvx_CtlTools::AddGridColumn(&grid, QStringLiteral("none"), 0), -1);
    }
};

KORVANE_TEST_MAIN(tst_vx_CtlTools)

} // namespace tst_vx_CtlTools_unit
#include "tst_vx_CtlTools.moc"
