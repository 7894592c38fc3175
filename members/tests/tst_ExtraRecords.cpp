// Extra records of an owner: reading a category, paging in creation order,
// writing and deleting a record with its values, each in one unit.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "members/ExtraRecords.h"
#include "members/MemoryTable.h"
#include "members/dmImageOperate.h"
#include "members/tests/ExtraRecordTestData.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QImage>
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace tst_ExtraRecords_unit {

using namespace ExtraRecordTest;

namespace {

// A record with one short-text value, created at the given minute.
int newRecord(int owner, int category, int field, int minute, const QString& text)
{
    // The time is 08:00 on a fixed day plus the given minutes, so minute 12 is stored as
    // "2026-03-01 08:12:00". Zero-padded text in this form sorts the same way as the times
    // themselves.
    const int id = insert(
        "insert into ExtraRecord_Records (intOwnerID, intCateID, dtmCreateTime) values (?, ?, ?)",
        {owner, category,
         QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(minute * 60).toString("yyyy-MM-dd HH:mm:ss")});
    // The value row is tied to its record only by the id from the insert above, so the record has
    // to be written first.
    TestSql::exec(
        "insert into ExtraRecord_Values_varchar (intRecordID, intFieldID, vhrValue) values (?, ?, ?)",
        {id, field, text});
    return id;
}

// Values come back in row order, so comparing the list checks the paging order as well as the
// contents.
QStringList column(const QStandardItemModel* table, const QString& field)
{
    QStringList values;
    for (int r = 0; r < table->rowCount(); ++r)
        values << MemoryTable::Value(table, r, field).toString();
    return values;
}

// SQL cannot bind a table name as a parameter, so the name is spliced into the text while the
// record id is bound.
int count(const QString& table, int recordId)
{
    return TestSql::value(QStringLiteral("select count(*) from %1 where intRecordID=?").arg(table),
                          {recordId})
        .toInt();
}

} // namespace

// QtTest runs each private slot as a test, with init() before and cleanup() after every run, so no
// test may rely on records left by another one.
class tst_ExtraRecords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void categoryWithItsPlacedFields();
    // QtTest pairs this with the test of the same name by the _data suffix; that test then runs
    // once for each row added here, each time between its own init() and cleanup().
    void pagesOfOneOwnerAndCategory_data();
    void pagesOfOneOwnerAndCategory();
    void valuesOfEveryKindRoundTrip();
    void clearedValuesLoseTheirRows();
    void failedSaveWritesNothing();
    void deleteTakesValuesAndPictures();

private:
    // Replaced in every init() and released last in cleanup(), since the database path and the
    // picture folder are both taken from it.
    std::unique_ptr<TestHome> m_home;
};

void tst_ExtraRecords::init()
{
    // The home has to exist before the globals are set up, because the paths handed to them below
    // come from it.
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(m_home->databasePath());
    // The clock is pinned to 2026-03-05 10:30, so a time taken from it does not depend on the day
    // of the run.
    dm_Common->ClockHandler = [] { return QDateTime(QDate(2026, 3, 5), QTime(10, 30)); };
    dm_ImageOperate = new Tdm_ImageOperate;
    dm_ImageOperate->Start(m_home->filePath("LocalImages"), QString());
}

// Takes the globals down in the reverse order of init() and nulls each pointer, so none dangles
// between tests. The home goes last, once the objects that were given paths inside it are gone.
void tst_ExtraRecords::cleanup()
{
    delete dm_ImageOperate;
    dm_ImageOperate = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_ExtraRecords::categoryWithItsPlacedFields()
{
    const int cate = newCategory(2, "01", QStringLiteral("护理记录"));
    // Added before the field placed first, so a list in order of insertion would fail the checks
    // below; the place, 1 before 2, has to decide.
    const int second = newField(cate, 2, 2, QStringLiteral("体重"));
    const int first = newField(cate, 1, 1, QStringLiteral("项目"));
    newField(cate, 0, 4, QStringLiteral("已删除")); // removed from the category
    newField(newCategory(2, "02", QStringLiteral("其他")), 1, 1, QStringLiteral("别的"));

    TExtraRecordCategory category;
    QList<TExtraRecordField> fields;
    QVERIFY(TExtraRecords().LoadCategory(cate, category, fields));
    QCOMPARE(category.vhrName, QStringLiteral("护理记录"));
    QCOMPARE(category.intFormWidth, 400);
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(0).intID, first);
    QCOMPARE(fields.at(1).intID, second);
    // The two fixed columns lead, then one column per field, named "F" plus the field's id, in the
    // order of the field list.
    QCOMPARE(
        TExtraRecords::RecordFieldNames(fields),
        QStringList({"intID", "dtmCreateTime", "F" + QString::number(first), "F" + QString::number(second)}));

    // No category has this id, as only two were added. The list still holds the two fields of the
    // first call, so this also checks that a failed load empties it.
    QVERIFY(!TExtraRecords().LoadCategory(cate + 99, category, fields));
    QVERIFY(fields.isEmpty());
}

