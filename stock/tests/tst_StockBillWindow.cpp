// The commands the stock-room bill windows share, as each window shows them:
// its menus (操作, 查看 and the window's own), its tool bar with the
// separators between the groups, and the keys of the commands.
#include "stock/tests/StockFixture.h"

#include "core/DM_BaseData.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "stock/DM_Expense.h"
#include "stock/DM_Material_TakeStock.h"
#include "stock/ui/frmExpenseBill.h"
#include "stock/ui/frmMaterialBill.h"
#include "stock/ui/frmTakeStock.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>
#include <memory>

namespace tst_StockBillWindow_unit {

namespace {

// The values travel through int columns of the data tables, which is why the helpers below take a
// plain int and the rows cast with int(...).
enum Window
{
    Expense,
    Purchase,
    Count
};

// Gives the caller an owned window that is not yet shown. Count goes through the default branch,
// so that every path returns a window; a fourth kind would need its own case here, in billTable,
// in typeIntoFirstCell and in billDateOf, or it would be taken for a stock count.
std::unique_ptr<TStockBillWindow> makeWindow(int window, bool readOnly = false)
{
    switch (window) {
    case Expense:
        return std::make_unique<TfrmExpenseBill>(0, 1, readOnly);
    case Purchase:
        return std::make_unique<TfrmMaterialBill>(0, TDM_Material::BuyIn, readOnly);
    default:
        return std::make_unique<TfrmTakeStock>(0, readOnly);
    }
}

// The bill table of the window's kind.
QString billTable(int window)
{
    switch (window) {
    case Expense:
        return QStringLiteral("Expense_Bill");
    case Purchase:
        return QStringLiteral("Material_Bill");
    default:
        return QStringLiteral("Material_TakeStock_Bill");
    }
}

// Types into the first cell of the new bill's sheet, as the cashier does,
// and leaves the cell's editor open.
void typeIntoFirstCell(TStockBillWindow* w, const QString& text)
{
    // The class of the window decides both the grid and the column to type into: the expense sheet
    // keeps column 0, the other two move to their code column, because the text typed there is a
    // product code.
    QAbstractItemView* grid = nullptr;
    int column = 0;
    if (auto* e = dynamic_cast<TfrmExpenseBill*>(w))
        grid = e->grdLines;
    else if (auto* m = dynamic_cast<TfrmMaterialBill*>(w))
        grid = m->grdEntries, column = TMaterialBillEntryModel::ColCode;
    else if (auto* c = dynamic_cast<TfrmTakeStock*>(w))
        grid = c->grdEntries, column = TfrmTakeStock::ColCode;
    // QVERIFY returns from the function it stands in, so a failure here marks the test as failed
    // but ends only this helper; the calling test runs on.
    QVERIFY(grid);
    const QModelIndex cell = grid->model()->index(0, column);
    grid->setCurrentIndex(cell);
    // The editor is picked up below as the application's focus widget, so the window must already
    // be shown and active. The callers wait for the exposure and call setActiveWindow before they
    // come here.
    grid->setFocus();
    grid->edit(cell);
    QWidget* editor = QApplication::focusWidget();
    // If no editor opened, the focus is still on the grid, and the keys would go there instead of
    // into the cell.
    QVERIFY(editor && editor != grid);
    // No Enter or Tab follows the text, so it is still in the editor when the test saves, moves or
    // leaves. The window has to take such unfinished input into account by itself.
    QTest::keyClicks(editor, text);
}

// The bill date box of the window.
QDateTimeEdit* billDateOf(TStockBillWindow* w)
{
    if (auto* e = dynamic_cast<TfrmExpenseBill*>(w))
        return e->dtBillDate;
    if (auto* m = dynamic_cast<TfrmMaterialBill*>(w))
        return m->dtBillDate;
    // The last cast is used without a check: w has to be one of the three classes makeWindow
    // builds.
    return dynamic_cast<TfrmTakeStock*>(w)->dtBillDate;
}

// The data modules the three windows use, for one test.
struct BillModules
{
    // Fills the global module pointers that the windows work with. A test declares this object
    // before its window, so the window is destroyed first and does not outlive the modules.
    BillModules()
    {
        DM_BaseData = new TDM_BaseData;
        DM_Material_TakeStock = new TDM_Material_TakeStock;
        DM_Material_TakeStock->LoadSettings();
        DM_Expense = new TDM_Expense;
    }
    // Takes the modules down in the reverse order of their creation and sets each pointer to null,
    // so that the next row does not start with a dangling one.
    ~BillModules()
    {
        delete DM_Expense;
        DM_Expense = nullptr;
        delete DM_Material_TakeStock;
        DM_Material_TakeStock = nullptr;
        delete DM_BaseData;
        DM_BaseData = nullptr;
    }
    // A copy would delete the same global modules a second time.
    BillModules(const BillModules&) = delete;
    BillModules& operator=(const BillModules&) = delete;
};

// The texts of the actions, "|" for a separator.
QString texts(const QList<QAction*>& actions, bool buttons)
{
    QStringList all;
    for (const QAction* a : actions)
        all << (a->isSeparator() ? QStringLiteral("|") : buttons ? a->iconText() : a->text());
    return all.join(QLatin1Char(' '));
}

// The title has to match exactly, mnemonic included, as in 操作(&W). The result is null if no menu
// has that title, which the caller checks.
QMenu* menuOf(QMenuBar* bar, const QString& title)
{
    for (QAction* a : bar->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

} // namespace

// Qt Test calls each _data slot once to build the rows, then runs the test of that name for each
// row, with init before it and cleanup after it.
class tst_StockBillWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commandsInMenusAndToolBar_data();
    void commandsInMenusAndToolBar();
    void leavingAsksAboutTheBill_data();
    void leavingAsksAboutTheBill();
    void movingFromTheNewBill_data();
    void movingFromTheNewBill();
    void dateBeforeANewBill_data();
    void dateBeforeANewBill();

private:
    // Lives for one data row. The locals of a test are gone before cleanup releases it, so windows
    // and modules end before the fixture does.
    std::unique_ptr<StockFixture> m_f;
};

void tst_StockBillWindow::init()
{
    m_f = std::make_unique<StockFixture>();
}

void tst_StockBillWindow::cleanup()
{
    m_f.reset();
}

void tst_StockBillWindow::commandsInMenusAndToolBar_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("menus");
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("tools");
    QTest::addColumn<QString>("keys");

