// The fingerprint template store of the data-access object.
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace tst_dm_DAO_Enroll_unit {

namespace {

// Flattens templates to "EnrollID:Data" texts, for example "1:A", so one comparison covers count,
// order, number and bytes together. The bytes are read as Latin-1, which suits the short ASCII
// templates used here.
QStringList ids(const QList<TEnrollData>& list)
{
    QStringList out;
    for (const TEnrollData& d : list)
        out << QString::number(d.EnrollID) + ":" + QString::fromLatin1(d.Data);
    return out;
}

// Sorted by intID so that the expected lists follow insertion order. In the rows compared against
// it the columns are joined by "|" and a null column reads as "-".
const QString kAll =
    QStringLiteral("select intID, intEnrollID, intType, intIdentityID, datEnroll, intCheckWord "
                   "from EnrollData order by intID");

} // namespace

// Each test function and each data row starts on its own store, because init() and cleanup()
// rebuild the globals DMSys and dm_DAO around it. Expected numbers such as 1 for the first row
// rely on that.
class tst_dm_DAO_Enroll : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newRowsTakeTheirOwnNumber();
    void givenEnrollIdUpdatesOrInserts();
    void emptyTemplateKeepsTheStoredOne();
    void checkWord_data();
    void checkWord();
    void rowsWithoutTemplateAreNeverHandedOut();
    void cursorReadsAKind();
    void lookups();
    void deletesNeverTakeEverybody();

private:
    TestHome* m_home = nullptr;
};

void tst_dm_DAO_Enroll::init()
{
    // The home comes first and the data-access object last, since the latter is bound to the
    // connection that DMSys supplies.
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

void tst_dm_DAO_Enroll::cleanup()
{
    // Taken down in the reverse order of init(): the data-access object still refers to the
    // connection of DMSys, and the home has to outlast both.
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

void tst_dm_DAO_Enroll::newRowsTakeTheirOwnNumber()
{
    // A gap in the numbers shows that the enrol id is the row's own.
    TestSql::exec("insert into EnrollData (intID, intEnrollID, intType) values (40, 40, 1)");
    // The table is empty again, yet the next row is expected to be 41 and not 1 or 40: a number
    // that was once used is not given out again.
    TestSql::exec("delete from EnrollData");
    QCOMPARE(dm_DAO->SaveEnrollData(3, 0, 5, 0, "abc"), 41);
    // A negative enrol id counts like 0: it asks for a new row instead of looking for row -2.
    QCOMPARE(dm_DAO->SaveEnrollData(3, 0, 5, -2, "def"), 42);
    // The check word reads the bytes as a little-endian number: "abc" is 0x636261 = 6513249 and
    // "def" is 0x666564 = 6710628.
    QCOMPARE(TestSql::rows(kAll), QStringList({"41|41|3|5|abc|6513249", "42|42|3|5|def|6710628"}));
}

void tst_dm_DAO_Enroll::givenEnrollIdUpdatesOrInserts()
{
    const int first = dm_DAO->SaveEnrollData(1, 0, 7, 0, "user");
    // An existing enrol id: that row, of whatever kind, takes the new values.
    QCOMPARE(dm_DAO->SaveEnrollData(3, 0, 9, first, "member"), first);
    // An unknown one: a new row with that enrol id.
    QCOMPARE(dm_DAO->SaveEnrollData(2, 0, 4, 500, "emp"), 500);
    QCOMPARE(
        TestSql::rows("select intEnrollID, intType, intIdentityID, datEnroll from EnrollData order by intID"),
        QStringList({QString::number(first) + "|3|9|member", "500|2|4|emp"}));
}

void tst_dm_DAO_Enroll::emptyTemplateKeepsTheStoredOne()
{
    const int id = dm_DAO->SaveEnrollData(3, 0, 5, 0, "abc");
    // The identity changes from 5 to 6 while the empty template leaves the bytes alone. The check
    // word has to stay with them, or it would no longer fit the stored template.
    QCOMPARE(dm_DAO->SaveEnrollData(3, 0, 6, id, QByteArray()), id);
    QCOMPARE(TestSql::rows(kAll), QStringList({QString("%1|%1|3|6|abc|6513249").arg(id)}));
    // A new row without template has neither bytes nor check word.
    const int bare = dm_DAO->SaveEnrollData(3, 0, 6, 0, QByteArray());
    QCOMPARE(TestSql::rows(kAll).last(), QString("%1|%1|3|6|-|-").arg(bare));
}

void tst_dm_DAO_Enroll::checkWord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("word");
    QTest::newRow("abc") << QByteArray("abc") << qint64(6513249);
    // Templates are taken in 4-byte little-endian words: 0x04030201 and 0x40302010 combine to
    // 0x44332211.
    QTest::newRow("two whole words") << QByteArray::fromHex("0102030410203040") << qint64(0x44332211);
    // The fifth byte forms a word of its own, filled up with zeros: 0xff000000 and 0x00000001 give
    // 0xff000001. As a signed 32-bit value that is -16777215, which is what the column must hold.
    QTest::newRow("high bit: stored signed")
        << QByteArray::fromHex("000000ff01") << qint64(qint32(0xff000001));
}

void tst_dm_DAO_Enroll::checkWord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, word);
    dm_DAO->SaveEnrollData(2, 0, 1, 0, bytes);
    QCOMPARE(TestSql::value("select intCheckWord from EnrollData").toLongLong(), word);
}

