// Money in the windows' grids reads as money ("50.00"), in windows opened as
// the operator opens them, on a small database of the shop.
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/ui/MoneyDelegate.h"
#include "core/ui/fQueryList.h"
#include "shell/tests/OfferedWindows.h"
#include "shell/tests/StartedProgram.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace tst_MoneyColumns_unit {

namespace {

// The first shown row's cell under the column titled so (a two-level
// title ends with it) in any grid of the window; an invalid index while
// no grid shows such a row.
QPair<QAbstractItemView*, QModelIndex> cellUnder(QWidget* window, const QString& caption)
{
    // Takes the first match over all the views. Views that are no table, have no model or have no
    // rows yet are passed over, which lets the caller ask again until the rows are there.
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        auto* table = qobject_cast<QTableView*>(view);
        const QAbstractItemModel* model = view->model();
        if (!table || !model || model->rowCount() == 0)
            continue;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            // The bar is part of the match: "金额" finds a title ending in "|金额" but not a longer
            // word that merely ends with the same characters. Hidden columns do not count.
            if (table->isColumnHidden(c) || (title != caption && !title.endsWith('|' + caption)))
                continue;
            return {view, model->index(0, c)};
        }
    }
    // The caller tells this from a hit by the index alone, so the view must not be used before the
    // index is checked.
    return {nullptr, QModelIndex()};
}

} // namespace

// Opening a window may block until it is closed, so the test looks at it from a timer that is
// started beforehand.
class tst_MoneyColumns : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void moneyCellsReadAsMoney_data();
    void moneyCellsReadAsMoney();

private:
    std::unique_ptr<StartedProgram> m_program;
};

// Qt Test calls this before each data row, so every row opens its window in a newly started
// program.
void tst_MoneyColumns::init()
{
    m_program = std::make_unique<StartedProgram>();
    QVERIFY(m_program->Start());
}

void tst_MoneyColumns::cleanup()
{
    m_program.reset();
}

void tst_MoneyColumns::moneyCellsReadAsMoney_data()
{
    // The number the window is opened by, which is also the only right the operator is logged in
    // with.
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("seed"); // statements run before the window opens
    QTest::addColumn<QString>("caption");  // the money column's title
    QTest::addColumn<QString>("typed");    // typed into the cell first, when given
    QTest::addColumn<QString>("shown");

    // The entry below belongs to this bill through intBillID 1. One piece at 50 makes a total of
    // 50, so price and money columns both must read "50.00".
    const QString bill =
        "INSERT INTO Material_Bill (intID, intBillType, vhrBillCode, dtmBillDate, intBackOut, "
        "vhrCustomOwnerName) VALUES (1, 1, 'CG1', '2026-01-05 10:00:00', 0, '甲厂')";
    const QString entry = "INSERT INTO Material_BillEntry (intBillID, vhrMaterialCode, vhrMaterialName, "
                          "decAmount, decPrice, decTotal) VALUES (1, 'P1', '洗发水', 1, 50, 50)";
    // Price and cost differ on purpose of the check: a cell filled from the cost would read 30,
    // not 50.
    const QString product =
        "INSERT INTO ProductItem (vhrCode, vhrName, intDataType, bitIsStop, vhrShortCode, "
        "decOutPrice, decCost) VALUES ('P1', '洗发水', 1, 0, 'XFS', 50, 30)";
    QTest::newRow("stock entries: price") << 411 << QStringList{bill, entry} << "单价"
                                          << ""
                                          << "50.00";
    QTest::newRow("stock entries: money") << 411 << QStringList{bill, entry} << "金额"
                                          << ""
                                          << "50.00";
    QTest::newRow("stock totals: money") << 412 << QStringList{bill, entry} << "金额"
                                         << ""
                                         << "50.00";
    QTest::newRow("product list: price") << 402 << QStringList{product} << "零售价"
                                         << ""
                                         << "50.00";
    QTest::newRow("card type list: least balance")
        << 308
        << QStringList{"INSERT INTO Member_CardType (vhrCode, vhrName, intSaleType, decAccountMinimumMoney) "
                       "VALUES ('01', '金卡', 1, 50)"}
        << "最小余额"
        << ""
        << "50.00";
    QTest::newRow("wage items: amount")
        << 204
        << QStringList{"INSERT INTO WageItem (vhrCode, vhrName, decMoney, intIsAdd, intShowNO, bitIsStop) "
                       "VALUES ('01', '全勤奖', 50, 1, 1, 0)"}
        << "金额"
        << ""
        << "50.00";
    // The balance sits in the account, not in the member's row; the two are joined by the account
    // number 7.
    QTest::newRow("member list: credit balance")
        << 301
        << QStringList{"INSERT INTO Member_Account (intID, intType, decMoneySurplus) VALUES (7, 10, 50)",
                       "INSERT INTO Member_Info (vhrCode, vhrName, intIsDel, intMemberCreditAccountID) "
                       "VALUES ('M1', '张三', 0, 7)"}
        << "挂账余额"
        << ""
        << "50.00";
    // Nothing is seeded: the window must offer a row of its own to type into. The typed "50" has
    // to be shown as "50.00".
    QTest::newRow("expense bill: typed amount") << 601 << QStringList{} << "金额"
                                                << "50"
                                                << "50.00";
}