    // The part of the 查看 menu that the three windows have in common; the stock count adds its
    // product command behind it.
    const QString view =
        QStringLiteral("最前一条(&F) 上一条(&P) 下一条(&N) 最后一条(&L) | 转到(&T)... 查找(&F)");
    // The same six commands as their tool bar buttons, here without a separator before 转到.
    const QString moving = QStringLiteral("最前 上条 下条 最后 转到 查找");
    // The strings are compared character by character, down to the full-width brackets of 删除（&D）
    // in this window. 批量审核 stands only in the menu and has no button.
    QTest::newRow("income and expense")
        << int(Expense) << QStringLiteral("操作(&W) 查看(&V)")
        << QStringLiteral("新建(&N) 保存(&S) 删除（&D） | 插入分路 删除分路 | 审核(&A) 作废(&B) 批量审核... "
                          "报表(&R) | 退出(&C)")
        << view
        << QStringLiteral("新建 保存 删除 | 插行 删行 | 审核 作废 报表 | ") + moving +
               QStringLiteral(" | 退出")
        << QStringLiteral("新建=Ctrl+N 保存=Ctrl+S 删除=Ctrl+Del 查找=Ctrl+F");
    // The titles of 选项 and 打印格式 are checked, but not what these menus contain. 生成汇总数据 is a menu
    // command without a button.
    QTest::newRow("stock bill")
        << int(Purchase) << QStringLiteral("操作(&W) 查看(&V) 选项(&O) 打印格式(&F)")
        << QStringLiteral("新建(&N) 保存(&S) 删除(&D) | 插入分路 删除分路 产品信息(&P) | 审核(&A) 作废(&B) | "
                          "打印预览(&V) 打印(&P) | 生成汇总数据 | 退出(&C)")
        << view
        << QStringLiteral("新建 保存 删除 | 插行 删行 产品 | 审核 作废 | ") + moving +
               QStringLiteral(" | 预览 打印 | 退出")
        << QStringLiteral("新建=Ctrl+N 保存=Ctrl+S 删除=Ctrl+Del 产品=F8 查找=Ctrl+F");
    // The product command belongs to 查看 here, not to 操作, and its key is F2 where the stock bill
    // has F8.
    QTest::newRow("stock count")
        << int(Count) << QStringLiteral("操作(&W) 查看(&V)")
        << QStringLiteral("新增(&N) 保存(&S) 删除(&D) | 审核(&A) 作废(&B) | 退出(&C)")
        << view + QStringLiteral(" | 产品信息(&P)")
        << QStringLiteral("新增 保存 删除 | 审核 作废 | ") + moving + QStringLiteral(" | 产品 | 退出")
        << QStringLiteral("新增=Ctrl+N 保存=Ctrl+S 删除=Ctrl+Del 查找=Ctrl+F 产品=F2");
}

void tst_StockBillWindow::commandsInMenusAndToolBar()
{
    QFETCH(int, window);
    QFETCH(QString, menus);
    QFETCH(QString, work);
    QFETCH(QString, view);
    QFETCH(QString, tools);
    QFETCH(QString, keys);

    const std::unique_ptr<TStockBillWindow> w = makeWindow(window);
    auto* bar = w->findChild<QMenuBar*>();
    QVERIFY(bar);
    QCOMPARE(texts(bar->actions(), false), menus);
    QMenu* workMenu = menuOf(bar, QStringLiteral("操作(&W)"));
    QMenu* viewMenu = menuOf(bar, QStringLiteral("查看(&V)"));
    QVERIFY(workMenu && viewMenu);
    QCOMPARE(texts(workMenu->actions(), false), work);
    QCOMPARE(texts(viewMenu->actions(), false), view);
    QCOMPARE(texts(w->toolBar->actions(), true), tools);

    // Every key once, on the tool bar's command.
    QStringList shortcuts;
    // The pairs come in tool bar order, so for the stock bill 产品=F8 stands before 查找=Ctrl+F, and
    // for the stock count the product key comes last. Commands without a key are left out, and a
    // key set on one more button would change the string.
    for (const QAction* a : w->toolBar->actions())
        if (!a->shortcut().isEmpty())
            shortcuts << a->iconText() + QLatin1Char('=') + a->shortcut().toString();
    QCOMPARE(shortcuts.join(QLatin1Char(' ')), keys);
}

void tst_StockBillWindow::leavingAsksAboutTheBill_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("byButton"); // 退出, else the window's close
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("leaves");

