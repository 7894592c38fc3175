// The Member settings 601-619: how stored texts read, defaults of missing
// rows, and writes that create their rows.
#include "core/DMSys.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_MemberSettings_unit {

namespace {

// A setting's value as its holder keeps it, as text (flags "1"/"0").
QString held(int id)
{
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // The settings are spread over two holders, DM_Member and MemberController. Asking their
    // getters and not the table shows what loading or a setter made of the stored text.
    switch (id) {
    case 601:
        return DM_Member->DefaultCardPassword();
    case 602:
        return flag(DM_Member->AutoCardNoOnEnroll());
    case 603:
        return flag(DM_Member->NeedCardPasswordOnEnroll());
    case 604:
        return QString::number(MemberController->GetBirthdayRemindDays());
    case 605:
        return flag(DM_Member->CanGivePointsOnTopUp());
    case 606:
        return flag(DM_Member->NeedVerifyMemberCredit());
    case 607:
        return DM_Member->LastMemberFindItem();
    case 608:
        return DM_Member->LastCardFindItem();
    case 609:
        return flag(DM_Member->NeedCardPasswordProtection());
    case 610:
        return flag(DM_Member->NeedCardPasswordOnTopUp());
    case 611:
        return flag(DM_Member->NeedCardPasswordOnPayment());
    case 612:
        return flag(MemberController->GetNeedAdminPswForCardTypeChange());
    case 613:
        return QString::number(MemberController->GetTimeCardShowModeAfterSale());
    case 614:
        return QString::number(MemberController->GetTimeCardShowModeForSaleSms());
    case 615:
        // The number comes out in its short form, 12.5 as "12.5" and zero as "0", and the expected
        // texts are written that way.
        return QString::number(MemberController->GetRemindCreditBegin());
    case 616:
        return QString::number(MemberController->GetRemindCreditEnd());
    case 617:
        return QString::number(MemberController->GetTopUpSmsMode());
    case 618:
        return flag(MemberController->GetCardOperateClientConfirm());
    case 619:
        return QString::number(MemberController->GetExtraRecordDefaultCate());
    }
    // No test expects this text, so an id without a case above fails its comparison.
    return QStringLiteral("?");
}

// Reads the settings again from the table. MemberController has no load call here, yet its getters
// are expected to show the stored values afterwards, so a test has to call this after changing
// rows directly.
void loadAll()
{
    DM_Member->LoadSettings();
    DM_Model_Member->LoadSettings();
}

} // namespace

// Each test puts the rows of the settings table into a known state, calls loadAll() and compares
// what held() gives with the expected text. The write test goes on through a setter, checks the
// row it made and loads once more.
class tst_MemberSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyTableGivesDefaults();
    void storedTexts_data();
    void storedTexts();
    void writesCreateRows_data();
    void writesCreateRows();

private:
    // Owned by the test: made in init() and deleted in cleanup() after the modules.
    TestHome* m_home = nullptr;
};

// Qt Test runs this before each test function and again for each data row, so a value stored by
// one row never reaches the next. The home comes first, and the modules are then put into the
// global pointers that held() and loadAll() use.
void tst_MemberSettings::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    DM_Member = new TDM_Member;
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
}

void tst_MemberSettings::cleanup()
{
    // The modules go in the reverse order of their making, and the home last. The global pointers
    // are not reset, so nothing may use them until init() has filled them again.
    delete MemberController;
    delete DM_Model_Member;
    delete DM_Member;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

void tst_MemberSettings::emptyTableGivesDefaults()
{
    // Removes whatever rows a new database has for these ids, so the values read next are the
    // defaults for missing rows.
    TestSql::exec("delete from BasicData_SystemProfile where intID between 601 and 619");
    loadAll();
    // Position 0 stands for 601 and position 18 for 619. The flags that are on without a row are
    // 609, 610, 611 and 618; the two last-find texts, 607 and 608, are empty.
    const QStringList expected = {"413729", "0", "0", "0", "0", "0", "",  "",  "1", "1",
                                  "1",      "0", "0", "0", "0", "0", "0", "1", "0"};
    QStringList values;
    for (int id = 601; id <= 619; ++id)
        values << held(id);
    // The lists are compared whole, so a failure names the first differing position; adding 601 to
    // it gives the setting.
    QCOMPARE(values, expected);
}

void tst_MemberSettings::storedTexts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("reads");
    QTest::newRow("601 trimmed") << 601 << " 8866 "
                                 << "8866";
    // An empty row is not a missing one: the missing row gives the default password, the empty row
    // gives no password.
    QTest::newRow("601 empty stays empty") << 601 << ""
                                           << "";
    // Blanks around a flag are dropped before it is compared.
    QTest::newRow("602 ' 1 ' on") << 602 << " 1 "
                                  << "1";
    // 603 is off by default and the word true does not turn it on, while 612 further down does
    // accept "True". The flags do not share one way of reading.
    QTest::newRow("603 true is not 1") << 603 << "true"
                                       << "0";
    QTest::newRow("606 1 on") << 606 << "1"
                              << "1";
    QTest::newRow("607 text") << 607 << "姓名"
                              << "姓名";
    QTest::newRow("609 0 off") << 609 << "0"
                               << "0";
    // For a flag that is on by default, neither "false" nor an empty text turns it off; "0" does,
    // as the 609 row shows.
    QTest::newRow("610 false leaves it on") << 610 << "false"
                                            << "1";
    QTest::newRow("611 empty leaves it on") << 611 << ""
                                            << "1";
    QTest::newRow("604 number") << 604 << "7"
                                << "7";
    QTest::newRow("612 True") << 612 << "True"
                              << "1";
    QTest::newRow("615 amount") << 615 << "12.5"
                                << "12.5";
    // Text that is no number reads as 0 and raises no error.
    QTest::newRow("617 not a number") << 617 << "abc"
                                      << "0";
    QTest::newRow("618 0 off") << 618 << "0"
                               << "0";
    // 618 behaves like 610: a text other than "0", here "no", leaves it on.
    QTest::newRow("618 other text keeps it on") << 618 << "no"
                                                << "1";
}

