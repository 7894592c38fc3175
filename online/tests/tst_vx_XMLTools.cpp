// RecordSet writing and reading, byte for byte, and the XML helpers of the
// server exchanges.
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "online/vx_XMLTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QXmlStreamWriter>
#include <QtTest>

namespace tst_vx_XMLTools_unit {

namespace {

// A memory table with (name, type code) fields.
std::unique_ptr<QStandardItemModel> memoryTable(const QList<QPair<QString, int>>& fields)
{
    auto table = std::make_unique<QStandardItemModel>(0, int(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        table->setHeaderData(c, Qt::Horizontal, fields[c].first, DataSetFields::FieldNameRole);
        table->setHeaderData(c, Qt::Horizontal, fields[c].second, DataSetFields::FieldTypeRole);
    }
    return table;
}

void addRow(QStandardItemModel* table, const QVariantList& values)
{
    const int row = table->rowCount();
    table->insertRows(row, 1);
    for (int c = 0; c < values.size(); ++c)
        if (!values[c].isNull())
            table->setData(table->index(row, c), values[c]);
}

QString write(QAbstractItemModel* table, const QStringList& columns = {}, bool markNulls = false,
              bool currentRowOnly = false, int currentRow = 0)
{
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartElement(QStringLiteral("Root"));
    Tvx_XMLTools::WriteRecordSet(w, table, columns, markNulls, currentRowOnly, currentRow);
    w.writeEndElement();
    return out;
}

QDomElement recordSetOf(QDomDocument& doc, const QString& xml)
{
    if (!doc.setContent(xml))
        return QDomElement();
    return Tvx_XMLTools::GetNodeByPath(doc, QStringLiteral("/RecordSet"));
}

QString recordSetXml(const QString& fields, const QStringList& records)
{
    QString xml = QStringLiteral("<Root><RecordSet version=\"1.1\"><Fields>") + fields +
                  QStringLiteral("</Fields><Records>");
    for (const QString& r : records)
        xml += QStringLiteral("<Record>") + r.toHtmlEscaped() + QStringLiteral("</Record>");
    return xml + QStringLiteral("</Records></RecordSet></Root>");
}

QVariant cell(const QAbstractItemModel* table, int row, int column)
{
    return table->index(row, column).data(Qt::EditRole);
}

} // namespace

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
    void getNodeByPath();
    void checkResult_data();
    void checkResult();
    void createDocument();

private:
    QSqlDatabase m_db;
};

void tst_vx_XMLTools::initTestCase()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("xmltools"));
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(m_db.open());
    QSqlQuery q(m_db);
    QVERIFY(q.exec("CREATE TABLE Item (intID INTEGER PRIMARY KEY, vhrName TEXT, decPrice NUMERIC, "
                   "dtmBegin TEXT, bitIsStop INTEGER, txtRemark TEXT, uGUID TEXT, intCount INTEGER)"));
    QVERIFY(q.exec("INSERT INTO Item VALUES (7, 'a;1,b', 12.50, '2024-03-01', 1, NULL, "
                   "'{0A1B2C3D-0000-1111-2222-333344445555}', 3)"));
    QVERIFY(q.exec("INSERT INTO Item VALUES (8, '张三<&>', 3, '2024-03-01 08:05:09', 0, 'x', NULL, -2)"));
}

void tst_vx_XMLTools::cleanupTestCase()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("xmltools"));
}

void tst_vx_XMLTools::writesQueryRowsByteForByte()
{
    QSqlQueryModel query;
    query.setQuery(QStringLiteral("SELECT * FROM Item ORDER BY intID"), m_db);
    QVERIFY(!query.lastError().isValid());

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
    QVERIFY(unmarked.contains(QStringLiteral("4,4,True;5,0,;6,38,")));
    QVERIFY(unmarked.contains(QStringLiteral("5,1,x;6,0,;7,2,-2;")));
}