    const struct
    {
        const char* name;
        int window;
    } windows[] = {{"income and expense", Expense}, {"stock bill", Purchase}, {"stock count", Count}};
    // Five rows for each of the three windows, 15 in all.
    for (const auto& w : windows) {
        // No question is expected here. The scripted 取消 is there for a window that asks all the
        // same: the count of save questions would then be 1 instead of 0.
        QTest::addRow("%s: untouched new bill, 退出", w.name)
            << w.window << true << false << int(IMessenger::Cancel) << false << true;
        QTest::addRow("%s: typed, 退出, 否", w.name)
            << w.window << true << true << int(IMessenger::No) << false << true;
        QTest::addRow("%s: typed, close, 取消", w.name)
            << w.window << false << true << int(IMessenger::Cancel) << false << false;
        QTest::addRow("%s: typed, close, 是", w.name)
            << w.window << false << true << int(IMessenger::Yes) << false << true;
        QTest::addRow("%s: typed, 退出, 是, the save fails", w.name)
            << w.window << true << true << int(IMessenger::Yes) << true << false;
    }
}

// 退出 and the close button ask about a bill typed into and not saved: 否
// leaves it unsaved, 取消 stays, 是 leaves only once the save went through.
// A new bill nothing was typed into leaves without a question.
void tst_StockBillWindow::leavingAsksAboutTheBill()
{
    QFETCH(int, window);
    QFETCH(bool, byButton);
    QFETCH(bool, typed);
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, leaves);

    ScriptedMessenger msg;
    const BillModules modules;
    StockFixture::addProduct(QStringLiteral("P01"), QStringLiteral("洗发水"));
    const QString table = billTable(window);
    // The trigger makes the database itself refuse the insert, so the save runs its real path up
    // to the error. For the expense window it sits on Expense_Bill, the table whose rows are
    // counted at the end.
    if (saveFails)
        TestSql::exec(QStringLiteral("create trigger bill_refused before insert on %1"
                                     " begin select raise(abort, 'disk full'); end")
                          .arg(table));

    const std::unique_ptr<TStockBillWindow> w = makeWindow(window);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Without an active window there is no focus widget, and typeIntoFirstCell would not find the
    // editor.
    QApplication::setActiveWindow(w.get());
    if (window != Expense) // the expense window opens on a new bill
        w->New();
    QCOMPARE(w->State(), int(TStockBillWindow::NewBill));
    if (typed)
        typeIntoFirstCell(w.get(), window == Expense ? QStringLiteral("abc") : QStringLiteral("P01"));
    // Drops what was recorded while the window opened, so the counts below cover only the leaving.
    msg.clear();
    // 是 is followed by the offer to audit the saved bill: not now.
    msg.scriptAnswers({IMessenger::Button(answer), IMessenger::No});
    if (byButton)
        w->actExit->trigger();
    else
        w->close();

    QCOMPARE(!w->isVisible(), leaves);
    // Filtered by its wording, because the offer to audit is a question too and must not be
    // counted as a save question.
    const QStringList saveQuestions = msg.questions.filter(QStringLiteral("是否保存当前单据"));
    QCOMPARE(saveQuestions.size(), typed ? 1 : 0);
    // Only a 是 whose insert is not refused stores a bill. With "typed, close, 是" the table holds 1
    // row; with the failing save, with 否, with 取消 and with the untouched bill it holds 0.
    const bool saved = answer == IMessenger::Yes && !saveFails;
    QCOMPARE(TestSql::value(QStringLiteral("select count(*) from %1").arg(table)).toInt(), saved ? 1 : 0);
    if (saveFails) // the failure is said, and the edits stay to be saved again
        QCOMPARE(msg.messages.size(), 1);
    if (!leaves)
        QVERIFY(w->State() == TStockBillWindow::NewBill);
}