void tst_MoneyColumns::moneyCellsReadAsMoney()
{
    QFETCH(int, id);
    QFETCH(QStringList, seed);
    QFETCH(QString, caption);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    for (const QString& statement : seed)
        TestSql::exec(statement);
    LogInWithRightsTo({{id, QString()}});

    // Remembers what was on the screen, so that the timer can tell the newly opened window from
    // the program's others.
    QList<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before << w;
    QString got;
    bool done = false;
    // Counts only the ticks at which the window was there but the cell was not. At the 150th,
    // about 3 seconds at 20 ms each, the waiting ends, the window is closed and the empty result
    // fails the comparison.
    int ticks = 0;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        // A modal window comes first. Failing that, it is a visible top-level window that was not
        // there before; the type check leaves out dialogs, popups and tool tips.
        QWidget* window = QApplication::activeModalWidget();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!window && w->isVisible() && !before.contains(w) && w->windowType() == Qt::Window)
                window = w;
        if (!window)
            return;
        // A list is looked at once it has loaded, never from inside its
        // loading.
        if (auto* list = qobject_cast<TfQueryList*>(window); list && !list->IsLoaded())
            return;
        const auto [view, cell] = cellUnder(window, caption);
        // The window loads its rows once it is shown: wait for them.
        if (!cell.isValid() && ++ticks < 150)
            return;
        // Stopped before the window is touched, so that an event loop run from inside the steps
        // below cannot enter this lambda again.
        poll.stop();
        if (cell.isValid()) {
            if (!typed.isEmpty())
                QVERIFY(view->model()->setData(cell, typed));
            // Kept for later: the comparison waits until the window is closed, so a wrong text
            // does not leave it open.
            got = GridCellText(view, cell);
            // Brings the column into the picture. The picture's name uses the row's tag up to the
            // colon: "wage items: amount" gives money-204-wage-items.png.
            view->scrollTo(cell);
            // KORVANE_SCREENSHOTS=folder keeps a picture of each window.
            if (const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !shots.isEmpty())
                window->grab().save(QStringLiteral("%1/money-%2-%3.png")
                                        .arg(shots)
                                        .arg(id)
                                        .arg(QString::fromLatin1(QTest::currentDataTag())
                                                 .section(':', 0, 0)
                                                 .replace(' ', '-')));
            if (!typed.isEmpty()) // what was typed is kept as typed
                QCOMPARE(cell.data(Qt::EditRole).toString(), typed);
        }
        done = true;
        // Set before closing, since a window may ask a question on its way out and nobody is there
        // to answer it.
        m_program->Messages().setDefaultAnswer(IMessenger::No);
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    });
    // Must run before OpenWindow: for a modal window that call returns only after the timer has
    // closed it.
    poll.start();
    QString message;
    QVERIFY2(dmSystemWin->OpenWindow(id, message), qPrintable(message));
    // For a window that is not modal OpenWindow returns at once, and the timer does its work
    // during this wait.
    QTRY_VERIFY(done);
    QCOMPARE(got, shown);
}

KORVANE_TEST_SCREEN(tst_MoneyColumns, 1024, 768)
KORVANE_TEST_MAIN(tst_MoneyColumns)

} // namespace tst_MoneyColumns_unit

#include "tst_MoneyColumns.moc"
