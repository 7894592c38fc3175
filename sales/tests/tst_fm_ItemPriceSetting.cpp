// The item prices: the cells and their grey fallbacks, every edit written
// at once, the member price taking the card-type prices along, the
// initialising commands and window 107 with its option.
#include "core/DM_BaseData.h"
#include "core/dm_DAO.h"
#include "sales/ItemPriceTable.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/SalesWindows.h"
#include "sales/ui/fm_ItemPriceSetting.h"

#include "core/testsupport/TestRegistry.h"
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace tst_fm_ItemPriceSetting_unit {

using SaleTest::insert;

// Exercises the price table model directly and then the window around it, and compares the cells
// with the rows left in Item_PriceSet. price() writes to the database behind the model, so Load()
// has to follow before such a price shows in a cell. In the stored rows type 1 is the base price,
// type 2 the member price and type 3 the price of a card type. A cell without a row of its own
// falls back to another price, which cell() recognises by the grey text.
class tst_fm_ItemPriceSetting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void memberPriceTakesCardTypePricesAlong();
    void cellsAndFallbacks();
    void initialisingCommands_data();
    void initialisingCommands();
    void window107KeepsTheOption();

private:
    // A price of the item in a category.
    void price(int category, int type, int cardType, double value, int item = 0);
    QString cell(int item, int column, bool* grey = nullptr) const;
    QStringList stored() const;
    int column(int cardType) const;

    std::unique_ptr<SaleFixture> m_fx;
    std::unique_ptr<TItemPriceTable> m_table;
    int m_cut = 0;
    int m_gold = 0;
    int m_silver = 0;
    int m_stopped = 0;
};

void tst_fm_ItemPriceSetting::init()
{
    // DMSys is used below without being created here, so the fixture has to come first.
    m_fx = std::make_unique<SaleFixture>();
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    const int hair = SaleTest::baseData("美发", 3);
    m_cut = SaleTest::item("001", "剪发", 0, 100, "JF", 0, 0, 0, hair);
    // The retail price of 0 makes 烫发 the item that has nothing to fall back to.
    SaleTest::item("002", "烫发", 0, 0, "TF", 0, 0, 0, hair);
    SaleTest::item("101", "洗发水", 1, 60);
    // The last argument marks the item as stopped, so it must not appear as a row of the services
    // tab.
    SaleTest::item("003", "停用项目", 0, 50, "", 1);
    m_gold = insert("insert into Member_CardType (vhrCode, vhrName) values ('01', '金卡')");
    m_silver = insert("insert into Member_CardType (vhrCode, vhrName) values ('02', '银卡')");
    m_stopped = insert("insert into Member_CardType (vhrCode, vhrName, intIsStop) values ('03', '旧卡', 1)");
    m_table = std::make_unique<TItemPriceTable>(DMSys->Connection());
}

void tst_fm_ItemPriceSetting::cleanup()
{
    // The table and dm_DAO both work on the connection taken from DMSys, so they go before the
    // fixture does.
    m_table.reset();
    delete dm_DAO;
    dm_DAO = nullptr;
    m_fx.reset();
}

// Item 0, the default, stands for 剪发. Base and member prices are stored with card type 0.
void tst_fm_ItemPriceSetting::price(int category, int type, int cardType, double value, int item)
{
    TestSql::exec("insert into Item_PriceSet (intItemID, intPriceCate, intPriceType, intCardTypeID, decPrice)"
                  " values (?, ?, ?, ?, ?)",
                  {item ? item : m_cut, category, type, cardType, value});
}

QString tst_fm_ItemPriceSetting::cell(int item, int column, bool* grey) const
{
    const QModelIndex at = m_table->index(m_table->RowOfItem(item), column);
    // Grey means exactly Qt::gray in the foreground role. Another shade would count here as a
    // price of the item's own.
    if (grey)
        *grey = m_table->data(at, Qt::ForegroundRole).value<QColor>() == QColor(Qt::gray);
    return m_table->data(at).toString();
}

QStringList tst_fm_ItemPriceSetting::stored() const
{
    // A row comes back as its five fields joined with bars, for example 1|2|3|5|60 for item 1,
    // category 2, type 3, card type 5 and the price 60. The order leaves out the item, which is
    // enough while the stored prices belong to one item.
    return SaleFixture::rows("select intItemID, intPriceCate, intPriceType, intCardTypeID, decPrice"
                             " from Item_PriceSet order by intPriceCate, intPriceType, intCardTypeID");
}

int tst_fm_ItemPriceSetting::column(int cardType) const
{
    // Card-type columns are found by their field name, because their position depends on which
    // card types were loaded. The result is -1 for a type without a column.
    for (int c = 0; c < m_table->columnCount(); ++c)
        if (m_table->FieldName(c) == QStringLiteral("decPrice_%1").arg(cardType))
            return c;
    return -1;
}

