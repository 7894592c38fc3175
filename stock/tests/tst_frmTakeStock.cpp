// The stock count window, offscreen: opening through the dispatcher, entering
// and saving a count, the audit with setting 413, the refusals, voiding,
// moving between bills and a read-only right.
#include "stock/tests/GridTyping.h"
#include "stock/tests/StockFixture.h"

#include "core/DM_BaseData.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/fQueryList.h"
#include "staff/DM_Employee.h"
#include "stock/DM_Material_TakeStock.h"
#include "stock/ui/StockWindows.h"
#include "stock/ui/frmTakeStock.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace tst_frmTakeStock_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Saves a picture of the window only when the environment variable names a directory; a failed
// save is not reported.
void takeStockShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// "code|book|counted|diff" of the rows the grid shows.
QStringList gridRowsOfTakeStock(QTableWidget* grid)
{
    QStringList all;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        // The order of this list fixes the order of the parts in the text, whatever the order of
        // the columns in the grid. A cell without an item reads as empty, so the blank entry line
        // gives "|||".
        for (int c : {TfrmTakeStock::ColCode, TfrmTakeStock::ColAccountAmt, TfrmTakeStock::ColTrueAmt,
                      TfrmTakeStock::ColAmountDiff})
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        all << cells.join('|');
    }
    return all;
}

// Answers No and notes what the grid showed when the question came.
class TakeStockQuestionMessenger final : public IMessenger
{
public:
    void showMessage(const QString& text, Icon) override { shown << text; }
    Button ask(const QString& text, int, Icon) override
    {
        asked << text;
        // The grid is read before the answer is returned, because the window goes on working as
        // soon as it has one. onAsk has to be set before the first question: calling an empty
        // std::function throws.
        gridAtQuestion = onAsk();
        return No;
    }
    Button askTitled(const QString&, const QString& text, int buttons, Icon icon) override
    {
        // Drops the title and goes through ask(), so questions with and without a title are
        // recorded alike.
        return ask(text, buttons, icon);
    }
    std::function<QStringList()> onAsk;
    QStringList shown;
    QStringList asked;
    QStringList gridAtQuestion;
};

} // namespace

class tst_frmTakeStock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensThroughDispatcherAndSaves();
    void auditAndVoid();
    void zeroLinesGoOnlyWhenAuditConfirmed();
    void refusals();
    void repeatedProductRefused();
    void typedCodesKeepEditorsWithTheGrid_data();
    void typedCodesKeepEditorsWithTheGrid();
    void movingAndAskingToSave();
    void readOnlyRightWritesNothing();
    void findListsVoidedBills();

private:
    std::unique_ptr<StockFixture> m_f;
    std::unique_ptr<ScriptedMessenger> m_msg;
    // The ids of P01 and P02, set by init for each test.
    int m_p = 0;
    int m_q = 0;
};

// Builds the data modules on a fresh fixture, then the staff and the stock that the tests count.
// If a check in here fails, Qt Test does not run the test function.
void tst_frmTakeStock::init()
{
    m_f = std::make_unique<StockFixture>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DM_BaseData = new TDM_BaseData;
    DM_Employee = new TDM_Employee;
    DM_Material_TakeStock = new TDM_Material_TakeStock;
    DM_Material_TakeStock->LoadSettings();
    // In the checker and operator boxes these two stand at index 1 and 2, which the first test
    // relies on.
    exec("insert into Employee (vhrCode, vhrName, bitIsDel, intStatus) values ('01', '小王', 0, 1),"
         " ('02', '小李', 0, 1)");
    m_p = StockFixture::addProduct("P01", "洗发水");
    m_q = StockFixture::addProduct("P02", "护发素");
    // The audited purchase puts 10 of P01 at 8.00 and 5 of P02 at 2.00 in stock. These are the
    // book amounts 10 and 5 seen in the grids below.
    QVERIFY(DM_Material->AuditBill(
        StockFixture::addBill(TDM_Material::BuyIn, {{m_p, 10, 8.00}, {m_q, 5, 2.00}})));
}

