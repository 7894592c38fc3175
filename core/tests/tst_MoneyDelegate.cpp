// Money columns of a grid shown as money, whatever the cell holds, while
// the stored value and the typing stay as they were.
#include "core/DataSetFields.h"
#include "core/Money.h"
#include "core/testsupport/TestRegistry.h"
#include "core/ui/MoneyDelegate.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace tst_MoneyDelegate_unit {

// Each test builds its own model and grid and reads the drawn text through GridCellText, while the
// stored value is read straight from the model or item. Keeping the two readings apart is how a
// test tells a change of display from a change of data.
class tst_MoneyDelegate : public QObject
{
    Q_OBJECT
private slots:
    void cellText_data();
    void cellText();
    void typedAmountShownAsMoneyAndKeptAsTyped();
    void columnsOfTheirOwnKeepTheirDelegate();
    void fieldsFoundByName();
    void numbersOfNoKindAsTheGridDrawsThem();
};

// The rows fix the rule for decimals: at least two are shown, and more are kept when the value has
// them, so 50 gives 50.00 but 12.3456 stays 12.3456. Text that is no number is shown as it stands.
void tst_MoneyDelegate::cellText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("thousands");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole number") << QVariant(50) << false << "50.00";
    QTest::newRow("whole number as a double") << QVariant(50.0) << false << "50.00";
    QTest::newRow("typed text") << QVariant(QString("50")) << false << "50.00";
    QTest::newRow("text with spaces") << QVariant(QString(" 7.5 ")) << false << "7.50";
    QTest::newRow("one decimal") << QVariant(12.5) << false << "12.50";
    QTest::newRow("cents") << QVariant(0.05) << false << "0.05";
    QTest::newRow("negative") << QVariant(-3.1) << false << "-3.10";
    QTest::newRow("zero") << QVariant(0) << false << "0.00";
    QTest::newRow("stored with more decimals keeps them") << QVariant(12.3456) << false << "12.3456";
    QTest::newRow("three decimals") << QVariant(QString("12.345")) << false << "12.345";
    // Raw units are ten-thousandths, so 1234500 is 123.45.
    QTest::newRow("money type") << QVariant::fromValue(Money::fromRaw(1234500)) << false << "123.45";
    QTest::newRow("grouped") << QVariant(1234567.5) << true << "1,234,567.50";
    QTest::newRow("grouped negative") << QVariant(-1234.5) << true << "-1,234.50";
    QTest::newRow("grouped below a thousand") << QVariant(-999) << true << "-999.00";
    // The comma is read as a thousands separator before the amount is written again, so the text
    // becomes the number 1250 and then 1,250.00.
    QTest::newRow("grouped text with commas") << QVariant(QString("1,250")) << true << "1,250.00";
    // A variant that has the type double but holds no value: it must show as an empty cell, not as
    // 0.00.
    QTest::newRow("null") << QVariant(QMetaType(QMetaType::Double)) << false << "";
    QTest::newRow("empty text") << QVariant(QString()) << false << "";
    QTest::newRow("not a number") << QVariant(QString("免单")) << false << "免单";
}

// Checks each row by two routes that must agree: the function called directly, and a grid cell
// drawn through the delegate that ShowMoneyColumn installs.
void tst_MoneyDelegate::cellText()
{
    QFETCH(QVariant, value);
    QFETCH(bool, thousands);
    QFETCH(QString, shown);
    QCOMPARE(MoneyCellText(value, thousands), shown);

    QStandardItemModel model(1, 2);
    model.setData(model.index(0, 1), value);
    QTableView grid;
    grid.setModel(&model);
    ShowMoneyColumn(&grid, 1, thousands);
    QCOMPARE(GridCellText(&grid, model.index(0, 1)), shown);
    // The value itself is left as it is.
    QCOMPARE(model.index(0, 1).data(), value);
}