void tst_dm_DAO_Enroll::rowsWithoutTemplateAreNeverHandedOut()
{
    dm_DAO->SaveEnrollData(3, 0, 5, 0, "A");
    dm_DAO->SaveEnrollData(3, 0, 5, 0, QByteArray());
    const int other = dm_DAO->SaveEnrollData(3, 0, 6, 0, "B");

    QList<TEnrollData> list;
    dm_DAO->LoadEnrollTemplates(3, 5, list);
    // The second row has the same kind and identity but no bytes, so it must be missing here. A
    // caller can therefore rely on Data being filled for what it gets.
    QCOMPARE(ids(list), QStringList({"1:A"}));
    // Identity 0 matches every identity of the kind.
    list.clear();
    dm_DAO->LoadEnrollTemplates(3, 0, list);
    QCOMPARE(ids(list), QStringList({"1:A", QString("%1:B").arg(other)}));

    // A call with a kind starts the cursor and needs no target; the calls with kind 0 below step
    // through it. The cursor must skip the row without template just as the list does.
    QVERIFY(dm_DAO->NextEnrollTemplate(3, 0, nullptr));
    TEnrollData d;
    QStringList seen;
    while (dm_DAO->NextEnrollTemplate(0, 0, &d))
        seen << QString::number(d.EnrollID) + ":" + QString::fromLatin1(d.Data);
    QCOMPARE(seen, QStringList({"1:A", QString("%1:B").arg(other)}));
}

void tst_dm_DAO_Enroll::cursorReadsAKind()
{
    dm_DAO->SaveEnrollData(1, 0, 5, 0, "user");
    dm_DAO->SaveEnrollData(3, 0, 5, 0, "m1");
    dm_DAO->SaveEnrollData(3, 0, 6, 0, "m2");
    // Without this the rows would tie on access count. Giving identity 6 the higher count makes
    // "m2" come out before the older "m1".
    TestSql::exec("update EnrollData set intAccessCount=9 where intIdentityID=6");

    TEnrollData d;
    QVERIFY(dm_DAO->NextEnrollTemplate(3, 0, &d));
    QCOMPARE(d.EnrollID, 0); // starting reads nothing
    QStringList seen;
    while (dm_DAO->NextEnrollTemplate(0, 0, &d))
        seen << QString::fromLatin1(d.Data);
    QCOMPARE(seen, QStringList({"m2", "m1"})); // most accessed first
    // Stepping past the end goes on returning false and does not start over, so a finished loop
    // can be asked again.
    QVERIFY(!dm_DAO->NextEnrollTemplate(0, 0, &d));

    // Reading happens at the first step: a template stored after the start
    // is part of it.
    QVERIFY(dm_DAO->NextEnrollTemplate(1, 0, nullptr));
    dm_DAO->SaveEnrollData(1, 0, 8, 0, "user2");
    seen.clear();
    while (dm_DAO->NextEnrollTemplate(0, 0, &d))
        seen << QString::fromLatin1(d.Data);
    QCOMPARE(seen, QStringList({"user", "user2"}));
}