void tst_fm_ItemPriceSetting::memberPriceTakesCardTypePricesAlong()
{
    price(1, 3, m_gold, 70);
    price(1, 3, m_silver, 75);
    price(2, 3, m_gold, 60); // another category keeps its own
    m_table->Load();
    m_table->sameCardTypeAsMember = true;
    QVERIFY(m_table->setData(m_table->index(m_table->RowOfItem(m_cut), TItemPriceTable::MemberPrice), "80"));

    // Three rows were seeded and the edit adds the member price, yet two remain. The category 1
    // rows with 70 and 75 are deleted, not overwritten with 80, so the card-type cells follow the
    // member price by falling back to it.
    QCOMPARE(stored(), QStringList({QString("%1|1|2|0|80").arg(m_cut),
                                    QString("%1|2|3|%2|60").arg(m_cut).arg(m_gold)}));
    for (int cardType : {m_gold, m_silver}) {
        bool grey = false;
        QCOMPARE(cell(m_cut, column(cardType), &grey), QString("80.00"));
        QVERIFY(grey);
    }
    // A sale for a gold card now asks 80.
    Money base, member, cardType;
    // The -1 for the card type means that it has no price of its own, so the member price of 80
    // counts.
    dm_DAO->GetItemPrices(1, m_cut, m_gold, &base, &member, &cardType);
    QCOMPARE(member, Money::fromInt(80));
    QCOMPARE(cardType, Money::fromInt(-1));

    // Without the option a member price leaves the card-type prices.
    m_table->sameCardTypeAsMember = false;
    // The 66 gives gold a row again while silver has none. When the member price goes to 85, gold
    // stays at 66.00 and silver falls back to 85.00.
    QVERIFY(m_table->setData(m_table->index(m_table->RowOfItem(m_cut), column(m_gold)), "66"));
    QVERIFY(m_table->setData(m_table->index(m_table->RowOfItem(m_cut), TItemPriceTable::MemberPrice), "85"));
    QCOMPARE(cell(m_cut, column(m_gold)), QString("66.00"));
    QCOMPARE(cell(m_cut, column(m_silver)), QString("85.00"));
}

void tst_fm_ItemPriceSetting::cellsAndFallbacks()
{
    price(1, 1, 0, 95);
    price(1, 3, m_stopped, 40);
    m_table->Load();
    // Active items of the services tab only, by code; a stopped card type
    // has no column and keeps its rows.
    QCOMPARE(m_table->rowCount(), 2);
    // Three card types are in the database, but only gold and silver add a column after the fixed
    // ones.
    QCOMPARE(m_table->columnCount(), int(TItemPriceTable::FirstCardType) + 2);
    QCOMPARE(column(m_stopped), -1);
    QStringList row;
    for (int c = 0; c < TItemPriceTable::BasePrice; ++c)
        row << cell(m_cut, c);
    QCOMPARE(row.join('|'), QString("1|美发|001:剪发|"));
    bool grey = true;
    QCOMPARE(cell(m_cut, TItemPriceTable::BasePrice, &grey), QString("95.00"));
    QVERIFY(!grey);

    // Cleared: the retail price in grey, never stored; a retail price of 0
    // shows nothing.
    const QModelIndex base = m_table->index(m_table->RowOfItem(m_cut), TItemPriceTable::BasePrice);
    QVERIFY(m_table->setData(base, ""));
    QCOMPARE(cell(m_cut, TItemPriceTable::BasePrice, &grey), QString("100.00"));
    QVERIFY(grey);
    // The fallback is for display: the edit role gives an empty text, so an editor opened on the
    // cell does not start with 100.00 and store it as the item's own price.
    QCOMPARE(m_table->data(base, Qt::EditRole).toString(), QString());
    // Clearing removes the row with 95 instead of writing a zero, and the 40 of the stopped card
    // type is left alone.
    QCOMPARE(stored(), QStringList(QString("%1|1|3|%2|40").arg(m_cut).arg(m_stopped)));
    // Row 1 is 烫发, the second item by code.
    const int perm = m_table->ItemIdAt(1);
    QCOMPARE(cell(perm, TItemPriceTable::BasePrice), QString());
    QCOMPARE(cell(perm, column(m_gold)), QString());

    // Not a number: refused with a message, nothing stored.
    QString error;
    m_table->OnError = [&](const QString& message) { error = message; };
    // An empty text is a valid edit that clears the price, while a text that is no number makes
    // setData() return false.
    QVERIFY(!m_table->setData(base, "abc"));
    QVERIFY(!error.isEmpty());
    QCOMPARE(stored().size(), 1);

    // The products tab and the category filter.
    m_table->SetDataType(2);
    QCOMPARE(m_table->rowCount(), 1);
    // Back to services before the filter is tried, so the empty result comes from the new
    // category, to which no item belongs, and not from the tab.
    m_table->SetDataType(1);
    m_table->SetItemCategory(SaleTest::baseData("其它", 3));
    QCOMPARE(m_table->rowCount(), 0);
}

