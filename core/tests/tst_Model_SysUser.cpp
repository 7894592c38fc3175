// Operator lists for the report filters and the authorised-user prompt.
#include "core/DMSys.h"
#include "core/Model_SysUser.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace tst_Model_SysUser_unit {

namespace {

using TestSql::exec;

// Read and write are set the same on each row, so rights differ only in the refuse flag, given as
// 0, -1 or null.
void addRight(int purview, int user, const QVariant& refuse)
{
    exec("INSERT INTO BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse) "
         "VALUES (?, ?, -1, -1, ?)",
         {purview, user, refuse});
}

// Turns each item into "text=number" so that whole lists compare in one step; the blank entry
// becomes "=0".
QStringList describe(const TStringObjectList& list)
{
    QStringList out;
    for (const TStringObjectItem& item : list)
        out << item.text + "=" + QString::number(item.object);
    return out;
}

} // namespace

// Each case starts with empty user and rights tables and adds the rows it needs, so the expected
// lists hold no built-in operators. The lists are filled by the model and compared as text through
// describe.
class tst_Model_SysUser : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void activeUsersWithBlank();
    void noActiveUserGivesOnlyTheBlank();
    void holders_data();
    void holders();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TDM_Model_SysUser> m_model;
};

void tst_Model_SysUser::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    m_model = std::make_unique<TDM_Model_SysUser>();
    // These cases make their own users: start without the built-in ones of a
    // new database.
    exec("DELETE FROM BasicData_UserPurview");
    exec("DELETE FROM BasicData_SysUser");
}

void tst_Model_SysUser::cleanup()
{
    // Released in the reverse order of init: the model first, then TDMSys, and the home they work
    // in last.
    m_model.reset();
    delete DMSys;
    m_home.reset();
}

void tst_Model_SysUser::activeUsersWithBlank()
{
    // User 12 is inserted before 11 but expected after it, so the order is not that of insertion.
    // The last argument is the disabled flag: 0 and null leave a user active, -1 does not.
    TestSql::addUserRow(12, "收银员", QVariant(), 0);
    TestSql::addUserRow(11, "管理员", QVariant(), QVariant());
    TestSql::addUserRow(13, "停用", QVariant(), -1);
    TStringObjectList list{{"全部", 0}};
    m_model->ListActiveUsersWithBlank(list);
    // Not cleared first; active users in the table's order; one blank entry.
    QCOMPARE(describe(list), (QStringList{"全部=0", "管理员=11", "收银员=12", "=0"}));
}

void tst_Model_SysUser::noActiveUserGivesOnlyTheBlank()
{
    // A flag of 1 disables a user just as -1 does in the case above.
    TestSql::addUserRow(13, "停用", QVariant(), 1);
    TStringObjectList list;
    m_model->ListActiveUsersWithBlank(list);
    QCOMPARE(describe(list), QStringList{"=0"});
}

void tst_Model_SysUser::holders_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QStringList>("expected");

    // Rights on 501 "前台收银": user 12 allowed, 13 disabled, 14 refused,
    // 15 allowed twice; on 701 "用户管理" only refused or disabled holders.
    QTest::newRow("holders of a module") << "前台收银" << QStringList{"收银员=12", "店长=15"};
    // No user 11 is added in holders and init has emptied the user table, so this entry is the
    // fallback that ListUsersWithPurview supplies when it finds no usable holder.
    QTest::newRow("only disabled or refused holders") << "用户管理" << QStringList{"管理员=11"};
    QTest::newRow("module nobody holds") << "会员存款" << QStringList{"管理员=11"};
    QTest::newRow("unknown module name") << "没有的模块" << QStringList{"管理员=11"};
    QTest::newRow("module open to all without rows") << "关于" << QStringList{"管理员=11"};
}

void tst_Model_SysUser::holders()
{
    QFETCH(QString, module);
    QFETCH(QStringList, expected);
    TestSql::addUserRow(12, "收银员", QVariant(), 0);
    TestSql::addUserRow(13, "停用", QVariant(), -1);
    TestSql::addUserRow(14, "拒绝", QVariant(), QVariant());
    TestSql::addUserRow(15, "店长", QVariant(), 0);
    addRight(501, 12, 0);
    addRight(501, 13, 0);
    addRight(501, 14, -1);
    // User 15 gets two rows for the same module but must appear in the list once.
    addRight(501, 15, QVariant());
    addRight(501, 15, 0);
    addRight(701, 13, 0);
    addRight(701, 12, -1);

    // The old entry must be gone afterwards: ListUsersWithPurview replaces the list, whereas
    // ListActiveUsersWithBlank appends to it.
    TStringObjectList list{{"old", 1}};
    m_model->ListUsersWithPurview(list, module);
    QStringList got = describe(list);
    // Both sides are sorted, so the order of holders is not part of what is checked.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

KORVANE_TEST_MAIN(tst_Model_SysUser)

} // namespace tst_Model_SysUser_unit
#include "tst_Model_SysUser.moc"
