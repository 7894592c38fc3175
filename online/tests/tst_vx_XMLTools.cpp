// RecordSet writing and reading, byte for byte, and the XML helpers of the
// server exchanges.
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "online/RecordTable.h"
#include "online/vx_XMLTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QXmlStreamWriter>
#include <QSignalSpy>
#include <QtTest>

namespace tst_vx_XMLTools_unit {

namespace {

// A memory table with (name, type code) fields.
std::unique_ptr<QStandardItemModel> memoryTable(const QList<QPair<QString, int>>& fields)
{
    // The table starts with no rows and one column for each field. Names and types are kept only
    // in the horizontal header, under the two field roles, so a column without these roles would
    // have no field name to match and no declared type.
    auto table = std::make_unique<QStandardItemModel>(0, int(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        table->setHeaderData(c, Qt::Horizontal, fields[c].first, DataSetFields::FieldNameRole);
        table->setHeaderData(c, Qt::Horizontal, fields[c].second, DataSetFields::FieldTypeRole);
    }
    return table;
}

// Appends one row and fills it from the left. A null value is skipped, not stored, so its cell
// stays an invalid QVariant. The tests rely on that to tell an unset cell from an empty string.
void addRow(QStandardItemModel* table, const QVariantList& values)
{
    const int row = table->rowCount();
    table->insertRows(row, 1);
    for (int c = 0; c < values.size(); ++c)
        if (!values[c].isNull())
            table->setData(table->index(row, c), values[c]);
}

// Returns the written text inside a Root element, the parent that recordSetOf expects when the
// text is read back. The defaults write the whole table, with all columns and nulls unmarked.
QString write(QAbstractItemModel* table, const QStringList& columns = {}, bool markNulls = false,
              bool currentRowOnly = false, int currentRow = 0)
{
    QString out;
    // No writeStartDocument is called, so the text has no XML declaration and the exact
    // comparisons can begin at the Root tag.
    QXmlStreamWriter w(&out);
    w.writeStartElement(QStringLiteral("Root"));
    Tvx_XMLTools::WriteRecordSet(w, table, columns, markNulls, currentRowOnly, currentRow);
    w.writeEndElement();
    return out;
}

// Parses into a document supplied by the caller, so that the tree stays alive while the returned
// element is in use. Text that does not parse gives a null element, which ReadRecordSet accepts
// and reads as nothing.
QDomElement recordSetOf(QDomDocument& doc, const QString& xml)
{
    if (!doc.setContent(xml))
        return QDomElement();
    // A leading slash starts the path below the document element, so the path names RecordSet and
    // leaves out Root.
    return Tvx_XMLTools::GetNodeByPath(doc, QStringLiteral("/RecordSet"));
}

// The fields argument is ready markup and goes in unchanged, while each record is plain text and
// is escaped here. The lengths in a record therefore count the characters before escaping:
// "3,1,<;" is right although the file holds "&lt;".
QString recordSetXml(const QString& fields, const QStringList& records)
{
    QString xml = QStringLiteral("<Root><RecordSet version=\"1.1\"><Fields>") + fields +
                  QStringLiteral("</Fields><Records>");
    for (const QString& r : records)
        xml += QStringLiteral("<Record>") + r.toHtmlEscaped() + QStringLiteral("</Record>");
    return xml + QStringLiteral("</Records></RecordSet></Root>");
}

// Reads with EditRole to get the stored variant itself. Callers test its validity and type as well
// as its value.
QVariant cell(const QAbstractItemModel* table, int row, int column)
{
    return table->index(row, column).data(Qt::EditRole);
}

// The fields of the answers below: every type a memory table declares, and
// one column no answer names.
const QList<QPair<QString, int>> kAnswerFields{{"dtmDay", DataSetFields::DateTime},
                                               {"intCount", DataSetFields::Integer},
                                               {"decMoney", DataSetFields::Float},
                                               {"vhrName", DataSetFields::WideString},
                                               {"bitOn", DataSetFields::Boolean},
                                               {"vhrLocal", DataSetFields::WideString}};

// Indexes 0 to 4 match the first five columns of kAnswerFields, with INTCOUNT in another case to
// show that names match without regard to case. Index 5 names a column the table lacks, so entry 5
// has nowhere to go and vhrLocal must stay unset.
const QString kAnswerFieldsXml = "<Fields><Field Index=\"0\" Name=\"dtmDay\"/><Field Index=\"1\" Name=\"INTCOUNT\"/>"
                                 "<Field Index=\"2\" Name=\"decMoney\"/><Field Index=\"3\" Name=\"vhrName\"/>"
                                 "<Field Index=\"4\" Name=\"bitOn\"/><Field Index=\"5\" Name=\"vhrGone\"/></Fields>";

// An answer of the services: the record set under Result/Details.
QString answerXml(const QString& inside)
{
    // Result is the document element, so the record set is reached by the path
    // "Details/RecordSet". The inside argument is inserted as raw markup, which lets a case supply
    // broken XML.
    return QStringLiteral("<?xml version=\"1.0\"?><Result Succeed=\"True\"><Details><RecordSet version=\"1.1\">") +
           inside + QStringLiteral("</RecordSet></Details></Result>");
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with initTestCase first and
// cleanupTestCase last. A slot whose name ends in _data fills a table, and the slot of the same
// name without the suffix runs once for each of its rows. Only the query test needs the database;
// the others build their own memory tables.
class tst_vx_XMLTools : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void writesQueryRowsByteForByte();
    void emptyTableAndCurrentRowOnly();
    void columnListNumbersFieldsOverTheTableAndEntriesOverTheList();
    void roundTripKeepsEveryValue_data();
    void roundTripKeepsEveryValue();
    void readerFallsBackWhenALengthIsWrong_data();
    void readerFallsBackWhenALengthIsWrong();
    void readerSkipsWhatTheTableCannotTake();
    void oneRecordOfManyEntriesFillsAWideTable();
    void malformedRecordsEndTheReadKeepingEarlierRows_data();
    void malformedRecordsEndTheReadKeepingEarlierRows();
    void answerIsReadInOnePassAsADocumentReadsIt_data();
    void answerIsReadInOnePassAsADocumentReadsIt();
    void recordTableTakesRowsInOneStep();
    void getNodeByPath();
    void checkResult_data();
    void checkResult();
    void createDocument();

private:
    // Handle to the named in-memory connection. The Item table lives only as long as this
    // connection is open, so it has to stay open between the setup and the query test.
    QSqlDatabase m_db;
};

void tst_vx_XMLTools::initTestCase()
{
    // A named connection leaves the default connection of the process alone. cleanupTestCase must
    // remove it under the same name.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("xmltools"));
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(m_db.open());
    QSqlQuery q(m_db);
    // The SQL types do not settle the field types expected later: bitIsStop and intCount are both
    // INTEGER, yet one is written as a boolean and the other as an integer. In the same way,
    // vhrName and dtmBegin are both TEXT.
    QVERIFY(q.exec("CREATE TABLE Item (intID INTEGER PRIMARY KEY, vhrName TEXT, decPrice NUMERIC, "
                   "dtmBegin TEXT, bitIsStop INTEGER, txtRemark TEXT, uGUID TEXT, intCount INTEGER)"));
    // This row covers a name holding both separators, a decimal with a trailing zero, a date
    // without a time and a null in the middle of the record. Changing any value here changes the
    // exact text expected in writesQueryRowsByteForByte.
    QVERIFY(q.exec("INSERT INTO Item VALUES (7, 'a;1,b', 12.50, '2024-03-01', 1, NULL, "
                   "'{0A1B2C3D-0000-1111-2222-333344445555}', 3)"));
    // The second row adds characters that XML must escape, a date with a time, a false flag, a
    // null GUID and a negative number.
    QVERIFY(q.exec("INSERT INTO Item VALUES (8, '张三<&>', 3, '2024-03-01 08:05:09', 0, 'x', NULL, -2)"));
}

void tst_vx_XMLTools::cleanupTestCase()
{
    // The order matters: Qt warns that a connection is still in use if removeDatabase runs while a
    // QSqlDatabase handle refers to it. Hence the member is replaced by an empty handle before the
    // name is removed.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("xmltools"));
}

void tst_vx_XMLTools::writesQueryRowsByteForByte()
{
    QSqlQueryModel query;
    query.setQuery(QStringLiteral("SELECT * FROM Item ORDER BY intID"), m_db);
    QVERIFY(!query.lastError().isValid());

    // An entry is "number,length,value;". In "1,5,a;1,b;" the length 5 covers "a;1,b", so the
    // inner semicolon does not end the value. The name with markup also has length 5, counted
    // before escaping. A date without a time is completed with 00:00:00, giving 19 characters,
    // 12.50 loses its trailing zero, and a marked null has length -1.
    const QString expected =
        "<Root><RecordSet version=\"1.1\" Source=\"delphi-dataset\" Records=\"2\" Fields=\"8\"><Fields>"
        "<Field Index=\"0\" Name=\"intID\" Type=\"TAutoIncField\"/>"
        "<Field Index=\"1\" Name=\"vhrName\" Type=\"TWideStringField\"/>"
        "<Field Index=\"2\" Name=\"decPrice\" Type=\"TBCDField\"/>"
        "<Field Index=\"3\" Name=\"dtmBegin\" Type=\"TDateTimeField\"/>"
        "<Field Index=\"4\" Name=\"bitIsStop\" Type=\"TBooleanField\"/>"
        "<Field Index=\"5\" Name=\"txtRemark\" Type=\"TMemoField\"/>"
        "<Field Index=\"6\" Name=\"uGUID\" Type=\"TGuidField\"/>"
        "<Field Index=\"7\" Name=\"intCount\" Type=\"TIntegerField\"/>"
        "</Fields><Records>"
        "<Record>0,1,7;1,5,a;1,b;2,4,12.5;3,19,2024-03-01 00:00:00;4,4,True;5,-1,;"
        "6,38,{0A1B2C3D-0000-1111-2222-333344445555};7,1,3;</Record>"
        "<Record>0,1,8;1,5,张三&lt;&amp;&gt;;2,1,3;3,19,2024-03-01 08:05:09;4,5,False;5,1,x;6,-1,;"
        "7,2,-2;</Record>"
        "</Records></RecordSet></Root>";
    QCOMPARE(write(&query, {}, true), expected);

    // Without marking, a null is an empty value.
    const QString unmarked = write(&query);
    // The two nulls are txtRemark in the first row and uGUID in the second. Both now have length 0
    // instead of -1, so the text no longer shows whether the value was null or an empty string.
    QVERIFY(unmarked.contains(QStringLiteral("4,4,True;5,0,;6,38,")));
    QVERIFY(unmarked.contains(QStringLiteral("5,1,x;6,0,;7,2,-2;")));
}

void tst_vx_XMLTools::emptyTableAndCurrentRowOnly()
{
    auto table = memoryTable({{"intKind", DataSetFields::Integer},
                              {"vhrName", DataSetFields::WideString},
                              {"decMoney", DataSetFields::Float}});
    // A table without rows still describes its fields, taken from the header, and writes an empty
    // Records element. A Float column of a memory table is written as TCurrencyField, while the
    // decimal column of the query above came out as TBCDField.
    QCOMPARE(
        write(table.get()),
        QStringLiteral("<Root><RecordSet version=\"1.1\" Source=\"delphi-dataset\" Records=\"0\" "
                       "Fields=\"3\"><Fields><Field Index=\"0\" Name=\"intKind\" Type=\"TIntegerField\"/>"
                       "<Field Index=\"1\" Name=\"vhrName\" Type=\"TWideStringField\"/>"
                       "<Field Index=\"2\" Name=\"decMoney\" Type=\"TCurrencyField\"/></Fields>"
                       "<Records/></RecordSet></Root>"));

    // The current row of an empty table is a row of nulls.
    QVERIFY(write(table.get(), {}, true, true).contains(QStringLiteral("Records=\"1\" Fields=\"3\"")));
    // The record count is 1 here although the table has no rows, so the count follows what is
    // written and not rowCount(). With nulls marked, each entry has length -1; the check after
    // this one has nulls unmarked and expects 0.
    QVERIFY(
        write(table.get(), {}, true, true).contains(QStringLiteral("<Record>0,-1,;1,-1,;2,-1,;</Record>")));
    QVERIFY(write(table.get(), {}, false, true).contains(QStringLiteral("<Record>0,0,;1,0,;2,0,;</Record>")));

    // Only the current row, and the rows stay as they were.
    addRow(table.get(), {1, "甲", 1.5});
    addRow(table.get(), {2, "乙", 2.25});
    // The row number counts from zero, so 1 selects the second row. Its amount 2.25 has four
    // characters and is written as "2,4,2.25;".
    const QString second = write(table.get(), {}, false, true, 1);
    QVERIFY(second.contains(QStringLiteral("Records=\"1\"")));
    QVERIFY(second.contains(QStringLiteral("<Record>0,1,2;1,1,乙;2,4,2.25;</Record>")));
    QCOMPARE(table->rowCount(), 2);
}

// Shows the two numberings of a partial write. Field Index is the column's position in the whole
// table, while the entry number in a record counts only the written columns. They drift apart as
// soon as a column in the middle is left out.
void tst_vx_XMLTools::columnListNumbersFieldsOverTheTableAndEntriesOverTheList()
{
    auto table = memoryTable({{"intDetailID", DataSetFields::Integer},
                              {"intItemSID", DataSetFields::Integer},
                              {"vhrName", DataSetFields::WideString},
                              {"decPrice", DataSetFields::Float},
                              {"decAmount", DataSetFields::Float}});
    addRow(table.get(), {11, 22, "洗发", 30.0, 2.0});
    // For writing, a list item is "table column=written name". The items select columns without
    // regard to case, but the output keeps the table's order and its own spelling. vhrMissing
    // matches no column and is dropped, so five items give four fields.
    const QString xml =
        write(table.get(), {"intItemSID=intItemID", "DECAMOUNT", "decPrice", "intDetailID", "vhrMissing="});
    QVERIFY2(xml.contains(QStringLiteral("Records=\"1\" Fields=\"4\"><Fields>"
                                         "<Field Index=\"0\" Name=\"intDetailID\" Type=\"TIntegerField\"/>"
                                         "<Field Index=\"1\" Name=\"intItemID\" Type=\"TIntegerField\"/>"
                                         "<Field Index=\"3\" Name=\"decPrice\" Type=\"TCurrencyField\"/>"
                                         "<Field Index=\"4\" Name=\"decAmount\" Type=\"TCurrencyField\"/>"
                                         "</Fields>")),
             qPrintable(xml));
    // vhrName at position 2 is not listed, so decPrice has Field Index 3 but entry number 2, and
    // decAmount has Field Index 4 but entry number 3. The price 30.0 is written as "30", which
    // makes its length 2.
    QVERIFY2(xml.contains(QStringLiteral("<Record>0,2,11;1,2,22;2,2,30;3,1,2;</Record>")), qPrintable(xml));

    // Read back through the Field Index, entry 2 (decPrice) finds the Field
    // Index 2, which is not there: it is skipped; entry 3 lands on Index 3,
    // decPrice. Peers rely on both sides as they are.
    QDomDocument doc;
    auto back = memoryTable({{"intDetailID", DataSetFields::Integer},
                             {"intItemID", DataSetFields::Integer},
                             {"decPrice", DataSetFields::Float},
                             {"decAmount", DataSetFields::Float}});
    // Entries 0 and 1 agree in both numberings and arrive correctly. Entry 2, the price 30, finds
    // no field and is lost. Entry 3, the amount 2, is put into decPrice.
    Tvx_XMLTools::ReadRecordSet(recordSetOf(doc, xml), back.get());
    QCOMPARE(back->rowCount(), 1);
    QCOMPARE(cell(back.get(), 0, 0).toInt(), 11);
    QCOMPARE(cell(back.get(), 0, 1).toInt(), 22);
    QCOMPARE(cell(back.get(), 0, 2).toDouble(), 2.0);
    // decAmount has Field Index 4 and the record has no entry 4, so the cell is never set.
    QVERIFY(!cell(back.get(), 0, 3).isValid());

    // A document with Fields 0, 1 and 3 and entries 0, 1 and 2.
    auto target = memoryTable({{"a", DataSetFields::WideString},
                               {"b", DataSetFields::WideString},
                               {"d", DataSetFields::WideString}});
    // The same rule on a hand-written document: the entry numbered 2 is matched with Field Index 2
    // and not with the third Field element, so "z" is dropped and column d stays unset.
    Tvx_XMLTools::ReadRecordSet(
        recordSetOf(doc, recordSetXml("<Field Index=\"0\" Name=\"a\"/><Field Index=\"1\" Name=\"b\"/>"
                                      "<Field Index=\"3\" Name=\"d\"/>",
                                      {"0,1,x;1,1,y;2,1,z;"})),
        target.get());
    QCOMPARE(cell(target.get(), 0, 0).toString(), QStringLiteral("x"));
    QCOMPARE(cell(target.get(), 0, 1).toString(), QStringLiteral("y"));
    QVERIFY(!cell(target.get(), 0, 2).isValid());
}

void tst_vx_XMLTools::roundTripKeepsEveryValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("separators") << QStringLiteral("a;1,b");
    // This value looks like the start of further entries. Only the length, 6 here, keeps it in one
    // piece, so a reader that split at the semicolons would fail on this row.
    QTest::newRow("next entry inside") << QStringLiteral(";1,;2,");
    QTest::newRow("chinese") << QStringLiteral("张三");
    QTest::newRow("markup") << QStringLiteral("<b>&amp;\"'</b>");
    // An XML parser turns a raw carriage return, alone or before a line feed, into a line feed.
    // The text and its length survive only if carriage returns are written as character
    // references.
    QTest::newRow("line breaks") << QStringLiteral("x\r\ny\rz\n");
    // Lengths count UTF-16 units as QString does. This character takes two units, so with the
    // semicolon the length is 3.
    QTest::newRow("outside the basic plane") << QStringLiteral("\U0001F600;");
    // Spaces at both ends belong to the value, so neither side may trim it.
    QTest::newRow("spaces kept") << QStringLiteral("  a  ");
}

void tst_vx_XMLTools::roundTripKeepsEveryValue()
{
    QFETCH(QString, text);
    auto table = memoryTable({{"vhrFirst", DataSetFields::WideString},
                              {"intNo", DataSetFields::Integer},
                              {"vhrLast", DataSetFields::WideString},
                              {"dtmWhen", DataSetFields::DateTime},
                              {"bitOn", DataSetFields::Boolean}});
    // The text stands in the first column and again between other entries, so a misread length
    // would also damage the number or the date behind it.
    addRow(table.get(), {text, 5, text, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)), true});
    // The second row mixes nulls with values to check that a skipped cell does not shift the ones
    // after it.
    addRow(table.get(), {QVariant(), -7, text, QVariant(), false});
    const QString xml = write(table.get(), {}, true);
    // The written length must equal the QString size, whatever escaping the text needed.
    QVERIFY(xml.contains(QStringLiteral("0,%1,").arg(text.size())));

