// Rows of one table edited in memory and written in one go.
#include "core/BatchDataSet.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/TransactionGuard.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace tst_BatchDataSet_unit {

using TestSql::exec;

namespace {

// The table as its own query sees it, not as the set holds it in memory. A null reads as empty
// text, so the first seeded row gives "1|10|a|1" and a row without bill and amount ends up like
// "4||d|".
QString rows()
{
    QSqlQuery q(DMSys->Connection());
    q.exec("select intID, intBillID, vhrItemName, decAmount from Sale_BillEntry order by intID");
    QStringList out;
    while (q.next())
        out << QString("%1|%2|%3|%4")
                   .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toString());
    return out.join(',');
}

} // namespace

// Each test starts from the same three rows, two of bill 10 and one of bill 11, and from a set
// that is not open yet.
class tst_BatchDataSet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWithBoundParameters();
    void events();
    void writesChangesTogether();
    void untouchedAppendedRowsAreNotWritten();
    void rolledBackWriteKeepsChanges();
    void storedForms();
    void refusals();
    void refreshDropsGoneRows();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TBatchDataSet> m_set;
};

void tst_BatchDataSet::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    exec("insert into Sale_BillEntry (intID, intBillID, intItemType, vhrItemName, decAmount) values"
         " (1, 10, 1, 'a', 1), (2, 10, 1, 'b', 2), (3, 11, 1, 'c', 3)");
    m_set = std::make_unique<TBatchDataSet>("Sale_BillEntry");
}