void tst_vx_XMLTools::emptyTableAndCurrentRowOnly()
{
    auto table = memoryTable({{"intKind", DataSetFields::Integer},
                              {"vhrName", DataSetFields::WideString},
                              {"decMoney", DataSetFields::Float}});
    QCOMPARE(
        write(table.get()),
        QStringLiteral("<Root><RecordSet version=\"1.1\" Source=\"delphi-dataset\" Records=\"0\" "
                       "Fields=\"3\"><Fields><Field Index=\"0\" Name=\"intKind\" Type=\"TIntegerField\"/>"
                       "<Field Index=\"1\" Name=\"vhrName\" Type=\"TWideStringField\"/>"
                       "<Field Index=\"2\" Name=\"decMoney\" Type=\"TCurrencyField\"/></Fields>"
                       "<Records/></RecordSet></Root>"));

    // The current row of an empty table is a row of nulls.
    QVERIFY(write(table.get(), {}, true, true).contains(QStringLiteral("Records=\"1\" Fields=\"3\"")));
    QVERIFY(
        write(table.get(), {}, true, true).contains(QStringLiteral("<Record>0,-1,;1,-1,;2,-1,;</Record>")));
    QVERIFY(write(table.get(), {}, false, true).contains(QStringLiteral("<Record>0,0,;1,0,;2,0,;</Record>")));

    // Only the current row, and the rows stay as they were.
    addRow(table.get(), {1, "甲", 1.5});
    addRow(table.get(), {2, "乙", 2.25});
    const QString second = write(table.get(), {}, false, true, 1);
    QVERIFY(second.contains(QStringLiteral("Records=\"1\"")));
    QVERIFY(second.contains(QStringLiteral("<Record>0,1,2;1,1,乙;2,4,2.25;</Record>")));
    QCOMPARE(table->rowCount(), 2);
}