// Follows one amount through a real edit: typed as 50, stored as 50, shown as 50.00, and offered
// as 50 when the editor opens again. Formatting that leaked into the item or the editor would fail
// here.
void tst_MoneyDelegate::typedAmountShownAsMoneyAndKeptAsTyped()
{
    QTableWidget grid(1, 2);
    grid.setItem(0, 0, new QTableWidgetItem("房租"));
    grid.setItem(0, 1, new QTableWidgetItem(QString()));
    ShowMoneyColumn(&grid, 1);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // Typed in the cell's editor as the operator types it.
    const QModelIndex cell = grid.model()->index(0, 1);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    // The editor is a descendant of the grid, and findChild searches recursively, so it is found
    // without knowing which widget holds it.
    auto* editor = grid.findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText("50");
    QTest::keyClick(editor, Qt::Key_Return);
    // Return commits the text, but the editor widget goes away later, through the event loop.
    // Without this wait the second findChild below could return the old editor instead of the new
    // one.
    QTRY_VERIFY(!grid.findChild<QLineEdit*>());

    QCOMPARE(grid.item(0, 1)->text(), QString("50"));
    QCOMPARE(GridCellText(&grid, cell), QString("50.00"));
    // The text column beside it is not touched.
    QCOMPARE(GridCellText(&grid, grid.model()->index(0, 0)), QString("房租"));

    // The editor opens on the stored text again.
    grid.edit(cell);
    editor = grid.findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("50"));
}

void tst_MoneyDelegate::columnsOfTheirOwnKeepTheirDelegate()
{
    QStandardItemModel model(1, 3);
    QTableView grid;
    grid.setModel(&model);
    // A view does not take ownership of a column's delegate, so the grid is made its parent and
    // deletes it.
    auto* own = new QStyledItemDelegate(&grid);
    grid.setItemDelegateForColumn(2, own);
    ShowMoneyColumn(&grid, 0);
    ShowMoneyColumn(&grid, 1);
    // Column 1 already has the plain money delegate from the line before. Asking again with
    // thousands must replace it, whereas the foreign delegate of column 2 must stay.
    ShowMoneyColumn(&grid, 1, true);
    ShowMoneyColumn(&grid, 2);
    // A column of -1, as a failed lookup would give, must leave the grid as it is.
    ShowMoneyColumn(&grid, -1);
    QCOMPARE(grid.itemDelegateForColumn(2), own);
    // One delegate of each kind serves the grid's money columns.
    auto* plain = qobject_cast<TMoneyDelegate*>(grid.itemDelegateForColumn(0));
    auto* grouped = qobject_cast<TMoneyDelegate*>(grid.itemDelegateForColumn(1));
    QVERIFY(plain && grouped);
    QVERIFY(!plain->Thousands());
    QVERIFY(grouped->Thousands());
    // Two delegates after three calls that took effect: column 1 first shared the plain one of
    // column 0, then got the grouped one.
    QCOMPARE(grid.findChildren<TMoneyDelegate*>().size(), 2);
}

void tst_MoneyDelegate::fieldsFoundByName()
{
    // A memory table whose columns carry their field names under their
    // captions, as the windows' grids do.
    QStandardItemModel model(1, 3);
    const QStringList fields = {"vhrCode", "decMoney", "intTime"};
    const QStringList captions = {"单据号", "金额", "次数"};
    for (int c = 0; c < fields.size(); ++c) {
        model.setHeaderData(c, Qt::Horizontal, fields.at(c), DataSetFields::FieldNameRole);
        model.setHeaderData(c, Qt::Horizontal, captions.at(c), Qt::DisplayRole);
        // The same 50 goes into each column, so a difference in the shown text can come only from
        // the column's delegate.
        model.setData(model.index(0, c), 50);
    }
    QTableView grid;
    grid.setModel(&model);
    // The name decMissing matches no column and must be passed over without disturbing decMoney.
    ShowMoneyFields(&grid, {"decMoney", "decMissing"});
    QCOMPARE(GridCellText(&grid, model.index(0, 0)), QString("50"));
    QCOMPARE(GridCellText(&grid, model.index(0, 1)), QString("50.00"));
    QCOMPARE(GridCellText(&grid, model.index(0, 2)), QString("50"));
}

void tst_MoneyDelegate::numbersOfNoKindAsTheGridDrawsThem()
{
    // Where the workstation's locale groups thousands, a grid still draws a
    // number of no kind without separators; the cell's text (what an
    // export writes) is the same.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // A failed QCOMPARE returns from the test at once. The guard restores the default locale on
    // that path too, so later tests do not run under the Chinese one.
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    QStandardItemModel model(1, 2);
    model.setData(model.index(0, 0), 1234.5);
    model.setData(model.index(0, 1), 1234567);
    QTableView grid;
    grid.setModel(&model);
    QCOMPARE(GridCellText(&grid, model.index(0, 0)), QString("1234.5"));
    QCOMPARE(GridCellText(&grid, model.index(0, 1)), QString("1234567"));
}

KORVANE_TEST_MAIN(tst_MoneyDelegate)

} // namespace tst_MoneyDelegate_unit

#include "tst_MoneyDelegate.moc"