void tst_frmTakeStock::cleanup()
{
    // The first test leaves a picker here that holds a pointer to this object and adds both
    // products. It is replaced by one that adds nothing, so it does not carry over to the next
    // test.
    TfrmTakeStock::ProductsPicker() = [](QWidget*, const TfrmTakeStock::TProductCallback&) {};
    // From here on things go in the reverse order of init: the data modules first, then the
    // messenger, and the fixture last.
    delete DM_Material_TakeStock;
    delete DM_Employee;
    DM_Employee = nullptr;
    delete DM_BaseData;
    DM_BaseData = nullptr;
    m_msg.reset();
    m_f.reset();
}

void tst_frmTakeStock::opensThroughDispatcherAndSaves()
{
    QMap<int, TWindowOpener> openers;
    RegisterStockWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QVERIFY(openers.contains(433));

    bool openedEmpty = false;
    QStringList shown;
    QString sums;
    // Has to be in place before the opener runs, since that call returns only when the window has
    // closed.
    auto timer = whenModal<TfrmTakeStock>([&](TfrmTakeStock* w) {
        openedEmpty = !w->HasBill() && w->grdEntries->rowCount() == 0 && !w->actNext->isEnabled();
        w->New();
        w->cbChecker->setCurrentIndex(1);
        w->cbOperator->setCurrentIndex(2);
        // The picker hands over two products; a typed code adds nothing twice.
        TfrmTakeStock::ProductsPicker() = [this](QWidget*, const TfrmTakeStock::TProductCallback& add) {
            add(m_p);
            add(m_q);
        };
        w->PickProducts();
        // Writing the cell text stands for typing the amount; the window works out the difference
        // itself. 8 counted against 10 gives -2, and 6.5 against 5 gives 1.5.
        w->grdEntries->item(0, TfrmTakeStock::ColTrueAmt)->setText("8");
        w->grdEntries->item(1, TfrmTakeStock::ColTrueAmt)->setText("6.5");
        shown = gridRowsOfTakeStock(w->grdEntries);
        sums = w->lblSums->text();
        takeStockShot(w, "take-stock");
        QVERIFY(w->Save());
        w->close();
    });
    TWindowRequest request{433, 1, {}};
    QVERIFY(openers.value(433)(request));
    QVERIFY(openedEmpty);
    // The third row is the blank line kept for the next product.
    QCOMPARE(shown, QStringList({"P01|10|8|-2", "P02|5|6.5|1.5", "|||"}));
    // Book 10 + 5 = 15, counted 8 + 6.5 = 14.5, difference -2 + 1.5 = -0.5.
    QCOMPARE(sums, QString("合计  账面数量: 15   实际数量: 14.5   差异数量: -0.5"));
    QCOMPARE(m_msg->messages, QStringList{"保存成功"});
    QCOMPARE(rows("select printf('%s|%s|%s|%s', vhrBillCode, vhrInventorycheckerName, vhrOperatorName,"
                  " vhrCreateMan) from Material_TakeStock_Bill"),
             QStringList{"000001|小王|小李|库管员"});
    // Two rows: the blank line of the grid is not saved. %g prints the amounts without trailing
    // zeros, as the grid does.
    QCOMPARE(rows("select printf('%s|%g|%g|%g', vhrMaterialCode, decAccountAmt, decTrueAmt, decAmountDiff)"
                  " from Material_TakeStock_BillEntry order by intID"),
             QStringList({"P01|10|8|-2", "P02|5|6.5|1.5"}));
}