void tst_ExtraRecords::pagesOfOneOwnerAndCategory_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("listed");

    // Both ends are included: range(26, 26) gives the single entry R26.
    auto range = [](int from, int to) {
        QStringList r;
        for (int i = from; i <= to; ++i)
            r << QStringLiteral("R%1").arg(i);
        return r;
    };
    // Page indexes start at 0 while the page count starts at 1. With no records the count is 0,
    // yet loading page 0 must still work and give an empty table.
    QTest::newRow("none") << 0 << 0 << 0 << QStringList();
    QTest::newRow("25 fill one page") << 25 << 0 << 1 << range(1, 25);
    // A page holds 25 records, so 25 still make one page and the 26th stands alone at index 1.
    QTest::newRow("26th opens page 2") << 26 << 1 << 2 << range(26, 26);
    QTest::newRow("page 2 of 30") << 30 << 1 << 2 << range(26, 30);
    QTest::newRow("page 1 of 30") << 30 << 0 << 2 << range(1, 25);
}

void tst_ExtraRecords::pagesOfOneOwnerAndCategory()
{
    QFETCH(int, records);
    QFETCH(int, page);
    QFETCH(int, pages);
    QFETCH(QStringList, listed);

    const int cate = newCategory(2, "01", QStringLiteral("护理"));
    const int other = newCategory(2, "02", QStringLiteral("检查"));
    const int field = newField(cate, 1, 1, QStringLiteral("内容"));
    const int member = 7;
    // Added against their time order (the later first); R13 is given
    // R12's minute and, added before it, keeps the lower id: listed first.
    for (int i = records; i >= 1; --i)
        newRecord(member, cate, field, i == 13 ? 12 : i, QStringLiteral("R%1").arg(i));
    // Records of another owner, of the shop and of another category.
    for (int i = 0; i < 3; ++i) {
        // Each of these three differs from the wanted records in owner or category alone and has a
        // value for the same field. Their minutes 0 to 2 would put them at the head of page 0, so
        // a missing filter shows up as an X in the list or as a wrong count.
        newRecord(member + 1, cate, field, i, QStringLiteral("X"));
        newRecord(0, cate, field, i, QStringLiteral("X"));
        newRecord(member, other, field, i, QStringLiteral("X"));
    }
    // The expected list was built in plain number order, but the tie puts R13 ahead of R12. On the
    // first page of 30 they sit at indexes 11 and 12 and are swapped; on the other pages without
    // them indexOf gives -1 and the list stays as it is.
    const qsizetype r12 = listed.indexOf("R12"), r13 = listed.indexOf("R13");
    if (r12 >= 0 && r13 >= 0)
        listed.swapItemsAt(r12, r13);

    const QList<TExtraRecordField> fields = fieldsOf(cate);
    TExtraRecords data;
    QCOMPARE(data.CountRecords(member, cate), records);
    QCOMPARE(TExtraRecords::PageCount(records), pages);
    // The unique_ptr frees the table even when a failing QCOMPARE returns from the test early.
    std::unique_ptr<QStandardItemModel> table(TExtraRecords::CreateRecordTable(fields, nullptr));
    data.LoadPage(member, cate, fields, page, table.get());
    QCOMPARE(column(table.get(), TExtraRecords::FieldName(fields.at(0))), listed);
}

