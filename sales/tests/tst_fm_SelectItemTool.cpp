// The item picker: finding an item by its short code as the cashier types,
// and what the entry frame does with the answer.
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "sales/SelectItemModel.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/fm_SelectItemTool.h"
#include "sales/ui/frm_SvrItemInput.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_fm_SelectItemTool_unit {

using namespace AccountTest;
using namespace SaleTest;

namespace {

// Runs the action on the picker once it shows modally.
std::unique_ptr<QTimer> whenPickerShows(std::function<void(Tfm_SelectItemTool*)> action)
{
    // PickItem() blocks in its own modal loop, so the picker can only be driven from a timer that
    // fires inside that loop. Call this before the picker opens and keep the returned timer until
    // it has closed; destroying it earlier ends the polling.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, action] {
        if (auto* dialog = qobject_cast<Tfm_SelectItemTool*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, so that a later tick which still finds the dialog
            // open cannot run the action a second time.
            t->stop();
            action(dialog);
        }
    });
    t->start();
    return timer;
}

// The codes in row order, so that comparisons check the sorting as well as the filtering.
QStringList shownCodes(const TSelectItemModel& m)
{
    QStringList codes;
    for (int row = 0; row < m.rowCount(); ++row)
        codes << m.ItemAt(row).code;
    return codes;
}

} // namespace

// Drives the picker at three depths: its model alone in search(), its window with real key clicks
// in keysOfTheWindow(), and the whole way from a letter in the entries grid to a new entry. Every
// test starts from the items that init() stores.
class tst_fm_SelectItemTool : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void search_data();
    void search();
    void keysOfTheWindow_data();
    void keysOfTheWindow();
    void letterInTheEntriesGridAddsThePickedItem();
    void deleteAsksFirst();

private:
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_msg = nullptr;
    int m_bt = 0;
};

void tst_fm_SelectItemTool::init()
{
    m_home = new TestHome;
    m_msg = new ScriptedMessenger;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    const int unit = baseData("次");
    // The ID is kept because the grid tests compare an entry with it and add the item directly.
    m_bt = item("001", "补烫", 0, 80, "BT", 0, 0, unit);
    item("002", "编发烫", 0, 120, "bft", 0, QVariant(), unit); // lower case, intNotSell empty
    item("003", "短烫", 0, 90, "DBT");
    // Its short code contains BT but does not begin with it, so it tells a match anywhere from a
    // match at the start.
    item("004", "停用补烫", 0, 50, "BT", 1);
    // Like 004 it has a short code that would match "B" and "BT", so its absence from the expected
    // lists shows that the flag filters it out.
    item("005", "不外卖补烫", 0, 50, "BTX", 0, 1);
    item("101", "补水霜", 1, 60, "BSS");
    item("102", "保湿乳", 1, 30, "BSR");
    item("103", "发蜡", 1, 25, "FL-2");
    fm_SelectItemTool = new Tfm_SelectItemTool;
    fm_SelectItemTool->SetConnection(DMSys->Connection());
}

// Takes things down in the reverse order of init(): the picker and dm_DAO hold the connection that
// DMSys gave them, so they go before DMSys.
void tst_fm_SelectItemTool::cleanup()
{
    delete fm_SelectItemTool;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_msg;
    delete m_home;
}

void tst_fm_SelectItemTool::search_data()
{
    // The picker counts types from 1: 1 finds the items stored with type 0 in init(), and 2 those
    // stored with type 1.
    QTest::addColumn<int>("itemType");
    QTest::addColumn<QString>("keys"); // '<' is Backspace
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("codes");

    // The order follows the short code without regard to case: bft, BT, DBT gives 002, 001, 003.
    // Sorting by item code would put 001 first, and a case-sensitive sort would put bft last.
    QTest::newRow("B") << 1 << "B"
                       << "B" << QStringList{"002", "001", "003"};
    QTest::newRow("B then T") << 1 << "BT"
                              << "BT" << QStringList{"001", "003"};
    QTest::newRow("lower case") << 1 << "bt"
                                << "BT" << QStringList{"001", "003"};
    QTest::newRow("anywhere in the code") << 1 << "F"
                                          << "F" << QStringList{"002"};
    QTest::newRow("products only") << 2 << "B"
                                   << "B" << QStringList{"102", "101"};
    QTest::newRow("dash and digit") << 2 << "L-2"
                                    << "L-2" << QStringList{"103"};
    // The star, the slash and the space are dropped, which leaves "SS". That matches BSS but not
    // BSR.
    QTest::newRow("other characters are not typed") << 2 << "S*S/ "
                                                    << "SS" << QStringList{"101"};
    // An empty search is no filter on the short code, so the services come back just as they do
    // for "B", which each of them contains.
    QTest::newRow("backspace to empty shows the type") << 1 << "BT<<"
                                                       << "" << QStringList{"002", "001", "003"};
    QTest::newRow("backspace on empty") << 1 << "<<<"
                                        << "" << QStringList{"002", "001", "003"};
    // A letter that leads to no match is still kept in the search text, so the cashier sees why
    // the list is empty and can take it back.
    QTest::newRow("nothing found") << 1 << "BQ"
                                   << "BQ" << QStringList{};
}

