// Card types: deleting while unused, stopping, the money/time editor's
// checks, the package editor's opening split and save, deposit modes and the
// discounts per item category.
#include "cards/CardTypeDiscounts.h"
#include "cards/CardTypes.h"
#include "cards/DepositModes.h"
#include "cards/PackageCardType.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/TestHome.h"
#include "core/vx_StrTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_CardTypes_unit {

using namespace AccountTest;

namespace {

// Inserts a type directly, optionally stopped, and names no discount, rate or ratio columns. Tests
// of the checks and of saving go through TCardTypes or TPackageCardType instead.
int newType(const QString& code, const QString& name, int saleType = 1, int stop = 0)
{
    return insert(
        "insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsStop) values (?, ?, ?, ?)",
        {code, name, saleType, stop});
}

// Gives a type a card. Status and reason are the values that the deletion test varies; an invalid
// QVariant is stored as a null reason.
int newCard(int type, int status, const QVariant& reason)
{
    return insert("insert into Member_CardInfo (intCardTypeID, intStatus, vhrStatusReason) values (?, ?, ?)",
                  {type, status, reason});
}

// Uses the name as the code too. The tests pass parent 3 or 4, and discount lines are read per
// parent.
int newCategory(int parent, const QString& name, int stopped = 0)
{
    return insert("insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped)"
                  " values (?, 2, ?, ?, 0, ?)",
                  {parent, name, name, stopped});
}

// Without a price the default QVariant is bound as null, which differs from price 0. The name is
// derived from the code.
int newItem(const QString& code, int category, const QVariant& price = {})
{
    return insert(
        "insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType, bitIsStop, decOutPrice)"
        " values (?, ?, 1, ?, 0, ?)",
        {code, QStringLiteral("项目") + code, category, price});
}

// Reads the item id out of an encoded split line. The stored value line carries -1, while a line
// without a number would give 0, so the two can't be confused.
int lineItem(const QString& line)
{
    return Tvx_StrTools::GetEncodedParamValue(line, "ItemID").toInt();
}

// M takes a C string. The temporary byte array lives until the end of the full expression, so the
// pointer stays valid during the call.
Money lineMoney(const QString& line, const char* name)
{
    return M(Tvx_StrTools::GetEncodedParamValue(line, QLatin1String(name)).toLatin1().constData());
}

// A null or empty result becomes 0 through toInt.
int count(const QString& sql, const QVariantList& values = {})
{
    return scalar(sql, values).toInt();
}

// A saved package type of one item at 10 times for 300.
int packageWithItem(int item, double defaultTimes, Money paid, Money gift, const QString& name = "套餐A")
{
    // Goes through the class under test instead of plain SQL, so code, item row and opening money
    // are stored as the editor would store them. Id 0 loads a new type.
    TPackageCardType p;
    p.LoadCardType(0);
    p.record.name = name;
    p.record.openPaid = paid;
    p.record.openGift = gift;
    // AddItem takes a position in the addable list and not an item id, so the position is searched
    // for. The item must be addable, or lines[0] below would not exist.
    for (int i = 0; i < p.addable.size(); ++i)
        if (p.addable.at(i).itemId == item)
            p.AddItem(i);
    // Replaces the ratio that AddItem derived from the sale price, so one time is worth 30
    // whatever the item costs.
    p.lines[0].fTime = 10;
    p.lines[0].fMoney = M("300");
    p.lines[0].defaultTime = defaultTimes;
    QString message;
    // QVERIFY contains a plain return and can't be used in a function that returns a value, so a
    // failed save ends the run with its message.
    if (!p.SaveCardType(message))
        qFatal("package save: %s", qPrintable(message));
    return p.record.id;
}

} // namespace

// Tests the card type classes without any window: values are set on the records, and the results
// are read from the objects and by SQL. QtTest calls init and cleanup around each test and each
// data row, so every row starts with its own data.
class tst_CardTypes : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deleteOnlyWhileUnused_data();
    void deleteOnlyWhileUnused();
    void stopHidesAndResumes();
    void moneyAndTimeEditorChecks();
    void moneyAndTimeEditorSave();
    void codeWithoutNumberingRule();
    void packageOpeningSplit();
    void packageSaveChecks_data();
    void packageSaveChecks();
    void packageItemsSaved();
    void depositModeCodesAndSplit();
    void depositModeSaveLines();
    void depositModeRefusals();
    void typedDiscount_data();
    void typedDiscount();
    void typedDiscountNotANumber_data();
    void typedDiscountNotANumber();
    void categoryDiscounts();

