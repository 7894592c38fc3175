// Sale settings, bill and extra codes, the business day and the business
// status query.
#include "core/dm_Common.h"
#include "sales/tests/SaleFixture.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_DM_Sale_Settings_unit {

using TestSql::exec;

namespace {

// Joins category, key and value with bars, so one comparison checks a whole row, for example
// "Sale|ManDiscount|0.85". An id without a row gives an empty string, because value(0) on an empty
// list returns a default QString.
QString stored(int id)
{
    return SaleFixture::rows(QString("select vhrCategory || '|' || vhrKey || '|' || vhrValue from"
                                     " BasicData_SystemProfile where intID = %1")
                                 .arg(id))
        .value(0);
}

// Writes straight to the table, past the setters and their corrections, so unreadable or
// out-of-range texts can be planted. On an existing id only vhrValue is replaced. A new row gets
// the filler key 'K', so a row inserted here can be found by its id but not by its key. The module
// sees the text only after LoadSettings.
void setStored(int id, const QString& value)
{
    exec("insert into BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue) values (?, 'Sale', 'K', "
         "?)"
         " on conflict(intID) do update set vhrValue = excluded.vhrValue",
         {id, value});
}

} // namespace

class tst_DM_Sale_Settings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void storedRates_data();
    void storedRates();
    void loadedValues_data();
    void loadedValues();
    void settersWriteTheirRow();
    void itemInputOptionsGoToTheirSettings();
    void workdayBeginTime();
    void smsTemplate();
    void consumeItemInputOptions();
    void billCodes();
    void nextAddCode_data();
    void nextAddCode();
    void addCodeFree_data();
    void addCodeFree();
    void billDate();
    void businessStatus();

private:
    std::unique_ptr<SaleFixture> m_f;
};

// Qt Test calls this before every test function and, for data-driven ones, before every data row.
// Rows therefore never see settings or bills left behind by an earlier row.
void tst_DM_Sale_Settings::init()
{
    m_f = std::make_unique<SaleFixture>();
}

// Without this reset the assignment in init would build the new fixture while the old one still
// exists, as make_unique runs before the old object is released.
void tst_DM_Sale_Settings::cleanup()
{
    m_f.reset();
}

// Each text is what stored() returns after the setter has run. Discounts are kept only above 0 and
// up to 1: 0.85 stays, while 0, 1.2 and -0.5 become 1. The exchange rates have no such upper
// limit, so 2.5 stays, but 0 and -5 become 1.
void tst_DM_Sale_Settings::storedRates_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("ManDiscount 0") << 204 << 0.0 << "Sale|ManDiscount|1";
    QTest::newRow("ManDiscount 1.2") << 204 << 1.2 << "Sale|ManDiscount|1";
    QTest::newRow("ManDiscount 0.85") << 204 << 0.85 << "Sale|ManDiscount|0.85";
    QTest::newRow("WomanDiscount -0.5") << 203 << -0.5 << "Sale|WomanDiscount|1";
    QTest::newRow("WomanDiscount 1") << 203 << 1.0 << "Sale|WomanDiscount|1";
    QTest::newRow("CentExchangeMoney -5") << 248 << -5.0 << "Sale|CentExchangeMoney|1";
    QTest::newRow("CentExchangeMoney 2.5") << 248 << 2.5 << "Sale|CentExchangeMoney|2.5";
    QTest::newRow("CentExchangeIntegral 0") << 247 << 0.0 << "Sale|CentExchangeIntegral|1";
}