void tst_dm_DAO_Enroll::lookups()
{
    const int a = dm_DAO->SaveEnrollData(3, 0, 5, 0, "A");
    const int b = dm_DAO->SaveEnrollData(3, 0, 0, 0, "B");
    QCOMPARE(dm_DAO->GetEnrollIdentity(a), 5);
    // 0 is the answer for a row without identity, for an unknown number and for number 0 alike, so
    // callers can't tell these cases apart by the result.
    QCOMPARE(dm_DAO->GetEnrollIdentity(b), 0);
    QCOMPARE(dm_DAO->GetEnrollIdentity(999), 0);
    QCOMPARE(dm_DAO->GetEnrollIdentity(0), 0);
    // The result is dereferenced unchecked only because row a was just stored; for an unknown
    // number it tests false, as the next two lines show.
    QCOMPARE(dm_DAO->FindEnrollTemplate(a)->Data, QByteArray("A"));
    QVERIFY(!dm_DAO->FindEnrollTemplate(999));
    QVERIFY(!dm_DAO->FindEnrollTemplate(0));

    // The row is addressed by kind and enrol id together. A mismatch, as with row a of kind 3
    // asked for under kind 1 below, changes nothing and raises no error.
    dm_DAO->SetEnrollIdentity(3, b, 12);
    QCOMPARE(dm_DAO->GetEnrollIdentity(b), 12);
    dm_DAO->SetEnrollIdentity(1, a, 99); // another kind: no row
    QCOMPARE(dm_DAO->GetEnrollIdentity(a), 5);
}

void tst_dm_DAO_Enroll::deletesNeverTakeEverybody()
{
    dm_DAO->SaveEnrollData(3, 0, 5, 0, "A");
    dm_DAO->SaveEnrollData(3, 0, 5, 0, "B");
    const int c = dm_DAO->SaveEnrollData(3, 0, 6, 0, "C");
    const int d = dm_DAO->SaveEnrollData(1, 0, 5, 0, "D");

    // Identity 0 means every identity when templates are loaded. In a delete the same reading
    // would empty the whole kind, so 0 and negative values, and likewise kind 0, must delete
    // nothing.
    dm_DAO->DeleteIdentityEnrollData(3, 0);
    dm_DAO->DeleteIdentityEnrollData(3, -1);
    dm_DAO->DeleteIdentityEnrollData(0, 5);
    dm_DAO->DeleteEnrollData(3, 0);
    dm_DAO->DeleteEnrollData(0, c);
    QCOMPARE(TestSql::value("select count(*) from EnrollData").toInt(), 4);

    dm_DAO->DeleteIdentityEnrollData(3, 5);
    // D has identity 5 as well but is of kind 1, so the delete for kind 3 must leave it.
    QCOMPARE(TestSql::rows("select datEnroll from EnrollData order by intID"), QStringList({"C", "D"}));
    dm_DAO->DeleteEnrollData(3, d); // D is of kind 1
    dm_DAO->DeleteEnrollData(3, c);
    QCOMPARE(TestSql::rows("select datEnroll from EnrollData order by intID"), QStringList({"D"}));
}

KORVANE_TEST_MAIN(tst_dm_DAO_Enroll)

} // namespace tst_dm_DAO_Enroll_unit
#include "tst_dm_DAO_Enroll.moc"
