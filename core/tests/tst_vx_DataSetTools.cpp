/*
 * Checks how named values are written into a database record or a row of an in-memory table, and
 * how one record is copied into another by field name. The fill tests go from encoded parameter
 * text through decoding and conversion to the type of the target field, and one of them feeds in
 * text produced by the string tools to prove the round trip. The copy test is driven by include
 * and exclude lists. Targets start with known values where a test has to tell an untouched field
 * from a written one.
 */
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/vx_DataSetTools.h"
#include "core/vx_StrTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlField>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QtTest>

namespace tst_vx_DataSetTools_unit {

namespace {

// The fields cover four value types. The name is preset so that a test can see whether an empty
// parameter overwrote it.
QSqlRecord makeRecord()
{
    QSqlRecord r;
    r.append(QSqlField(QStringLiteral("intItemID"), QMetaType(QMetaType::Int)));
    r.append(QSqlField(QStringLiteral("vhrItemName"), QMetaType(QMetaType::QString)));
    r.append(QSqlField(QStringLiteral("decPayMoney"), QMetaType(QMetaType::Double)));
    r.append(QSqlField(QStringLiteral("bitShouldPay"), QMetaType(QMetaType::Bool)));
    r.setValue(QStringLiteral("vhrItemName"), QStringLiteral("kept"));
    return r;
}

} // namespace

class tst_vx_DataSetTools : public QObject
{
    Q_OBJECT

private slots:
    void fillFieldsFromParams()
    {
        QSqlRecord r = makeRecord();
        // Names in any case, URL-coded values (UTF-8 or GB2312 bytes), the
        // last pair of a name wins, empty values are left alone.
        Tvx_DataSetTools::FillFieldsFromParams(
            QStringLiteral("intitemid=5;decpaymoney=35%2E5;;INTITEMID=7;vhritemname=;bitshouldpay=1;other=x"),
            r);
        // The same field is given first as 5 and later as 7 in different case, and 7 stays. The
        // empty part between the two semicolons and the unknown name "other" do no harm.
        QCOMPARE(r.value(QStringLiteral("intItemID")).toInt(), 7);
        QCOMPARE(r.value(QStringLiteral("vhrItemName")).toString(), QStringLiteral("kept"));
        // %2E is a coded dot, so the text becomes 35.5 before it is converted to a number.
        QCOMPARE(r.value(QStringLiteral("decPayMoney")).toDouble(), 35.5);
        QCOMPARE(r.value(QStringLiteral("bitShouldPay")).toBool(), true);

        Tvx_DataSetTools::FillFieldsFromParams(QStringLiteral("vhritemname=%E5%BC%A0%20%E4%B8%89"), r);
        QCOMPARE(r.value(QStringLiteral("vhrItemName")).toString(), QStringLiteral("张 三"));
        // The same two characters as above, now as GB2312 bytes; these are not valid UTF-8, which
        // is how the two codings can be told apart here.
        Tvx_DataSetTools::FillFieldsFromParams(QStringLiteral("vhritemname=%D5%C5%C8%FD"), r);
        QCOMPARE(r.value(QStringLiteral("vhrItemName")).toString(), QStringLiteral("张三"));
    }

    // A value written by the argument-text writer reads back unchanged, also
    // when its GB2312 bytes happen to be valid UTF-8 as well.
    void fillFieldsReadsWhatTheWriterWrote_data()
    {
        QTest::addColumn<QString>("value");
        // Its two GB2312 bytes also form a valid UTF-8 sequence, so a reader that tries UTF-8
        // first and accepts whatever is valid would return another character.
        QTest::newRow("GB2312 bytes that are also UTF-8") << QStringLiteral("郑");
        QTest::newRow("two such characters") << QStringLiteral("谢谢");
        QTest::newRow("GB2312 bytes only") << QStringLiteral("张三");
        // These characters also have a meaning in the parameter text or its coding, so any left
        // uncoded would split or alter the value.
        QTest::newRow("separators and spaces") << QStringLiteral("a=b; c%d+e");
    }

    void fillFieldsReadsWhatTheWriterWrote()
    {
        QFETCH(QString, value);
        QString params;
        Tvx_StrTools::SetEncodedParamValue(params, QStringLiteral("intItemID"), QStringLiteral("3"));
        Tvx_StrTools::SetEncodedParamValue(params, QStringLiteral("vhrItemName"), value);
        QSqlRecord r = makeRecord();
        Tvx_DataSetTools::FillFieldsFromParams(params, r);
        QCOMPARE(r.value(QStringLiteral("vhrItemName")).toString(), value);
        // The neighbouring pair must survive as well, which shows that the value did not spill
        // over its separator.
        QCOMPARE(r.value(QStringLiteral("intItemID")).toInt(), 3);
    }

    void fillFieldsConversionError()
    {
        QSqlRecord r = makeRecord();
        try {
            Tvx_DataSetTools::FillFieldsFromParams(QStringLiteral("intitemid=abc"), r);
            QFAIL("no conversion error");
        } catch (const EKorvaneError& e) {
            // The message quotes the decoded text that could not be converted.
            QCOMPARE(e.message(), QStringLiteral("'abc' 不是有效的整数"));
        }
    }