private:
    // Created before the connection is used and deleted after it.
    TestHome* m_home = nullptr;
};

// Builds the globals in order of need: the DAO is bound to the connection of DMSys, so DMSys comes
// first.
void tst_CardTypes::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

// Runs in reverse, so the DAO is gone before the DMSys it was bound to.
void tst_CardTypes::cleanup()
{
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

// Only the pair of status 1 and reason 退卡 frees the type. Status 1 with another reason, or status
// 0 with or without a reason, counts as in use.
void tst_CardTypes::deleteOnlyWhileUnused_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QVariant>("reason");
    QTest::addColumn<bool>("deletable");
    QTest::newRow("returned") << 1 << QVariant(QStringLiteral("退卡")) << true;
    QTest::newRow("lost") << 1 << QVariant(QStringLiteral("挂失")) << false;
    QTest::newRow("usable, no reason") << 0 << QVariant() << false;
    QTest::newRow("exchanged") << 0 << QVariant(QStringLiteral("换卡")) << false;
}

// One card decides the outcome. The deletion itself is tried for the deletable row only; the other
// rows check the answer of CardTypeInUse.
void tst_CardTypes::deleteOnlyWhileUnused()
{
    QFETCH(int, status);
    QFETCH(QVariant, reason);
    QFETCH(bool, deletable);
    const int type = newType("001", "金卡");
    newCard(type, status, reason);
    QCOMPARE(TCardTypes::CardTypeInUse(type), !deletable);
    if (deletable) {
        QVERIFY(TCardTypes::DeleteCardType(type));
        QCOMPARE(count("select count(*) from Member_CardType"), 0);
        QCOMPARE(count("select count(*) from Member_CardInfo"), 1); // the row alone goes
    }
    // An id that doesn't exist answers false instead of raising an error.
    QVERIFY(!TCardTypes::DeleteCardType(9999));
}

// List returns either the active or the stopped types, never both together, so a toggled type
// moves from one answer to the other.
void tst_CardTypes::stopHidesAndResumes()
{
    // 002 is inserted without a display number and 001 gets number 1, so display order and code
    // order disagree and the test can tell which one is used.
    const int a = newType("002", "银卡");
    const int b = newType("001", "金卡");
    exec("update Member_CardType set intShowNO=1 where intID=?", {b});
    auto codes = [](bool stopped) {
        QStringList out;
        for (const TCardTypeRecord& r : TCardTypes::List(stopped))
            out << r.code;
        return out;
    };
    QCOMPARE(codes(false), QStringList({"002", "001"})); // display order first
    TCardTypes::ToggleStop(a);
    QCOMPARE(codes(false), QStringList({"001"}));
    QCOMPARE(codes(true), QStringList({"002"}));
    TCardTypes::ToggleStop(a);
    // The second toggle undoes the first: nothing is stopped and both types are active again.
    QCOMPARE(codes(true), QStringList());
    QCOMPARE(codes(false).size(), 2);
}

// The three stored types supply the conflicts: 001 is active, 002 is stopped and 003 is the type
// being edited.
void tst_CardTypes::moneyAndTimeEditorChecks()
{
    newType("001", "金卡");
    newType("002", "旧卡", 1, 1);
    // One refusal: the typed values, the id being edited (0 for a new type), and the message and
    // field name expected back.
    struct Case
    {
        const char* code;
        const char* name;
        int id;
        const char* message;
        const char* field;
    };
    const int existing = newType("003", "银卡");
    // Each case breaks a single rule, with 010 as a free code where the name is at fault. The code
    // " 001 " shows that surrounding spaces don't hide a duplicate.
    const QList<Case> cases{
        {"  ", "新卡", 0, "编码不能为空！", "code"},
        {"010", " ", 0, "名称不能为空！", "name"},
        {" 001 ", "新卡", 0, "编码已被使用，请重新输入未使用的编码！", "code"},
        {"010", "金卡", 0, "金卡 已经存在！", "name"},
        {"010", "旧卡", 0, "旧卡 已经存在！但是已被禁用！", "name"},
        // an edited type keeps its own code and name, and a stopped namesake
        // is only "existing"
        {"003", "旧卡", existing, "旧卡 已经存在！", "name"},
    };
    for (const Case& c : cases) {
        TCardTypeRecord r;
        r.id = c.id;
        r.code = QString::fromUtf8(c.code);
        r.name = QString::fromUtf8(c.name);
        QString message, field;
        // The expected message doubles as the failure text, which tells which case went wrong.
        QVERIFY2(!TCardTypes::ValidateCardType(r, message, field), c.message);
        QCOMPARE(message, QString::fromUtf8(c.message));
        QCOMPARE(field, QString::fromUtf8(c.field));
    }
    // The id links the record to its own row, so its unchanged code and name are no conflict.
    TCardTypeRecord own;
    own.id = existing;
    own.code = "003";
    own.name = "银卡";
    QString message, field;
    QVERIFY(TCardTypes::ValidateCardType(own, message, field));
}

