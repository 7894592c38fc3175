// The stock bill window offscreen: opening through the dispatcher, save
// and audit, the allot type's commands, navigation, the void-today rule,
// go-to by code, a read-only right, the intellisense key preview and a
// failed save under the save question.
#include "stock/tests/StockFixture.h"

#include "core/DM_BaseData.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestFiles.h"
#include "core/testsupport/WhenModal.h"
#include "sales/DMBillPrint.h"
#include "sales/ui/BillPrinter.h"
#include "stock/ui/MaterialBillPrint.h"
#include "stock/ui/StockWindows.h"
#include "stock/ui/frmMaterialBill.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

namespace tst_frmMaterialBill_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Grabs the window into a PNG when KORVANE_SCREENSHOTS names a folder; with the variable unset or
// empty it does nothing. The result of the save is not checked, so a picture never decides whether
// a test passes.
void materialBillShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Puts in one product with the given starting stock and returns its id. The id is read back as the
// highest intID, which holds because each test inserts its products one after another on a single
// thread.
int addMaterialBillProduct(const QString& code, double stock)
{
    // The name is the code with 产品 in front, so P01 becomes 产品P01; the print test for gain and
    // loss bills looks for that text.
    exec("insert into ProductItem (vhrCode, vhrName, intDataType, decTotalAmount, decOutPrice)"
         " values (?, ?, 1, ?, 5)",
         {code, QStringLiteral("产品") + code, stock});
    return value("select max(intID) from ProductItem").toInt();
}

} // namespace

// Qt Test calls init before and cleanup after every test function and every data row, so each case
// starts with its own fixture, messenger and DM_BaseData. A slot ending in _data fills the table
// for the slot of the same name, which reads one row per run with QFETCH.
class tst_frmMaterialBill : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensThroughDispatcherSavesAndAudits();
    void allotTypeOpensEmpty();
    void memberOwnersListedWhenReached_data();
    void memberOwnersListedWhenReached();
    void auditedBillAndMoneyCells();
    void navigationWraps();
    void voidOnlyToday();
    void changedWhileAsking_data();
    void changedWhileAsking();
    void goToBindsCode();
    void readOnlyRightWritesNothing();
    void intellisenseKeys_data();
    void intellisenseKeys();
    void failedSaveUnderQuestionKeepsBill();
    void countedBillScreenshot();
    void printFormatMenu_data();
    void printFormatMenu();
    void previewAndPrintTheStoredBill();
    void gainAndLossBillsPrint_data();
    void gainAndLossBillsPrint();
    void moneyTotalPrintsWithTwoDecimals_data();
    void moneyTotalPrintsWithTwoDecimals();
    void priceModeMenuWritesSetting();
    void rebuildDaySummary();
    void headerKeysMoveFocus();
    void productListAddsSeveral();

private:
    // Made first in init and released last in cleanup, so it outlives DM_BaseData and the
    // messenger.
    std::unique_ptr<StockFixture> m_f;
    // Answers the window's questions from a script or a default and records questions and
    // messages. Many tests check those records to prove that something was, or was not, asked.
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_frmMaterialBill::init()
{
    m_f = std::make_unique<StockFixture>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DM_BaseData = new TDM_BaseData;
    // Two employees, one with intStatus 1 and one with 2. The opening test relies on this: only
    // the first may appear in the handler box.
    exec("insert into Employee (vhrCode, vhrName, bitIsDel, intStatus) values ('01', '小王', 0, 1),"
         " ('02', '离职', 0, 2)");
}

// Runs even when a check has failed and left the test early, which is why the shared hooks are put
// back here and not at the end of each test.
void tst_frmMaterialBill::cleanup()
{
    // The pickers that tests install capture local variables by reference. They are replaced
    // before the next test, or a later window would call into variables that are gone. Zero stands
    // for no product chosen.
    TfrmMaterialBill::ProductPicker() = [](const QString&, QWidget*) { return 0; };
    TfrmMaterialBill::ProductsPicker() = [](QWidget*, const TfrmMaterialBill::TProductCallback&) {};
    delete DM_BaseData;
    DM_BaseData = nullptr;
    // Torn down in the reverse order of init.
    m_msg.reset();
    m_f.reset();
}

// The window runs modally inside the opener, so everything to be checked is copied into locals
// while it is open and compared after it has closed.
void tst_frmMaterialBill::opensThroughDispatcherSavesAndAudits()
{
    QMap<int, TWindowOpener> openers;
    // The map takes the place of the program's own dispatcher: each opener is stored under its
    // window id and can be called directly.
    RegisterStockWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    for (const int id : {403, 404, 405, 406, 407, 408, 425, 431})
        QVERIFY2(openers.contains(id), qPrintable(QString::number(id)));
    const int p = addMaterialBillProduct("P01", 0);

    QString caption, ownerLabel, code;
    int state = -1;
    int handlers = 0;
    bool audited = false;
    // Set up before the opener is called, because that call does not come back until the modal
    // window closes. This block works the window and closes it.
    auto timer = whenModal<TfrmMaterialBill>([&](TfrmMaterialBill* w) {
        caption = w->windowTitle();
        ownerLabel = w->lblOwnerCode->text();
        state = w->State();
        // One item of the box is not an employee and is taken off the count.
        handlers = w->cbHandler->count() - 1;
        TMaterialBillEntryModel* m = w->Entries();
        m->setData(m->index(0, TMaterialBillEntryModel::ColCode), "P01");
        m->setData(m->index(0, TMaterialBillEntryModel::ColAmount), "2");
        // Two pieces at 1.2345 make 2.469. The stored total checked below is 2.47, while the price
        // keeps its four decimals.
        m->setData(m->index(0, TMaterialBillEntryModel::ColPrice), "1.2345");
        // Read before the save, because the audit question must name this very code.
        code = w->lblBillCode->text();
        materialBillShot(w, "material-bill-purchase");
        // Save asks at once whether to audit the bill, so the Yes has to be waiting before the
        // call.
        m_msg->scriptAnswers({IMessenger::Yes});
        QVERIFY(w->Save());
        // After the Yes the same call has saved and audited the bill, so the label shows and the
        // window is locked.
        audited = w->lblAudited->isVisibleTo(w) && w->IsLocked();
        w->close();
    });
    TWindowRequest request{403, 1, {}};
    QVERIFY(openers.value(403)(request));
    QCOMPARE(caption, QStringLiteral("采购入库"));
    QCOMPARE(ownerLabel, QStringLiteral("供货商编码"));
    QCOMPARE(state, int(TfrmMaterialBill::NewBill));
    QCOMPARE(handlers, 1); // the employee who left is not offered
    QCOMPARE(m_msg->questions, QStringList{"单据" + code + "保存成功,是否审核过账？"});
    QVERIFY(audited);
    // Read from the tables, not from the window, to prove what was stored. %g drops trailing
    // zeros, so an amount of 2 reads as 2 and not 2.0; the last figure is the audit flag.
    QCOMPARE(rows("select printf('%g|%g|%g|%d', decAmount, decPrice, decTotal, intIsAudit) from "
                  "Material_BillEntry e"
                  " join Material_Bill b on b.intID = e.intBillID"),
             QStringList{"2|1.2345|2.47|1"});
    // The product began with 0 in stock; auditing the purchase of 2 booked them in.
    QCOMPARE(value("select decTotalAmount from ProductItem where intID = ?", {p}).toDouble(), 2.0);
}