    QDomDocument doc;
    auto back = memoryTable({{"vhrFirst", DataSetFields::WideString},
                             {"intNo", DataSetFields::Integer},
                             {"vhrLast", DataSetFields::WideString},
                             {"dtmWhen", DataSetFields::DateTime},
                             {"bitOn", DataSetFields::Boolean}});
    // This row is there before the read, to show that ReadRecordSet appends. The final count is
    // therefore 3, and the rows that were read start at index 1.
    addRow(back.get(), {"kept", 1, "kept", QVariant(), false});
    Tvx_XMLTools::ReadRecordSet(recordSetOf(doc, xml), back.get());
    QCOMPARE(back->rowCount(), 3);
    QCOMPARE(cell(back.get(), 0, 0).toString(), QStringLiteral("kept"));
    QCOMPARE(cell(back.get(), 1, 0).toString(), text);
    QCOMPARE(cell(back.get(), 1, 1).toInt(), 5);
    QCOMPARE(cell(back.get(), 1, 2).toString(), text);
    QCOMPARE(cell(back.get(), 1, 3).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    QCOMPARE(cell(back.get(), 1, 4).toBool(), true);
    QVERIFY(!cell(back.get(), 2, 0).isValid()); // the null stays unset
    QCOMPARE(cell(back.get(), 2, 1).toInt(), -7);
    QCOMPARE(cell(back.get(), 2, 2).toString(), text);
    QVERIFY(!cell(back.get(), 2, 3).isValid());
    QCOMPARE(cell(back.get(), 2, 4).toBool(), false);
}

void tst_vx_XMLTools::readerFallsBackWhenALengthIsWrong_data()
{
    // Each case has one record, with wrong lengths in some, and the values the two columns must
    // end up with. An empty expected value means that the cell stays unset.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Lengths in bytes instead of characters.
    QTest::newRow("byte length, next entry follows") << "0,4,张三;1,2,ab;"
                                                     << "张三"
                                                     << "ab";
    // Nine characters from "cd" would run past the end of the record. The value then reaches to
    // the final semicolon, and the semicolon inside it is kept.
    QTest::newRow("last column too long") << "0,2,ab;1,9,cd;e;"
                                          << "ab"
                                          << "cd;e";
    // After one character the next is "d" and not the closing semicolon, so the length is not
    // believed and the whole "cd" is taken.
    QTest::newRow("last column too short") << "0,2,ab;1,1,cd;"
                                           << "ab"
                                           << "cd";
    // For the first value, nine characters end inside the next entry. The value stops where ";1,"
    // opens entry 1, not at the first semicolon, which gives "a;b". The second has length 0 but is
    // followed by "c", so the rest up to the final semicolon is taken.
    QTest::newRow("both wrong") << "0,9,a;b;1,0,c,d;"
                                << "a;b"
                                << "c,d";
    QTest::newRow("null entry") << "0,-1,;1,1,z;"
                                << ""
                                << "z";
    // A length of 0 is read like a null: the cell is not set to an empty string. An empty string
    // therefore does not survive a write and a read.
    QTest::newRow("empty value unset") << "0,0,;1,0,;"
                                       << ""
                                       << "";
    // A record without entries still appends a row, with its cells unset.
    QTest::newRow("empty record") << ""
                                  << ""
                                  << "";
}

void tst_vx_XMLTools::readerFallsBackWhenALengthIsWrong()
{
    QFETCH(QString, record);
    QFETCH(QString, first);
    QFETCH(QString, second);
    auto table = memoryTable({{"vhrA", DataSetFields::WideString}, {"vhrB", DataSetFields::WideString}});
    QDomDocument doc;
    Tvx_XMLTools::ReadRecordSet(
        recordSetOf(doc, recordSetXml("<Field Index=\"0\" Name=\"vhrA\"/><Field Index=\"1\" Name=\"vhrB\"/>",
                                      {record})),
        table.get());
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(cell(table.get(), 0, 0).toString(), first);
    QCOMPARE(cell(table.get(), 0, 1).toString(), second);
    // Both an unset cell and an empty string convert to "", so the comparisons above cannot tell
    // them apart. This check requires the empty cases to be truly unset.
    QCOMPARE(cell(table.get(), 0, 0).isValid(), !first.isEmpty());
}

// A value that does not fit its column, or an entry with no column to go to, costs only that cell.
// The rest of the record is still read and the row is still appended.
void tst_vx_XMLTools::readerSkipsWhatTheTableCannotTake()
{
    auto table = memoryTable({{"intCount", DataSetFields::Integer},
                              {"vhrTitle", DataSetFields::WideString},
                              {"dtmDay", DataSetFields::DateTime},
                              {"decMoney", DataSetFields::Float},
                              {"bitOn", DataSetFields::Boolean}});
    QDomDocument doc;
    const QString fields = "<Field Index=\"0\" Name=\"INTCOUNT\"/><Field Index=\"1\" Name=\"vhrName\"/>"
                           "<Field Index=\"2\" Name=\"dtmDay\"/><Field Index=\"3\" Name=\"decMoney\"/>"
                           "<Field Index=\"4\" Name=\"bitOn\"/><Field Index=\"5\" Name=\"vhrUnknown\"/>";
    // Renamed by name (any case); a list entry without a local name renames
    // nothing.
    Tvx_XMLTools::ReadRecordSetMapped(
        recordSetOf(doc, recordSetXml(fields, {"0,3,abc;1,2,名字;2,5,x-y-z;3,3,1e3;4,3,yes;5,1,q;6,1,r;",
                                               "0,2,12;1,1,b;2,10,2024-05-06;3,4,-0.5;4,5,FALSE;"})),
        table.get(), {"VHRNAME=vhrTitle", "intCount", "bitOn="});
    QCOMPARE(table->rowCount(), 2);
    QVERIFY(!cell(table.get(), 0, 0).isValid()); // not a number
    QCOMPARE(cell(table.get(), 0, 1).toString(), QStringLiteral("名字"));
    QVERIFY(!cell(table.get(), 0, 2).isValid()); // not a date
    // Numbers may use an exponent: "1e3" is read as 1000.
    QCOMPARE(cell(table.get(), 0, 3).toDouble(), 1000.0);
    QVERIFY(!cell(table.get(), 0, 4).isValid()); // not a boolean
    QCOMPARE(cell(table.get(), 1, 0).toInt(), 12);
    // A date of ten characters without a time is read as midnight of that day.
    QCOMPARE(cell(table.get(), 1, 2).toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    QCOMPARE(cell(table.get(), 1, 3).toDouble(), -0.5);
    QCOMPARE(cell(table.get(), 1, 4).toBool(), false);

    // No Fields or no Records: nothing is appended.
    Tvx_XMLTools::ReadRecordSet(recordSetOf(doc, "<Root><RecordSet/></Root>"), table.get());
    Tvx_XMLTools::ReadRecordSet(QDomElement(), table.get());
    QCOMPARE(table->rowCount(), 2);
}

void tst_vx_XMLTools::oneRecordOfManyEntriesFillsAWideTable()
{
    // Every entry lands in its own column, found by name; a column named
    // twice takes the values of the first.
    const int n = 3000;
    QList<QPair<QString, int>> columns;
    QString fields;
    QStringList entries;
    for (int k = 0; k < n; ++k) {
        columns.append({QStringLiteral("vhrF%1").arg(k), DataSetFields::WideString});
        // The names are in upper case while the columns start with "vhrF", so each lookup has to
        // ignore case.
        fields += QStringLiteral("<Field Index=\"%1\" Name=\"VHRF%1\"/>").arg(k);
        // Each value contains a semicolon, so the lengths have to be right. For k = 12 the value
        // "v;12" has four characters and the entry is "12,4,v;12;".
        const QString value = QStringLiteral("v;%1").arg(k);
        entries << QStringLiteral("%1,%2,").arg(k).arg(value.size()) + value + QLatin1Char(';');
    }
    // Column n repeats the name of column 0. The value belongs to the first column of that name,
    // and this one must stay unset.
    columns.append({QStringLiteral("vhrF0"), DataSetFields::WideString});
    auto table = memoryTable(columns);
    QDomDocument doc;
    Tvx_XMLTools::ReadRecordSet(recordSetOf(doc, recordSetXml(fields, {entries.join(QString())})),
                                table.get());
    QCOMPARE(table->rowCount(), 1);
    for (int k = 0; k < n; ++k)
        QCOMPARE(cell(table.get(), 0, k).toString(), QStringLiteral("v;%1").arg(k));
    QVERIFY(!cell(table.get(), 0, n).isValid());
}

void tst_vx_XMLTools::malformedRecordsEndTheReadKeepingEarlierRows_data()
{
    // These records are broken in their structure, which raises an error, unlike a value that does
    // not fit its column, which is only skipped.
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("message");
    QTest::newRow("k not a number") << "x,1,a;"
                                    << "'x' 不是有效的整数";
    QTest::newRow("len not a number") << "0,1a,a;"
                                      << "'1a' 不是有效的整数";
    // With no comma after the number, the length is read as an empty string, and that is what the
    // message quotes.
    QTest::newRow("len missing") << "0"
                                 << "'' 不是有效的整数";
    // Length 5 is asked for, only three characters are left, and no closing semicolon ends the
    // value. The fallback for a wrong length needs that semicolon, so this is an error. The
    // complete entry before it does not save the row.
    QTest::newRow("cut short") << "0,1,a;1,5,abc"
                               << "RecordSet 记录数据不完整";
    // The number is too large for a 32-bit integer and is refused with the same message as text
    // that is not a number.
    QTest::newRow("huge length") << "0,99999999999,a;"
                                 << "'99999999999' 不是有效的整数";
}

void tst_vx_XMLTools::malformedRecordsEndTheReadKeepingEarlierRows()
{
    QFETCH(QString, bad);
    QFETCH(QString, message);
    auto table = memoryTable({{"vhrA", DataSetFields::WideString}, {"vhrB", DataSetFields::WideString}});
    QDomDocument doc;
    // The bad record stands between two good ones, to show that the row before it is kept and the
    // one after it is never read.
    const QDomElement rs =
        recordSetOf(doc, recordSetXml("<Field Index=\"0\" Name=\"vhrA\"/><Field Index=\"1\" Name=\"vhrB\"/>",
                                      {"0,2,ok;1,1,1;", bad, "0,5,never;"}));
    try {
        Tvx_XMLTools::ReadRecordSet(rs, table.get());
        // Reached only if nothing was thrown. QFAIL records the failure and leaves the test
        // function.
        QFAIL("no error");
    } catch (const EKorvaneError& e) {
        QCOMPARE(e.message(), message);
    }
    // Only the first record counts. The bad one must not leave a half-filled row behind.
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(cell(table.get(), 0, 0).toString(), QStringLiteral("ok"));

    // A Field Index that is not a number ends the read before any row.
    try {
        // Field indexes are converted before records are read, so the good record here adds
        // nothing and the count stays 1.
        Tvx_XMLTools::ReadRecordSet(
            recordSetOf(doc, recordSetXml("<Field Index=\"a\" Name=\"vhrA\"/>", {"0,1,z;"})), table.get());
        QFAIL("no error");
    } catch (const EKorvaneError&) {
    }
    QCOMPARE(table->rowCount(), 1);
}

void tst_vx_XMLTools::answerIsReadInOnePassAsADocumentReadsIt_data()
{
    using State = Tvx_XMLTools::TReplyState;
    // The state is that of both ways of reading. The rows are those handed on by the one-pass
    // read, so a case with an error message expects 0 even where good records come before the bad
    // one.
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error");
    const QString f = kAnswerFieldsXml;
    // The second record varies the forms: a date without a time, an empty name, and 1 as a boolean
    // instead of True.
    const QString ok = answerXml(f + "<Records><Record>0,19,2024-03-01 08:05:09;1,3,500;2,5,40.25;3,2,张三;4,4,True;"
                                     "5,1,x;</Record><Record>0,10,2024-03-02;1,2,-7;2,1,0;3,0,;4,1,0;</Record>"
                                     "</Records>");
    QTest::newRow("ordinary") << ok << "Details/RecordSet" << int(State::Read) << 2 << "";
    QTest::newRow("empty record set") << answerXml(QString()) << "Details/RecordSet" << int(State::Read) << 0
                                      << "";
    QTest::newRow("no records") << answerXml(f + "<Records/>") << "Details/RecordSet" << int(State::Read) << 0
                                << "";
    // The text of a record is put together across comments and CDATA sections: "1,2,1", a comment
    // and "2;" give the value 12. The reference &#13; must remain a carriage return, unlike a raw
    // one.
    QTest::newRow("entities and cdata")
        << answerXml(f + "<Records><Record>3,5,&lt;a&amp;b&gt;;1,2,1<!-- a note -->2;</Record>"
                         "<Record><![CDATA[3,4,<&x>;]]>4,4,true;</Record>"
                         "<Record>3,3,a&#13;b;0,19,2024-02-29 23:59:58;</Record></Records>")
        << "Details/RecordSet" << int(State::Read) << 3 << "";
    // The four Chinese characters take one UTF-16 unit each and the one between them takes two,
    // which makes the length 6.
    QTest::newRow("outside the basic plane")
        << answerXml(f + "<Records><Record>3,6,美容\U0001F600美发;2,8,1234.5e0;</Record></Records>")
        << "Details/RecordSet" << int(State::Read) << 1 << "";
    // Records holding only white space, also when it is written as references, count as empty and
    // give a row each. They must not be taken for an entry whose number is invalid.
    QTest::newRow("white space only")
        << answerXml(f + "<Records>\n  <Record>  </Record>\n  <Record>&#32;&#13;</Record>"
                         "<Record>&#160;</Record><Record>3,1,<!-- -->  ;</Record></Records>")
        << "Details/RecordSet" << int(State::Read) << 4 << "";
    // Plain records are read straight from the text; anything unusual
    // between or inside them hands the rest back to the XML reader.
    QString plain;
    for (int i = 0; i < 1500; ++i)
        plain +=
            QStringLiteral("<Record>1,%1,%2;3,3,a&amp;b;</Record>\n").arg(QString::number(i).size()).arg(i);
    // The 1500 plain records are followed by five more, one of them an empty element, which makes
    // 1505. In "3,3,a\r\nb;" the length 3 is right only after the parser has turned the line break
    // into a single line feed.
    QTest::newRow("plain records, then unusual ones")
        << answerXml(f + "<Records>" + plain +
                     "<!-- a note --><Record>3,1,&#x4E2D;;</Record ><Record>3,3,a\r\nb;</Record>"
                     "<Record>3,1,x;</Record>\t<Record/><Record>3,2,&quot;&apos;;</Record></Records>")
        << "Details/RecordSet" << int(State::Read) << 1505 << "";
    // Each of these is ill-formed XML: a control character, "]]>" in text, references to
    // characters XML does not allow, and a reference without its semicolon. They follow 1500 good
    // records, yet no row may be handed on, because the whole answer has to be well-formed.
    for (const char* bad : {"3,1,\x01;", "3,3,]]>;", "3,1,&#0;;", "3,1,&#xD800;;", "3,1,&amp"})
        QTest::newRow(qPrintable(
            QStringLiteral("refused in a plain record: %1").arg(QString::fromLatin1(bad).toHtmlEscaped())))
            << answerXml(f + "<Records>" + plain + "<Record>" + QString::fromLatin1(bad) +
                         "</Record></Records>")
            << "Details/RecordSet" << int(State::NotXml) << 0 << "";
    // The entries cannot be matched to columns until the Fields have been seen, so records that
    // come first have to be held until then.
    QTest::newRow("records before fields")
        << answerXml("<Records><Record>1,2,12;3,1,z;</Record></Records>" + f) << "Details/RecordSet"
        << int(State::Read) << 1 << "";
    QTest::newRow("second fields and records ignored")
        << answerXml(f + "<Records><Record>1,1,1;</Record></Records><Fields><Field Index=\"1\" Name=\"vhrName\"/>"
                         "</Fields><Records><Record>1,1,2;</Record></Records>")
        << "Details/RecordSet" << int(State::Read) << 1 << "";
    // Entry 1 has no field and the field of entry 2 has no column. Only the name is set, but the
    // row still counts.
    QTest::newRow("missing columns")
        << answerXml("<Fields><Field Index=\"0\" Name=\"vhrName\"/><Field Index=\"2\" Name=\"intOther\"/></Fields>"
                     "<Records><Record>0,1,a;1,1,b;2,1,3;</Record></Records>")
        << "Details/RecordSet" << int(State::Read) << 1 << "";
    // Without a Fields element no entry finds a column, yet the record still gives a row of unset
    // cells.
    QTest::newRow("no fields") << answerXml("<Records><Record>0,1,a;</Record></Records>") << "Details/RecordSet"
                               << int(State::Read) << 1 << "";
    // An empty path stands for the document element itself.
    QTest::newRow("path at the document element")
        << QStringLiteral("<RecordSet>") + f + "<Records><Record>1,1,5;</Record></Records></RecordSet>" << ""
        << int(State::Read) << 1 << "";
    QTest::newRow("no record set") << QStringLiteral("<Result Succeed=\"True\"/>") << "Details/RecordSet"
                                   << int(State::NoRecordSet) << 0 << "";
    // The path takes the first Details and does not go back to try the second, so the record set
    // there is not found.
    QTest::newRow("first details only")
        << QStringLiteral("<Result><Details/><Details><RecordSet>") + f +
               "<Records><Record>1,1,5;</Record></Records></RecordSet></Details></Result>"
        << "Details/RecordSet" << int(State::NoRecordSet) << 0 << "";
    // Each step of the path looks only at direct children, so Details below X does not match.
    QTest::newRow("record set deeper down")
        << QStringLiteral("<Result><X><Details><RecordSet/></Details></X></Result>") << "Details/RecordSet"
        << int(State::NoRecordSet) << 0 << "";
    // The cut removes the closing tags but leaves both records complete. A reader that handed on
    // rows as they came would wrongly return 2.
    QTest::newRow("truncated") << ok.left(ok.size() - 40) << "Details/RecordSet" << int(State::NotXml) << 0
                               << "";
    QTest::newRow("tags crossed") << QStringLiteral("<Result><Details></Result></Details>") << "Details/RecordSet"
                                  << int(State::NotXml) << 0 << "";
    QTest::newRow("junk after the document") << ok + "<x/>" << "Details/RecordSet" << int(State::NotXml) << 0
                                             << "";
    // XML predefines only five entities, and nbsp is not one of them.
    QTest::newRow("undeclared entity") << answerXml(f + "<Records><Record>3,1,&nbsp;;</Record></Records>")
                                       << "Details/RecordSet" << int(State::NotXml) << 0 << "";
    QTest::newRow("empty text") << QString() << "Details/RecordSet" << int(State::NotXml) << 0 << "";
    // The text is already decoded into a QString, so the declared encoding must not be applied
    // again.
    QTest::newRow("other encoding declared")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><Result><Details><RecordSet>") + f +
               "<Records><Record>3,2,张三;</Record></Records></RecordSet></Details></Result>"
        << "Details/RecordSet" << int(State::Read) << 1 << "";
    // Long enough to reach the reader in several chunks, with text, white
    // space, references and sections across their seams.
    QString many;
    for (int i = 0; i < 6000; ++i)
        many += QStringLiteral("\n  <Record>3,5,&lt;张 三&gt;;1,%1,%2;<![CDATA[4,1,1;]]> </Record>")
                    .arg(QString::number(i).size())
                    .arg(i);
    QTest::newRow("long") << answerXml(f + "<Records>" + many + "</Records>") << "Details/RecordSet"
                          << int(State::Read) << 6000 << "";
    // The XML is well-formed, so the failure is reported as an error. The good first record is not
    // handed on.
    QTest::newRow("bad entry") << answerXml(f + "<Records><Record>1,1,1;</Record><Record>x,1,a;</Record></Records>")
                               << "Details/RecordSet" << int(State::Read) << 0 << "'x' 不是有效的整数";
    QTest::newRow("record cut short")
        << answerXml(f + "<Records><Record>1,1,1;</Record><Record>0,1,a;1,5,abc</Record></Records>")
        << "Details/RecordSet" << int(State::Read) << 0 << "RecordSet 记录数据不完整";
    // The index is checked even though there are no records that could use it.
    QTest::newRow("bad field index") << answerXml("<Fields><Field Index=\"a\" Name=\"vhrName\"/></Fields>")
                                     << "Details/RecordSet" << int(State::Read) << 0 << "'a' 不是有效的整数";
    // Ill-formed XML outranks a bad entry. The entry comes first in the text, so the one-pass read
    // cannot raise its error before it knows that the rest is well-formed.
    QTest::newRow("bad entry and bad xml")
        << answerXml(f + "<Records><Record>x,1,a;</Record></Records>").chopped(3) << "Details/RecordSet"
        << int(State::NotXml) << 0 << "";
}

// Runs each answer through two readers, a QDomDocument with ReadRecordSet as the reference and the
// one-pass ReadReplyRecordSet, and requires the same state, error, rows and variant types from
// both.
void tst_vx_XMLTools::answerIsReadInOnePassAsADocumentReadsIt()
{
    QFETCH(QString, xml);
    QFETCH(QString, path);
    QFETCH(int, state);
    QFETCH(int, rows);
    QFETCH(QString, error);

    // A document of the answer and the record set read from it.
    auto expected = memoryTable(kAnswerFields);
    QDomDocument doc;
    // Stays NotXml unless the text parses, so a parse failure needs no branch of its own.
    int documentState = int(Tvx_XMLTools::TReplyState::NotXml);
    QString documentError;
    if (doc.setContent(xml)) {
        // ReadReplyRecordSet takes the path without a leading slash. The slash is added here so
        // that the search starts below the document element and not at the document node.
        const QDomElement rs = Tvx_XMLTools::GetNodeByPath(doc, QLatin1Char('/') + path);
        documentState = int(rs.isNull() ? Tvx_XMLTools::TReplyState::NoRecordSet : Tvx_XMLTools::TReplyState::Read);
        try {
            if (!rs.isNull())
                Tvx_XMLTools::ReadRecordSet(rs, expected.get());
        } catch (const EKorvaneError& e) {
            documentError = e.message();
        }
    }
    QCOMPARE(documentState, state);
    QCOMPARE(documentError, error);

    // The one-pass read, into both kinds of memory table; an error hands on
    // nothing.
    auto standard = memoryTable(kAnswerFields);
    // The header must be filled before the read, because ReadReplyRecordSet is given this table
    // and finds columns and types through it.
    TRecordTable record(int(kAnswerFields.size()));
    for (int c = 0; c < kAnswerFields.size(); ++c) {
        record.setHeaderData(c, Qt::Horizontal, kAnswerFields[c].first, DataSetFields::FieldNameRole);
        record.setHeaderData(c, Qt::Horizontal, kAnswerFields[c].second, DataSetFields::FieldTypeRole);
    }
    Tvx_XMLTools::TRows read;
    // A false count, to prove that the read resets the result even when it finds nothing or raises
    // an error.
    read.Count = 99;
    QString streamError;
    int streamState = -1;
    try {
        streamState = int(Tvx_XMLTools::ReadReplyRecordSet(xml, path, &record, {}, read));
    } catch (const EKorvaneError& e) {
        streamError = e.message();
    }
    QCOMPARE(streamError, error);
    // After an exception no state was returned and streamState is still -1, so the state is
    // compared only for cases without an error.
    if (error.isEmpty())
        QCOMPARE(streamState, state);
    QCOMPARE(read.Count, qsizetype(rows));
    // The cells lie in one flat list, row after row, with a place for each column even if it is
    // unset. Two rows of this six-column table give 12 cells.
    QCOMPARE(read.Cells.size(), qsizetype(rows) * kAnswerFields.size());
    // With an error the two readers differ on purpose: the document reader may already have
    // appended the rows before the bad record, so the tables are not compared.
    if (!error.isEmpty())
        return;
    QCOMPARE(expected->rowCount(), rows);
    // The copying call has to come before the one that moves, since the move may leave the cells
    // empty.
    Tvx_XMLTools::AppendRows(standard.get(), read);
    Tvx_XMLTools::AppendRows(&record, std::move(read));
    QCOMPARE(record.rowCount(), rows);
    QCOMPARE(standard->rowCount(), rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kAnswerFields.size(); ++c) {
            const QVariant want = cell(expected.get(), r, c);
            for (const QAbstractItemModel* got : {static_cast<const QAbstractItemModel*>(standard.get()),
                                                  static_cast<const QAbstractItemModel*>(&record)}) {
                const QVariant v = cell(got, r, c);
                // QVariant can treat numbers of different types as equal, such as an int and a
                // qlonglong of value 5, so the types are compared as well.
                QVERIFY2(v.metaType() == want.metaType() && v == want,
                         qPrintable(QStringLiteral("row %1 column %2: %3 / %4")
                                        .arg(r)
                                        .arg(c)
                                        .arg(v.toString(), want.toString())));
            }
        }
    // What the rows hold, read apart from the document.
    if (QByteArray(QTest::currentDataTag()) == "ordinary") {
        // The loop above only proves that the readers agree. These checks compare with fixed
        // values, so a mistake shared by both would still be noticed.
        QCOMPARE(cell(&record, 0, 0).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9)));
        // Integer columns hold qlonglong, and comparing whole variants fixes that choice.
        QCOMPARE(cell(&record, 0, 1), QVariant(qlonglong(500)));
        QCOMPARE(cell(&record, 0, 2), QVariant(40.25));
        QCOMPARE(cell(&record, 0, 3).toString(), QStringLiteral("张三"));
        QCOMPARE(cell(&record, 0, 4), QVariant(true));
        QVERIFY(!cell(&record, 0, 5).isValid());
        QCOMPARE(cell(&record, 1, 0).toDateTime(), QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
        QCOMPARE(cell(&record, 1, 1), QVariant(qlonglong(-7)));
        // The name was written as "3,0,;", so the cell is unset and not an empty string.
        QVERIFY(!cell(&record, 1, 3).isValid());
    } else if (QByteArray(QTest::currentDataTag()) == "entities and cdata") {
        QCOMPARE(cell(&record, 0, 3).toString(), QStringLiteral("<a&b>"));
        QCOMPARE(cell(&record, 0, 1), QVariant(qlonglong(12)));
        QCOMPARE(cell(&record, 1, 3).toString(), QStringLiteral("<&x>"));
        QCOMPARE(cell(&record, 2, 3).toString(), QStringLiteral("a\rb"));
    } else if (QByteArray(QTest::currentDataTag()) == "outside the basic plane") {
        QCOMPARE(cell(&record, 0, 3).toString(), QStringLiteral("美容\U0001F600美发"));
    }
}

void tst_vx_XMLTools::recordTableTakesRowsInOneStep()
{
    TRecordTable table(2);
    table.setHeaderData(0, Qt::Horizontal, QStringLiteral("名称"));
    table.setHeaderData(0, Qt::Horizontal, QStringLiteral("vhrName"), DataSetFields::FieldNameRole);
    table.setHeaderData(1, Qt::Horizontal, DataSetFields::Integer, DataSetFields::FieldTypeRole);
    QCOMPARE(table.headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    QCOMPARE(DataSetFields::fieldName(&table, 0), QStringLiteral("vhrName"));
    QCOMPARE(table.headerData(1, Qt::Horizontal).toInt(), 2); // no title: the column's number

    // Both spies are attached before the rows go in, to count the signals that a view would
    // receive.
    QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    // Seven values over two columns make three full rows, with 99 left over. The invalid variant
    // keeps its place, so the values behind it do not move.
    table.AppendRows({QStringLiteral("a"), 1, QStringLiteral("b"), QVariant(), QStringLiteral("c"), 3, 99});
    QCOMPARE(table.rowCount(), 3); // the incomplete row is dropped
    // One signal covers rows 0 to 2, and no dataChanged follows, so an attached view updates once
    // and not once for each row or cell.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(inserted.first().at(2).toInt(), 2);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(table.index(2, 0).data().toString(), QStringLiteral("c"));
    QVERIFY(!table.index(1, 1).data(Qt::EditRole).isValid());

    // Edited, inserted and removed like any memory table.
    QVERIFY(table.setData(table.index(1, 1), 5));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(table.index(1, 1).data(Qt::DisplayRole).toInt(), 5);
    // The two new rows go in before row 1, so the order becomes a, empty, empty, b, c, and "b"
    // moves to row 3.
    QVERIFY(table.insertRows(1, 2));
    QCOMPARE(table.rowCount(), 5);
    QVERIFY(!table.index(1, 0).data().isValid());
    QCOMPARE(table.index(3, 0).data().toString(), QStringLiteral("b"));
    // Takes away "a" and both empty rows, leaving b and c. The 5 set earlier must have moved along
    // with "b".
    QVERIFY(table.removeRows(0, 3));
    QCOMPARE(table.index(0, 0).data().toString(), QStringLiteral("b"));
    QCOMPARE(table.index(0, 1).data().toInt(), 5);
    // Five rows from row 1 would go past the end. The call is refused as a whole, and the row
    // count checked after the next append shows that nothing was removed.
    QVERIFY(!table.removeRows(1, 5));
    table.AppendRows({QStringLiteral("d"), 4});
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.index(2, 1).data().toInt(), 4);
    table.Clear();
    QCOMPARE(table.rowCount(), 0);
    // Clear drops the rows but keeps the header, so the table can be filled again without
    // declaring its fields anew.
    QCOMPARE(DataSetFields::fieldName(&table, 0), QStringLiteral("vhrName"));
}

void tst_vx_XMLTools::getNodeByPath()
{
    QDomDocument doc;
    // The ItemSet under Other comes first in the document and has no RecordSet. A search that went
    // through the whole tree instead of the direct children would stop there and fail.
    QVERIFY(
        doc.setContent(QStringLiteral("<Result Succeed=\"True\"><Other><ItemSet/></Other><ItemSet><RecordSet "
                                      "Fields=\"2\"/></ItemSet></Result>")));
    const QDomElement root = doc.documentElement();
    const QDomElement deep = root.firstChildElement("Other").firstChildElement("ItemSet");

    // With a leading slash the start node only tells which document is meant. The search begins at
    // the document element, even from the ItemSet deep in the tree.
    for (const QDomNode& from : {QDomNode(doc), QDomNode(root), QDomNode(deep)}) {
        const QDomElement rs = Tvx_XMLTools::GetNodeByPath(from, QStringLiteral("/ItemSet/RecordSet"));
        QCOMPARE(rs.attribute("Fields"), QStringLiteral("2"));
    }
    // Without a leading slash the path starts at the given node. Empty steps from a double or
    // trailing slash are skipped.
    QCOMPARE(Tvx_XMLTools::GetNodeByPath(root, QStringLiteral("ItemSet//RecordSet/")).attribute("Fields"),
             QStringLiteral("2"));
    // The same names without a leading slash are searched below the deep ItemSet, which has no
    // such child.
    QVERIFY(Tvx_XMLTools::GetNodeByPath(deep, QStringLiteral("ItemSet/RecordSet")).isNull());
    QCOMPARE(Tvx_XMLTools::GetNodeByPath(deep, QString()), deep);

    // A plain lookup must not change the tree, so JobSet is still missing after the failed search.
    QVERIFY(Tvx_XMLTools::GetNodeByPath(root, QStringLiteral("/JobSet/RecordSet")).isNull());
    QVERIFY(root.firstChildElement("JobSet").isNull());
    // With the last argument true, the missing elements are created step by step: first JobSet
    // under the root, then RecordSet inside it.
    const QDomElement made = Tvx_XMLTools::GetNodeByPath(root, QStringLiteral("/JobSet/RecordSet"), true);
    QCOMPARE(made.tagName(), QStringLiteral("RecordSet"));
    QCOMPARE(made.parentNode().parentNode(), QDomNode(root));
    // Another lookup returns the very element that was created.
    QCOMPARE(Tvx_XMLTools::GetNodeByPath(root, QStringLiteral("JobSet/RecordSet")), made);
}

void tst_vx_XMLTools::checkResult_data()
{
    // Here raises means that CheckResult throws because the Succeed value is no boolean; otherwise
    // ok is its return value and cause the text it hands back.
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("raises");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("cause");
    // A Cause on a successful answer is not passed on: the expected text is empty, not "x".
    QTest::newRow("True") << "<R Succeed=\"True\" Cause=\"x\"/>" << false << true << "";
    QTest::newRow("true") << "<R Succeed=\"true\"/>" << false << true << "";
    QTest::newRow("1") << "<R Succeed=\"1\"/>" << false << true << "";
    QTest::newRow("-1") << "<R Succeed=\"-1\"/>" << false << true << "";
    QTest::newRow("0") << "<R Succeed=\"0\" Cause=\"余额不足\"/>" << false << false << "余额不足";
    QTest::newRow("FALSE") << "<R Succeed=\"FALSE\" Cause=\"no\"/>" << false << false << "no";
    // A missing attribute is an error and not a plain failure, so its Cause is not handed back.
    QTest::newRow("missing") << "<R Cause=\"x\"/>" << true << false << "";
    QTest::newRow("yes") << "<R Succeed=\"yes\"/>" << true << false << "";
    QTest::newRow("empty document") << "" << true << false << "";
}

void tst_vx_XMLTools::checkResult()
{
    QFETCH(QString, root);
    QFETCH(bool, raises);
    QFETCH(bool, ok);
    QFETCH(QString, cause);
    QDomDocument doc;
    // The result is ignored on purpose: the empty text does not parse and leaves the document
    // without an element, which is the last case of the table.
    doc.setContent(root);
    // A starting value that no case expects, to show that a successful check clears the text
    // instead of leaving it alone.
    QString got = QStringLiteral("unchanged");
    try {
        QCOMPARE(Tvx_XMLTools::CheckResult(doc, got), ok);
        QVERIFY(!raises);
        QCOMPARE(got, cause);
    } catch (const EKorvaneError& e) {
        // A throw in a case that expects none fails here and shows the message.
        QVERIFY2(raises, qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("不是有效的逻辑值")));
    }
}

void tst_vx_XMLTools::createDocument()
{
    const QDomDocument doc =
        Tvx_XMLTools::CreateDocument(nullptr, QStringLiteral("UploadRecord"), QStringLiteral("GB2312"));
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("UploadRecord"));
    // The XML declaration has to be the first node. QDom keeps it as a processing instruction, and
    // its data is compared as text, including the single quotes and the order of the two parts.
    QCOMPARE(doc.firstChild().toProcessingInstruction().data(),
             QStringLiteral("version='1.0' encoding='GB2312'"));
}

KORVANE_TEST_MAIN(tst_vx_XMLTools)

} // namespace tst_vx_XMLTools_unit
#include "tst_vx_XMLTools.moc"
