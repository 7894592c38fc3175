// Card passwords and protection codes: the checks before every change, the
// identity proof of a reset, and secrets kept only as salted hashes.
#include "cards/CardPasswords.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestHome.h"
#include "members/DM_Member.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_CardPasswords_unit {

using namespace AccountTest;

namespace {

// Adds the phone and ID number to the member because the identity proof compares against them.
// Tests that do not need that proof leave them out. The returned id is the card's, not the
// member's.
int newCard(const QString& cardNo, const QString& password, int status = 0,
            const QString& safeKey = QString(), const QString& phone = QString(),
            const QString& idNumber = QString())
{
    const int member = insert(
        "insert into Member_Info (vhrCode, vhrName, vhrMobilePhone, vhrCardID) values ('M1', '张三', ?, ?)",
        {phone, idNumber});
    return insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID, intStatus, vhrPassWord,"
                  " vhrSafeKey) values (1, ?, ?, ?, ?, ?)",
                  {cardNo, member, status, TDM_Member::CardSecretStoredForm(password),
                   TDM_Member::CardSecretStoredForm(safeKey)});
}

// Reads a secret column as it is stored, so tests can look for plain text in it or notice a
// change. A column name cannot be bound as a parameter, so it is placed into the statement; the id
// is bound.
QString stored(const char* column, int card)
{
    return scalar(QStringLiteral("select %1 from Member_CardInfo where intID=?").arg(QLatin1String(column)),
                  {card})
        .toString();
}

} // namespace

// Calls TCardPasswords directly, without windows. Its functions hand back their message through a
// parameter, so no messenger is needed here.
class tst_CardPasswords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lookupAndChange_data();
    void lookupAndChange();
    void onlyTheNewPasswordVerifies();
    void protectionCode();
    void identityProof_data();
    void identityProof();
    void setPassword();

private:
    TestHome* m_home = nullptr;
};

void tst_CardPasswords::init()
{
    // dm_DAO needs the connection of DMSys, and DM_Member loads its settings after that, so these
    // steps cannot be swapped.
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Member = new TDM_Member;
    DM_Member->LoadSettings();
}

void tst_CardPasswords::cleanup()
{
    delete DM_Member;
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

// Each row gives one message for the lookup and one for the change, where an empty text means
// success. They are separate because the same input can pass one and fail the other, and because
// the two often word a refusal differently.
void tst_CardPasswords::lookupAndChange_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("lookupMessage");
    QTest::addColumn<QString>("changeMessage");
    QTest::newRow("right password") << "C1"
                                    << "1234"
                                    << "5678"
                                    << ""
                                    << "";
    QTest::newRow("wrong password") << "C1"
                                    << "9999"
                                    << "5678"
                                    << "会员卡密码输入不正确,请重试."
                                    << "密码不正确！";
    // The password is right and only the status is wrong. A stopped card gets the same messages as
    // an unknown number.
    QTest::newRow("stopped card") << "S1"
                                  << "1234"
                                  << "5678"
                                  << "会员卡号不正确"
                                  << "会员卡卡号不正确！";
    QTest::newRow("unknown card") << "X1"
                                  << "1234"
                                  << "5678"
                                  << "会员卡号不正确"
                                  << "会员卡卡号不正确！";
    // Both D1 cards are usable and share the password, so nothing could decide between them; the
    // call must refuse rather than pick one.
    QTest::newRow("two usable cards") << "D1"
                                      << "1234"
                                      << "5678"
                                      << "会员卡卡号不是唯一的！"
                                      << "会员卡卡号不是唯一的！";
    // The lookup does not see the new password and succeeds; only the change refuses it.
    QTest::newRow("all-space new password") << "C1"
                                            << "1234"
                                            << "   "
                                            << ""
                                            << "新密码不能为空！";
    // A single space counts as no number. The lookup reports it like an unknown card, while the
    // change has a text of its own.
    QTest::newRow("no number") << " "
                               << "1234"
                               << "5678"
                               << "会员卡号不正确"
                               << "会员卡卡号不能为空！";
}