// Type 8 starts without a bill where type 1 starts a new one, and its bills can be audited and
// voided here but not created, saved or deleted.
void tst_frmMaterialBill::allotTypeOpensEmpty()
{
    const int p = addMaterialBillProduct("P01", 0);
    const int bill = StockFixture::addBill(8, {{p, 3, 1}});
    TfrmMaterialBill w(0, 8, false);
    w.show();
    // An id of 0 means that no stored bill is shown.
    QCOMPARE(w.BillId(), 0);
    QCOMPARE(w.lblOwnerCode->text(), QStringLiteral("源仓库编码"));
    w.Last();
    QCOMPARE(w.BillId(), bill);
    QVERIFY(!w.actNew->isEnabled());
    QVERIFY(!w.actSave->isEnabled());
    QVERIFY(!w.actDelete->isEnabled());
    QVERIFY(w.actAudit->isEnabled());
    QVERIFY(w.actVoid->isEnabled());
    // Called directly, past the disabled actions: the methods themselves have to refuse, and the
    // bill stays on show.
    w.New();
    w.Delete();
    QCOMPARE(w.BillId(), bill);
    // A default answer, not a scripted one, so it serves both the audit and the void that follow.
    m_msg->setDefaultAnswer(IMessenger::Yes);
    w.Audit();
    QVERIFY(w.lblAudited->isVisibleTo(&w));
    w.Void();
    QVERIFY(w.lblVoided->isVisibleTo(&w));
    // The list holds one message although two commands ran: the audit succeeds silently and the
    // void reports.
    QCOMPARE(m_msg->messages, QStringList{"单据作废成功！"});
    // Stock ends where it began, at 0, after the bill was audited and then voided.
    QCOMPARE(value("select decTotalAmount from ProductItem where intID = ?", {p}).toDouble(), 0.0);
}

// A sale-out or customer return bill opens with its own member only; the
// operator's first key on the member box lists every live member, the
// bill's member still chosen.
void tst_frmMaterialBill::memberOwnersListedWhenReached_data()
{
    // The type is the only thing that differs; both kinds of bill have a member as their owner and
    // must behave alike.
    QTest::addColumn<int>("type");
    QTest::newRow("sale out") << 2;
    QTest::newRow("customer return") << 5;
}

void tst_frmMaterialBill::memberOwnersListedWhenReached()
{
    QFETCH(int, type);
    // Member 3 is marked as deleted and must be missing from the full list.
    exec("insert into Member_Info (intID, vhrCode, vhrName, intIsDel) values (1, 'M01', '甲', 0),"
         " (2, 'M02', '乙', 0), (3, 'M03', '丙', 1), (4, 'M04', '丁', 0)");
    const int p = addMaterialBillProduct("P01", 10);
    const int bill = StockFixture::addBill(type, {{p, 1, 5}});
    // The owner is written straight into the stored bill, so the window has to take it from there
    // when it opens.
    exec("update Material_Bill set intCustomOwnerID = 2, vhrCustomOwnerCode = 'M02',"
         " vhrCustomOwnerName = '乙' where intID = ?",
         {bill});
    TfrmMaterialBill w(bill, type, false);
    w.show();
    // The key press and the focus below need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Two items: an empty one and the bill's own member, M02.
    QCOMPARE(w.cbOwner->count(), 2);
    QCOMPARE(w.cbOwner->currentText(), QStringLiteral("M02"));
    QCOMPARE(w.edtOwnerName->text(), QStringLiteral("乙"));

    w.cbOwner->setFocus();
    // This one key does two things. The box first fills up with M02 still chosen, at index 2 of
    // empty, M01, M02, M04; then Down moves to index 3, which is M04 because the deleted M03 is
    // not there.
    QTest::keyClick(w.cbOwner, Qt::Key_Down);
    QStringList codes;
    for (int i = 0; i < w.cbOwner->count(); ++i)
        codes << w.cbOwner->itemText(i);
    QCOMPARE(codes, (QStringList{"", "M01", "M02", "M04"}));
    // The key moved on from the bill's member, as in a full list.
    QCOMPARE(w.cbOwner->currentText(), QStringLiteral("M04"));
    // The name field follows the code chosen in the box.
    QCOMPARE(w.edtOwnerName->text(), QStringLiteral("丁"));
    materialBillShot(&w, QStringLiteral("frmMaterialBill_members_%1").arg(type));
}