void tst_StockBillWindow::movingFromTheNewBill_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("move"); // the command's button text
    QTest::addColumn<bool>("typed");

    const struct
    {
        const char* name;
        int window;
        QStringList moves; // those a new bill offers
    } windows[] = {{"income and expense", Expense, {"最前", "上条", "下条", "最后"}},
                   {"stock bill", Purchase, {"最前", "上条", "下条", "最后"}},
                   {"stock count", Count, {"最前", "上条"}}};
    // The typed case runs with 最前 alone, a move each of the three windows offers on a new bill.
    // That gives 5, 5 and 3 rows.
    for (const auto& w : windows) {
        for (const QString& move : w.moves)
            QTest::addRow("%s: untouched new bill, %s", w.name, qPrintable(move))
                << w.window << move << false;
        QTest::addRow("%s: typed, 最前", w.name) << w.window << QStringLiteral("最前") << true;
    }
}

// Moving from a new bill nothing was typed into goes to the stored bill
// without the save question, as 退出 leaves it; a typed one is asked about.
void tst_StockBillWindow::movingFromTheNewBill()
{
    QFETCH(int, window);
    QFETCH(QString, move);
    QFETCH(bool, typed);

    ScriptedMessenger msg;
    // 否 answers both the questions that come with the first save and the one about leaving the
    // typed bill, so the second bill is never stored.
    msg.setDefaultAnswer(IMessenger::No);
    const BillModules modules;
    StockFixture::addProduct(QStringLiteral("P01"), QStringLiteral("洗发水"));
    const std::unique_ptr<TStockBillWindow> w = makeWindow(window);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QApplication::setActiveWindow(w.get());
    const QString line = window == Expense ? QStringLiteral("abc") : QStringLiteral("P01");
    // One stored bill to move to.
    if (window != Expense)
        w->New();
    typeIntoFirstCell(w.get(), line);
    // Saved directly, with the cell's editor still open: the typed line has to reach the bill from
    // there.
    QVERIFY(w->Save());
    QCOMPARE(TestSql::value(QStringLiteral("select count(*) from %1").arg(billTable(window))).toInt(), 1);
    w->New();
    QCOMPARE(w->State(), int(TStockBillWindow::NewBill));
    if (typed)
        typeIntoFirstCell(w.get(), line);
    // The questions of the first save must not count; only those of the move do.
    msg.clear();

    QAction* command = nullptr;
    for (QAction* a : w->toolBar->actions())
        if (a->iconText() == move)
            command = a;
    // Triggering a disabled action does nothing, so a move that is not offered is reported here by
    // its name and not by a puzzling state further down.
    QVERIFY2(command && command->isEnabled(), qPrintable(move));
    command->trigger();

    QCOMPARE(msg.questions.filter(QStringLiteral("是否保存当前单据")).size(), typed ? 1 : 0);
    QCOMPARE(w->State(), int(TStockBillWindow::Browsing));
    QVERIFY(w->HasBill());
    // Still the one bill saved above: neither the untouched nor the typed new bill was written by
    // moving away.
    QCOMPARE(TestSql::value(QStringLiteral("select count(*) from %1").arg(billTable(window))).toInt(), 1);
}