// Follows one count through audit and void, and checks the stock figures of P01 after each.
void tst_frmTakeStock::auditAndVoid()
{
    TfrmTakeStock w(0, false);
    w.show();
    w.New();
    w.TypeCode(0, "P01");
    w.TypeTrueAmount(0, "8");
    m_msg->scriptAnswers({IMessenger::Yes});
    // No Save() comes before this: Audit() stores the bill itself, and so a new bill has an id by
    // the time the question is answered.
    w.Audit();
    QCOMPARE(m_msg->questions, QStringList{"确定要审核此单据吗?"});
    QCOMPARE(m_msg->messages, QStringList{"审核成功"});
    QVERIFY(w.IsLocked());
    QVERIFY(!w.actSave->isEnabled());
    QVERIFY(!(w.grdEntries->item(0, TfrmTakeStock::ColTrueAmt)->flags() & Qt::ItemIsEditable));
    QCOMPARE(w.lblAuditMan->text(), QString("库管员"));
    // The audit passes the difference on to stock through a bill of type 4, tied to the count by
    // intTakeStockID and already audited itself.
    QCOMPARE(rows("select intBillType || '|' || intIsAudit from Material_Bill where intTakeStockID = ?",
                  {w.BillId()}),
             QStringList{"4|1"});
    // The count of 8 replaces the 10 in stock; the price stays 8.00, so the value falls from 80.00
    // to 64.00. Voiding brings back 10 and 80.00 below.
    QCOMPARE(StockFixture::productFigures(m_p), QString("8|8.00|64.00"));
    takeStockShot(&w, "take-stock-audited");

    // Auditing again is refused through the save.
    m_msg->clear();
    w.Audit();
    QCOMPARE(m_msg->messages, QStringList{"不能操作  单据已审核"});

    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::Yes});
    w.Void();
    QCOMPARE(m_msg->questions, QStringList{"是否确定要作废此单据？"});
    QCOMPARE(m_msg->messages, QStringList{"作废成功"});
    QCOMPARE(StockFixture::productFigures(m_p), QString("10|8.00|80.00"));
    QCOMPARE(w.lblBackOutMan->text(), QString("库管员"));
    m_msg->clear();
    w.Void();
    QCOMPARE(m_msg->messages, QStringList{"不能操作  单据已经作废"});
}

void tst_frmTakeStock::zeroLinesGoOnlyWhenAuditConfirmed()
{
    // Set on the module directly. init creates the module anew for each test, so the other tests
    // keep the mode they load.
    DM_Material_TakeStock->SetAmountDiffNotValueMode(TDM_Material_TakeStock::DeleteZeroDiff);
    TfrmTakeStock w(0, false);
    w.show();
    w.New();
    w.TypeCode(0, "P01");
    w.TypeTrueAmount(0, "8");
    w.TypeCode(1, "P02");
    // 5 counted against 5 in the books: the zero difference that this mode removes.
    w.TypeTrueAmount(1, "5");
    // The question comes after the zero line is taken off the grid; No
    // keeps it on the bill.
    TakeStockQuestionMessenger asking;
    // Refers to the window, so it may only be called while w exists; the grid is read at the
    // moment of the question.
    asking.onAsk = [&w] { return gridRowsOfTakeStock(w.grdEntries); };
    SetMessenger(&asking);
    w.Audit();
    // The scripted messenger has to be back before the local one goes out of scope, and the second
    // audit needs its Yes.
    SetMessenger(m_msg.get());
    QCOMPARE(asking.asked, QStringList{"确定要审核此单据吗?"});
    QCOMPARE(asking.gridAtQuestion, QStringList({"P01|10|8|-2", "|||"}));
    // The zero line was already off the grid when the question came, yet the table still has both
    // entries. So the deletion waits for the answer, and after No the grid shows both lines again.
    QCOMPARE(value("select count(*) from Material_TakeStock_BillEntry").toInt(), 2);
    QCOMPARE(gridRowsOfTakeStock(w.grdEntries), QStringList({"P01|10|8|-2", "P02|5|5|0", "|||"}));
    QVERIFY(!DM_Material_TakeStock->IsAudited(w.BillId()));

    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::Yes});
    w.Audit();
    QCOMPARE(rows("select vhrMaterialCode from Material_TakeStock_BillEntry"), QStringList{"P01"});
    // After Yes the P02 line is gone from the table and the grid. The blank entry line is missing
    // too, because an audited bill takes no more products.
    QCOMPARE(gridRowsOfTakeStock(w.grdEntries), QStringList{"P01|10|8|-2"});
    QVERIFY(DM_Material_TakeStock->IsAudited(w.BillId()));
}