// Checks the correction in both places: the row in the table and the value the getter returns
// straight after the setter, with no LoadSettings in between.
void tst_DM_Sale_Settings::storedRates()
{
    QFETCH(int, id);
    QFETCH(double, value);
    QFETCH(QString, text);
    double kept = 0;
    switch (id) {
    case 203:
        DM_Sale->SetWomanDiscount(value);
        kept = DM_Sale->GetWomanDiscount();
        break;
    case 204:
        DM_Sale->SetManDiscount(value);
        kept = DM_Sale->GetManDiscount();
        break;
    case 247:
        DM_Sale->SetCentExchangeIntegral(value);
        kept = DM_Sale->GetCentExchangeIntegral();
        break;
    // Takes every id without a case of its own, not just 248. A data row for another setting needs
    // its own case, or it would run against CentExchangeMoney.
    default:
        DM_Sale->SetCentExchangeMoney(value);
        kept = DM_Sale->GetCentExchangeMoney();
    }
    QCOMPARE(stored(id), text);
    // section('|', 2) is the value part of the expected text. For ManDiscount 1.2 it is "1", so
    // the getter must return the corrected rate and not the 1.2 that was passed in.
    QCOMPARE(QString::number(kept), text.section('|', 2));
}

void tst_DM_Sale_Settings::loadedValues_data()
{
    // Stored texts by id ("-" not stored), the getter and what it answers.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QString>("value");
    QTest::newRow("money side never stored, no 209") << QStringList{} << "CentExchangeMoney"
                                                     << "1";
    // Row 209 steps in when 248 holds 0 or is absent, so 248=0 with 209=4 answers 4. A usable 248
    // wins, as the row with 248=3 and 209=4 shows. With neither row the answer is 1.
    QTest::newRow("money side 0 takes 209") << QStringList{"248=0", "209=4"} << "CentExchangeMoney"
                                            << "4";
    QTest::newRow("money side not stored takes 209") << QStringList{"209=2.5"} << "CentExchangeMoney"
                                                     << "2.5";
    QTest::newRow("money side stored") << QStringList{"248=3", "209=4"} << "CentExchangeMoney"
                                       << "3";
    // Loading applies the same limit as the setter, so a 1.5 already in the table is read as 1,
    // and so is a text that is no number.
    QTest::newRow("stored discount above 1") << QStringList{"204=1.5"} << "ManDiscount"
                                             << "1";
    QTest::newRow("unreadable discount") << QStringList{"203=abc"} << "WomanDiscount"
                                         << "1";
    QTest::newRow("discount kept") << QStringList{"203=0.9"} << "WomanDiscount"
                                   << "0.9";
    QTest::newRow("flag default on") << QStringList{} << "MoneyTicketPayBeforeDiscount"
                                     << "1";
    QTest::newRow("flag stored off") << QStringList{"214=0"} << "MoneyTicketPayBeforeDiscount"
                                     << "0";
    QTest::newRow("flag True") << QStringList{"221=True"} << "IsValidateAddCodeExist"
                               << "1";
    // Only recognised texts switch a flag on: "True" counts as on, while -1 reads as off.
    QTest::newRow("flag unreadable") << QStringList{"221=-1"} << "IsValidateAddCodeExist"
                                     << "0";
    QTest::newRow("key code default") << QStringList{} << "ConsumeItemInputKV"
                                      << "109";
    QTest::newRow("key code stored") << QStringList{"253=107"} << "ConsumeItemInputKV"
                                     << "107";
    QTest::newRow("price category unreadable") << QStringList{"228=x"} << "CurPriceCate"
                                               << "1";
    QTest::newRow("first focus read each time") << QStringList{"205=4"} << "SaleBillFirstFocus"
                                                << "4";
    QTest::newRow("round-off") << QStringList{"219=0.5"} << "RoundMiddleMoney"
                               << "0.5";
    QTest::newRow("SMS text") << QStringList{"207=谢谢惠顾"} << "AfterAccountSMS_SendContent"
                              << "谢谢惠顾";
}