void tst_MemberSettings::storedTexts()
{
    QFETCH(int, id);
    QFETCH(QString, stored);
    QFETCH(QString, reads);
    // Works whether or not the new database already has the row. An existing row keeps its
    // category and key and gets only the new value; the key 'k' is used when the row has to be
    // inserted.
    TestSql::exec("insert into BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue)"
                  " values (?, 'Member', 'k', ?)"
                  " on conflict (intID) do update set vhrValue=excluded.vhrValue",
                  {id, stored});
    loadAll();
    QCOMPARE(held(id), reads);
}

void tst_MemberSettings::writesCreateRows_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // what the setter is given
    QTest::addColumn<QString>("stored");
    // The blanks are cut off on writing as well, so the table itself holds "99".
    QTest::newRow("601") << 601 << "MemberCardDefaultPassword"
                         << " 99 "
                         << "99";
    QTest::newRow("602") << 602 << "IsAutoMakeCardNOOfMemberEnroll"
                         << "1"
                         << "1";
    QTest::newRow("608") << 608 << "LastMemberCardFindItem"
                         << "卡号"
                         << "卡号";
    // 609, 611 and 618 are on by default and are therefore written as "0", while 602 is off and is
    // written as "1". Writing the default would not show that the setter had changed anything.
    QTest::newRow("609") << 609 << "NeedCardPSWSafe"
                         << "0"
                         << "0";
    QTest::newRow("611") << 611 << "NeedVerifyCardPwdOfAccount"
                         << "0"
                         << "0";
    QTest::newRow("613") << 613 << "PCardTimeShowModeAfterSale"
                         << "2"
                         << "2";
    QTest::newRow("616") << 616 << "RemindMemberCreditEnd"
                         << "300.5"
                         << "300.5";
    QTest::newRow("617") << 617 << "SaveMoneySendSMSMode"
                         << "3"
                         << "3";
    QTest::newRow("618") << 618 << "CanCardOperateClientAffirm"
                         << "0"
                         << "0";
}

void tst_MemberSettings::writesCreateRows()
{
    QFETCH(int, id);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    // Without rows, a setter that only updates would change nothing, so the check of the table
    // below proves that the row was inserted.
    TestSql::exec("delete from BasicData_SystemProfile where intID between 601 and 619");
    loadAll();
    // Matters for the flag settings alone; the text and number cases take value itself.
    const bool on = value == QLatin1String("1");
    // A new data row needs a case here. Without one nothing is written, and the check of the table
    // finds no row.
    switch (id) {
    case 601:
        DM_Member->SetDefaultCardPassword(value);
        break;
    case 602:
        DM_Member->SetAutoCardNoOnEnroll(on);
        break;
    case 608:
        DM_Member->SetLastCardFindItem(value);
        break;
    case 609:
        DM_Member->SetNeedCardPasswordProtection(on);
        break;
    case 611:
        DM_Member->SetNeedCardPasswordOnPayment(on);
        break;
    case 613:
        MemberController->SetTimeCardShowModeAfterSale(value.toInt());
        break;
    case 616:
        MemberController->SetRemindCreditEnd(value.toDouble());
        break;
    case 617:
        MemberController->SetTopUpSmsMode(value.toInt());
        break;
    case 618:
        MemberController->SetCardOperateClientConfirm(on);
        break;
    }
    // Checked before loading again: the setter has to change the held value at once, not just the
    // table.
    QCOMPARE(held(id), stored);
    // Joins category, key and value so that one comparison covers all three. A missing row gives
    // an empty text and fails.
    QCOMPARE(
        TestSql::value("select vhrCategory || '|' || vhrKey || '|' || vhrValue from BasicData_SystemProfile"
                       " where intID=?",
                       {id})
            .toString(),
        QString("Member|%1|%2").arg(key, stored));
    // What was written is what a new start reads.
    loadAll();
    QCOMPARE(held(id), stored);
}

KORVANE_TEST_MAIN(tst_MemberSettings)

} // namespace tst_MemberSettings_unit
#include "tst_MemberSettings.moc"
