// The card type windows: the list's delete and stop commands, the editors'
// refusals as the user meets them, the deposit modes and the category
// discounts through their grids.
#include "cards/ui/CardsWindows.h"
#include "cards/ui/fm_FundModeSetting.h"
#include "cards/ui/fm_ModifyCardTypeInfo.h"
#include "cards/ui/frmMemberCardTypeDiscountSet.h"
#include "cards/ui/frmMemberCardTypeEdit.h"
#include "cards/ui/frmMemberCardTypeList.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace tst_CardTypeWindows_unit {

using namespace AccountTest;

namespace {

// Saves a picture of a window as name.png when KORVANE_SHOT_DIR names a directory, and does
// nothing otherwise. A requested picture leaves the widget shown, so a test that needs a visible
// window must call show() itself.
void shot(QWidget* w, const char* name)
{
    // qgetenv gives an empty array for an unset variable, so unset and empty both skip the
    // picture.
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty()) {
        w->show();
        // Lets the pending show and layout events run, so the grab sees the window as laid out on
        // screen.
        QApplication::processEvents();
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
    }
}

// Writes a card type straight into the table, past the editor's checks, as an active type with
// discount 0.9 and rate 100. The result serves as the intCardTypeID of cards and discounts.
int newType(const QString& code, const QString& name, int saleType = 1)
{
    return insert(
        "insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsStop, decDiscount, decJFRate)"
        " values (?, ?, ?, 0, 0.9, 100)",
        {code, name, saleType});
}

// Finds a type by the code in column 0, so a test doesn't depend on the list's sort order. Each
// row must have an item there; -1 means the code is not listed.
int rowOf(QTableWidget* grid, const QString& code)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->text() == code)
            return r;
    return -1;
}

} // namespace

// Drives the real windows without a user: values are put into the widgets, dialogs are answered by
// the scripted messenger, and results are read from the widgets and the database. QtTest runs init
// and cleanup around each test function and around each data row, so no rows or messages carry
// over.
class tst_CardTypeWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void registeredAndOpened();
    void listDeleteAndStop();
    void timeEditorRefusesZeroRatio();
    void badNumbersRefused_data();
    void badNumbersRefused();
    void packageOffersItemsWithoutCategory();
    void packageEditorAndDepositModes();
    void discountWindow();

private:
    // Created first and deleted last, so it outlives the connection and the DAO.
    TestHome* m_home = nullptr;
    // Collects the messages and questions the windows raise and gives the scripted answers, so no
    // test waits for a click.
    ScriptedMessenger* m_msg = nullptr;
};

// The order matters: the DAO is bound to the connection that DMSys provides, so DMSys must exist
// first, and both must be ready before a test inserts rows or builds a window.
void tst_CardTypeWindows::init()
{
    m_home = new TestHome;
    m_msg = new ScriptedMessenger;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

// Tears down in the reverse order of init: the DAO goes before the DMSys whose connection it was
// bound to, and the home goes last.
void tst_CardTypeWindows::cleanup()
{
    delete dm_DAO;
    delete DMSys;
    delete m_msg;
    delete m_home;
    m_home = nullptr;
}

// Collects the openers that registration hands out, then runs each expected one and compares the
// title of the window that really appeared.
void tst_CardTypeWindows::registeredAndOpened()
{
    QMap<int, TWindowOpener> openers;
    RegisterCardsWindows([&](int id, TWindowOpener opener) { openers.insert(id, opener); });
    // Id and title are checked as a pair, so two openers registered under each other's id would
    // fail.
    for (const auto& [id, title] : {std::pair{308, "会员卡类型"}, std::pair{313, "会员卡类型折扣设置"}}) {
        QVERIFY(openers.contains(id));
        QString seen;
        // Must be queued before the opener runs, because a modal window blocks there until it is
        // closed. The zero timer fires inside the window's own event loop, notes the title and
        // closes it. If no modal window is active, seen stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                seen = w->windowTitle();
                w->close();
            }
        });
        TWindowRequest request{id, 1, {}};
        QVERIFY(openers.value(id)(request));
        QCOMPARE(seen, QString::fromUtf8(title));
    }
}