void tst_frmTakeStock::refusals()
{
    TfrmTakeStock w(0, false);
    w.show();
    // A bill without lines; then a zero line with setting 413 at 0.
    w.New();
    // A bill without lines is refused before the question is asked.
    w.Audit();
    QCOMPARE(m_msg->messages, QStringList{"不能操作  没有库存盘点明细"});
    QCOMPARE(m_msg->questions, QStringList());
    m_msg->clear();
    w.TypeCode(0, "P01");
    // 10 counted against 10 in the books leaves a difference of 0.
    w.TypeTrueAmount(0, "10");
    w.Audit();
    QCOMPARE(m_msg->messages, QStringList{"不能操作  差异数量不能为0"});
    // The entry is in the table although the audit was refused: the save comes first and stays. No
    // stock bill has been made, as the next check shows.
    QCOMPARE(value("select count(*) from Material_TakeStock_BillEntry").toInt(), 1);
    QCOMPARE(value("select count(*) from Material_Bill where intTakeStockID is not null").toInt(), 0);

    // Voiding an unaudited count; a typed amount that is not a number.
    m_msg->clear();
    w.Void();
    QCOMPARE(m_msg->messages, QStringList{"不能操作  单据未审核"});
    m_msg->clear();
    // A refused amount leaves the line as it was, with 10 counted and a difference of 0.
    w.TypeTrueAmount(0, "abc");
    QCOMPARE(m_msg->messages, QStringList{"实际数量必须是不小于0的数字"});
    QCOMPARE(gridRowsOfTakeStock(w.grdEntries).value(0), QString("P01|10|10|0"));

    // An unknown code takes the line away; No to the delete question
    // deletes nothing and says nothing.
    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::No});
    w.Delete();
    QCOMPARE(m_msg->questions, QStringList{"是否确定要删除此单据？"});
    QCOMPARE(m_msg->messages, QStringList());
    QCOMPARE(value("select count(*) from Material_TakeStock_Bill").toInt(), 1);
    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::Yes});
    // With Yes the bill goes together with its entries, so both tables end up empty.
    w.Delete();
    QCOMPARE(m_msg->messages, QStringList{"删除成功"});
    QCOMPARE(value("select count(*) from Material_TakeStock_Bill").toInt(), 0);
    QCOMPARE(value("select count(*) from Material_TakeStock_BillEntry").toInt(), 0);
}

void tst_frmTakeStock::repeatedProductRefused()
{
    TfrmTakeStock w(0, false);
    w.show();
    w.New();
    w.TypeCode(0, "P01");
    // TypeCode() counts rows from 0 while the message counts from 1, so "第1行" is row 0. The
    // refused line falls back to blank.
    w.TypeCode(1, "P01");
    QCOMPARE(m_msg->messages, QStringList{"不能操作  产品 P01 洗发水 已在第1行盘点"});
    // The book amount is filled in with the product; the counted amount and the difference stay
    // empty until an amount is typed.
    QCOMPARE(gridRowsOfTakeStock(w.grdEntries), QStringList({"P01|10||", "|||"}));
    m_msg->clear();
    // Products from the picker go through the same check for repeats and get the same kind of
    // refusal.
    QVERIFY(!w.AddProductFromPicker(m_p));
    QCOMPARE(m_msg->messages.size(), 1);
    // An unknown code removes the line it was typed in.
    w.TypeCode(0, "nothing");
    QCOMPARE(gridRowsOfTakeStock(w.grdEntries), QStringList{"|||"});
}

void tst_frmTakeStock::typedCodesKeepEditorsWithTheGrid_data()
{
    QTest::addColumn<QStringList>("keys"); // typed text, "Tab", "Enter", "Save"
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("code, Enter") << QStringList{"P01", "Enter"} << QStringList{"P01|10||", "|||"};
    QTest::newRow("code, Tab") << QStringList{"P01", "Tab"} << QStringList{"P01|10||", "|||"};
    QTest::newRow("two codes, Enter after each")
        << QStringList{"P01", "Enter", "P02", "Enter"} << QStringList{"P01|10||", "P02|5||", "|||"};
    QTest::newRow("unknown code, Enter") << QStringList{"nothing", "Enter"} << QStringList{"|||"};
    // No key ends the input here. The save has to take over the text still standing in the open
    // cell editor, and it accepts a line without a counted amount.
    QTest::newRow("code, 保存") << QStringList{"P01", "Save"} << QStringList{"P01|10||", "|||"};
}