// Checks how the entry cells present numbers, then which commands an audited bill still offers,
// both right after the audit and after the bill is loaded again.
void tst_frmMaterialBill::auditedBillAndMoneyCells()
{
    const int p = addMaterialBillProduct("P01", 0);
    const int bill = StockFixture::addBill(1, {{p, 2, 25}, {p, 3, 1.2345}});
    TfrmMaterialBill w(bill, 1, false);
    w.show();
    QCOMPARE(w.BillId(), bill);
    TMaterialBillEntryModel* m = w.Entries();
    // Reads a cell as text; the role decides between the formatted value on show and the raw one
    // handed to the editor.
    const auto cell = [m](int row, int column, int role = Qt::DisplayRole) {
        return m->index(row, column).data(role).toString();
    };
    // Price and money read as money; a price of four decimals keeps them,
    // and the editor gets the stored value.
    QCOMPARE(cell(0, TMaterialBillEntryModel::ColAmount), QStringLiteral("2"));
    QCOMPARE(cell(0, TMaterialBillEntryModel::ColPrice), QStringLiteral("25.00"));
    QCOMPARE(cell(0, TMaterialBillEntryModel::ColTotal), QStringLiteral("50.00"));
    // The same cell displays 25.00, but editing starts from 25.
    QCOMPARE(cell(0, TMaterialBillEntryModel::ColPrice, Qt::EditRole), QStringLiteral("25"));
    QCOMPARE(cell(1, TMaterialBillEntryModel::ColPrice), QStringLiteral("1.2345"));

    QVERIFY(w.actAudit->isEnabled());
    m_msg->setDefaultAnswer(IMessenger::Yes);
    w.Audit();
    QVERIFY(w.lblAudited->isVisibleTo(&w));
    // An audited bill offers no audit; it can still be voided.
    QVERIFY(!w.actAudit->isEnabled());
    QVERIFY(w.actVoid->isEnabled());
    // It is the only bill, so Last loads the same one again. The audit action must stay off from
    // the stored state too, not just from the click before.
    w.Last();
    QVERIFY(!w.actAudit->isEnabled());
}

// Two type 1 bills with a type 2 bill between them: stepping stays within the window's own type
// and runs round at both ends.
void tst_frmMaterialBill::navigationWraps()
{
    const int p = addMaterialBillProduct("P01", 0);
    const int a = StockFixture::addBill(1, {{p, 1, 1}});
    // Its id lies between a and b. If navigation ignored the type, the second Prior would land
    // here.
    StockFixture::addBill(2, {{p, 1, 1}});
    const int b = StockFixture::addBill(1, {{p, 2, 1}});
    TfrmMaterialBill w(0, 1, false);
    w.show();
    QCOMPARE(w.State(), int(TfrmMaterialBill::NewBill));
    w.Prior(); // the untouched new bill is let go unasked
    QCOMPARE(w.BillId(), b);
    w.Prior();
    QCOMPARE(w.BillId(), a);
    // Already at the first bill, so Prior goes round to the last, b; the Next that follows goes
    // round from b to a.
    w.Prior();
    QCOMPARE(w.BillId(), b);
    w.Next();
    QCOMPARE(w.BillId(), a);
    // A stored bill shows its one entry and no empty row after it.
    QCOMPARE(w.Entries()->rowCount(), 1);
    QCOMPARE(m_msg->questions, QStringList{});
    // Still the three bills from the set-up: the new bill that was left behind was not stored.
    QCOMPARE(value("select count(*) from Material_Bill").toInt(), 3);
}

// With the setting on, a bill of an earlier day is refused outright, before the user is asked to
// confirm anything.
void tst_frmMaterialBill::voidOnlyToday()
{
    const int p = addMaterialBillProduct("P01", 0);
    // Dated one day before the fixture's day, just outside the limit.
    const int old = StockFixture::addBill(1, {{p, 1, 1}}, StockFixture::day().addDays(-1));
    DMSys->SetIsOnlyBackOutTodayBill(true);
    TfrmMaterialBill w(0, 1, false);
    w.show();
    m_msg->scriptAnswers({IMessenger::No});
    w.Last();
    QCOMPARE(w.BillId(), old);
    // Drops what was recorded while moving to the bill, so the checks below see the void alone.
    m_msg->clear();
    m_msg->setDefaultAnswer(IMessenger::Yes);
    w.Void();
    QCOMPARE(m_msg->messages, QStringList{"作废失败,只能作废当天的单据."});
    // Yes was the default answer, so an empty list proves the refusal came first and was not
    // caused by the reply.
    QVERIFY(m_msg->questions.isEmpty());
    QCOMPARE(value("select intBackOut from Material_Bill where intID = ?", {old}).toInt(), 0);
}

// Each row gives the command, the SQL that the other workstation runs while the question is open,
// the messages expected and the stock expected afterwards.
void tst_frmMaterialBill::changedWhileAsking_data()
{
    QTest::addColumn<bool>("auditFirst");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<double>("stock");
    // The other side only sets the audit flag and books no stock. The expected 0 therefore shows
    // that this window did not book the 2 pieces on top, and it says nothing.
    QTest::newRow("audited there")
        << false << "audit"
        << "update Material_Bill set intIsAudit = 1, vhrAuditMan = '店长' where intID = ?" << QStringList()
        << 0.0;
    QTest::newRow("voided there before the audit")
        << false << "audit"
        << "update Material_Bill set intBackOut = 1 where intID = ?" << QStringList{"单据已作废,不能审核！"}
        << 0.0;
    // The bill is audited beforehand, so its 2 pieces are in stock. The void comes too late and
    // must not take them out, which leaves 2.
    QTest::newRow("voided there before the void")
        << true << "void"
        << "update Material_Bill set intBackOut = 1 where intID = ?" << QStringList{"单据已作废！"} << 2.0;
}