// Saving keeps only the columns that fit the sale type: a money type loses the time ratio, a time
// type loses the rate. The field values set here are chosen to be dropped or replaced.
void tst_CardTypes::moneyAndTimeEditorSave()
{
    // A time ratio of 0 yuan or 0 times writes nothing.
    for (const auto& [money, times, text] : {std::make_tuple(0, 10.0, "次数比的金额无效,请重新输入!"),
                                             std::make_tuple(100, 0.0, "次数比的次数无效,请重新输入!")}) {
        // A new time type already has a valid ratio, so each pass spoils one half of it and leaves
        // the other half good.
        TCardTypeRecord r = TCardTypes::NewRecord(2);
        r.name = "次卡";
        r.timeMoney = Money::fromInt(money);
        r.timeRate = times;
        QString message, field;
        QVERIFY(!TCardTypes::SaveCardType(r, message, field));
        QCOMPARE(message, QString::fromUtf8(text));
        QCOMPARE(count("select count(*) from Member_CardType"), 0);
    }

    TCardTypeRecord money = TCardTypes::NewRecord(1);
    // Still 001, although two new records were made above: a refused save uses up no code.
    QCOMPARE(money.code, QStringLiteral("001"));
    QCOMPARE(money.jfRate, 100.0);
    money.name = "金卡";
    // Discount 0 is stored as 1.0, as checked after the save.
    money.discount = 0;
    // The ratio is marked as present and filled in, yet both columns must be null because sale
    // type 1 has no ratio.
    money.hasTimeRatio = true;
    money.timeMoney = Money::fromInt(50);
    money.timeRate = 5;
    QString message, field;
    QVERIFY(TCardTypes::SaveCardType(money, message, field));
    // The save writes the new row's id back into the record, and the queries below depend on it.
    QVERIFY(money.id > 0);
    QCOMPARE(scalar("select decDiscount from Member_CardType where intID=?", {money.id}).toDouble(), 1.0);
    QVERIFY(scalar("select decTimeMoney from Member_CardType where intID=?", {money.id}).isNull());
    QVERIFY(scalar("select decTimeRate from Member_CardType where intID=?", {money.id}).isNull());
    QCOMPARE(scalar("select decJFRate from Member_CardType where intID=?", {money.id}).toDouble(), 100.0);

    TCardTypeRecord time = TCardTypes::NewRecord(2);
    QCOMPARE(time.code, QStringLiteral("002"));
    time.name = "次卡";
    // The mirror case: a rate on a time type is dropped and stored as null.
    time.hasJFRate = true;
    time.jfRate = 30;
    QVERIFY(TCardTypes::SaveCardType(time, message, field));
    QVERIFY(scalar("select decJFRate from Member_CardType where intID=?", {time.id}).isNull());
    // The test never set the ratio, so this is the 100 that NewRecord supplied.
    QCOMPARE(moneyAt("select decTimeMoney from Member_CardType where intID=?", {time.id}), M("100"));
    QCOMPARE(scalar("select intSaleType from Member_CardType where intID=?", {time.id}).toInt(), 2);
}

// Without the numbering setting each new record gets the code -1. That is usable once; the second
// type collides with the first until another code is entered.
void tst_CardTypes::codeWithoutNumberingRule()
{
    // Removes the setting row that the numbering reads, so NewRecord falls back to -1.
    exec("delete from BasicData_SystemProfile where vhrCategory='USERSET' and vhrKey='会员卡类型编码'");
    TCardTypeRecord first = TCardTypes::NewRecord(1);
    QCOMPARE(first.code, QStringLiteral("-1"));
    first.name = "金卡";
    QString message, field;
    QVERIFY(TCardTypes::ValidateCardType(first, message, field));
    QVERIFY(TCardTypes::SaveCardType(first, message, field));
    TCardTypeRecord second = TCardTypes::NewRecord(1);
    QCOMPARE(second.code, QStringLiteral("-1"));
    second.name = "银卡";
    // The name is new, so the repeated code alone causes the refusal.
    QVERIFY(!TCardTypes::ValidateCardType(second, message, field));
    QCOMPARE(message, QStringLiteral("编码已被使用，请重新输入未使用的编码！"));
}