void tst_CardPasswords::lookupAndChange()
{
    QFETCH(QString, number);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, lookupMessage);
    QFETCH(QString, changeMessage);
    // All cards exist in every row, and "card" is always C1. This lets the last check confirm that
    // a refused change leaves C1 alone even when the row names S1, X1 or D1.
    const int card = newCard("C1", "1234");
    newCard("S1", "1234", 1);
    // Twins of a salon that held them before card numbers were kept unique.
    TestSql::exec("drop index UX_Member_CardInfo_LiveCardNO");
    newCard("D1", "1234");
    newCard("D1", "1234");
    TCardPasswordCard found;
    QString message;
    // The result must be true exactly when no message is expected, so a row cannot pass with a
    // silent refusal or with a success that also complains.
    QCOMPARE(TCardPasswords::FindCard(number, oldPassword, found, message), lookupMessage.isEmpty());
    QCOMPARE(message, lookupMessage);
    if (lookupMessage.isEmpty())
        QCOMPARE(found.id, card);
    // Taken before the change so that a refusal can be compared with it: the stored text itself
    // must stay the same, not just the password that verifies.
    const QString before = stored("vhrPassWord", card);
    QCOMPARE(TCardPasswords::ChangePassword(number, oldPassword, newPassword, message),
             changeMessage.isEmpty());
    QCOMPARE(message, changeMessage);
    if (!changeMessage.isEmpty())
        QCOMPARE(stored("vhrPassWord", card), before);
}

void tst_CardPasswords::onlyTheNewPasswordVerifies()
{
    const int card = newCard("C1", "1234");
    QString message;
    // Stored exactly as typed, spaces included.
    QVERIFY(TCardPasswords::ChangePassword("C1", "1234", " 56 78", message));
    // Three checks separate the cases: the old password is dead, "5678" fails because spaces are
    // not stripped, and only " 56 78" with both its spaces is accepted.
    QVERIFY(!DM_Member->VerifyCardPassword(card, "1234"));
    QVERIFY(!DM_Member->VerifyCardPassword(card, "5678"));
    QVERIFY(DM_Member->VerifyCardPassword(card, " 56 78"));
    const QString column = stored("vhrPassWord", card);
    // Without this, an empty column would pass the next check while holding no password at all.
    QVERIFY(!column.isEmpty());
    QVERIFY(!column.contains(" 56 78"));
}

void tst_CardPasswords::protectionCode()
{
    const int card = newCard("C1", "1234");
    // K1 gets its code at creation, C1 later through SetProtectionCode. Both must refuse a second
    // code, whichever way the first was stored.
    const int coded = newCard("K1", "1234", 0, "secret-code");
    QString message;
    TCardPasswordCard found;

    // No code yet: nothing opens the way.
    QVERIFY(!TCardPasswords::CheckProtectionCode("C1", "", found, message));
    QCOMPARE(message, QStringLiteral("识别码错误，请重试！"));
    QVERIFY(TCardPasswords::SetProtectionCode(card, "my code", message));
    // A code can be set only once. The later check with "my code" also shows that this refusal did
    // not overwrite the first code.
    QVERIFY(!TCardPasswords::SetProtectionCode(card, "other", message));
    QCOMPARE(message, QStringLiteral("该会员卡已经申请了密码保护！"));
    QVERIFY(!TCardPasswords::SetProtectionCode(coded, "other", message));
    QCOMPARE(message, QStringLiteral("该会员卡已经申请了密码保护！"));
    QVERIFY(!stored("vhrSafeKey", card).contains("my code"));

    // One letter short of the real code, so a matching beginning is not enough. An unknown number,
    // tried next, has a different message from a wrong code.
    QVERIFY(!TCardPasswords::CheckProtectionCode("C1", "my cod", found, message));
    QCOMPARE(message, QStringLiteral("识别码错误，请重试！"));
    QVERIFY(!TCardPasswords::CheckProtectionCode("Z9", "my code", found, message));
    QCOMPARE(message, QStringLiteral("会员卡号输入不正确！，请重试"));
    QVERIFY(TCardPasswords::CheckProtectionCode("C1", "my code", found, message));
    QCOMPARE(found.id, card);
    QVERIFY(found.hasSafeKey);

    // The forgotten password is replaced, never read back.
    QVERIFY(!TCardPasswords::ChangePasswordWithCode("C1", "wrong", "2468", message));
    QCOMPARE(message, QStringLiteral("识别码错误，请重试！"));
    // The code replaces the old password as proof, so "1234" is never passed in. Afterwards "2468"
    // verifies and "1234" no longer does.
    QVERIFY(TCardPasswords::ChangePasswordWithCode("C1", "my code", "2468", message));
    QVERIFY(DM_Member->VerifyCardPassword(card, "2468"));
    QVERIFY(!DM_Member->VerifyCardPassword(card, "1234"));
    QVERIFY(!stored("vhrPassWord", card).contains("2468"));
}