// The window asks before it audits or voids; another workstation does it
// first: nothing is booked twice and the window shows the bill as it is.
void tst_frmMaterialBill::changedWhileAsking()
{
    QFETCH(bool, auditFirst);
    QFETCH(QString, command);
    QFETCH(QString, change);
    QFETCH(QStringList, shown);
    QFETCH(double, stock);
    const int p = addMaterialBillProduct("P01", 0);
    const int bill = StockFixture::addBill(1, {{p, 2, 1}});
    // Done through DM_Material before the window opens, so the window loads a bill that is already
    // audited and booked.
    if (auditFirst)
        QVERIFY(DM_Material->AuditBill(bill));
    TfrmMaterialBill w(bill, 1, false);
    w.show();
    QCOMPARE(w.BillId(), bill);
    OtherProgram other;
    m_msg->setDefaultAnswer(IMessenger::Yes);
    // Runs while the question is open, after the window has loaded the bill but before it acts on
    // the Yes. A check made only before the question would miss the change.
    m_msg->whileAsking = [&](const QString&) { other.exec(change, {bill}); };
    if (command == "audit")
        w.Audit();
    else
        w.Void();
    // Taken off again because it captures locals of this test.
    m_msg->whileAsking = {};
    QCOMPARE(m_msg->messages, shown);
    QCOMPARE(value("select decTotalAmount from ProductItem where intID = ?", {p}).toDouble(), stock);
    // No outgoing entry was written either, whichever command ran.
    QCOMPARE(value("select count(*) from Material_ProductOutEntry").toInt(), 0);
    QVERIFY(w.IsLocked());
    // The voided label is expected after a void command or when the message speaks of 作废. In the
    // first row the list is empty, value(0) gives an empty string, and the label must stay hidden.
    QCOMPARE(w.lblVoided->isVisibleTo(&w), command == "void" || shown.value(0).contains("作废"));
    // The row's name becomes part of the file name with dashes for blanks, such as
    // material-bill-audited-there.
    materialBillShot(&w, QStringLiteral("material-bill-") +
                             QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-'));
}

// Codes may contain quotes, and a code that no bill has leaves the window where it is, without a
// message.
void tst_frmMaterialBill::goToBindsCode()
{
    const int p = addMaterialBillProduct("P01", 0);
    const int bill = StockFixture::addBill(1, {{p, 1, 1}});
    // Kept from before the rename below, to be used later as a code that no longer exists.
    const QString code = value("select vhrBillCode from Material_Bill where intID = ?", {bill}).toString();
    TfrmMaterialBill w(0, 1, false);
    w.show();
    m_msg->scriptAnswers({IMessenger::No});
    w.Last();
    m_msg->clear();
    // Two quotes inside an SQL string stand for one, so the stored code is a'b.
    exec("update Material_Bill set vhrBillCode = 'a''b' where intID = ?", {bill});
    w.GoToCode("a'b"); // the bill of another type is not reached
    // The whole text counts as a code, and no bill has it.
    w.GoToCode("x' or '1'='1");
    QCOMPARE(w.BillId(), bill);
    QCOMPARE(m_msg->count(), 0);
    // The bill was renamed above, so its old code finds nothing and the bill on show stays.
    w.GoToCode(code);
    QCOMPARE(w.BillId(), bill);
}

// The third constructor argument is the read-only right. Bills can still be looked through, but
// neither the actions nor the methods behind them may change anything.
void tst_frmMaterialBill::readOnlyRightWritesNothing()
{
    const int p = addMaterialBillProduct("P01", 0);
    const int bill = StockFixture::addBill(1, {{p, 1, 1}});
    TfrmMaterialBill w(0, 1, true);
    w.show();
    // With this right the window does not start a new bill, as it otherwise does for type 1.
    QCOMPARE(w.BillId(), 0);
    w.Last();
    QCOMPARE(w.BillId(), bill);
    for (QAction* a : {w.actNew, w.actSave, w.actDelete, w.actAudit, w.actVoid, w.actAddEntry})
        QVERIFY2(!a->isEnabled(), qPrintable(a->iconText()));
    // With Yes as the default, any question that did come up would be agreed to, and the write
    // would show in the table.
    m_msg->setDefaultAnswer(IMessenger::Yes);
    w.New();
    QVERIFY(!w.Save());
    w.Audit();
    w.Void();
    w.Delete();
    QCOMPARE(m_msg->count(), 0);
    // In SQL the two flags are joined as text, so 00 means neither audited nor voided. One row in
    // the result also proves that nothing was added or deleted.
    QCOMPARE(rows("select intIsAudit || intBackOut from Material_Bill"), QStringList{"00"});
}

// opens tells whether the key calls the product picker, picks whether the picker returns a
// product. Only a lower-case letter with the setting on opens it.
void tst_frmMaterialBill::intellisenseKeys_data()
{
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("picks");

    QTest::newRow("lower-case letter") << true << "a" << true << true;
    // The case where the list opens but nothing is chosen: the typed letter must not be lost.
    QTest::newRow("lower-case letter, the list closed without a pick") << true << "a" << true << false;
    QTest::newRow("upper-case letter") << true << "A" << false << false;
    QTest::newRow("digit") << true << "7" << false << false;
    QTest::newRow("switched off") << false << "a" << false << false;
}

// Types one key into the code cell and checks both ways it can end: the row is filled from the
// picked product, or the key stays in an open editor.
void tst_frmMaterialBill::intellisenseKeys()
{
    QFETCH(bool, switchOn);
    QFETCH(QString, key);
    QFETCH(bool, opens);
    QFETCH(bool, picks);

    // The quick lookup hands the cell editor back to the grid: Qt warns of
    // nothing.
    QTest::failOnWarning(QRegularExpression("commitData|closeEditor|editor"));
    const int p = addMaterialBillProduct("P01", 0);
    DM_Material->SetMaterialBillIntellisense(switchOn);
    QStringList asked;
    // Stands in for the product list, notes the key it was given and returns a product id, or 0
    // for no pick.
    TfrmMaterialBill::ProductPicker() = [&](const QString& k, QWidget* parent) {
        asked << k;
        // A list window of its own takes the focus, as the product list does.
        QDialog list(parent);
        // Fires as soon as the dialog's event loop runs and closes it; without it exec would wait
        // for a user for ever.
        QTimer::singleShot(0, &list, &QDialog::accept);
        list.exec();
        return picks ? p : 0;
    };
    TfrmMaterialBill w(0, 1, false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QModelIndex cell = w.Entries()->index(0, TMaterialBillEntryModel::ColCode);
    w.grdEntries->setCurrentIndex(cell);
    w.grdEntries->setFocus();
    w.grdEntries->edit(cell);
    // The editor opened by edit takes the focus, so it is found that way. The check after it makes
    // sure the key goes to the editor and not to the grid.
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != w.grdEntries);
    QTest::keyClicks(editor, key);
    // The picker is asked once and with exactly the typed key, or not at all.
    QCOMPARE(asked, opens ? QStringList{key} : QStringList());
    QCOMPARE(w.Entries()->Value(0, "intMaterialID").toInt(), picks ? p : 0);
    // A pick fills the empty last row and a new empty one follows, making 2. Without a pick there
    // is still only the empty row.
    QCOMPARE(w.Entries()->rowCount(), picks ? 2 : 1);
    if (!picks) { // the key is in the cell being typed
        // For a cell being edited, indexWidget returns its open editor.
        auto* typing = qobject_cast<QLineEdit*>(w.grdEntries->indexWidget(cell));
        QVERIFY(typing);
        QCOMPARE(typing->text(), key);
    }
}

// Leaving a new bill with entries asks whether to save. When the save then fails, the window must
// not move on and lose what was entered.
void tst_frmMaterialBill::failedSaveUnderQuestionKeepsBill()
{
    const int p = addMaterialBillProduct("P01", 0);
    // Makes the database refuse every entry row, so the save fails however valid the bill is.
    exec("create trigger material_entry_refused before insert on Material_BillEntry"
         " begin select raise(abort, 'entry refused'); end");
    TfrmMaterialBill w(0, 1, false);
    w.show();
    // An entry is needed here; an untouched new bill would be let go without a question.
    w.Entries()->FillEntryFromProduct(0, p);
    m_msg->scriptAnswers({IMessenger::Yes});
    w.Last();
    QCOMPARE(w.State(), int(TfrmMaterialBill::NewBill));
    QCOMPARE(w.Entries()->Value(0, "intMaterialID").toInt(), p);
    // One message only, and it carries the database's own text.
    QCOMPARE(m_msg->messages.size(), 1);
    QVERIFY(m_msg->messages.first().contains("entry refused"));
    // No bill without its entries may remain in the table after the refusal.
    QCOMPARE(value("select count(*) from Material_Bill").toInt(), 0);
}

// Type 3 shows a column for the counted amount, and the entry's amount is worked out from it.
void tst_frmMaterialBill::countedBillScreenshot()
{
    const int p = addMaterialBillProduct("P01", 10);
    TfrmMaterialBill w(0, 3, false);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("盘盈入库"));
    QVERIFY(!w.grdEntries->isColumnHidden(TMaterialBillEntryModel::ColTrueAmt));
    TMaterialBillEntryModel* m = w.Entries();
    m->FillEntryFromProduct(0, p);
    // The product has 10 in stock and 12 are counted, so the amount becomes the difference, 2.
    m->setData(m->index(0, TMaterialBillEntryModel::ColTrueAmt), "12");
    QCOMPARE(m->Value(0, "decAmount").toDouble(), 2.0);
    materialBillShot(&w, "material-bill-gain");
}

