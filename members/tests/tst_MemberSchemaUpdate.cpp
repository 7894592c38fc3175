// An older salon brought up to date: birthdays stored as the untouched mask
// become no birthday, and card numbers become unique among live cards,
// unless twins are stored: the salon then still opens, the index is left out
// and the twins are named in the log.
#include "core/DBHelper.h"
#include "core/DbSchema.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace tst_MemberSchemaUpdate_unit {

namespace {

// The older database is built from this name in both tests, which leaves the update the later
// files to run, among them the 1054_unique_card_numbers.sql that the expected log line names.
const QString kBefore = QStringLiteral("1052_member_and_card_rights.sql");
// Serves both to look the index up and as the expected result. The expected log line spells the
// name out again, so a rename has to touch both places.
const QString kCardIndex = QStringLiteral("UX_Member_CardInfo_LiveCardNO");

// A salon as the version before left it, holding the rows given.
void olderSalon(const TestHome& home, const QStringList& rows)
{
    // SQLite can create a missing database file but not the folder it lies in, so the folder is
    // made first.
    QDir().mkpath(QFileInfo(home.databasePath()).absolutePath());
    TestHome::createOlderDatabase(home.databasePath(), kBefore);
    if (!rows.isEmpty())
        TestSql::execOnFile(home.databasePath(), rows);
}

// Brings the salon up to date as the database tool does; the error, empty
// when it opened.
QString update(const TestHome& home)
{
    // A failed update arrives as an exception. Turned into text, it can be compared with an empty
    // string, and a failing test then prints the reason.
    try {
        TDBHelper::WithFileConnection(home.databasePath(), false,
                                      [](QSqlDatabase& db) { DbSchema::apply(db); });
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Each record becomes one string with its fields joined by '|'. NULL is written as the word null,
// so it stays apart from an empty text: "2|null" against "2|".
QStringList readRows(const TestHome& home, const QString& sql)
{
    QStringList out;
    TDBHelper::WithFileConnection(home.databasePath(), false, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // A query that fails ends the program with its SQL, since an empty list would pass for a
        // table without rows.
        if (!q.exec(sql))
            qFatal("%s", qPrintable(sql));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
            out << row.join(QLatin1Char('|'));
        }
    });
    return out;
}

// A log that is missing or cannot be opened reads as empty text, so a test expecting no entry
// passes whether or not the file was made.
QString logText(const TestHome& home)
{
    QFile f(home.filePath("Log.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Each test builds an older database in a TestHome of its own, fills in its rows, runs update()
// once and then judges the stored rows through readRows(). The twins test also reads the log.
class tst_MemberSchemaUpdate : public QObject
{
    Q_OBJECT
private slots:
    void birthdaysStoredAsTheMask();
    void twinsKeepTheSalonOpen_data();
    void twinsKeepTheSalonOpen();
};

void tst_MemberSchemaUpdate::birthdaysStoredAsTheMask()
{
    TestHome home(TestHome::WithoutDatabase);
    // Rows 1 and 4 hold a mask with nothing typed, in a long and a short form, and row 2 an empty
    // text; all three must become null. Row 5 has a month and day without a year, so it counts as
    // filled in and keeps its leading blanks.
    olderSalon(home, {"insert into Member_Info (intID, vhrCode, vhrBirthday) values"
                      " (1, '0001', '    -  -  '), (2, '0002', ''), (3, '0003', null), (4, '0004', '  -  '),"
                      " (5, '0005', '    -01-02'), (6, '0006', '1980-03-04')"});
    QCOMPARE(update(home), QString());
    QCOMPARE(readRows(home, "select intID, vhrBirthday from Member_Info order by intID"),
             QStringList({"1|null", "2|null", "3|null", "4|null", "5|    -01-02", "6|1980-03-04"}));
}

void tst_MemberSchemaUpdate::twinsKeepTheSalonOpen_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("indexes"); // made by the update
    QTest::addColumn<QString>("logged");      // empty: nothing logged
    const QString member = QStringLiteral("insert into Member_Info (vhrCode, vhrName, intIsDel) values ");
    const QString card =
        QStringLiteral("insert into Member_CardInfo (vhrCardNO, intStatus, vhrStatusReason) values ");
    // C1 is live once and returned twice, and two live cards have an empty number. The index is
    // still expected, so neither returned cards nor empty numbers count as twins. The repeated
    // member codes must not be logged either.
    QTest::newRow("returned and deleted rows keep their numbers beside live ones")
        << QStringList{member + "('0001', '甲', 0), ('0001', '乙', 1), ('0002', '丙', null), ('', '丁', 0),"
                                " ('', '戊', 0), (null, '己', 0)",
                       card + "('C1', 0, null), ('C1', 1, '退卡'), ('C1', 1, '退卡'), ('C2', 1, '挂失'),"
                              " ('', 0, null), ('', 0, null)"}
        << QStringList{kCardIndex} << QString();
    // A lost card still holds its number, so 60000002 counts twice, once lost and once live.
    // 60000003 is live three times. The log gives the count in brackets and leaves out C9, which
    // occurs once.
    QTest::newRow("a lost card and a live one of one number")
        << QStringList{member + "('0001', '甲', 0)",
                       card + "('60000002', 1, '挂失'), ('60000002', 0, '换卡'), ('60000003', 0, null),"
                              " ('60000003', 0, null), ('60000003', 0, null), ('C9', 0, null)"}
        << QStringList()
        << QStringLiteral("Schema=1054_unique_card_numbers.sql: 唯一索引 "
                          "UX_Member_CardInfo_LiveCardNO 未建立, Member_CardInfo 中 vhrCardNO 有重复: "
                          "60000002 (2), 60000003 (3)");
}

void tst_MemberSchemaUpdate::twinsKeepTheSalonOpen()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, indexes);
    QFETCH(QString, logged);
    TestHome home(TestHome::WithoutDatabase, QStringLiteral("[Log]\r\nIsLog=1\r\n"));
    olderSalon(home, rows);
    // Takes all columns in intID order before the update, so the later comparison notices a
    // changed value, a lost row, and also a column added to either table.
    const QStringList before = readRows(home, "select * from Member_CardInfo order by intID") +
                               readRows(home, "select * from Member_Info order by intID");

    QCOMPARE(update(home), QString());
    // Every file applied; nothing of the salon's rows changed.
    QCOMPARE(readRows(home, "select count(*) from Sys_SchemaVersion"),
             QStringList{QString::number(DbSchema::files().size())});
    QCOMPARE(readRows(home, "select * from Member_CardInfo order by intID") +
                 readRows(home, "select * from Member_Info order by intID"),
             before);
    // Asking for this one name gives a list of one entry or none, the same form as the indexes
    // column, whatever other indexes exist.
    const QStringList made =
        readRows(home, "select name from sqlite_master where type = 'index' and name = '" + kCardIndex + "'");
    QCOMPARE(made, indexes);
    // Skipping empty parts drops the piece after the last line break, so the size is the number of
    // entries.
    const QStringList lines = logText(home).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // With no twins only schema entries are ruled out and other log lines may be there. With twins
    // the message must be the only line.
    if (logged.isEmpty()) {
        QVERIFY2(!logText(home).contains(QStringLiteral("Schema=")), qPrintable(logText(home)));
    } else {
        QCOMPARE(lines.size(), 1);
        // Date and time take 8 characters each and a blank follows each of them: 8 + 1 + 8 + 1 =
        // 18.
        QCOMPARE(lines.first().mid(18), logged); // after "YY-MM-DD hh:NN:SS "
    }
}

KORVANE_TEST_MAIN(tst_MemberSchemaUpdate)

} // namespace tst_MemberSchemaUpdate_unit

#include "tst_MemberSchemaUpdate.moc"