// The card under test has phone 13900001111 and an ID number ending in 1234. Either one alone
// proves the identity, so a row fails only when neither matches.
void tst_CardPasswords::identityProof_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("idNumber");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<QString>("message");
    QTest::newRow("phone") << "C1"
                           << "13900001111"
                           << "" << true << "";
    QTest::newRow("wrong phone, right ID") << "C1"
                                           << "13900002222"
                                           << "110101199001011234" << true << "";
    // The ID number differs from the stored one only in its last digit, 5 instead of 4.
    QTest::newRow("both wrong") << "C1"
                                << "13900002222"
                                << "110101199001011235" << false << "验证失败";
    // The trailing space is enough to fail: the phone is not trimmed, and the empty ID number
    // offers no second way to pass.
    QTest::newRow("phone compared exactly") << "C1"
                                            << "13900001111 "
                                            << "" << false << "验证失败";
    QTest::newRow("unknown card") << "X1"
                                  << "13900001111"
                                  << "" << false << "没有找到该卡的相关信息";
    QTest::newRow("no number") << ""
                               << "13900001111"
                               << "" << false << "没有卡号";
}

void tst_CardPasswords::identityProof()
{
    QFETCH(QString, number);
    QFETCH(QString, phone);
    QFETCH(QString, idNumber);
    QFETCH(bool, verified);
    QFETCH(QString, message);
    const int card = newCard("C1", "1234", 0, QString(), "13900001111", "110101199001011234");
    QString said;
    // VerifyIdentity returns the id of the proven card, or 0 when the proof fails, so its result
    // can be used directly as the card to change.
    QCOMPARE(TCardPasswords::VerifyIdentity(number, phone, idNumber, said), verified ? card : 0);
    QCOMPARE(said, message);
}

void tst_CardPasswords::setPassword()
{
    const int card = newCard("C1", "1234");
    // 0 is what VerifyIdentity returns on failure, so a failed proof passed on to SetPassword must
    // change nothing.
    QVERIFY(!TCardPasswords::SetPassword(0, "123456"));
    QVERIFY(!TCardPasswords::SetPassword(card, "  "));
    // No card has this id. An update that reaches no row has to be reported as a failure and not
    // as a success.
    QVERIFY(!TCardPasswords::SetPassword(card + 100, "123456"));
    // Checked after all three refusals and before the valid call, to show that none of them
    // touched the card's password.
    QVERIFY(DM_Member->VerifyCardPassword(card, "1234"));
    QVERIFY(TCardPasswords::SetPassword(card, "123456"));
    QVERIFY(DM_Member->VerifyCardPassword(card, "123456"));
    QVERIFY(!stored("vhrPassWord", card).contains("123456"));
}

KORVANE_TEST_MAIN(tst_CardPasswords)

} // namespace tst_CardPasswords_unit
#include "tst_CardPasswords.moc"