// For each type and stored setting: the formats in the menu, the one ticked and the template used.
// Menu and template must agree for settings outside the list as well.
void tst_frmMaterialBill::printFormatMenu_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("setting");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QString>("templateName");

    QTest::newRow("purchase, B5") << 1 << 0 << QStringList{"B5格式", "A4格式"} << "B5格式"
                                  << "frxrprt_BuyIn_B5";
    // Setting 7 matches no menu item; A4 is ticked and A4 is printed.
    QTest::newRow("purchase, any other value is A4") << 1 << 7 << QStringList{"B5格式", "A4格式"} << "A4格式"
                                                     << "frxrprt_BuyIn_A4";
    // Shared by the three sale-out rows, whose menu is the same whatever the setting.
    const QStringList sale{"B5格式", "A4格式", "22 X 14", "58小票"};
    QTest::newRow("sale-out, 22 X 14") << 2 << 2 << sale << "22 X 14"
                                       << "frxrprt_SaleOut_2214";
    QTest::newRow("sale-out, 58") << 2 << 3 << sale << "58小票"
                                  << "frxrprt_SaleOut_58";
    QTest::newRow("sale-out, unknown is A4") << 2 << 9 << sale << "A4格式"
                                             << "frxrprt_SaleOut_A4";
    QTest::newRow("requisition, 58") << 7 << 1 << QStringList{"B5格式", "58小票"} << "58小票"
                                     << "frxrprt_UseOut_58";
    QTest::newRow("requisition, B5") << 7 << 0 << QStringList{"B5格式", "58小票"} << "B5格式"
                                     << "frxrprt_UseOut_B5";
    // From here on the types have one fixed template each, so the menu has no items and nothing is
    // ticked.
    QTest::newRow("customer return: no choice") << 5 << 0 << QStringList{} << ""
                                                << "frxrprt_BuyerIn";
    QTest::newRow("return to supplier: no choice") << 6 << 0 << QStringList{} << ""
                                                   << "frxrprt_CompanyOut";
    QTest::newRow("stock gain: its own") << 3 << 0 << QStringList{} << ""
                                         << "frxrprt_CheckIn";
    QTest::newRow("stock loss: its own") << 4 << 0 << QStringList{} << ""
                                         << "frxrprt_CheckOut";
}

// The ticked item comes from the stored setting, so the setting is written before the window is
// built. The other types have none to write.
void tst_frmMaterialBill::printFormatMenu()
{
    QFETCH(int, type);
    QFETCH(int, setting);
    QFETCH(QStringList, items);
    QFETCH(QString, ticked);
    QFETCH(QString, templateName);

    if (type == 1)
        DM_Material->SetBuyInPrintFMTN(setting);
    else if (type == 2)
        DM_Material->SetSaleOutPrintFMTNO(setting);
    else if (type == 7)
        DM_Material->SetUsePrintFMTNO(setting);
    TfrmMaterialBill w(0, type, false);
    QStringList captions;
    QString checked;
    for (QAction* a : w.grpPrintFormat->actions()) {
        captions << a->text();
        if (a->isChecked())
            checked = a->text();
    }
    QCOMPARE(captions, items);
    QCOMPARE(checked, ticked);
    // A submenu is hidden through its menuAction; the flag can be read although the window is
    // never shown.
    QCOMPARE(w.mnuPrintFormat->menuAction()->isVisible(), !items.isEmpty());
    QCOMPARE(w.mnuPriceMode->menuAction()->isVisible(), type == 7);
    // Goes from the stored setting to the template without the window, to match it against what
    // the menu ticked.
    QCOMPARE(MaterialBillPrint::TemplateOf(type, MaterialBillPrint::CurrentFormat(type)), templateName);
}