// The expense window has only a read-only row, because with write access it opens on a new bill
// and there is no moment before one.
void tst_StockBillWindow::dateBeforeANewBill_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("stock count") << int(Count) << false;
    QTest::newRow("stock count, read-only") << int(Count) << true;
    QTest::newRow("stock bill, read-only") << int(Purchase) << true;
    QTest::newRow("income and expense, read-only") << int(Expense) << true;
}

// Before 新增 (or, for a read-only right, with no bill to show) the bill
// date is empty, never a made-up day; 新增 gives the new bill today's date.
void tst_StockBillWindow::dateBeforeANewBill()
{
    QFETCH(int, window);
    QFETCH(bool, readOnly);

    ScriptedMessenger msg;
    const BillModules modules;
    const std::unique_ptr<TStockBillWindow> w = makeWindow(window, readOnly);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(!w->HasBill());
    QDateTimeEdit* date = billDateOf(w.get());
    // The shown text is compared and not date(), since a QDateTimeEdit holds some date even when
    // it displays nothing. Trimming lets a display made of blanks pass as empty.
    QCOMPARE(date->text().trimmed(), QString());
    // The read-only rows end with the empty box; only the writable stock count goes on to start a
    // bill.
    if (readOnly)
        return;
    w->New();
    QCOMPARE(w->State(), int(TStockBillWindow::NewBill));
    QCOMPARE(date->date(), StockFixture::day());
    // The right date inside the box is not enough: it must also be displayed again after the blank
    // state.
    QVERIFY(!date->text().trimmed().isEmpty());
}

KORVANE_TEST_MAIN(tst_StockBillWindow)

} // namespace tst_StockBillWindow_unit
#include "tst_StockBillWindow.moc"