// Takes two types through the list: one refused deletion, one confirmed deletion, then stopping
// and resuming the type that is left.
void tst_CardTypeWindows::listDeleteAndStop()
{
    const int returned = newType("001", "金卡");
    const int lost = newType("002", "银卡");
    // Both cards have status 1 and differ only in the reason: a returned card (退卡) leaves its type
    // deletable, a lost one (挂失) keeps it in use.
    insert("insert into Member_CardInfo (intCardTypeID, intStatus, vhrStatusReason) values (?, 1, '退卡')",
           {returned});
    insert("insert into Member_CardInfo (intCardTypeID, intStatus, vhrStatusReason) values (?, 1, '挂失')",
           {lost});
    TfrmMemberCardTypeList w;
    QCOMPARE(w.Grid->rowCount(), 2);
    QCOMPARE(w.Grid->item(0, 2)->text(), QStringLiteral("金额"));
    shot(&w, "card-type-list");

    w.Grid->setCurrentCell(rowOf(w.Grid, "002"), 0);
    w.DeleteCurrent();
    QCOMPARE(m_msg->messages, QStringList{"该卡类型已经被使用，不能删除！"});
    // The use check comes before the confirmation, so a type in use is refused without a question.
    QVERIFY(m_msg->questions.isEmpty());

    // The comparisons below match the whole lists, so the earlier refusal has to be cleared first.
    m_msg->clear();
    m_msg->scriptAnswers({IMessenger::Yes});
    w.Grid->setCurrentCell(rowOf(w.Grid, "001"), 0);
    w.DeleteCurrent();
    QCOMPARE(m_msg->questions, QStringList{"是否确定要删除 金卡"});
    QCOMPARE(m_msg->messages, QStringList{"删除成功！"});
    QCOMPARE(w.Grid->rowCount(), 1);

    // Stopping hides the type until the stopped ones are shown; the same
    // command, now "启用", resumes it.
    QCOMPARE(w.actStop->text(), QStringLiteral("停用(&U)"));
    // No row is selected here: the command relies on the list keeping a current row after the
    // deletion.
    w.ToggleStopCurrent();
    QCOMPARE(w.Grid->rowCount(), 0);
    w.actShowStopped->setChecked(true);
    QCOMPARE(w.Grid->rowCount(), 1);
    QCOMPARE(w.actStop->text(), QStringLiteral("启用(&U)"));
    // The tool button's action has its own text, without the shortcut letter, and must switch
    // together with the menu action.
    QCOMPARE(w.actStopTool->text(), QStringLiteral("启用"));
    QCOMPARE(w.Grid->item(0, 7)->text(), QStringLiteral("停用"));
    w.ToggleStopCurrent();
    // With the box checked the list holds stopped types only, not both kinds, so the resumed type
    // disappears from it until the box is unchecked.
    QCOMPARE(w.Grid->rowCount(), 0);
    w.actShowStopped->setChecked(false);
    QCOMPARE(w.Grid->rowCount(), 1);
}

// Opens the editor with id 0 for a new type and sale type 2 for a time card. A refused save must
// keep the window, the typed values and the empty table; a corrected one must store exactly one
// type.
void tst_CardTypeWindows::timeEditorRefusesZeroRatio()
{
    TfrmMemberCardTypeEdit w(0, 2);
    QCOMPARE(w.windowTitle(), QStringLiteral("次卡类型设置"));
    // isHidden is true only for a widget hidden explicitly. isVisible would be false for each
    // child here, as the window is not shown yet.
    QVERIFY(w.edJFRate->isHidden());
    QVERIFY(w.cbWithdrawal->isHidden());
    QCOMPARE(w.edTimeMoney->text(), QStringLiteral("100.00"));
    QCOMPARE(w.edTimeRate->text(), QStringLiteral("10"));
    // Shown in every run, not just when pictures are taken: the visibility check after the refusal
    // would otherwise fail.
    w.show();
    shot(&w, "card-type-time-editor");
    w.edName->setText("十次卡");
    w.edTimeMoney->setText("0");
    w.btnOK->click();
    QCOMPARE(m_msg->messages, QStringList{"次数比的金额无效,请重新输入!"});
    QVERIFY(w.isVisible());
    // The refusal puts the focus on the field to correct.
    QCOMPARE(w.focusWidget(), w.edTimeMoney);
    QCOMPARE(w.edName->text(), QStringLiteral("十次卡")); // the entered values stay
    QCOMPARE(scalar("select count(*) from Member_CardType").toInt(), 0);

    m_msg->clear();
    w.edTimeMoney->setText("100");
    w.btnApply->click(); // saves and starts the next new type
    QVERIFY(m_msg->messages.isEmpty());
    QCOMPARE(scalar("select count(*) from Member_CardType").toInt(), 1);
    QCOMPARE(w.edName->text(), QString());
    // The saved type took 001, so the next new one is offered 002.
    QCOMPARE(w.edCode->text(), QStringLiteral("002"));

    TfrmMemberCardTypeEdit money(0, 1);
    QCOMPARE(money.windowTitle(), QStringLiteral("金额卡类型设置"));
    QVERIFY(money.edTimeMoney->isHidden());
    shot(&money, "card-type-money-editor");
}

