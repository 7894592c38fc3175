// The commands the stock-room bill windows share, as each window shows them:
// its menus (操作, 查看 and the window's own), its tool bar with the
// separators between the groups, and the keys of the commands.
#include "stock/tests/StockFixture.h"

#include "stock/ui/frmExpenseBill.h"
#include "stock/ui/frmMaterialBill.h"
#include "stock/ui/frmTakeStock.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>
#include <memory>

namespace tst_StockBillWindow_unit {

namespace {

enum Window
{
    Expense,
    Purchase,
    Count
};

std::unique_ptr<TStockBillWindow> makeWindow(int window)
{
    switch (window) {
    case Expense:
        return std::make_unique<TfrmExpenseBill>(0, 1, false);
    case Purchase:
        return std::make_unique<TfrmMaterialBill>(0, TDM_Material::BuyIn, false);
    default:
        return std::make_unique<TfrmTakeStock>(0, false);
    }
}

// The texts of the actions, "|" for a separator.
QString texts(const QList<QAction*>& actions, bool buttons)
{
    QStringList all;
    for (const QAction* a : actions)
        all << (a->isSeparator() ? QStringLiteral("|") : buttons ? a->iconText() : a->text());
    return all.join(QLatin1Char(' '));
}

QMenu* menuOf(QMenuBar* bar, const QString& title)
{
    for (QAction* a : bar->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

} // namespace

class tst_StockBillWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commandsInMenusAndToolBar_data();
    void commandsInMenusAndToolBar();

private:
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

    const QString view =
        QStringLiteral("最前一条(&F) 上一条(&P) 下一条(&N) 最后一条(&L) | 转到(&T)... 查找(&F)");
    const QString moving = QStringLiteral("最前 上条 下条 最后 转到 查找");
    QTest::newRow("income and expense")
        << int(Expense) << QStringLiteral("操作(&W) 查看(&V)")
        << QStringLiteral("新建(&N) 保存(&S) 删除（&D） | 插入分路 删除分路 | 审核(&A) 作废(&B) 批量审核... "
                          "报表(&R) | 退出(&C)")
        << view
        << QStringLiteral("新建 保存 删除 | 插行 删行 | 审核 作废 报表 | ") + moving +
               QStringLiteral(" | 退出")
        << QStringLiteral("新建=Ctrl+N 保存=Ctrl+S 删除=Ctrl+Del 查找=Ctrl+F");
    QTest::newRow("stock bill")
        << int(Purchase) << QStringLiteral("操作(&W) 查看(&V) 选项(&O) 打印格式(&F)")
        << QStringLiteral("新建(&N) 保存(&S) 删除(&D) | 插入分路 删除分路 产品信息(&P) | 审核(&A) 作废(&B) | "
                          "打印预览(&V) 打印(&P) | 生成汇总数据 | 退出(&C)")
        << view
        << QStringLiteral("新建 保存 删除 | 插行 删行 产品 | 审核 作废 | ") + moving +
               QStringLiteral(" | 预览 打印 | 退出")
        << QStringLiteral("新建=Ctrl+N 保存=Ctrl+S 删除=Ctrl+Del 产品=F8 查找=Ctrl+F");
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
    for (const QAction* a : w->toolBar->actions())
        if (!a->shortcut().isEmpty())
            shortcuts << a->iconText() + QLatin1Char('=') + a->shortcut().toString();
    QCOMPARE(shortcuts.join(QLatin1Char(' ')), keys);
}

KORVANE_TEST_MAIN(tst_StockBillWindow)

} // namespace tst_StockBillWindow_unit
#include "tst_StockBillWindow.moc"