// Runs a stored purchase bill through preview and print, with the output caught by a hook so that
// no dialog or printer is involved.
void tst_frmMaterialBill::previewAndPrintTheStoredBill()
{
    exec("delete from UseCompany");
    exec("insert into UseCompany (vhrName, vhrLinkTel) values ('雅丝美发', '0571-8888')");
    // Called after the company row was replaced, because the printed title must begin with the new
    // name.
    DMSys->GetShopName();
    TDMBillPrint printer;
    // The template asks for its values by name; these two hooks pass the requests, and the end of
    // the document, on to DM_Material.
    printer.OnBuyInGetValue = [](const QString& n, QString& v) { DM_Material->OnBuyInPrintGetValue(n, v); };
    printer.OnBuyInEndDoc = [] { DM_Material->OnBuyInPrintEnd(); };
    DMBillPrint = &printer;
    struct TOut
    {
        QString name;
        bool preview = false;
        QString text;
    };
    QList<TOut> out;
    // Keeps the template name, whether it was a preview and the plain text of the page, in the
    // order of the calls.
    TfrmMaterialBill::BillOutput() = [&](const TDMBillPrint::TDocument& doc, bool preview, QWidget*) {
        out.append({doc.page.name, preview, BillPrinter::Document(doc)->toPlainText()});
    };
    const int p = addMaterialBillProduct("P01", 0);
    // Amounts 2 and 1 give 3; 2 x 10 plus 1 x 2.5 gives 22.50. Both totals are looked for on the
    // page.
    const int bill = StockFixture::addBill(1, {{p, 2, 10}, {p, 1, 2.5}});
    DM_Material->SetBuyInPrintFMTN(0);

    TfrmMaterialBill w(0, 1, false);
    w.show();
    // A new bill has nothing stored to print.
    QCOMPARE(w.State(), int(TfrmMaterialBill::NewBill));
    QVERIFY(!w.actPreview->isEnabled());
    w.Last();
    QCOMPARE(w.BillId(), bill);
    QVERIFY(w.actPreview->isEnabled() && w.actPrint->isEnabled());
    // The ticked format decides the template.
    for (QAction* a : w.grpPrintFormat->actions())
        if (a->text() == QStringLiteral("A4格式"))
            a->trigger();
    // Choosing the menu item wrote the setting at once.
    QCOMPARE(DM_Material->GetBuyInPrintFMTN(), 1);
    w.Preview();
    // Changed without using the menu while the window is open. Print must still come out as B5, so
    // the format is read at each output and not remembered from the preview.
    DM_Material->SetBuyInPrintFMTN(0);
    w.Print();
    QCOMPARE(out.size(), 2);
    QCOMPARE(out.at(0).name, QString("frxrprt_BuyIn_A4"));
    QVERIFY(out.at(0).preview);
    QCOMPARE(out.at(1).name, QString("frxrprt_BuyIn_B5"));
    QVERIFY(!out.at(1).preview);
    for (const TOut& o : out) {
        QVERIFY2(o.text.contains("雅丝美发(采购入库单)"), qPrintable(o.text));
        QVERIFY2(o.text.contains("数量合计:3"), qPrintable(o.text));
        QVERIFY2(o.text.contains("金额合计:22.50"), qPrintable(o.text));
    }
    // Both outputs are done, and the bill opened for printing has been closed again.
    QVERIFY(!DM_Material->IsPrintBillOpen());
    QCOMPARE(m_msg->count(), 0); // the untouched new bill was let go unasked

    // A changed bill is offered for saving first; Cancel prints nothing.
    w.edtRemark->setPlainText("改过");
    QCOMPARE(w.State(), int(TfrmMaterialBill::Changed));
    // Cancel stops the preview before anything reaches the output hook, so the count stays at 2.
    m_msg->scriptAnswers({IMessenger::Cancel});
    w.Preview();
    QCOMPARE(out.size(), 2);

    // The printer and the list belong to this function, so the global pointer and the hook must
    // let go of them before it returns.
    DMBillPrint = nullptr;
    TfrmMaterialBill::BillOutput() = [](const TDMBillPrint::TDocument&, bool, QWidget*) {};
}

void tst_frmMaterialBill::gainAndLossBillsPrint_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("title");
    QTest::newRow("stock gain") << 3 << "frxrprt_CheckIn"
                                << "盘盈入库单";
    QTest::newRow("stock loss") << 4 << "frxrprt_CheckOut"
                                << "盘亏出库单";
}