// Follows a package type from its opening split to its deposit modes. The modes need the id of a
// saved type, so the editor part must succeed first.
void tst_CardTypeWindows::packageEditorAndDepositModes()
{
    const int cat =
        insert("insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped)"
               " values (3, 2, '01', '美容', 0, 0)");
    insert("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType, bitIsStop, decOutPrice)"
           " values ('0001', '面部护理', 1, ?, 0, 30)",
           {cat});
    Tfm_ModifyCardTypeInfo w(0);
    QCOMPARE(w.windowTitle(), QStringLiteral("新增套餐卡类型"));
    // Deposit modes belong to a stored type, so the button stays off until SaveCardType succeeds
    // below.
    QVERIFY(!w.btnFundModes->isEnabled());
    w.edName->setText("套餐卡");
    w.edPaid->setText("1000");
    w.edGift->setText("200");
    // setText doesn't emit textEdited, which Qt sends only for user edits, so the test emits it to
    // stand for typing.
    emit w.edPaid->textEdited("1000");
    w.AddCurrentItem();
    QCOMPARE(w.gridItems->rowCount(), 1);
    // The only item has moved to the package, so nothing is left to add.
    QVERIFY(!w.btnAdd->isEnabled());
    // Columns 3 and 4 hold the ratio, here 10 times for 300; column 5 holds the opening times and
    // column 6 the resulting account money.
    w.gridItems->item(0, 3)->setText("10");
    w.gridItems->item(0, 4)->setText("300");
    w.gridItems->item(0, 5)->setText("10");
    QCOMPARE(w.gridItems->item(0, 6)->text(), QStringLiteral("300.00"));
    // 1000 paid plus 200 gift, less 300 for the item, leaves 900 as stored value.
    QCOMPARE(w.edStoredValue->text(), QStringLiteral("900.00"));
    shot(&w, "package-card-type-editor");

    // A refused line keeps the old value.
    w.gridItems->item(0, 5)->setText("-1");
    QCOMPARE(m_msg->messages, QStringList{"项目开卡充值次数不能小于 0"});
    QCOMPARE(w.gridItems->item(0, 5)->text(), QStringLiteral("10"));

    m_msg->clear();
    w.gridItems->item(0, 5)->setText("50");
    // 50 times at 300 per 10 cost 1500, and 1200 - 1500 = -300. The grid lets the split go
    // negative while editing; only the save refuses it.
    QCOMPARE(w.edStoredValue->text(), QStringLiteral("-300.00"));
    QVERIFY(!w.SaveCardType());
    QCOMPARE(m_msg->messages, QStringList{"开卡储值账户存款额不能小于 0,请对开卡存款总额做相应调整"});
    w.gridItems->item(0, 5)->setText("10");
    QVERIFY(w.SaveCardType());
    QVERIFY(w.btnFundModes->isEnabled());

    // The deposit modes of the saved type.
    m_msg->clear();
    Tfm_FundModeSetting modes;
    // The given caption fixes the card type, which is why the type box is disabled.
    modes.Open(w.Data().record.id, false, "01:套餐卡");
    QVERIFY(!modes.cbCardType->isEnabled());
    QVERIFY(!modes.btnDeleteMode->isEnabled());
    modes.btnAddMode->click();
    QCOMPARE(m_msg->messages, QStringList{"未设置新增存款模式名称"});
    m_msg->scriptAnswers({IMessenger::Yes});
    modes.edNewName->setText("千元套餐");
    modes.btnAddMode->click();
    QCOMPARE(modes.cbMode->currentText(), QStringLiteral("001:千元套餐"));
    modes.edPaid->setText("900");
    emit modes.edPaid->textEdited("900");
    modes.edGift->setText("100");
    emit modes.edGift->textEdited("100");
    modes.gridItems->item(0, 5)->setText("10");
    QCOMPARE(modes.gridItems->item(0, 6)->text(), QStringLiteral("300.00"));
    // 900 paid plus 100 gift less 300 for the item gives 700.
    QCOMPARE(modes.edStoredValue->text(), QStringLiteral("700.00"));
    QVERIFY(modes.Data().dirty());
    shot(&modes, "deposit-modes");
    // Closing a changed mode asks; No keeps the window.
    m_msg->scriptAnswers({IMessenger::No});
    // The window must be visible first, or the check after the exit button would prove nothing.
    modes.show();
    modes.btnExit->click();
    QVERIFY(modes.isVisible());
    m_msg->scriptAnswers({IMessenger::Yes});
    modes.SaveChanges();
    QVERIFY(!modes.Data().dirty());
    // decFundMoney holds the paid part alone, without the gift of 100.
    QCOMPARE(moneyAt("select decFundMoney from CardType_FundMode"), M("900"));
}