void tst_BatchDataSet::cleanup()
{
    // Taken down in reverse order of creation, so the set goes while the connection it was opened
    // on still exists.
    m_set.reset();
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_BatchDataSet::opensWithBoundParameters()
{
    m_set->Open(DMSys->Connection(), "select * from Sale_BillEntry where intBillID = :bill order by intID",
                {{"bill", 10}});
    QVERIFY(m_set->IsOpen());
    QCOMPARE(m_set->RowCount(), 2);
    // Rows count from 0 and field names match whatever their case: row 1 is the entry with intID
    // 2.
    QCOMPARE(m_set->Value(1, "VHRITEMNAME").toString(), QString("b"));
    QCOMPARE(m_set->CurrentRow(), 0);
    // Opening again needs no Close first. Pasted into the SQL, this value would make the condition
    // true for each row; bound as a parameter it is only a name that no row has.
    m_set->Open(DMSys->Connection(), "select * from Sale_BillEntry where vhrItemName = :name",
                {{"name", "x' or '1'='1"}});
    QCOMPARE(m_set->RowCount(), 0);
    // The columns are known even when the query returned no rows.
    QVERIFY(m_set->FieldIndex("decAmount") >= 0);
}

void tst_BatchDataSet::events()
{
    m_set->Open(DMSys->Connection(), "select * from Sale_BillEntry where intBillID = 10");
    QSignalSpy inserted(m_set.get(), &TBatchDataSet::AfterInsert);
    QSignalSpy edited(m_set.get(), &TBatchDataSet::AfterEdit);
    QSignalSpy deleted(m_set.get(), &TBatchDataSet::AfterDelete);
    QSignalSpy beforeClose(m_set.get(), &TBatchDataSet::BeforeClose);
    QSignalSpy afterClose(m_set.get(), &TBatchDataSet::AfterClose);
    // Runs inside Append, so the default amount is already there when Append returns the row
    // number.
    m_set->OnNewRecord = [this](int row) { m_set->SetValue(row, "decAmount", 1); };

    m_set->SetValue(0, "vhrItemName", "a2");
    m_set->SetValue(0, "decAmount", 5);     // the row is already being edited
    // Row 1 already holds "b". Of the three calls only the first raises AfterEdit, hence the count
    // of 1.
    m_set->SetValue(1, "vhrItemName", "b"); // no change
    QCOMPARE(edited.count(), 1);
    const int row = m_set->Append();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(m_set->Value(row, "decAmount").toInt(), 1);
    m_set->SetValue(row, "vhrItemName", "new"); // appended rows raise no edit
    QCOMPARE(edited.count(), 1);
    m_set->Delete(1);
    QCOMPARE(deleted.count(), 1);
    m_set->Refresh(); // no close events
    QCOMPARE(beforeClose.count(), 0);
    m_set->Close();
    QCOMPARE(beforeClose.count(), 1);
    QCOMPARE(afterClose.count(), 1);
    QVERIFY(!m_set->IsOpen());
}

void tst_BatchDataSet::writesChangesTogether()
{
    m_set->Open(DMSys->Connection(), "select * from Sale_BillEntry where intBillID = 10 order by intID");
    m_set->SetValue(0, "vhrItemName", "a2");
    m_set->Delete(1);
    const int row = m_set->Append();
    m_set->SetValue(row, "vhrItemName", "d");
    m_set->SetValue(row, "decAmount", Money::fromDouble(2.5));
    QVERIFY(m_set->HasChanges());
    // The keys follow the rows left in the set: the edited row gives its own key 1, the appended
    // one its new key, the deleted one nothing. A fixed value for a field the table lacks is
    // passed over.
    const QList<qint64> keys = m_set->WriteChanges({{"intBillID", 12}, {"noSuchField", 1}});
    QCOMPARE(keys.size(), 2);
    QCOMPARE(keys.at(0), 1);
    QVERIFY(keys.at(1) > 3);
    // The fixed value goes into the written rows only; row 3 of bill 11 is
    // not touched.
    QCOMPARE(rows(), QString("1|12|a2|1,3|11|c|3,%1|12|d|2.5").arg(keys.at(1)));
    // Writing alone leaves the changes pending, since the caller's transaction may still fail;
    // they are settled when AcceptChanges gets the keys.
    QVERIFY(m_set->HasChanges());
    m_set->AcceptChanges(keys);
    QVERIFY(!m_set->HasChanges());
    QCOMPARE(m_set->Value(1, "intID").toLongLong(), keys.at(1));
    // Both rows now belong to bill 12, which the opening query for bill 10 no longer selects. They
    // must survive the refresh all the same, so it cannot simply repeat that query.
    m_set->Refresh();
    QCOMPARE(m_set->Value(1, "intBillID").toInt(), 12);
}

void tst_BatchDataSet::untouchedAppendedRowsAreNotWritten()
{
    // A condition that is never true opens the set with its columns but no rows.
    m_set->Open(DMSys->Connection(), "select * from Sale_BillEntry where 1<>1");
    // A value set by this handler is a default and does not count as a change by the user.
    m_set->OnNewRecord = [this](int row) { m_set->SetValue(row, "intItemType", 1); };
    m_set->Append();
    QVERIFY(!m_set->HasChanges());
    const QList<qint64> keys = m_set->WriteChanges({{"intBillID", 12}});
    // Key 0 stands for a row that was not written; AcceptChanges then drops that row from the set.
    QCOMPARE(keys, QList<qint64>{0});
    m_set->AcceptChanges(keys);
    QCOMPARE(m_set->RowCount(), 0);
    QCOMPARE(TestSql::value("select count(*) from Sale_BillEntry").toInt(), 3);
}

void tst_BatchDataSet::rolledBackWriteKeepsChanges()
{
    m_set->Open(DMSys->Connection(), "select * from Sale_BillEntry where intBillID = 10 order by intID");
    m_set->SetValue(0, "vhrItemName", "a2");
    const int row = m_set->Append();
    m_set->SetValue(row, "vhrItemName", "d");
    {
        // The guard leaves its scope without a commit, which rolls the write back.
        TransactionGuard guard(DMSys->Connection());
        m_set->WriteChanges();
    }
    QCOMPARE(rows(), QString("1|10|a|1,2|10|b|2,3|11|c|3"));
    // Nothing was accepted: the same changes are written again.
    const QList<qint64> keys = m_set->WriteChanges();
    // The unchanged row 2 has its place in the keys too, so the appended row's key is the third.
    // It has no bill or amount because no fixed values were given.
    QCOMPARE(rows(), QString("1|10|a2|1,2|10|b|2,3|11|c|3,%1||d|").arg(keys.at(2)));
}

void tst_BatchDataSet::storedForms()
{
    TestSql::exec("insert into Sale_Bill (intID) values (1)");
    TBatchDataSet bill("Sale_Bill");
    bill.Open(DMSys->Connection(), "select * from Sale_Bill");
    bill.SetValue(0, "dtmFillDate", QDate(2025, 3, 5));
    bill.SetValue(0, "dtmCreateTime", QDateTime(QDate(2025, 3, 5), QTime(9, 8, 7)));
    bill.SetValue(0, "decSaleTotal", Money::fromDouble(12.34));
    bill.SetValue(0, "bitIsAssigner", true);
    bill.AcceptChanges(bill.WriteChanges());
    // The columns are joined in SQL to compare the stored text itself: a plain date gets a
    // midnight time and true becomes 1. A column left null would make the whole result null.
    QCOMPARE(TestSql::value("select dtmFillDate || '|' || dtmCreateTime || '|' || decSaleTotal || '|' ||"
                            " bitIsAssigner from Sale_Bill")
                 .toString(),
             QString("2025-03-05 00:00:00|2025-03-05 09:08:07|12.34|1"));
}

void tst_BatchDataSet::refusals()
{
    // The table name must be a bare name; anything after it is refused by the constructor.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, TBatchDataSet("Sale_Bill x"));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, m_set->Append()); // not open
    // A result without the key column intID is refused, and the set stays closed.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                             m_set->Open(DMSys->Connection(), "select vhrItemName from Sale_BillEntry"));
    QVERIFY(!m_set->IsOpen());
    m_set->Open(DMSys->Connection(), "select * from Sale_BillEntry");
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, m_set->SetValue(0, "noSuchField", 1));
    // The key of a row cannot be changed, and row 7 below lies beyond the three rows.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, m_set->SetValue(0, "intID", 9));
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, m_set->SetValue(7, "vhrItemName", "x"));
    // Through the model interface a refused edit returns false instead of throwing, as a view
    // expects.
    QVERIFY(!m_set->setData(m_set->index(0, m_set->FieldIndex("intID")), 9));
    QVERIFY(m_set->setData(m_set->index(0, m_set->FieldIndex("vhrItemName")), "grid"));
    QCOMPARE(m_set->data(m_set->index(0, m_set->FieldIndex("vhrItemName"))).toString(), QString("grid"));
}

void tst_BatchDataSet::refreshDropsGoneRows()
{
    m_set->Open(DMSys->Connection(), "select * from Sale_BillEntry order by intID");
    m_set->SetValue(0, "vhrItemName", "unsaved");
    // This and the next statement change the table behind the set's back, while row 0 holds an
    // unsaved edit.
    exec("delete from Sale_BillEntry where intID = 2");
    exec("update Sale_BillEntry set decAmount = 9 where intID = 3");
    m_set->Refresh();
    QCOMPARE(m_set->RowCount(), 2);
    QCOMPARE(m_set->Value(0, "vhrItemName").toString(), QString("a"));
    // With intID 2 gone, row 1 is now intID 3 with its new amount. The unsaved name was given up
    // for the stored one, so nothing is left to write.
    QCOMPARE(m_set->Value(1, "decAmount").toInt(), 9);
    QVERIFY(!m_set->HasChanges());
}

KORVANE_TEST_MAIN(tst_BatchDataSet)

} // namespace tst_BatchDataSet_unit
#include "tst_BatchDataSet.moc"