// The stored value is paid plus gift less the account money of all lines, and the account money is
// opening times multiplied by ratio money and divided by ratio times. The test follows it through
// a normal, a negative and a ratio-free case.
void tst_CardTypes::packageOpeningSplit()
{
    const int cat = newCategory(3, "美发");
    const int item = newItem("0001", cat, 30);
    const int free = newItem("0002", cat, 0);
    TPackageCardType p;
    p.LoadCardType(0);
    // Package codes have two digits here, while new money and time types start at 001.
    QCOMPARE(p.record.code, QStringLiteral("01"));
    QVERIFY(p.record.isWithdrawal);
    QCOMPARE(p.record.saleType, 3);
    QCOMPARE(p.addable.size(), 2);
    QCOMPARE(p.addable[0].itemId, item);
    // AddItem moves the item from the addable list into the lines and returns the new line's
    // position.
    QCOMPARE(p.AddItem(0), 0);
    QCOMPARE(p.addable.size(), 1);
    // A sale price above 0 gives the ratio 1 time for the price.
    QCOMPARE(p.lines[0].fTime, 1.0);
    QCOMPARE(p.lines[0].fMoney, M("30"));
    p.record.openPaid = M("1000");
    p.record.openGift = M("200");
    // The derived ratio is only a proposal and may be replaced, here by 10 times for 300.
    p.lines[0].fTime = 10;
    p.lines[0].fMoney = M("300");
    p.lines[0].defaultTime = 10;
    QCOMPARE(p.lines[0].accountMoney(), M("300"));
    // 10 times at 300 per 10 are worth 300, and 1000 + 200 - 300 = 900.
    QCOMPARE(p.RecalcStoredValue(), M("900"));
    p.lines[0].defaultTime = 50;
    // 50 times are worth 1500, and 1200 - 1500 = -300. Recalculating reports the negative amount;
    // the refusal comes from the save.
    QCOMPARE(p.RecalcStoredValue(), M("-300"));
    p.record.name = "套餐";
    QString message;
    QVERIFY(!p.SaveCardType(message));
    QCOMPARE(message, QStringLiteral("开卡储值账户存款额不能小于 0,请对开卡存款总额做相应调整"));
    // The refused save must leave neither the type nor its item rows behind.
    QCOMPARE(count("select count(*) from Member_CardType"), 0);
    QCOMPARE(count("select count(*) from CardType_ConsumeItemSet"), 0);

    // An item of price 0 gets no ratio and no account money.
    p.RemoveItem(0);
    QCOMPARE(p.addable.size(), 2);
    // The removed item is back in the addable list, so the free item is found by its id instead of
    // an assumed position.
    for (int i = 0; i < p.addable.size(); ++i)
        if (p.addable.at(i).itemId == free)
            p.AddItem(i);
    QCOMPARE(p.lines[0].fTime, 0.0);
    p.lines[0].defaultTime = 5;
    QVERIFY(!p.lines[0].hasAccountMoney());
    // Five opening times without a ratio have no money value, so the whole 1200 stays as stored
    // value.
    QCOMPARE(p.RecalcStoredValue(), M("1200"));
    QVERIFY(p.SaveCardType(message));
    // A missing ratio is stored as null in both columns, not as 0.
    QVERIFY(scalar("select decTime from CardType_ConsumeItemSet").isNull());
    QVERIFY(scalar("select decMoney from CardType_ConsumeItemSet").isNull());
}

// Code 05 is free in the name rows, so only the name can fail there. Names are compared without
// regard to case or surrounding spaces.
void tst_CardTypes::packageSaveChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty code") << " "
                                << "套餐"
                                << "卡类型编号不能为空";
    QTest::newRow("letter in code") << "0A"
                                    << "套餐"
                                    << "卡类型编号不能含数字以外的字符";
    QTest::newRow("empty name") << "05"
                                << ""
                                << "卡类型名称不能为空";
    QTest::newRow("name by case") << "05"
                                  << "vip卡"
                                  << "同名的卡类型已存在";
    QTest::newRow("name by spaces") << "05"
                                    << "  VIP卡 "
                                    << "同名的卡类型已存在";
}