// The texts are planted first and LoadSettings runs after them, so this covers reading, where
// storedRates covers writing. The getter column is matched by name in the chain below. A name
// missing from the chain leaves got empty and fails the comparison, since each row expects a
// non-empty value.
void tst_DM_Sale_Settings::loadedValues()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, getter);
    QFETCH(QString, value);
    // The part before the first '=' is the id and everything after it is the value, so a value may
    // itself contain '='.
    for (const QString& row : rows)
        setStored(row.section('=', 0, 0).toInt(), row.section('=', 1));
    DM_Sale->LoadSettings();
    QString got;
    // Boolean getters go through QString::number as integers, which is why flags are expected as
    // "1" or "0".
    if (getter == "CentExchangeMoney")
        got = QString::number(DM_Sale->GetCentExchangeMoney());
    else if (getter == "ManDiscount")
        got = QString::number(DM_Sale->GetManDiscount());
    else if (getter == "WomanDiscount")
        got = QString::number(DM_Sale->GetWomanDiscount());
    else if (getter == "MoneyTicketPayBeforeDiscount")
        got = QString::number(DM_Sale->GetMoneyTicketPayBeforeDiscount());
    else if (getter == "IsValidateAddCodeExist")
        got = QString::number(DM_Sale->GetIsValidateAddCodeExist());
    else if (getter == "ConsumeItemInputKV")
        got = QString::number(DM_Sale->GetConsumeItemInputKV());
    else if (getter == "CurPriceCate")
        got = QString::number(DM_Sale->GetCurPriceCate());
    else if (getter == "SaleBillFirstFocus")
        got = QString::number(DM_Sale->GetSaleBillFirstFocus());
    else if (getter == "RoundMiddleMoney")
        got = QString::number(DM_Sale->GetRoundMiddleMoney());
    else if (getter == "AfterAccountSMS_SendContent")
        got = DM_Sale->GetAfterAccountSMS_SendContent();
    QCOMPARE(got, value);
}

// The setters write through at once: the rows are read back with no save call and no LoadSettings.
// Booleans are stored as 1 or 0, and switching one off again overwrites its row and changes the
// getter's answer too.
void tst_DM_Sale_Settings::settersWriteTheirRow()
{
    DM_Sale->SetIsValidateAddCodeExist(true);
    DM_Sale->SetConsumeItemInputKV(107);
    DM_Sale->SetRoundMiddleMoney(0.5);
    DM_Sale->SetIsAutoCalcAddCode("1");
    DM_Sale->SetAfterAccountSMS_SendContent("谢谢");
    QCOMPARE(stored(221), QString("Sale|IsValidateAddCodeExist|1"));
    QCOMPARE(stored(253), QString("Sale|ConsumeItemInputKV|107"));
    QCOMPARE(stored(219), QString("Sale|RoundMiddleMoney|0.5"));
    QCOMPARE(stored(202), QString("Sale|IsAutoCalcAddCode|1"));
    QCOMPARE(stored(207), QString("Sale|AfterAccountSMS_SendContent|谢谢"));
    QVERIFY(DM_Sale->GetIsValidateAddCodeExist());
    DM_Sale->SetIsValidateAddCodeExist(false);
    QCOMPARE(stored(221), QString("Sale|IsValidateAddCodeExist|0"));
    QVERIFY(!DM_Sale->GetIsValidateAddCodeExist());
}