// A product code typed into its cell and Enter (or Tab, or 保存): the line
// is filled and the cell editors go back to the grid that opened them, so
// Qt warns of nothing.
void tst_frmTakeStock::typedCodesKeepEditorsWithTheGrid()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, lines);
    // Turns Qt's warnings about an editor that does not belong to the view into test failures. It
    // is set before the window exists, so that nothing is missed.
    QTest::failOnWarning(QRegularExpression("commitData|closeEditor|editor"));
    // Closing the window at the end may ask whether to save; No lets it close without a scripted
    // answer.
    m_msg->setDefaultAnswer(IMessenger::No);
    TfrmTakeStock w(0, false);
    w.show();
    // The window has to be on screen and active before the grid can take the focus and the keys.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    w.New();
    w.grdEntries->setFocus();
    w.grdEntries->setCurrentCell(0, TfrmTakeStock::ColCode);
    // F2 is the product list here: the cell editors are opened directly.
    TypeIntoGrid(w.grdEntries, keys, [&w] { return w.Save(); });
    // A failed check inside the helper leaves only the helper, so the test has to stop here by
    // itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(gridRowsOfTakeStock(w.grdEntries), lines);
    w.close();
}

void tst_frmTakeStock::movingAndAskingToSave()
{
    TfrmTakeStock w(0, false);
    w.show();
    // Empty: next does nothing, prior shows the last bill (none yet).
    w.Next();
    QVERIFY(!w.HasBill());
    w.New();
    w.TypeCode(0, "P01");
    // Saved without a counted amount, which is allowed. For the second bill this matters further
    // down, where its stored amount must still be NULL.
    QVERIFY(w.Save());
    const int first = w.BillId();
    w.New();
    w.TypeCode(0, "P02");
    QVERIFY(w.Save());
    const int second = w.BillId();
    // The second bill is the newest, so there is nothing to move on to; after Prior() the first
    // bill has nothing before it.
    QVERIFY(!w.actNext->isEnabled());
    QVERIFY(w.actPrior->isEnabled());
    w.Prior();
    QCOMPARE(w.BillId(), first);
    QVERIFY(!w.actFirst->isEnabled());
    w.Last();
    QCOMPARE(w.BillId(), second);

    // A pending edit: Cancel keeps the bill and the edit; No drops the edit.
    w.TypeTrueAmount(0, "3");
    QCOMPARE(w.State(), int(TfrmTakeStock::Changed));
    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::Cancel});
    // New() has to ask first because of the pending 3. After Cancel the same bill is shown and the
    // 3 is still in it.
    w.New();
    QCOMPARE(m_msg->questions, QStringList{"是否保存当前单据【000002】？"});
    QCOMPARE(w.BillId(), second);
    QCOMPARE(w.Bill().Entries.value(0).TrueAmt.toDouble(), 3.0);
    m_msg->scriptAnswers({IMessenger::No});
    w.First();
    QCOMPARE(w.BillId(), first);
    // The bill was saved with no amount, so NULL shows that the dropped 3 never reached the table.
    QVERIFY(
        value("select decTrueAmt from Material_TakeStock_BillEntry where intBillID = ?", {second}).isNull());

    // Go to a code: bound, and a missing code is said so.
    m_msg->clear();
    w.GoToCode("000002");
    QCOMPARE(w.BillId(), second);
    // Pasted into the SQL text this would match any bill. As a bound value it is just a code that
    // does not exist, and the current bill stays.
    w.GoToCode("' or '1'='1");
    QCOMPARE(m_msg->messages, QStringList{"没有找到相关数据"});
    QCOMPARE(w.BillId(), second);

    // Closing asks too; Cancel keeps the window open.
    w.TypeTrueAmount(0, "4");
    m_msg->clear();
    // The first answer goes to close() and the second to reject(): both ways out of the window
    // ask, and only No lets it go.
    m_msg->scriptAnswers({IMessenger::Cancel, IMessenger::No});
    w.close();
    QVERIFY(w.isVisible());
    w.reject();
    QVERIFY(!w.isVisible());
    QCOMPARE(m_msg->questions.size(), 2);
}