// Each cell edit is stored at once, with no save command, so the test compares grid and table
// after the edits.
void tst_CardTypeWindows::discountWindow()
{
    const int type = newType("001", "金卡");
    newType("002", "银卡");
    // The parent id decides the tab: categories under 3 appear on the first tab, those under 4 on
    // the second.
    const int hair =
        insert("insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped)"
               " values (3, 2, '01', '美发', 0, 0)");
    insert("insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped)"
           " values (4, 2, '01', '洗发水', 0, 0)");
    TfrmMemberCardTypeDiscountSet w;
    QCOMPARE(w.gridTypes->rowCount(), 2);
    QCOMPARE(w.lblTitle->text(), QStringLiteral("卡类型－＞服务分类折扣设置"));
    QCOMPARE(w.gridLines->rowCount(), 1);
    w.gridLines->item(0, 1)->setText("0.85");
    m_msg->scriptAnswers({IMessenger::Yes});
    w.ClearLine(0);
    QCOMPARE(m_msg->questionTitles, QStringList{"提示"});
    QCOMPARE(m_msg->questions, QStringList{"是否要清除设置?"});
    QCOMPARE(w.gridLines->item(0, 1)->text(), QString());
    w.gridLines->item(0, 1)->setText("0.9");
    // Setting, clearing and setting again must leave one row, belonging to the first card type.
    QCOMPARE(
        scalar("select count(*) from Member_CardTypeDiscountSet where intCardTypeID=? and intItemTypeID=?",
               {type, hair})
            .toInt(),
        1);
    QCOMPARE(moneyAt("select decDiscount from Member_CardTypeDiscountSet"), M("0.9"));
    // Text that is no number is refused; the stored setting stays.
    w.gridLines->item(0, 1)->setText("abc");
    QCOMPARE(m_msg->messages.last(), QStringLiteral("“折扣(0.01~1)”必须是有效的数字."));
    QCOMPARE(w.gridLines->item(0, 1)->text(), QStringLiteral("0.90"));
    QCOMPARE(moneyAt("select decDiscount from Member_CardTypeDiscountSet"), M("0.9"));
    w.gridLines->item(0, 1)->setText("1.50");
    // Unlike text that is no number, a number above 1 is accepted without a refusal and becomes
    // 1.00.
    QCOMPARE(w.gridLines->item(0, 1)->text(), QStringLiteral("1.00"));
    shot(&w, "card-type-discounts");

    // The second tab lists product categories; the other type has no rows.
    w.SelectTab(1);
    QCOMPARE(w.lblTitle->text(), QStringLiteral("卡类型－＞商品分类折扣设置"));
    QCOMPARE(w.gridLines->item(0, 0)->text(), QStringLiteral("洗发水"));
    w.SelectCardType(1);
    w.SelectTab(0);
    // The 1.00 set above belongs to the first type, so the second type shows an empty cell for the
    // same category.
    QCOMPARE(w.gridLines->item(0, 1)->text(), QString());
}