void tst_DM_Sale_Settings::workdayBeginTime()
{
    // The test creates this global itself and sets it back to null at the end, so that a later
    // test cannot reach the deleted object.
    dm_Common = new Tdm_Common;
    setStored(237, "06:00:00");
    DM_Sale->LoadSettings();
    QDateTime start;
    QDateTime end;
    // A business day ends one second before the next one begins. With 06:00:00 the day of 5 March
    // runs to 05:59:59 on 6 March, so neighbouring days neither overlap nor leave a gap.
    DM_Sale->GetWorkdayRange(start, end, QDate(2025, 3, 5));
    QCOMPARE(start, QDateTime(QDate(2025, 3, 5), QTime(6, 0, 0)));
    QCOMPARE(end, QDateTime(QDate(2025, 3, 6), QTime(5, 59, 59)));
    QCOMPARE(dm_Common->GetWorkdayStart().time(), QTime(6, 0));

    // The business date follows the begin time kept in the module.
    DM_Sale->SetWorkdayBeginTime(QTime(10, 30));
    QCOMPARE(stored(237), QString("Sale|WorkdayBeginTime|10:30:00"));
    // The day of 5 March has not begun when the begin time is 10:30, so the business date is still
    // 4 March. With 09:59:59 below it has begun. Both results hold only while the fixture's clock
    // stands on 5 March between these two times.
    QCOMPARE(DMSys->GetBusinessDate(), QDate(2025, 3, 4));
    QCOMPARE(dm_Common->GetCurrentBusinessDate(), QDate(2025, 3, 4));
    DM_Sale->SetWorkdayBeginTime(QTime(9, 59, 59));
    QCOMPARE(DMSys->GetBusinessDate(), QDate(2025, 3, 5));

    // A text that is no time falls back to midnight, which makes the business day equal to the
    // calendar day.
    setStored(237, "later");
    DM_Sale->LoadSettings();
    QCOMPARE(DM_Sale->GetWorkdayBeginTime(), QTime(0, 0));
    delete dm_Common;
    dm_Common = nullptr;
}

void tst_DM_Sale_Settings::smsTemplate()
{
    // A new database holds the default deduction template.
    QCOMPARE(DM_Sale->GetAfterAccountSMSTemplate(), TDM_Sale::DefaultAfterAccountSMSTemplate());
    // The two texts live apart: row 207 must still hold this one after the template has been set.
    DM_Sale->SetAfterAccountSMS_SendContent("非会员");
    DM_Sale->SetAfterAccountSMSTemplate("%3:s你好,你的会员卡%4:s本次消费%1:s,剩余%2:s,%0:s");
    QCOMPARE(SaleFixture::rows("select vhrValue from BasicData_SystemProfile where intID = 207"),
             QStringList{"非会员"});
    // The long text just set reads back as the default template, while the shorter one set next
    // comes back unchanged.
    QCOMPARE(DM_Sale->GetAfterAccountSMSTemplate(), TDM_Sale::DefaultAfterAccountSMSTemplate());
    DM_Sale->SetAfterAccountSMSTemplate("%3:s余额%2:s");
    QCOMPARE(DM_Sale->GetAfterAccountSMSTemplate(), QString("%3:s余额%2:s"));
}

void tst_DM_Sale_Settings::consumeItemInputOptions()
{
    TDM_Sale::TConsumeItemInputOptions o = DM_Sale->GetConsumeItemInputOptions();
    // These are the answers with nothing stored by the test: appending off, the amount and
    // employee steps on, input mode 1.
    QVERIFY(!o.autoAppendItem && o.amountAtTimeChange && o.gainEmployeeAtTimeSet && o.inputMode == 1);
    o.autoAppendItem = true;
    o.amountAtTimeChange = false;
    o.inputMode = 2;
    o.noteAtTimeChange = true;
    DM_Sale->SaveConsumeItemInputOptions(o);
    // Rows come back as "id|value". 231 holds autoAppendItem, 232 amountAtTimeChange, 233
    // gainEmployeeAtTimeSet, 234 inputMode and 244 noteAtTimeChange. The remaining options were
    // left off and must be written as 0, not skipped.
    QCOMPARE(SaleFixture::rows("select intID, vhrValue from BasicData_SystemProfile where intID in"
                               " (231, 232, 233, 234, 236, 241, 242, 243, 244) order by intID"),
             (QStringList{"231|1", "232|0", "233|1", "234|2", "236|0", "241|0", "242|0", "243|0", "244|1"}));
    // Reloading makes the getters answer from the rows just written instead of from values kept in
    // memory.
    DM_Sale->LoadSettings();
    QCOMPARE(DM_Sale->GetConsumeItemInputOptions().inputMode, 2);
    QVERIFY(DM_Sale->GetIsItemNoteAtTimeChange());
}