void tst_vx_XMLTools::columnListNumbersFieldsOverTheTableAndEntriesOverTheList()
{
    auto table = memoryTable({{"intDetailID", DataSetFields::Integer},
                              {"intItemSID", DataSetFields::Integer},
                              {"vhrName", DataSetFields::WideString},
                              {"decPrice", DataSetFields::Float},
                              {"decAmount", DataSetFields::Float}});
    addRow(table.get(), {11, 22, "洗发", 30.0, 2.0});
    const QString xml =
        write(table.get(), {"intItemSID=intItemID", "DECAMOUNT", "decPrice", "intDetailID", "vhrMissing="});
    QVERIFY2(xml.contains(QStringLiteral("Records=\"1\" Fields=\"4\"><Fields>"
                                         "<Field Index=\"0\" Name=\"intDetailID\" Type=\"TIntegerField\"/>"
                                         "<Field Index=\"1\" Name=\"intItemID\" Type=\"TIntegerField\"/>"
                                         "<Field Index=\"3\" Name=\"decPrice\" Type=\"TCurrencyField\"/>"
                                         "<Field Index=\"4\" Name=\"decAmount\" Type=\"TCurrencyField\"/>"
                                         "</Fields>")),
             qPrintable(xml));
    QVERIFY2(xml.contains(QStringLiteral("<Record>0,2,11;1,2,22;2,2,30;3,1,2;</Record>")), qPrintable(xml));

    // Read back through the Field Index, entry 2 (decPrice) finds the Field
    // Index 2, which is not there: it is skipped; entry 3 lands on Index 3,
    // decPrice. Peers rely on both sides as they are.
    QDomDocument doc;
    auto back = memoryTable({{"intDetailID", DataSetFields::Integer},
                             {"intItemID", DataSetFields::Integer},
                             {"decPrice", DataSetFields::Float},
                             {"decAmount", DataSetFields::Float}});
    Tvx_XMLTools::ReadRecordSet(recordSetOf(doc, xml), back.get());
    QCOMPARE(back->rowCount(), 1);
    QCOMPARE(cell(back.get(), 0, 0).toInt(), 11);
    QCOMPARE(cell(back.get(), 0, 1).toInt(), 22);
    QCOMPARE(cell(back.get(), 0, 2).toDouble(), 2.0);
    QVERIFY(!cell(back.get(), 0, 3).isValid());

    // A document with Fields 0, 1 and 3 and entries 0, 1 and 2.
    auto target = memoryTable({{"a", DataSetFields::WideString},
                               {"b", DataSetFields::WideString},
                               {"d", DataSetFields::WideString}});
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
    QTest::newRow("next entry inside") << QStringLiteral(";1,;2,");
    QTest::newRow("chinese") << QStringLiteral("张三");
    QTest::newRow("markup") << QStringLiteral("<b>&amp;\"'</b>");
    QTest::newRow("line breaks") << QStringLiteral("x\r\ny\rz\n");
    QTest::newRow("outside the basic plane") << QStringLiteral("\U0001F600;");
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
    addRow(table.get(), {text, 5, text, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)), true});
    addRow(table.get(), {QVariant(), -7, text, QVariant(), false});
    const QString xml = write(table.get(), {}, true);
    QVERIFY(xml.contains(QStringLiteral("0,%1,").arg(text.size())));

    QDomDocument doc;
    auto back = memoryTable({{"vhrFirst", DataSetFields::WideString},
                             {"intNo", DataSetFields::Integer},
                             {"vhrLast", DataSetFields::WideString},
                             {"dtmWhen", DataSetFields::DateTime},
                             {"bitOn", DataSetFields::Boolean}});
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
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Lengths in bytes instead of characters.
    QTest::newRow("byte length, next entry follows") << "0,4,张三;1,2,ab;"
                                                     << "张三"
                                                     << "ab";
    QTest::newRow("last column too long") << "0,2,ab;1,9,cd;e;"
                                          << "ab"
                                          << "cd;e";
    QTest::newRow("last column too short") << "0,2,ab;1,1,cd;"
                                           << "ab"
                                           << "cd";
    QTest::newRow("both wrong") << "0,9,a;b;1,0,c,d;"
                                << "a;b"
                                << "c,d";
    QTest::newRow("null entry") << "0,-1,;1,1,z;"
                                << ""
                                << "z";
    QTest::newRow("empty value unset") << "0,0,;1,0,;"
                                       << ""
                                       << "";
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
    QCOMPARE(cell(table.get(), 0, 0).isValid(), !first.isEmpty());
}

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
    QCOMPARE(cell(table.get(), 0, 3).toDouble(), 1000.0);
    QVERIFY(!cell(table.get(), 0, 4).isValid()); // not a boolean
    QCOMPARE(cell(table.get(), 1, 0).toInt(), 12);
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
        fields += QStringLiteral("<Field Index=\"%1\" Name=\"VHRF%1\"/>").arg(k);
        const QString value = QStringLiteral("v;%1").arg(k);
        entries << QStringLiteral("%1,%2,").arg(k).arg(value.size()) + value + QLatin1Char(';');
    }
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
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("message");
    QTest::newRow("k not a number") << "x,1,a;"
                                    << "'x' 不是有效的整数";
    QTest::newRow("len not a number") << "0,1a,a;"
                                      << "'1a' 不是有效的整数";
    QTest::newRow("len missing") << "0"
                                 << "'' 不是有效的整数";
    QTest::newRow("cut short") << "0,1,a;1,5,abc"
                               << "RecordSet 记录数据不完整";
    QTest::newRow("huge length") << "0,99999999999,a;"
                                 << "'99999999999' 不是有效的整数";
}