// Crosses three fields with three bad inputs and adds the upper limits, which differ by field, and
// the minimum balance.
void tst_CardTypeWindows::badNumbersRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // All digits, yet expected to be refused as no valid number instead of as too large.
    const QString tooLong(10000, QChar('7'));
    const QList<std::pair<QString, QString>> fields = {
        {"edTimeMoney", "次数比(元)"}, {"edTimeRate", "次数比(次)"}, {"edBaseValue", "卡面值"}};
    for (const auto& [field, caption] : fields) {
        QTest::newRow(qPrintable(field + " letters")) << field << "abc"
                                                      << "“" + caption + "”必须是有效的数字.";
        QTest::newRow(qPrintable(field + " -5")) << field << "-5"
                                                 << "“" + caption + "”不能小于0.";
        QTest::newRow(qPrintable(field + " 10000 chars"))
            << field << tooLong << "“" + caption + "”必须是有效的数字.";
    }
    QTest::newRow("edTimeMoney 1e17") << "edTimeMoney"
                                      << "99999999999999999"
                                      << "“次数比(元)”不能大于99999999.99.";
    QTest::newRow("edTimeRate 1e17") << "edTimeRate"
                                     << "99999999999999999"
                                     << "“次数比(次)”不能大于99999.";
    QTest::newRow("edMinimum letters") << "edMinimum"
                                       << "x1"
                                       << "“最小余额”必须是有效的数字.";
}

// The name is filled in so that only the tested field can cause the refusal. Apply must give that
// single message and write nothing.
void tst_CardTypeWindows::badNumbersRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TfrmMemberCardTypeEdit w(0, 2);
    w.edName->setText("十次卡");
    // A field name not listed falls through to edMinimum, so a data row for another field needs
    // its own branch here.
    QLineEdit* edit = field == "edTimeMoney"   ? w.edTimeMoney
                      : field == "edTimeRate"  ? w.edTimeRate
                      : field == "edBaseValue" ? w.edBaseValue
                                               : w.edMinimum;
    edit->setText(typed);
    QVERIFY(!w.Apply());
    QCOMPARE(m_msg->messages, QStringList(message));
    QCOMPARE(scalar("select count(*) from Member_CardType").toInt(), 0);
}

// Category 0 and category null must both be offered; the stopped third item must not, which leaves
// two.
void tst_CardTypeWindows::packageOffersItemsWithoutCategory()
{
    // A new shop: services and products without categories yet.
    insert("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType, bitIsStop, decOutPrice)"
           " values ('0001', '洗剪吹', 0, 0, 0, 30), ('0002', '洗发水', 1, null, 0, 50),"
           " ('0003', '停用的', 0, 0, 1, 10)");
    Tfm_ModifyCardTypeInfo w(0);
    QCOMPARE(w.gridAddable->rowCount(), 2);
    QCOMPARE(w.lblAddableCount->text(), QStringLiteral("项目数：2"));
    QStringList names;
    // Collects the text of every filled cell, so the check doesn't depend on the column. item() is
    // null for a cell that was never set.
    for (int r = 0; r < w.gridAddable->rowCount(); ++r)
        for (int c = 0; c < w.gridAddable->columnCount(); ++c)
            if (w.gridAddable->item(r, c))
                names << w.gridAddable->item(r, c)->text();
    // Items are offered as "code:name".
    QVERIFY2(names.contains("0001:洗剪吹") && names.contains("0002:洗发水"), qPrintable(names.join('|')));
}

KORVANE_TEST_MAIN(tst_CardTypeWindows)

} // namespace tst_CardTypeWindows_unit
#include "tst_CardTypeWindows.moc"