void tst_frmTakeStock::readOnlyRightWritesNothing()
{
    TfrmTakeStock writer(0, false);
    writer.New();
    writer.TypeCode(0, "P01");
    writer.TypeTrueAmount(0, "9");
    QVERIFY(writer.Save());
    const int id = writer.BillId();
    // Taken after the writer has saved, so a later difference can only come from the read-only
    // window.
    const QStringList before = snapshot() + rows("select * from Material_TakeStock_Bill") +
                               rows("select * from Material_TakeStock_BillEntry");

    TfrmTakeStock w(id, true);
    w.show();
    QCOMPARE(w.BillId(), id);
    for (QAction* a : {w.actNew, w.actSave, w.actDelete, w.actAudit, w.actVoid, w.actProduct})
        QVERIFY(!a->isEnabled());
    QVERIFY(!(w.grdEntries->item(0, TfrmTakeStock::ColTrueAmt)->flags() & Qt::ItemIsEditable));
    m_msg->setDefaultAnswer(IMessenger::Yes);
    // The calls go past the disabled actions, and a question would be answered Yes. What holds the
    // writes back must be the methods themselves.
    w.TypeTrueAmount(0, "1");
    w.New();
    QVERIFY(!w.Save());
    w.Audit();
    w.Void();
    w.Delete();
    // P02 is not on this bill, so the refusal cannot come from the check for repeated products.
    QVERIFY(!w.AddProductFromPicker(m_q));
    QCOMPARE(snapshot() + rows("select * from Material_TakeStock_Bill") +
                 rows("select * from Material_TakeStock_BillEntry"),
             before);
    QCOMPARE(m_msg->questions, QStringList());
}

void tst_frmTakeStock::findListsVoidedBills()
{
    TfrmTakeStock w(0, false);
    w.show();
    w.New();
    w.TypeCode(0, "P01");
    w.TypeTrueAmount(0, "9");
    m_msg->setDefaultAnswer(IMessenger::Yes);
    w.Audit();
    w.Void();
    const int voided = w.BillId();
    w.New();
    // A bill without lines can be saved. It gives the list a second row and moves the window off
    // the voided bill, so that opening that one later is a real change.
    QVERIFY(w.Save());
    m_msg->clear();

    // The condition builder comes first: closed, the whole list is loaded
    // and its first bill (the voided one) is opened.
    bool conditionClosed = false;
    QString title;
    int listed = 0;
    // Find() blocks while it shows two windows one after the other. The timer looks every 10 ms at
    // which one is in front and acts on it.
    QTimer driver;
    driver.setInterval(10);
    connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* list = qobject_cast<TfQueryList*>(modal);
        if (!list) {
            // Another dialog than the list is taken to be the condition builder and closed. The
            // window under test is a dialog too and must not be rejected here.
            if (auto* d = qobject_cast<QDialog*>(modal); d && d != &w) {
                conditionClosed = true;
                d->reject();
            }
            return;
        }
        // The list is left alone until the condition builder has been seen and closed.
        if (!conditionClosed)
            return;
        // Stopped before the list is used, so that a further tick cannot run these steps a second
        // time.
        driver.stop();
        // Empty conditions load the whole list: the voided bill and the empty one, two rows.
        list->Load(QString(), {}, QString());
        listed = list->Grid()->model()->rowCount();
        title = list->Grid()
                    ->model()
                    ->headerData(list->ColumnOf("vhrInventorycheckerName"), Qt::Horizontal)
                    .toString();
        takeStockShot(list, "take-stock-find");
        // The action works on the current row, so row 0, the voided bill, is made current first.
        // Triggering it ends the list and lets Find() go on to open that bill.
        list->Grid()->setCurrentIndex(list->Grid()->model()->index(0, list->ColumnOf("vhrBillCode")));
        list->Action("查看")->trigger();
    });
    driver.start();
    w.Find();
    QCOMPARE(listed, 2);
    QCOMPARE(title, QString("盘点人"));
    QCOMPARE(w.BillId(), voided);
    QVERIFY(w.Bill().IsBackedOut());
}

KORVANE_TEST_MAIN(tst_frmTakeStock)

} // namespace tst_frmTakeStock_unit
#include "tst_frmTakeStock.moc"