    void fillFieldsOfAMemoryTableRow()
    {
        // Two rows, so that filling row 1 can be checked against an untouched row 0.
        QStandardItemModel table(2, 3);
        const QStringList names{QStringLiteral("intItemID"), QStringLiteral("vhrItemName"),
                                QStringLiteral("decPayMoney")};
        const int codes[] = {DataSetFields::Integer, DataSetFields::String, DataSetFields::Float};
        for (int c = 0; c < 3; ++c) {
            // A plain model has no field descriptions, so name and type travel in the header under
            // their own roles; filling needs both to match a parameter and convert it.
            table.setHeaderData(c, Qt::Horizontal, names[c], DataSetFields::FieldNameRole);
            table.setHeaderData(c, Qt::Horizontal, codes[c], DataSetFields::FieldTypeRole);
        }
        Tvx_DataSetTools::FillFieldsFromParams(QStringLiteral("intitemid=12;decpaymoney=8%2E25"), &table, 1);
        QCOMPARE(table.index(1, 0).data().toInt(), 12);
        // An integer field is stored as a 64-bit number, not as the text that came in.
        QCOMPARE(table.index(1, 0).data().metaType().id(), QMetaType::LongLong);
        QCOMPARE(table.index(1, 2).data().toDouble(), 8.25);
        // No parameter names this column, so its cell must stay invalid instead of receiving an
        // empty string.
        QVERIFY(!table.index(1, 1).data().isValid());
        QVERIFY(!table.index(0, 0).data().isValid());
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, Tvx_DataSetTools::FillFieldsFromParams(
                                                    QStringLiteral("decpaymoney=x"), &table, 0));
    }

    void copyRecord_data()
    {
        QTest::addColumn<QStringList>("include");
        QTest::addColumn<QStringList>("exclude");
        QTest::addColumn<QStringList>("copied");
        // Two empty lists mean no restriction, so the three shared fields are copied.
        QTest::newRow("all") << QStringList() << QStringList() << QStringList{"intID", "vhrName", "decMoney"};
        QTest::newRow("exclude, any case")
            << QStringList() << QStringList{"INTID"} << QStringList{"vhrName", "decMoney"};
        // The field is in both lists and is copied all the same: a filled include list decides
        // alone, and here it also shuts out the two fields it does not name.
        QTest::newRow("include wins")
            << QStringList{"vhrname"} << QStringList{"vhrName"} << QStringList{"vhrName"};
    }

    void copyRecord()
    {
        QFETCH(QStringList, include);
        QFETCH(QStringList, exclude);
        QFETCH(QStringList, copied);
        QSqlRecord source;
        source.append(QSqlField(QStringLiteral("intID"), QMetaType(QMetaType::Int)));
        source.append(QSqlField(QStringLiteral("vhrName"), QMetaType(QMetaType::QString)));
        source.append(QSqlField(QStringLiteral("decMoney"), QMetaType(QMetaType::Double)));
        // This field has no counterpart in the destination. It must be passed over, not added,
        // which the later count of 3 confirms.
        source.append(QSqlField(QStringLiteral("vhrOnlyInSource"), QMetaType(QMetaType::QString)));
        source.setValue(0, 9);
        source.setValue(1, QStringLiteral("name"));
        // A null is a value to be copied like the others: it has to replace the 1.5 in the
        // destination.
        source.setNull(2);
        source.setValue(3, QStringLiteral("x"));

        QSqlRecord dest;
        // The destination lists its fields in another order than the source, so copying by
        // position would put values into the wrong fields.
        dest.append(QSqlField(QStringLiteral("decMoney"), QMetaType(QMetaType::Double)));
        dest.append(QSqlField(QStringLiteral("vhrName"), QMetaType(QMetaType::QString)));
        dest.append(QSqlField(QStringLiteral("intID"), QMetaType(QMetaType::Int)));
        dest.setValue(0, 1.5);
        dest.setValue(1, QStringLiteral("old"));
        dest.setValue(2, 1);

        Tvx_DataSetTools::CopyRecord(source, dest, include, exclude);
        QCOMPARE(dest.count(), 3);
        // A copied field shows the 9 of the source, a field left out keeps its old 1; the two
        // checks below work the same way.
        QCOMPARE(dest.value(QStringLiteral("intID")).toInt(), copied.contains("intID") ? 9 : 1);
        QCOMPARE(dest.value(QStringLiteral("vhrName")).toString(),
                 copied.contains("vhrName") ? "name" : "old");
        QCOMPARE(dest.isNull(QStringLiteral("decMoney")), copied.contains("decMoney"));
    }
};

KORVANE_TEST_MAIN(tst_vx_DataSetTools)

} // namespace tst_vx_DataSetTools_unit
#include "tst_vx_DataSetTools.moc"