void tst_ExtraRecords::valuesOfEveryKindRoundTrip()
{
    const int cate = newCategory(2, "01", QStringLiteral("护理"));
    const int text = newField(cate, 1, 1, QStringLiteral("项目"));
    const int number = newField(cate, 2, 2, QStringLiteral("体重"));
    const int date = newField(cate, 3, 3, QStringLiteral("复诊"));
    const int memo = newField(cate, 4, 4, QStringLiteral("说明"));
    const int check = newField(cate, 5, 6, QStringLiteral("部位"), "1,%E8%84%B8&2,%E6%89%8B");
    const int picture = newField(cate, 6, 7, QStringLiteral("照片"));
    const QList<TExtraRecordField> fields = fieldsOf(cate);
    TExtraRecords data;

    // Deliberately not the pinned 10:30, so the checks show that the given time is stored and not
    // the clock's.
    const QDateTime created(QDate(2026, 3, 5), QTime(9, 15));
    const QVariantMap record{{"intID", 0},
                             {"dtmCreateTime", created},
                             {f(text), QStringLiteral("面部护理")},
                             {f(number), 52.5},
                             {f(date), QDate(2026, 4, 1).startOfDay()},
                             {f(memo), QStringLiteral("第一行\n第二行")},
                             {f(check), ",1,2,"},
                             {f(picture), "0123456789ABCDEF0123456789ABCDEF.jpg"}};
    // An intID of 0 asks for a new record, and the id it received is returned.
    const int id = data.SaveRecord(9, cate, fields, record);
    QVERIFY(id > 0);
    QCOMPARE(TestSql::rows("select intOwnerID, intCateID, dtmCreateTime from ExtraRecord_Records"),
             QStringList{QStringLiteral("9|%1|2026-03-05 09:15:00").arg(cate)});
    // Short text, checked options and picture name share this table, which makes three rows;
    // number, date and long text have one table each. Together that is six rows for six fields.
    QCOMPARE(count("ExtraRecord_Values_varchar", id), 3);
    QCOMPARE(count("ExtraRecord_Values_Number", id), 1);
    QCOMPARE(count("ExtraRecord_Value_DateTime", id), 1);
    QCOMPARE(count("ExtraRecord_Value_Text", id), 1);

    std::unique_ptr<QStandardItemModel> table(TExtraRecords::CreateRecordTable(fields, nullptr));
    data.LoadPage(9, cate, fields, 0, table.get());
    QCOMPARE(table->rowCount(), 1);
    // The saved map carried id 0 and the loaded one the new id, so both drop it. Comparing whole
    // maps then also catches a column that is missing or extra, not just a wrong value.
    QVariantMap loaded = MemoryTable::Row(table.get(), 0);
    QCOMPARE(loaded.value("intID").toInt(), id);
    loaded.remove("intID");
    QVariantMap expected = record;
    expected.remove("intID");
    QCOMPARE(loaded, expected);
}

void tst_ExtraRecords::clearedValuesLoseTheirRows()
{
    const int cate = newCategory(2, "01", QStringLiteral("护理"));
    const int text = newField(cate, 1, 1, QStringLiteral("项目"));
    const int number = newField(cate, 2, 2, QStringLiteral("体重"));
    const int memo = newField(cate, 3, 4, QStringLiteral("说明"));
    const QList<TExtraRecordField> fields = fieldsOf(cate);
    TExtraRecords data;

    QVariantMap record{{"intID", 0}, {f(text), "A"}, {f(number), 3.0}, {f(memo), "M"}};
    const int id = data.SaveRecord(1, cate, fields, record);
    // Changed, cleared as an empty text, cleared as null.
    record = {{"intID", id}, {f(text), "B"}, {f(number), QVariant()}, {f(memo), QString()}};
    // Saving with an existing id changes that record in place and returns the same id; the count
    // of one record at the end confirms that no second one was added.
    QCOMPARE(data.SaveRecord(1, cate, fields, record), id);
    // A single row means that "B" took the place of "A" and was not stored beside it.
    QCOMPARE(TestSql::rows("select intFieldID, vhrValue from ExtraRecord_Values_varchar"),
             QStringList{QStringLiteral("%1|B").arg(text)});
    // A cleared value is kept as no row at all, not as a row with an empty value.
    QCOMPARE(count("ExtraRecord_Values_Number", id), 0);
    QCOMPARE(count("ExtraRecord_Value_Text", id), 0);
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Records").toInt(), 1);
}