// Types 3 and 4 print with the count's own labels. No value hooks are set on the printer here, so
// these pages have to come out complete without them.
void tst_frmMaterialBill::gainAndLossBillsPrint()
{
    QFETCH(int, type);
    QFETCH(QString, templateName);
    QFETCH(QString, title);
    TDMBillPrint printer;
    DMBillPrint = &printer;
    struct TOut
    {
        QString name;
        bool preview = false;
        QString text;
    };
    QList<TOut> out;
    TfrmMaterialBill::BillOutput() = [&](const TDMBillPrint::TDocument& doc, bool preview, QWidget*) {
        const std::unique_ptr<QTextDocument> page = BillPrinter::Document(doc);
        out.append({doc.page.name, preview, page->toPlainText()});
        const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
        // Preview and print use the same file name, so one picture is enough.
        if (!dir.isEmpty() && preview) {
            // Short pages are widened to at least 600 x 300. A new QImage holds random memory, so
            // it is filled with white before the page is drawn.
            QImage image(page->size().toSize().expandedTo(QSize(600, 300)), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            page->drawContents(&painter);
            image.save(QDir(dir).filePath(doc.page.name + QStringLiteral(".png")));
        }
    };
    const int p = addMaterialBillProduct("P01", 10);
    const int bill = StockFixture::addBill(type, {{p, 2, 10}, {p, 1, 2.5}});
    // The owner's name is expected on the page as 盘点人 and the employee's as 经办人.
    exec("update Material_Bill set vhrCustomOwnerName = '小王', vhrCustomEmployeeName = '小李',"
         " vhrRemark = '月底盘点' where intID = ?",
         {bill});

    TfrmMaterialBill w(0, type, false);
    w.show();
    m_msg->scriptAnswers({IMessenger::No});
    w.Last();
    QCOMPARE(w.BillId(), bill);
    QVERIFY(w.actPreview->isEnabled() && w.actPrint->isEnabled());
    w.Preview();
    w.Print();
    QCOMPARE(out.size(), 2);
    QCOMPARE(out.at(0).name + out.at(1).name, templateName + templateName);
    QVERIFY(out.at(0).preview && !out.at(1).preview);
    const QString& text = out.at(0).text;
    for (const QString& expected :
         {title, QStringLiteral("盘点人:小王"), QStringLiteral("经办人:小李"), QStringLiteral("产品P01"),
          QStringLiteral("数量合计:3  金额合计:22.50"), QStringLiteral("备注:月底盘点")})
        QVERIFY2(text.contains(expected), qPrintable(expected + "\n" + text));
    QVERIFY(!DM_Material->IsPrintBillOpen());
    DMBillPrint = nullptr;
    TfrmMaterialBill::BillOutput() = [](const TDMBillPrint::TDocument&, bool, QWidget*) {};
}

// One row for each type and format, so that no template is left out of the money check.
void tst_frmMaterialBill::moneyTotalPrintsWithTwoDecimals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("templateName");
    QTest::newRow("purchase, B5") << 1 << 0 << "frxrprt_BuyIn_B5";
    QTest::newRow("purchase, A4") << 1 << 1 << "frxrprt_BuyIn_A4";
    QTest::newRow("sale out, B5") << 2 << 0 << "frxrprt_SaleOut_B5";
    QTest::newRow("sale out, A4") << 2 << 1 << "frxrprt_SaleOut_A4";
    QTest::newRow("sale out, 22 x 14") << 2 << 2 << "frxrprt_SaleOut_2214";
    QTest::newRow("sale out, 58 ticket") << 2 << 3 << "frxrprt_SaleOut_58";
    QTest::newRow("stock gain") << 3 << 0 << "frxrprt_CheckIn";
    QTest::newRow("stock loss") << 4 << 0 << "frxrprt_CheckOut";
    QTest::newRow("customer return") << 5 << 0 << "frxrprt_BuyerIn";
    QTest::newRow("return to supplier") << 6 << 0 << "frxrprt_CompanyOut";
    QTest::newRow("requisition, B5") << 7 << 0 << "frxrprt_UseOut_B5";
    QTest::newRow("requisition, 58 ticket") << 7 << 3 << "frxrprt_UseOut_58";
}

void tst_frmMaterialBill::moneyTotalPrintsWithTwoDecimals()
{
    // Every stock bill prints its money total as money, "2300.00", as the
    // printer writes it into a PDF file; the quantity total is a count.
    QFETCH(int, type);
    QFETCH(int, format);
    QFETCH(QString, templateName);
    TDMBillPrint printer;
    // The stock module answers the templates as the start-up wires it.
    printer.OnBuyInGetValue = [](const QString& n, QString& v) { DM_Material->OnBuyInPrintGetValue(n, v); };
    printer.OnBuyInEndDoc = [] { DM_Material->OnBuyInPrintEnd(); };
    printer.OnSaleOutGetValue = [](const QString& n, QString& v) {
        DM_Material->OnSaleOutPrintGetValue(n, v);
    };
    printer.OnSaleOutEndDoc = [] { DM_Material->OnSaleOutPrintEnd(); };
    DMBillPrint = &printer;
    // Goes off on every way out, including a failed check, and before the printer declared above
    // it is destroyed. DMBillPrint is therefore never left pointing at a dead object.
    const auto restore = qScopeGuard([] {
        DMBillPrint = nullptr;
        TfrmMaterialBill::BillOutput() = [](const TDMBillPrint::TDocument&, bool, QWidget*) {};
    });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("单据.pdf"));
    QStringList printed;
    QString why;
    // Writes a real PDF in place of printing. A template is listed only if the file was written;
    // otherwise the reason is left in why.
    TfrmMaterialBill::BillOutput() = [&](const TDMBillPrint::TDocument& doc, bool, QWidget*) {
        if (BillPrinter::PrintToPdf(doc, pdf, &why))
            printed << doc.page.name;
    };
    MaterialBillPrint::SetFormat(type, format);
    const int p = addMaterialBillProduct("P01", 1000);
    // 100 x 20 plus 30 x 10 makes 2300, and the quantities add up to 130.
    const int bill = StockFixture::addBill(type, {{p, 100, 20}, {p, 30, 10}});

    TfrmMaterialBill w(0, type, false);
    w.show();
    m_msg->scriptAnswers({IMessenger::No});
    w.Last();
    QCOMPARE(w.BillId(), bill);
    w.Print();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(printed, QStringList(templateName));
    const QString text = TestFiles::PdfPages(pdf).join(QLatin1Char('\n'));
    // The look-ahead rejects a further digit, so 2300.000 would fail as surely as 2300 or 2300.0.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("金额合计:2300\\.00(?![0-9])"))),
             qPrintable(text));
    // Here a following dot is rejected too: 130.00 would mean that the count was printed as money.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("数量合计:130(?![0-9.])"))), qPrintable(text));
    QVERIFY(!DM_Material->IsPrintBillOpen());
}

// The price mode menu belongs to type 7. Its ticks follow the stored setting, and choosing an item
// writes it.
void tst_frmMaterialBill::priceModeMenuWritesSetting()
{
    DM_Material->SetMaterialUsePriceCalcMode(2);
    TfrmMaterialBill w(0, 7, false);
    QStringList captions;
    for (QAction* a : w.grpPriceMode->actions()) {
        captions << a->text();
        // Each action carries its mode number as data; just the one that equals the stored 2 may
        // be ticked.
        QCOMPARE(a->isChecked(), a->data().toInt() == 2);
    }
    QCOMPARE(captions, (QStringList{"最后一次采购入库单价", "采购入库平均价(成本单价)", "产品信息成本价"}));
    // The third item, at index 2, carries mode 3. Triggering it must also take the tick from the
    // second item.
    w.grpPriceMode->actions().at(2)->trigger();
    QCOMPARE(DM_Material->GetMaterialUsePriceCalcMode(), 3);
    QVERIFY(w.grpPriceMode->actions().at(2)->isChecked());
    QVERIFY(!w.grpPriceMode->actions().at(1)->isChecked());
}