// The type VIP卡 with code 01 is the one to collide with, and its code makes 02 the next proposal.
// The count stays at 1 because no refused save adds a row.
void tst_CardTypes::packageSaveChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    newType("01", "VIP卡");
    TPackageCardType p;
    p.LoadCardType(0);
    QCOMPARE(p.record.code, QStringLiteral("02"));
    p.record.code = code;
    p.record.name = name;
    QString got;
    QVERIFY(!p.SaveCardType(got));
    QCOMPARE(got, message);
    QCOMPARE(count("select count(*) from Member_CardType"), 1);
}

// Follows the item rows of one package through several saves: an update in place, a new row for an
// item taken out and put back, and a deletion. Reloading between the steps makes each one start
// from the stored state.
void tst_CardTypes::packageItemsSaved()
{
    const int cat = newCategory(3, "美容");
    const int a = newItem("0001", cat, 30);
    const int b = newItem("0002", cat, 50);
    const int type = packageWithItem(a, 5, M("1000"), M("0"));
    TPackageCardType p;
    p.LoadCardType(type);
    QCOMPARE(p.record.openPaid, M("1000"));
    QCOMPARE(p.lines.size(), 1);
    // refId is the id of the stored item row. It is kept to see later whether the same row was
    // updated or replaced.
    const int oldRow = p.lines[0].refId;
    QVERIFY(oldRow > 0);
    QStringList split;
    dm_DAO->GetCardTypeOpeningSplit(type, split, nullptr, nullptr);
    // 5 times at 30 put 150 into the item's account, and the remaining 850 of the 1000 paid form
    // the second line.
    QCOMPARE(split.size(), 2); // the item's times and the stored value

    // Opening times 5 -> 0: stored empty, the default split leaves the item out.
    p.lines[0].defaultTime = 0;
    // Item b is the only one left to add, so position 0 must be b.
    p.AddItem(0);
    QCOMPARE(p.lines[1].itemId, b);
    QString message;
    QVERIFY(p.SaveCardType(message));
    QVERIFY(scalar("select decDefaultTime from CardType_ConsumeItemSet where intID=?", {oldRow}).isNull());
    dm_DAO->GetCardTypeOpeningSplit(type, split, nullptr, nullptr);
    QCOMPARE(split.size(), 1);
    // Item id -1 marks the stored value line, the only one left once neither item has opening
    // times.
    QCOMPARE(lineItem(split[0]), -1);

    // Removing an item and adding it back before saving makes a new row.
    p.LoadCardType(type);
    p.RemoveItem(0);
    // The remaining line is renumbered; index counts from 1 although the list positions count from
    // 0.
    QCOMPARE(p.lines[0].index, 1);
    int at = -1;
    for (int i = 0; i < p.addable.size(); ++i)
        if (p.addable.at(i).itemId == a)
            at = i;
    p.AddItem(at);
    QVERIFY(p.SaveCardType(message));
    // The row taken out is really deleted, although the same item was added back before the save.
    QCOMPARE(count("select count(*) from CardType_ConsumeItemSet where intID=?", {oldRow}), 0);
    QCOMPARE(count("select count(*) from CardType_ConsumeItemSet where intCardTypeID=?", {type}), 2);
    // Removing and saving deletes the row.
    p.LoadCardType(type);
    // Item a was added back last, so it now stands at position 1; the query by item id below
    // confirms that the right one went.
    p.RemoveItem(1);
    QVERIFY(p.SaveCardType(message));
    QCOMPARE(count("select count(*) from CardType_ConsumeItemSet where intCardTypeID=? and intItemID=?",
                   {type, a}),
             0);
    QCOMPARE(count("select count(*) from CardType_ConsumeItemSet where intCardTypeID=?", {type}), 1);
}