void tst_vx_XMLTools::malformedRecordsEndTheReadKeepingEarlierRows()
{
    QFETCH(QString, bad);
    QFETCH(QString, message);
    auto table = memoryTable({{"vhrA", DataSetFields::WideString}, {"vhrB", DataSetFields::WideString}});
    QDomDocument doc;
    const QDomElement rs =
        recordSetOf(doc, recordSetXml("<Field Index=\"0\" Name=\"vhrA\"/><Field Index=\"1\" Name=\"vhrB\"/>",
                                      {"0,2,ok;1,1,1;", bad, "0,5,never;"}));
    try {
        Tvx_XMLTools::ReadRecordSet(rs, table.get());
        QFAIL("no error");
    } catch (const EKorvaneError& e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(cell(table.get(), 0, 0).toString(), QStringLiteral("ok"));

    // A Field Index that is not a number ends the read before any row.
    try {
        Tvx_XMLTools::ReadRecordSet(
            recordSetOf(doc, recordSetXml("<Field Index=\"a\" Name=\"vhrA\"/>", {"0,1,z;"})), table.get());
        QFAIL("no error");
    } catch (const EKorvaneError&) {
    }
    QCOMPARE(table->rowCount(), 1);
}

void tst_vx_XMLTools::getNodeByPath()
{
    QDomDocument doc;
    QVERIFY(
        doc.setContent(QStringLiteral("<Result Succeed=\"True\"><Other><ItemSet/></Other><ItemSet><RecordSet "
                                      "Fields=\"2\"/></ItemSet></Result>")));
    const QDomElement root = doc.documentElement();
    const QDomElement deep = root.firstChildElement("Other").firstChildElement("ItemSet");

    for (const QDomNode& from : {QDomNode(doc), QDomNode(root), QDomNode(deep)}) {
        const QDomElement rs = Tvx_XMLTools::GetNodeByPath(from, QStringLiteral("/ItemSet/RecordSet"));
        QCOMPARE(rs.attribute("Fields"), QStringLiteral("2"));
    }
    QCOMPARE(Tvx_XMLTools::GetNodeByPath(root, QStringLiteral("ItemSet//RecordSet/")).attribute("Fields"),
             QStringLiteral("2"));
    QVERIFY(Tvx_XMLTools::GetNodeByPath(deep, QStringLiteral("ItemSet/RecordSet")).isNull());
    QCOMPARE(Tvx_XMLTools::GetNodeByPath(deep, QString()), deep);

    QVERIFY(Tvx_XMLTools::GetNodeByPath(root, QStringLiteral("/JobSet/RecordSet")).isNull());
    QVERIFY(root.firstChildElement("JobSet").isNull());
    const QDomElement made = Tvx_XMLTools::GetNodeByPath(root, QStringLiteral("/JobSet/RecordSet"), true);
    QCOMPARE(made.tagName(), QStringLiteral("RecordSet"));
    QCOMPARE(made.parentNode().parentNode(), QDomNode(root));
    QCOMPARE(Tvx_XMLTools::GetNodeByPath(root, QStringLiteral("JobSet/RecordSet")), made);
}

void tst_vx_XMLTools::checkResult_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("raises");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("cause");
    QTest::newRow("True") << "<R Succeed=\"True\" Cause=\"x\"/>" << false << true << "";
    QTest::newRow("true") << "<R Succeed=\"true\"/>" << false << true << "";
    QTest::newRow("1") << "<R Succeed=\"1\"/>" << false << true << "";
    QTest::newRow("-1") << "<R Succeed=\"-1\"/>" << false << true << "";
    QTest::newRow("0") << "<R Succeed=\"0\" Cause=\"余额不足\"/>" << false << false << "余额不足";
    QTest::newRow("FALSE") << "<R Succeed=\"FALSE\" Cause=\"no\"/>" << false << false << "no";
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
    doc.setContent(root);
    QString got = QStringLiteral("unchanged");
    try {
        QCOMPARE(Tvx_XMLTools::CheckResult(doc, got), ok);
        QVERIFY(!raises);
        QCOMPARE(got, cause);
    } catch (const EKorvaneError& e) {
        QVERIFY2(raises, qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("不是有效的逻辑值")));
    }
}

void tst_vx_XMLTools::createDocument()
{
    const QDomDocument doc =
        Tvx_XMLTools::CreateDocument(nullptr, QStringLiteral("UploadRecord"), QStringLiteral("GB2312"));
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("UploadRecord"));
    QCOMPARE(doc.firstChild().toProcessingInstruction().data(),
             QStringLiteral("version='1.0' encoding='GB2312'"));
}

KORVANE_TEST_MAIN(tst_vx_XMLTools)

} // namespace tst_vx_XMLTools_unit
#include "tst_vx_XMLTools.moc"