void tst_ExtraRecords::failedSaveWritesNothing()
{
    const int cate = newCategory(2, "01", QStringLiteral("护理"));
    const int text = newField(cate, 1, 1, QStringLiteral("项目"));
    const int memo = newField(cate, 2, 4, QStringLiteral("说明"));
    const QList<TExtraRecordField> fields = fieldsOf(cate);
    TExtraRecords data;
    // Saved before the trigger exists and without a long text, so it succeeds and leaves the long
    // text table empty for the last check.
    const int kept = data.SaveRecord(1, cate, fields, {{"intID", 0}, {f(text), "old"}});

    // The long text is written after the short one; make it fail.
    TestSql::exec("create trigger NoText before insert on ExtraRecord_Value_Text"
                  " begin select raise(abort, 'disk full'); end");
    // In SQLite, raise(abort) undoes only the failing statement, so the record and short text
    // already written vanish only if the save rolls back as a whole. The error must also reach the
    // caller.
    QVERIFY_THROWS_EXCEPTION(
        std::exception, data.SaveRecord(1, cate, fields, {{"intID", 0}, {f(text), "new"}, {f(memo), "M"}}));
    // The same failure on an existing record: here "old" has to come back, whatever the save did
    // to it before the long text failed.
    QVERIFY_THROWS_EXCEPTION(
        std::exception,
        data.SaveRecord(1, cate, fields, {{"intID", kept}, {f(text), "changed"}, {f(memo), "M"}}));
    QCOMPARE(TestSql::rows("select intID from ExtraRecord_Records"), QStringList{QString::number(kept)});
    QCOMPARE(TestSql::rows("select intRecordID, vhrValue from ExtraRecord_Values_varchar"),
             QStringList{QStringLiteral("%1|old").arg(kept)});
    QCOMPARE(TestSql::value("select count(*) from ExtraRecord_Value_Text").toInt(), 0);
}

void tst_ExtraRecords::deleteTakesValuesAndPictures()
{
    const int cate = newCategory(1, "01", QStringLiteral("巡检"));
    const int text = newField(cate, 1, 1, QStringLiteral("区域"));
    const int number = newField(cate, 2, 2, QStringLiteral("温度"));
    const int picture = newField(cate, 3, 7, QStringLiteral("照片"));
    const QList<TExtraRecordField> fields = fieldsOf(cate);
    TExtraRecords data;

    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QString gone, stays;
    // SaveImage fills in the name under which the picture is kept. The same image is saved twice
    // and needs two different names, or the two file checks at the end could not both hold.
    dm_ImageOperate->SaveImage(image, gone);
    dm_ImageOperate->SaveImage(image, stays);
    // The folder given to Start() in init(), with a closing slash so that a picture name can be
    // appended directly.
    const QString folder = m_home->filePath("LocalImages/");
    // A number is included so that the delete has rows to remove from two value tables.
    const int doomed = data.SaveRecord(0, cate, fields,
                                       {{"intID", 0}, {f(text), "A"}, {f(number), 1.0}, {f(picture), gone}});
    const int other = data.SaveRecord(0, cate, fields, {{"intID", 0}, {f(text), "B"}, {f(picture), stays}});

    data.DeleteRecord(doomed, fields);
    QCOMPARE(TestSql::rows("select intID from ExtraRecord_Records"), QStringList{QString::number(other)});
    // Counts cannot be negative, so a sum of 0 means that both tables are free of the deleted
    // record.
    QCOMPARE(count("ExtraRecord_Values_varchar", doomed) + count("ExtraRecord_Values_Number", doomed), 0);
    // The other record keeps both its rows here, the text "B" and the picture name.
    QCOMPARE(count("ExtraRecord_Values_varchar", other), 2);
    QVERIFY(!QFile::exists(folder + gone));
    QVERIFY(QFile::exists(folder + stays));
}

// Stands inside the namespace so that the class can be named without a qualifier.
KORVANE_TEST_MAIN(tst_ExtraRecords)

} // namespace tst_ExtraRecords_unit
#include "tst_ExtraRecords.moc"