// Covers the numbering of modes, the split of one mode's money and the lines the DAO returns for a
// saved mode.
void tst_CardTypes::depositModeCodesAndSplit()
{
    const int cat = newCategory(3, "美容");
    const int item = newItem("0001", cat, 30);
    // Opening money and times are 0, so the amounts below come from the mode alone. The item's
    // ratio of 10 times for 300 still applies.
    const int first = packageWithItem(item, 0, M("0"), M("0"));
    TDepositModes modes;
    modes.Open(first, false, "01:套餐A");
    QCOMPARE(modes.cardTypes.texts(), QStringList{"01:套餐A"});
    // 0 means that the type has no mode yet.
    QCOMPARE(modes.modeId(), 0);
    modes.AddMode("模式一");
    modes.AddMode("模式二");
    QCOMPARE(modes.modes.texts(), QStringList({"001:模式一", "002:模式二"}));

    // A new mode has totals 0 and no lines until it is saved.
    QCOMPARE(count("select count(*) from CardType_FundModeDetails"), 0);
    modes.SetPaid(M("900"));
    modes.SetGift(M("100"));
    modes.SetFundTime(0, false, 10);
    // Mode lines use the ratio of the package item: 10 times are worth 300.
    QCOMPARE(modes.items[0].accountMoney, M("300"));
    // 900 paid plus 100 gift less 300 for the item leaves 700.
    QCOMPARE(modes.storedValue(), M("700"));
    modes.SaveDepositMode();
    QVERIFY(!modes.dirty());
    QStringList lines;
    Money paid, total;
    dm_DAO->GetFundModeSplit(modes.modeId(), lines, &paid, &total);
    QCOMPARE(paid, M("900"));
    // The total includes the gift, while paid leaves it out.
    QCOMPARE(total, M("1000"));
    QCOMPARE(lines.size(), 2);
    // The order of the lines isn't assumed, so each is recognised by its item id. The item's 300
    // carries 270 of paid money, the same share as 900 of 1000; the line without the item holds
    // the stored value of 700.
    for (const QString& l : lines)
        if (lineItem(l) == item)
            QCOMPARE(lineMoney(l, "FundMoney"), M("270"));
        else
            QCOMPARE(lineMoney(l, "Money"), M("700"));

    // The codes run across all card types.
    const int second = packageWithItem(newItem("0002", cat, 30), 0, M("0"), M("0"), "套餐B");
    TDepositModes other;
    other.Open(second, false, "02:套餐B");
    other.AddMode("模式三");
    // The first type already used 001 and 002, so the first mode of the second type gets 003.
    QCOMPARE(other.modes.texts(), QStringList{"003:模式三"});

    // Without a caption every package type in use is listed.
    TDepositModes all;
    all.Open(0, false, QString());
    QCOMPARE(all.cardTypes.count(), 2);
}

// Saves one mode twice to show that the second save changes, adds or deletes per line and doesn't
// just append.
void tst_CardTypes::depositModeSaveLines()
{
    const int cat = newCategory(3, "美容");
    const int a = newItem("0001", cat, 30);
    const int type = packageWithItem(a, 0, M("0"), M("0"));
    const int b = newItem("0002", cat, 20);
    // Adds the second item by SQL after the package was saved, with a ratio of 5 times for 100, or
    // 20 for each time.
    exec("insert into CardType_ConsumeItemSet (intCardTypeID, intItemID, decTime, decMoney) values (?, ?, 5, "
         "100)",
         {type, b});
    TDepositModes modes;
    modes.Open(type, false, "01:套餐A");
    modes.AddMode("模式一");
    modes.SetPaid(M("1000"));
    modes.SetFundTime(0, false, 10);
    modes.SetFundTime(1, false, 5);
    modes.SaveDepositMode();
    const int mode = modes.modeId();
    // Two item lines and the stored value line, which is kept under item id -1.
    QCOMPARE(count("select count(*) from CardType_FundModeDetails where intFundModeID=?", {mode}), 3);

    // Times 0 on one item deletes that line only; the other is updated.
    modes.SetFundTime(0, false, 0);
    modes.SetFundTime(1, false, 2);
    modes.SaveDepositMode();
    QCOMPARE(count("select count(*) from CardType_FundModeDetails where intFundModeID=? and intItemID=?",
                   {mode, a}),
             0);
    // 2 times at 100 per 5 are worth 40.
    QCOMPARE(moneyAt("select decMoney from CardType_FundModeDetails where intFundModeID=? and intItemID=?",
                     {mode, b}),
             M("40"));
    // The first item no longer takes anything, so 1000 - 40 = 960.
    QCOMPARE(moneyAt("select decMoney from CardType_FundModeDetails where intFundModeID=? and intItemID=-1",
                     {mode}),
             M("960"));
    // The object in memory follows the save, so the line counts as having no times without
    // reopening the mode.
    QVERIFY(!modes.items[0].hasFundTime);

    // Deleting the mode removes its lines.
    modes.DeleteMode();
    QCOMPARE(count("select count(*) from CardType_FundMode"), 0);
    QCOMPARE(count("select count(*) from CardType_FundModeDetails"), 0);
    // No mode is left to select, so the id falls back to 0.
    QCOMPARE(modes.modeId(), 0);
}