void tst_DM_Sale_Settings::billCodes()
{
    // The seeded rule: no date prefix, one segment of six digits.
    QCOMPARE(DM_Sale->NewBillCode(), QString("000001"));
    // The next code follows the highest one, 000009, and the free 000008 is not filled in.
    exec("insert into Sale_Bill (vhrBillCode) values ('000007'), ('000009')");
    QCOMPARE(DM_Sale->NewBillCode(), QString("000010"));

    // Old bills cleared; the numbering continues from the recorded start.
    DM_Sale->SetBillCodeStart("000120", "202503050008", QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    // The recorded start 000120 is ignored as long as Sale_Bill holds a code. Once the bills are
    // deleted, the query for the highest code turns to Sale_BillAccount and the next code is
    // 000120 + 1.
    QCOMPARE(DM_Sale->NewBillCode(), QString("000010")); // bills still exist
    exec("delete from Sale_Bill");
    QCOMPARE(DM_Sale->GetMaxBillCodeSql().toString(),
             QString("select max(vhrBeginBillCode) as sMaxCode from Sale_BillAccount"));
    QCOMPARE(DM_Sale->NewBillCode(), QString("000121"));

    // A second start replaces the first, so the table still holds one row, as the count below
    // checks.
    DM_Sale->SetBillCodeStart("000130", "", QDateTime(QDate(2025, 3, 2), QTime(8, 0)));
    QString add;
    QString bill;
    QDateTime time;
    // Mind the order of arguments: SetBillCodeStart takes the bill code, the additional code and
    // the time, while this takes the additional code, the time and the bill code.
    DM_Sale->GetBillCodeStart(add, time, bill);
    QCOMPARE(bill, QString("000130"));
    QCOMPARE(add, QString());
    QCOMPARE(time, QDateTime(QDate(2025, 3, 2), QTime(8, 0)));
    QCOMPARE(TestSql::value("select count(*) from Sale_BillAccount").toInt(), 1);

    // A counter that outgrows its six digits goes on with seven instead of
    // repeating the first code, and the seven-digit code stays the highest.
    exec("insert into Sale_Bill (vhrBillCode) values ('999999')");
    QCOMPARE(DM_Sale->NewBillCode(), QString("1000000"));
    exec("insert into Sale_Bill (vhrBillCode) values ('1000000'), ('A-99999999')");
    // The highest code cannot be found by plain text order: '999999' sorts after '1000000', and
    // 1000000 would be given out a second time.
    QCOMPARE(DM_Sale->NewBillCode(), QString("1000001")); // codes not of digits are not counted
    // With a date prefix the day's counter cannot go on: it stops.
    exec("update BasicData_SystemProfile set vhrValue = 'yyyymmdd', vhrExplanation = '4' where intID = 10");
    // The rule now asks for eight date digits and a four-digit counter, so the codes of the old
    // rule are cleared first. Adding 1 to 202503059999 would give 202503060000, which reads as a
    // code of 6 March, hence the expected exception.
    exec("delete from Sale_Bill");
    exec("insert into Sale_Bill (vhrBillCode) values ('202503059999')");
    QVERIFY_THROWS_EXCEPTION(std::exception, DM_Sale->NewBillCode());
    exec("delete from Sale_Bill");

    // Without a rule row nothing but the first code can be given.
    exec("delete from BasicData_SystemProfile where intID = 10");
    // The start 000130 was recorded earlier and is not removed by the test, yet without the rule
    // row it is not continued.
    QCOMPARE(DM_Sale->NewBillCode(), QString("000001"));
}

void tst_DM_Sale_Settings::nextAddCode_data()
{
    QTest::addColumn<QString>("autoCode");
    QTest::addColumn<QStringList>("bills"); // add code|create time, oldest first
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("message");
    // The message is expected only when no bill carries a code and a first one has to be made up.
    // A bill with an empty code counts like no bill.
    QTest::newRow("no coded bill") << "1" << QStringList{"|2025-03-04 09:00:00"} << "202503050001" << true;
    QTest::newRow("no bill at all") << "1" << QStringList{} << "202503050001" << true;
    // The last code is simply raised by 1. It keeps the date digits of 4 March even though a new
    // day has begun.
    QTest::newRow("earlier day") << "1" << QStringList{"202503040012|2025-03-04 09:00:00"} << "202503040013"
                                 << false;
    QTest::newRow("newer bill without code")
        << "1" << QStringList{"202503040012|2025-03-04 09:00:00", "|2025-03-05 09:00:00"} << "202503040013"
        << false;
    // The bill created last decides, and its code is raised as a number: 10 gives 11. Picking the
    // highest code as text would choose "9" and give 10 again.
    QTest::newRow("newest coded bill wins")
        << "1" << QStringList{"9|2025-03-05 08:00:00", "10|2025-03-05 09:00:00"} << "11" << false;
    // A code that cannot be raised yields an empty result and no message, the same as when
    // automatic codes are off.
    QTest::newRow("not a number") << "1" << QStringList{"A12|2025-03-05 09:00:00"} << "" << false;
    QTest::newRow("automatic codes off") << "0" << QStringList{"12|2025-03-05 09:00:00"} << "" << false;
}

void tst_DM_Sale_Settings::nextAddCode()
{
    QFETCH(QString, autoCode);
    QFETCH(QStringList, bills);
    QFETCH(QString, code);
    QFETCH(bool, message);
    DM_Sale->SetIsAutoCalcAddCode(autoCode);
    // coalesce stores an empty text where the bound code arrives as null, so a bill without a code
    // holds '' in vhrAddCode.
    for (const QString& b : bills)
        exec("insert into Sale_Bill (vhrAddCode, dtmCreateTime) values (coalesce(?, ''), ?)",
             {b.section('|', 0, 0), b.section('|', 1)});
    // The starting text proves that the output is cleared even when no code is given.
    QString next = "stale";
    // The date passed in shows up only in the message, which names 6 March. The code itself begins
    // with 20250305.
    DM_Sale->GetNextAddCode(next, QDate(2025, 3, 6));
    QCOMPARE(next, code);
    QCOMPARE(m_f->messenger.messages,
             message ? QStringList{"2025年03月06日的第一个附加号是：202503050001，你可根据实际情况更改此号"}
                     : QStringList{});
}

// Bill id 0 matches none of the inserted bills and stands for a bill not saved yet. A code is
// taken only when a different bill that is not backed out holds it: "12" belongs to bill 10, so it
// is free for 10 but not for 11 or 0. A blank code is always free, and with the check off so is a
// taken one.
void tst_DM_Sale_Settings::addCodeFree_data()
{
    QTest::addColumn<bool>("validate");
    QTest::addColumn<int>("billId");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("free");
    QTest::newRow("own code") << true << 10 << "12" << true;
    QTest::newRow("another live bill") << true << 0 << "12" << false;
    QTest::newRow("another bill's code") << true << 11 << "12" << false;
    QTest::newRow("only a backed-out bill") << true << 0 << "13" << true;
    QTest::newRow("unused") << true << 0 << "14" << true;
    QTest::newRow("empty") << true << 0 << " " << true;
    QTest::newRow("check off") << false << 0 << "12" << true;
}

void tst_DM_Sale_Settings::addCodeFree()
{
    QFETCH(bool, validate);
    QFETCH(int, billId);
    QFETCH(QString, code);
    QFETCH(bool, free);
    exec("insert into Sale_Bill (intID, vhrAddCode, intBackOut) values (10, '12', 0), (11, '11', null),"
         " (12, '13', 1)");
    DM_Sale->SetIsValidateAddCodeExist(validate);
    QCOMPARE(DM_Sale->IsAddCodeFree(billId, code), free);
}

void tst_DM_Sale_Settings::billDate()
{
    QString message = "stale";
    const QDateTime day4(QDate(2025, 3, 4), QTime(0, 0));
    DM_Sale->SetSaleBillDateIsReadOnly(true);
    // Without bills the last date is 30 December 1899, the zero of Delphi date values, so an
    // ordinary date is never earlier. Success also clears the old message.
    QVERIFY(DM_Sale->CheckBillDate(message, day4)); // no bill yet
    QCOMPARE(message, QString());
    QCOMPARE(DM_Sale->GetLastBillDate(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

    exec("insert into Sale_Bill (intID, dtmFillDate) values (1, '2025-03-06 00:00:00'), (2, '2025-03-05 "
         "00:00:00')");
    // The last bill is the one with the highest id, not the latest date: bill 2 of 5 March counts
    // although bill 1 is dated 6 March.
    QCOMPARE(DM_Sale->GetLastBillDate(), QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
    QVERIFY(!DM_Sale->CheckBillDate(message, day4));
    QCOMPARE(message, QString("当前单据日期 【2025-03-04】，不能小于最后一笔单据的日期"));
    // The same day as the last bill is allowed; only an earlier one is refused.
    QVERIFY(DM_Sale->CheckBillDate(message, day4.addDays(1)));
    QCOMPARE(message, QString());
    // This setting switches the check itself, so 4 March passes once it is off.
    DM_Sale->SetSaleBillDateIsReadOnly(false);
    QVERIFY(DM_Sale->CheckBillDate(message, day4));
}

void tst_DM_Sale_Settings::businessStatus()
{
    // Settled live bills of 4 to 5 March; 3 is merged into 1; 4 is backed
    // out, 5 not settled, 6 of another day.
    exec("insert into Sale_Bill (intID, intBuyerSex, intBuyerType, intIsAccount, intBackOut, intParentBillID,"
         " dtmFillDate, decAccountReceivable, decPreferentialMoney) values"
         " (1, 1, 3, 1, 0, null, '2025-03-04 00:00:00', 100, 5),"
         " (2, 2, 1, 1, null, 0, '2025-03-05 00:00:00', 40, 0),"
         " (3, 1, 3, 1, 0, 1, '2025-03-05 00:00:00', 30, 2),"
         " (4, 1, 1, 1, 1, null, '2025-03-05 00:00:00', 500, 0),"
         " (5, 1, 1, 0, 0, null, '2025-03-05 00:00:00', 600, 0),"
         " (6, 2, 1, 1, 0, null, '2025-03-06 00:00:00', 700, 0)");
    // Pay mode decides which column is summed: 3 takes decCentDesc (25), 4 takes intPayTime (2),
    // and 7 takes both decPayMoney (30) and decRealMoney (24). A null intType counts like 1, while
    // the 999 under intType 2 is left out, as is the 500 of the backed-out bill 4.
    exec("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decCentDesc, "
         "intPayTime,"
         " decRealMoney) values (1, 1, 1, 60, null, null, null), (1, 1, 2, 40, null, null, null),"
         " (null, 2, 3, 0, 25, null, null), (1, 2, 4, 0, null, 2, null), (1, 3, 7, 30, null, null, 24),"
         " (2, 2, 1, 999, null, null, null), (1, 4, 1, 500, null, null, null), (1, 2, 10, 15, null, null, "
         "null)");
    exec(
        "insert into Sale_BillEntry (intBillID, intItemType, decDiscountTotal) values (1, 1, 80), (1, 2, 25),"
        " (3, 1, 30), (4, 1, 500)");

    QStringList lines;
    QString sql;
    // The query is prepared in two steps. This call only delivers the SQL text, since the
    // parameters exist once a query has been built from it. The second call passes no list and
    // fills in the dates.
    DM_Sale->PrepareSaleStatusQuery(&lines, nullptr, QDateTime(), QDateTime(), sql);
    QCOMPARE(lines, QStringList{sql});
    TDAOQuery q(DMSys->Connection(), sql);
    DM_Sale->PrepareSaleStatusQuery(nullptr, &q.Params(), QDateTime(QDate(2025, 3, 4), QTime(18, 0)),
                                    QDateTime(QDate(2025, 3, 5), QTime(1, 0)), sql);
    // The time of day is cut from the start date. With 18:00 kept, bill 1, dated 4 March at
    // midnight, would fall out of the range.
    QCOMPARE(q.Params().value("@date1").toDateTime(), QDateTime(QDate(2025, 3, 4), QTime(0, 0)));
    q.open();
    QVERIFY(q.next());
    const QStringList names = {"BuyerTotalCount", "Buyer1Count",    "Buyer2Count", "Buyer3Count", "现金收入",
                               "卡内消费",        "积分消费",       "次卡消费",    "优惠券",      "银行卡",
                               "计次结算账户额",  "计次结算实收额", "免单",        "会员挂账",    "应收合计",
                               "优惠金额合计",    "产品折后合计",   "服务折后合计"};
    QStringList values;
    for (const QString& n : names)
        values << QString::number(q.value(n).toDouble());
    // The merged bill 3 counts as a buyer (3 in total, 2 of sex 1, 2 of type 3) and its payments
    // and service entry are included: 80 + 30 = 110. Its own receivable and preferential amounts
    // are not, so these stay at 100 + 40 = 140 and 5.
    QCOMPARE(values, (QStringList{"3", "2", "1", "2", "60", "40", "25", "2", "0", "0", "30", "24", "0", "15",
                                  "140", "5", "25", "110"}));
}

void tst_DM_Sale_Settings::itemInputOptionsGoToTheirSettings()
{
    TDM_Sale::TItemInputOptions o;
    o.autoAppend = true;
    o.editAmount = false;
    o.editEmployee = false;
    o.inputMode = 2;
    o.sameAsLast = true;
    o.editPrice = true;
    o.editDiscount = true;
    o.editAfterDiscount = false;
    o.editNote = true;
    DM_Sale->StoreItemInputOptions(o);
    // The pairs are "id=value" in the order the options are set above, from autoAppend in 231 to
    // editNote in 244. Here sameAsLast is on, so 236 must hold 1.
    const QStringList expected = {"231=1", "232=0", "233=0", "234=2", "236=1",
                                  "241=1", "242=1", "243=0", "244=1"};
    for (const QString& e : expected) {
        const QStringList part = e.split('=');
        // The bar before the value makes the whole value match: a stored 11 would not pass for 1.
        // On failure the pair is printed, which tells the id.
        QVERIFY2(stored(part.at(0).toInt()).endsWith('|' + part.at(1)), qPrintable(e));
    }
    // Without this reload the options could be answered from memory, and the comparison would not
    // prove that the rows can be read back.
    DM_Sale->LoadSettings();
    const TDM_Sale::TItemInputOptions back = DM_Sale->ItemInputOptions();
    QCOMPARE(back.autoAppend, true);
    QCOMPARE(back.editAmount, false);
    QCOMPARE(back.editEmployee, false);
    QCOMPARE(back.inputMode, 2);
    QCOMPARE(back.sameAsLast, true);
    QCOMPARE(back.editPrice, true);
    QCOMPARE(back.editAfterDiscount, false);
    QCOMPARE(back.editNote, true);
}

// The include of the .moc at the end is needed because a class with Q_OBJECT is defined in a
// source file and not in a header.
KORVANE_TEST_MAIN(tst_DM_Sale_Settings)

} // namespace tst_DM_Sale_Settings_unit
#include "tst_DM_Sale_Settings.moc"