// Deletes the day summary of an audited bill and has the window build it again from the stored
// bills, then shows that a read-only window leaves it alone.
void tst_frmMaterialBill::rebuildDaySummary()
{
    const int p = addMaterialBillProduct("P01", 0);
    const int bill = StockFixture::addBill(1, {{p, 4, 10}});
    QVERIFY(DM_Material->AuditBill(bill));
    exec("delete from Material_InOut_Category_Day");
    TfrmMaterialBill w(0, 1, false);
    w.show();
    m_msg->scriptAnswers({IMessenger::No});
    w.Last();
    QVERIFY(w.actRebuildSummary->isEnabled());
    w.actRebuildSummary->trigger();
    // The bill took in 4 pieces, so the rebuilt row reads as the product's id followed by 4.
    QCOMPARE(rows("select printf('%d|%g', intMaterialID, decBuyInAmount) from Material_InOut_Category_Day"),
             QStringList{QString::number(p) + "|4"});
    QCOMPARE(m_msg->messages, QStringList());
    // A read-only right does not write the summary.
    exec("delete from Material_InOut_Category_Day");
    TfrmMaterialBill ro(0, 1, true);
    ro.show();
    ro.Last();
    QVERIFY(!ro.actRebuildSummary->isEnabled());
    // The action is off, but the method is called directly as well and must refuse by itself.
    ro.RebuildDaySummary();
    QCOMPARE(value("select count(*) from Material_InOut_Category_Day").toInt(), 0);
}

// The arrow keys leave a text field only when the caret is already at that end; Return walks on
// through the header and into the grid.
void tst_frmMaterialBill::headerKeysMoveFocus()
{
    TfrmMaterialBill w(0, 1, false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    w.edtOwnerName->setFocus();
    w.edtOwnerName->setText("ab");
    // The caret stands between a and b. The first Left takes it to the start, and only the second
    // finds no room and moves to the owner box.
    w.edtOwnerName->setCursorPosition(1);
    QTest::keyClick(w.edtOwnerName, Qt::Key_Left); // the caret moves inside the text first
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edtOwnerName));
    QTest::keyClick(w.edtOwnerName, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.cbOwner));
    w.edtOwnerName->setFocus();
    // At the end of the two letters, so a single Right is enough to leave the field.
    w.edtOwnerName->setCursorPosition(2);
    QTest::keyClick(w.edtOwnerName, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.cbHandler));
    QTest::keyClick(w.cbHandler, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edtHandlerName));
    QTest::keyClick(w.edtHandlerName, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.grdEntries));
    // Entering the grid lands on the code column, ready for typing a product.
    QCOMPARE(w.grdEntries->currentIndex().column(), int(TMaterialBillEntryModel::ColCode));
}

// The test defined below still runs, because Qt Test finds its functions through the slots
// declared in the class.
KORVANE_TEST_MAIN(tst_frmMaterialBill)

// The product list adds every chosen product on its own entry, through F8
// and through the code cell's button (after the typed text went back to its
// cell); it stays shut on an audited bill and with a read-only right.
void tst_frmMaterialBill::productListAddsSeveral()
{
    const int p1 = addMaterialBillProduct("P01", 0);
    const int p2 = addMaterialBillProduct("P02", 0);
    int opened = 0;
    QList<bool> answers;
    // Acts as a user who chooses two products in one visit. The callback adds a product and tells
    // whether it was taken.
    TfrmMaterialBill::ProductsPicker() = [&](QWidget*, const TfrmMaterialBill::TProductCallback& add) {
        ++opened;
        answers << add(p1) << add(p2);
    };
    TfrmMaterialBill w(0, 1, false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction* f8 = nullptr;
    for (QAction* a : w.findChildren<QAction*>())
        if (a->shortcut() == QKeySequence(Qt::Key_F8))
            f8 = a;
    QVERIFY(f8 && f8->isEnabled());
    QCOMPARE(f8->text(), QStringLiteral("产品信息(&P)"));
    f8->trigger();
    QCOMPARE(opened, 1);
    QCOMPARE(answers, (QList<bool>{true, true}));
    // Two products and the empty row that follows them.
    QCOMPARE(w.Entries()->rowCount(), 3);
    QCOMPARE(w.Entries()->Value(0, "intMaterialID").toInt(), p1);
    QCOMPARE(w.Entries()->Value(1, "intMaterialID").toInt(), p2);
    // Filling in entries does not turn a new bill into a changed one.
    QCOMPARE(w.State(), int(TfrmMaterialBill::NewBill));

    // The cell's button: the editor closes with its text before the list opens.
    const QModelIndex cell = w.Entries()->index(2, TMaterialBillEntryModel::ColCode);
    w.grdEntries->setCurrentIndex(cell);
    w.grdEntries->setFocus();
    w.grdEntries->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QList<QAction*> buttons = editor->actions();
    QVERIFY(!buttons.isEmpty());
    answers.clear();
    // The cell's button is an action of the line edit, the last one in its list, so it can be
    // triggered without a mouse click.
    buttons.last()->trigger();
    QCOMPARE(opened, 2);
    QCOMPARE(w.Entries()->Value(2, "intMaterialID").toInt(), p1);
    QCOMPARE(w.Entries()->Value(3, "intMaterialID").toInt(), p2);
    QVERIFY(w.Save());

    // Set after the save, because Save asks its own audit question and would otherwise use up this
    // Yes.
    m_msg->scriptAnswers({IMessenger::Yes});
    w.Audit();
    QVERIFY(w.IsLocked());
    QVERIFY(!f8->isEnabled());
    // F8 is disabled by now, so the method is called directly; the counter staying at 2 proves the
    // list did not open.
    w.PickProducts();
    QCOMPARE(opened, 2);

    TfrmMaterialBill readOnly(w.BillId(), 1, true);
    readOnly.PickProducts();
    QCOMPARE(opened, 2);
}

} // namespace tst_frmMaterialBill_unit
#include "tst_frmMaterialBill.moc"