// Refusals are raised as errors here, and ErrorOf turns them into text for comparison. Each one
// must come before anything is written.
void tst_CardTypes::depositModeRefusals()
{
    TDepositModes none;
    // Runs while the database has no package type at all, so it has to stand before the helper
    // creates one.
    QCOMPARE(ErrorOf([&] { none.Open(0, false, QString()); }),
             QStringLiteral("尚未设置“通卡”类型的会员卡类型 !"));

    const int cat = newCategory(3, "美容");
    const int type = packageWithItem(newItem("0001", cat, 30), 0, M("0"), M("0"));
    TDepositModes modes;
    modes.Open(type, false, "01:套餐A");
    // A name of spaces alone counts as missing.
    QCOMPARE(ErrorOf([&] { modes.AddMode("  "); }), QStringLiteral("未设置新增存款模式名称"));
    modes.AddMode("模式一");
    // Item lines worth more than paid plus gift: refused, nothing written.
    modes.SetPaid(M("100"));
    modes.SetFundTime(0, false, 10);
    // 100 paid and no gift against 300 for the item gives -200; setting the values is allowed,
    // saving them is not.
    QCOMPARE(modes.storedValue(), M("-200"));
    QVERIFY(ErrorOf([&] { modes.SaveDepositMode(); }).startsWith(QStringLiteral("储值账户金额不能小于 0")));
    QCOMPARE(count("select count(*) from CardType_FundModeDetails"), 0);
    // The mode's own row exists since AddMode, with money 0. The refused save must not have put
    // the 100 into it.
    QCOMPARE(moneyAt("select decFundMoney from CardType_FundMode"), M("0"));

    TDepositModes readOnly;
    // The second argument opens the modes read-only. Adding and saving are each refused with their
    // own text, so both are checked.
    readOnly.Open(type, true, "01:套餐A");
    QCOMPARE(ErrorOf([&] { readOnly.AddMode("模式二"); }),
             QStringLiteral("卡类型不是本店创建的，充值模式不能被修改"));
    QCOMPARE(ErrorOf([&] { readOnly.SaveDepositMode(); }),
             QStringLiteral("该卡类型不是本店创建的，充值模式不能被修改"));
}

// Empty text means no discount and gives a null value. A number outside 0.01 to 1 becomes 1 and is
// not moved to the nearest limit, so 0.004 gives 1 and not 0.01. A valid one is rounded to cents:
// 0.856 becomes 0.86.
void tst_CardTypes::typedDiscount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("kept");
    QTest::newRow("empty") << "" << QVariant();
    QTest::newRow("zero") << "0.00" << QVariant(1.0);
    QTest::newRow("above 1") << "1.50" << QVariant(1.0);
    QTest::newRow("below 0.01") << "0.004" << QVariant(1.0);
    QTest::newRow("lowest") << "0.01" << QVariant(0.01);
    QTest::newRow("negative") << "-0.5" << QVariant(1.0);
    QTest::newRow("to cents") << "0.856" << QVariant(0.86);
}

void tst_CardTypes::typedDiscount()
{
    QFETCH(QString, typed);
    QFETCH(QVariant, kept);
    const QVariant got = TCardTypeDiscounts::TypedDiscount(typed);
    QCOMPARE(got.isNull(), kept.isNull());
    if (!kept.isNull())
        QCOMPARE(got.toDouble(), kept.toDouble());
}

// A valid beginning such as 0.8 in "0.8x" doesn't make the text a number.
void tst_CardTypes::typedDiscountNotANumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters") << "abc";
    QTest::newRow("number and letters") << "0.8x";
    QTest::newRow("two points") << "0.8.1";
}

void tst_CardTypes::typedDiscountNotANumber()
{
    // Refused as other number fields are, never kept as 1.
    QFETCH(QString, typed);
    QCOMPARE(ErrorOf([&] { TCardTypeDiscounts::TypedDiscount(typed); }),
             QStringLiteral("“折扣(0.01~1)”必须是有效的数字."));
}