void tst_fm_ItemPriceSetting::initialisingCommands_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<IMessenger::Button>("answer");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("done");
    // Four prices are seeded, one for each category. Clearing the current category leaves 3, a No
    // leaves all 4, and clearing all prices leaves 0. An empty last column means that no message
    // may appear.
    QTest::newRow("current category") << false << IMessenger::Yes << 3 << "“备用价格-1”价格分类初始化完成";
    QTest::newRow("current category, No") << false << IMessenger::No << 4 << "";
    QTest::newRow("all prices") << true << IMessenger::Yes << 0 << "全部项目单价初始化完成";
}

void tst_fm_ItemPriceSetting::initialisingCommands()
{
    QFETCH(bool, all);
    QFETCH(IMessenger::Button, answer);
    QFETCH(int, left);
    QFETCH(QString, done);
    // Category n gets 10 times n as its base price, so the 20.00 read below proves that the window
    // shows category 2.
    for (int category : {1, 2, 3, 4})
        price(category, 1, 0, 10 * category);
    Tfm_ItemPriceSetting window(DMSys->Connection());
    window.Load();
    window.PriceCategories()->setCurrentIndex(1);
    // Qt does not emit activated() for an index set by code, so the change of category has to be
    // signalled by hand.
    emit window.PriceCategories()->activated(1);
    QCOMPARE(window.PriceCategories()->currentText(), QString("备用价格-1"));
    QCOMPARE(window.Table()->CellText(window.Table()->RowOfItem(m_cut), TItemPriceTable::BasePrice),
             QString("20.00"));
    // The answer is queued first, because the question is asked and answered inside the command.
    m_fx->messenger.scriptAnswers({answer});
    all ? window.InitAll() : window.InitCurrentCategory();
    QCOMPARE(m_fx->messenger.questions,
             QStringList(all ? "确定初始化全部项目单价 ?" : "确定初始化“备用价格-1”价格分类的价格吗 ?"));
    QCOMPARE(m_fx->messenger.messages, done.isEmpty() ? QStringList() : QStringList(done));
    QCOMPARE(stored().size(), left);
    if (!all && answer == IMessenger::Yes) {
        // A stored row begins with item, category, type and card type, so this text would match a
        // base price of category 2.
        QVERIFY(!stored().join(',').contains("|2|1|0|"));
        // Cleared: the retail price in grey.
        QCOMPARE(window.Table()->CellText(window.Table()->RowOfItem(m_cut), TItemPriceTable::BasePrice),
                 QString("100.00"));
    }
}

void tst_fm_ItemPriceSetting::window107KeepsTheOption()
{
    TDM_BaseData baseData;
    DM_BaseData = &baseData;
    // The option starts as false, so the true read at the end must come from the checked box and
    // accept().
    baseData.SetCMPSCardTypePrice(false);
    QHash<int, TWindowOpener> openers;
    RegisterSalesWindows([&](int id, TWindowOpener opener) { openers.insert(id, opener); });
    QVERIFY(openers.contains(107));

    QStringList seen;
    // The opener does not return until the modal window is closed. The timer is therefore set
    // first: it fires in the window's event loop, finds the window, works through it and closes
    // it.
    QTimer::singleShot(0, this, [&] {
        auto* window = qobject_cast<Tfm_ItemPriceSetting*>(QApplication::activeModalWidget());
        if (!window)
            return;
        seen << window->windowTitle() << QString::number(window->Table()->rowCount())
             << window->CategoryFilter()->itemText(0) << window->PriceCategories()->currentText();
        window->DataTabs()->setCurrentIndex(1);
        // The products tab has one row instead of two, and the category filter is down to a single
        // entry.
        seen << QString::number(window->Table()->rowCount())
             << QString::number(window->CategoryFilter()->count());
        // The item columns stay put: the fixed grid shows them, the other the prices.
        seen << QString::number(window->FixedGrid()->isColumnHidden(TItemPriceTable::ItemName))
             << QString::number(window->Grid()->isColumnHidden(TItemPriceTable::ItemName));
        window->SameAsMember()->setChecked(true);
        window->accept();
    });
    TWindowRequest request{107, 1, QString()};
    QVERIFY(openers.value(107)(request));
    QCOMPARE(seen, QStringList({"设置项目单价", "2", "全部", "常用价格", "1", "1", "0", "1"}));
    QVERIFY(baseData.GetCMPSCardTypePrice());
    // baseData is a local object, so the global must let go of it before the test returns.
    DM_BaseData = nullptr;
}

KORVANE_TEST_MAIN(tst_fm_ItemPriceSetting)

} // namespace tst_fm_ItemPriceSetting_unit
#include "tst_fm_ItemPriceSetting.moc"