void tst_fm_SelectItemTool::search()
{
    QFETCH(int, itemType);
    QFETCH(QString, keys);
    QFETCH(QString, search);
    QFETCH(QStringList, codes);

    TSelectItemModel& m = *fm_SelectItemTool->Model();
    // A null character starts with an empty search, so the expected text comes from the typed keys
    // alone.
    m.StartSearch(QChar(), itemType);
    for (QChar c : keys) {
        if (c == QLatin1Char('<'))
            m.Backspace();
        else
            m.TypeChar(c);
    }
    QCOMPARE(m.SearchText(), search);
    QCOMPARE(shownCodes(m), codes);
}

void tst_fm_SelectItemTool::keysOfTheWindow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("chosenCode"); // empty: nothing chosen

    // The window opens with B already typed, so "T" makes the search BT and the list 001, 003.
    QTest::newRow("Enter takes the first") << "T" << QList<int>{Qt::Key_Return} << "001";
    QTest::newRow("Down and Space") << "T" << QList<int>{Qt::Key_Down, Qt::Key_Space} << "003";
    // The second Down has no row left in the list of two, so the selection stays on 003 and does
    // not wrap round to 001.
    QTest::newRow("Down past the end")
        << "T" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter} << "003";
    // Nothing is typed after the opening B, so the list is 002, 001, 003, and Up stays on its
    // first row.
    QTest::newRow("Up from the first") << "" << QList<int>{Qt::Key_Up, Qt::Key_Return} << "002";
    QTest::newRow("Esc") << "T" << QList<int>{Qt::Key_Escape} << "";
    QTest::newRow("Enter on an empty list") << "Q" << QList<int>{Qt::Key_Return} << "";
}

void tst_fm_SelectItemTool::keysOfTheWindow()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(QString, chosenCode);

    QString caption;
    QString label;
    auto timer = whenPickerShows([&](Tfm_SelectItemTool* dlg) {
        caption = dlg->windowTitle();
        for (QChar c : typed)
            QTest::keyClick(dlg, c.toLatin1());
        // Read before the remaining keys are sent, since Enter or Esc ends the dialog.
        label = dlg->findChild<QLabel*>("StaticText_PYCode")->text();
        for (int key : keys)
            QTest::keyClick(dlg, Qt::Key(key));
    });
    // Opened with a small b on purpose: the label must show a capital B.
    const int chosen = fm_SelectItemTool->PickItem(QLatin1Char('b'), 1);
    QCOMPARE(caption, QString("选择项目"));
    QCOMPARE(label, QString("输入拼音简码 B") + typed);
    // IDs are given out by the database, so the expected one is looked up by code. PickItem()
    // answers 0 when nothing was chosen.
    const int expected = chosenCode.isEmpty()
                             ? 0
                             : scalar("select intID from ProductItem where vhrCode=?", {chosenCode}).toInt();
    QCOMPARE(chosen, expected);
}

void tst_fm_SelectItemTool::letterInTheEntriesGridAddsThePickedItem()
{
    Tfrm_SvrItemInput frame;
    frame.resize(900, 300);
    frame.SetConnection(DMSys->Connection());
    frame.LoadBill(0);
    frame.show();
    // The grid needs a shown window before it can take the focus and the key clicks.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.Grid()->setFocus();

    // Esc adds nothing.
    {
        // The key click does not return until the picker has closed, so the timer has to be
        // running first. The block ends this timer before the next one is made.
        auto timer = whenPickerShows([](Tfm_SelectItemTool* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
        QTest::keyClick(frame.Grid(), Qt::Key_B);
    }
    QCOMPARE(frame.Model()->rowCount(), 0);

    // "B", "T" and Enter add the first item found.
    {
        auto timer = whenPickerShows([](Tfm_SelectItemTool* dlg) {
            QTest::keyClick(dlg, Qt::Key_T);
            QTest::keyClick(dlg, Qt::Key_Return);
        });
        QTest::keyClick(frame.Grid(), Qt::Key_B);
    }
    QCOMPARE(frame.Model()->rowCount(), 1);
    // BT finds 001 and 003, and Enter takes the first, which is the item whose ID init() kept.
    QCOMPARE(frame.Model()->Entry(0).intItemID, m_bt);
    QCOMPARE(frame.Model()->Entry(0).decPrice.toString(), QString("80.00"));
    QCOMPARE(frame.Model()->Entry(0).vhrUnitName, QString("次"));

    // Read-only entries open no picker.
    frame.Model()->Post();
    // No timer is running from here on, because no picker is expected to open.
    frame.SetEntriesReadOnly(true);
    QTest::keyClick(frame.Grid(), Qt::Key_B);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(frame.Model()->rowCount(), 1);
}

void tst_fm_SelectItemTool::deleteAsksFirst()
{
    Tfrm_SvrItemInput frame;
    frame.SetConnection(DMSys->Connection());
    frame.LoadBill(0);
    frame.AddItem(m_bt);
    frame.Model()->Post();
    // The answer has to be in place before the call, since the question is asked and answered
    // inside DeleteCurrentEntry().
    m_msg->scriptAnswers({IMessenger::No});
    frame.DeleteCurrentEntry();
    QCOMPARE(m_msg->questions, QStringList{"确定删除当前消费项目 ?"});
    QCOMPARE(frame.Model()->rowCount(), 1);
    m_msg->scriptAnswers({IMessenger::Yes});
    frame.DeleteCurrentEntry();
    QCOMPARE(frame.Model()->rowCount(), 0);
    QVERIFY(!frame.HasEntries());
}

KORVANE_TEST_MAIN(tst_fm_SelectItemTool)

} // namespace tst_fm_SelectItemTool_unit
#include "tst_fm_SelectItemTool.moc"