// Covers storing a discount per category and looking it up again. The lookup takes a card type or
// a card, and a category or an item; the test goes through these ways in and then through the
// cases that find nothing.
void tst_CardTypes::categoryDiscounts()
{
    const int type = newType("001", "金卡");
    const int hair = newCategory(3, "美发");
    const int old = newCategory(3, "旧分类", 1);
    newCategory(4, "洗发水");
    // Only categories under parent 3 are asked for, so the one created under 4 is left out as
    // well.
    QList<TCategoryDiscountLine> lines = TCardTypeDiscounts::Lines(type, 3);
    QCOMPARE(lines.size(), 1); // the stopped category is not listed
    // A reference, because storing changes the line's rowId, and the next store must see the new
    // value.
    TCategoryDiscountLine& line = lines[0];
    QCOMPARE(line.categoryId, hair);

    line.discount = 0.85;
    TCardTypeDiscounts::StoreCategoryDiscount(type, line);
    line.discount = QVariant();
    TCardTypeDiscounts::StoreCategoryDiscount(type, line);
    // Storing an empty discount deletes the row and resets rowId to 0, so the next store inserts a
    // row instead of updating one that is gone.
    QCOMPARE(line.rowId, 0);
    QCOMPARE(count("select count(*) from Member_CardTypeDiscountSet"), 0);
    line.discount = 0.9;
    TCardTypeDiscounts::StoreCategoryDiscount(type, line);
    line.discount = 0.8;
    TCardTypeDiscounts::StoreCategoryDiscount(type, line); // the same row again
    QCOMPARE(
        count("select count(*) from Member_CardTypeDiscountSet where intCardTypeID=? and intItemTypeID=?",
              {type, hair}),
        1);
    QCOMPARE(TCardTypeDiscounts::Lines(type, 3).at(0).discount.toDouble(), 0.8);

    // Starts at a value no lookup returns, so the comparison proves that the function wrote d.
    double d = -1;
    QVERIFY(TCardTypeDiscounts::FindCategoryDiscount(type, 0, hair, 0, d));
    QCOMPARE(d, 0.8);
    // Several rows: the lowest wins, to cents.
    exec("insert into Member_CardTypeDiscountSet (intCardTypeID, intItemTypeID, decDiscount) values (?, ?, "
         "0.754)",
         {type, hair});
    QVERIFY(TCardTypeDiscounts::FindCategoryDiscount(type, 0, hair, 0, d));
    // The rows hold 0.8 and 0.754; the lowest is 0.754, which gives 0.75 when rounded to cents.
    QCOMPARE(d, 0.75);
    // Card type 0: the card's type; category 0: the item's category.
    const int card = newCard(type, 0, QVariant());
    const int item = newItem("0001", hair);
    // The card leads to its type and the item to its category, so the result equals the direct
    // lookup above.
    QVERIFY(TCardTypeDiscounts::FindCategoryDiscount(0, card, 0, item, d));
    QCOMPARE(d, 0.75);
    // A row of a stopped category still counts.
    exec("insert into Member_CardTypeDiscountSet (intCardTypeID, intItemTypeID, decDiscount) values (?, ?, "
         "0.6)",
         {type, old});
    QVERIFY(TCardTypeDiscounts::FindCategoryDiscount(type, 0, old, 0, d));
    // Lines leaves this category out, yet its discount is still applied in the lookup.
    QCOMPARE(d, 0.6);
    // Nothing matches: false with 0; other shops' cards (-1, -2) find nothing.
    QVERIFY(!TCardTypeDiscounts::FindCategoryDiscount(0, 9999, hair, 0, d));
    // A failed lookup resets d, so the 0.6 of the previous call doesn't remain in it.
    QCOMPARE(d, 0.0);
    // With category 0 the item has to supply the category, and item 9999 doesn't exist.
    QVERIFY(!TCardTypeDiscounts::FindCategoryDiscount(type, 0, 0, 9999, d));
    QVERIFY(!TCardTypeDiscounts::FindCategoryDiscount(-1, 0, hair, 0, d));
    // A failing lookup answers false instead of raising.
    exec("drop table Member_CardTypeDiscountSet");
    // Comes last because the table is gone from here on; the next init builds a new home.
    QVERIFY(!TCardTypeDiscounts::FindCategoryDiscount(type, 0, hair, 0, d));
}

KORVANE_TEST_MAIN(tst_CardTypes)

} // namespace tst_CardTypes_unit
#include "tst_CardTypes.moc"
