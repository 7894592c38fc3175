/*
 * Checks plain splitting of text and the comma-separated lists of Name=value items. AddNameValue()
 * appends to the QString passed in, quoting an item where needed, and GetNameValue() finds a name
 * in such a text. The tests look at three sides: the exact text written, hand-written texts that
 * the reader must accept, and values that must survive being written and read back.
 */
#include "core/StrTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QTest>

namespace tst_StrTools_unit {

class tst_StrTools : public QObject
{
    Q_OBJECT

private slots:
    void splitToList_data();
    void splitToList();
    void valueWithSpaceIsQuotedAndReadBack();
    void nameAddedTwiceKeepsBoth();
    void readCommaListText_data();
    void readCommaListText();
    void awkwardValuesRoundTrip_data();
    void awkwardValuesRoundTrip();
};

void tst_StrTools::splitToList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("empty piece kept") << "a;;b"
                                      << ";" << QStringList{"a", "", "b"};
    // There is one item more than there are separators, so a text without a separator gives one
    // item, even an empty one.
    QTest::newRow("empty text gives one empty item") << ""
                                                     << ";" << QStringList{""};
    QTest::newRow("trailing separator") << "a;"
                                        << ";" << QStringList{"a", ""};
    // The separator is matched as a whole; taken character by character, it would leave an empty
    // item between the two.
    QTest::newRow("separator text") << "Title=x;;LogoVisible=0"
                                    << ";;" << QStringList{"Title=x", "LogoVisible=0"};
    QTest::newRow("Chinese kept") << QStringLiteral("张=1;三=2") << ";"
                                  << QStringList{QStringLiteral("张=1"), QStringLiteral("三=2")};
}

void tst_StrTools::splitToList()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, items);
    QCOMPARE(TStrTools::SplitToList(text, separator), items);
}

void tst_StrTools::valueWithSpaceIsQuotedAndReadBack()
{
    QString list;
    TStrTools::AddNameValue(list, QStringLiteral("Time"), QStringLiteral("2024-03-01 07:15:20"));
    // The quotes go round the whole item, name included, not just round the value.
    QCOMPARE(list, QStringLiteral("\"Time=2024-03-01 07:15:20\""));
    QCOMPARE(TStrTools::GetNameValue(list, QStringLiteral("Time")), QStringLiteral("2024-03-01 07:15:20"));
    QCOMPARE(TStrTools::GetNameValue(list, QStringLiteral("TIME")), QStringLiteral("2024-03-01 07:15:20"));

    TStrTools::AddNameValue(list, QStringLiteral("EmpId"), QStringLiteral("3"));
    QCOMPARE(list, QStringLiteral("\"Time=2024-03-01 07:15:20\",EmpId=3"));
    QCOMPARE(TStrTools::GetNameValue(list, QStringLiteral("empid")), QStringLiteral("3"));
    // A missing name gives an empty string. QCOMPARE takes a null and an empty QString as equal,
    // so this does not tell the two apart.
    QCOMPARE(TStrTools::GetNameValue(list, QStringLiteral("CardNO")), QString());
}

void tst_StrTools::nameAddedTwiceKeepsBoth()
{
    QString list;
    TStrTools::AddNameValue(list, QStringLiteral("a"), QStringLiteral("1"));
    TStrTools::AddNameValue(list, QStringLiteral("a"), QStringLiteral("2"));
    QCOMPARE(list, QStringLiteral("a=1,a=2"));
    // Adding does not replace, and the first match wins, so the later 2 stays in the text but is
    // not returned.
    QCOMPARE(TStrTools::GetNameValue(list, QStringLiteral("a")), QStringLiteral("1"));
}

void tst_StrTools::readCommaListText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("blanks between items skipped") << "a=1 ,  b=2"
                                                  << "b"
                                                  << "2";
    // A space ends an unquoted item just as a comma does: the items here are a=1, 2 and b=3.
    QTest::newRow("unquoted item ends at a space") << "a=1 2,b=3"
                                                   << "a"
                                                   << "1";
    QTest::newRow("word after a space is an item") << "a=1 c=2,b=3"
                                                   << "c"
                                                   << "2";
    // Within quotes a doubled quote stands for one, and a single one closes the item. The three
    // before the comma are such a pair and then the closing quote, which leaves s=say "hi".
    QTest::newRow("doubled quote") << "\"s=say \"\"hi\"\"\",b=1"
                                   << "s"
                                   << "say \"hi\"";
    QTest::newRow("empty items") << "a=1,,b=2,"
                                 << "b"
                                 << "2";
    QTest::newRow("name without value") << "a=,b=2"
                                        << "a"
                                        << "";
    QTest::newRow("unterminated quote takes the rest") << "\"a=x y"
                                                       << "a"
                                                       << "x y";
    // The item is split at its first =, so the rest belongs to the value.
    QTest::newRow("value holding =") << "a=b=c"
                                     << "a"
                                     << "b=c";
}

void tst_StrTools::readCommaListText()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QCOMPARE(TStrTools::GetNameValue(text, name), value);
}

void tst_StrTools::awkwardValuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("comma") << "1,2";
    QTest::newRow("quotes") << "say \"hi\"";
    QTest::newRow("member name with a space") << QStringLiteral("王 小明");
    QTest::newRow("tab") << "a\tb";
    // An empty value reads the same as a missing name, so this row mainly shows that the item does
    // not disturb its neighbours.
    QTest::newRow("empty") << "";
}

// The value under test sits between two plain items, so a comma or quote that broke out of its
// item could also show in what is read for the others.
void tst_StrTools::awkwardValuesRoundTrip()
{
    QFETCH(QString, value);
    QString list;
    TStrTools::AddNameValue(list, QStringLiteral("CardNO"), QStringLiteral("0001"));
    TStrTools::AddNameValue(list, QStringLiteral("Name"), value);
    TStrTools::AddNameValue(list, QStringLiteral("EmpId"), QStringLiteral("5"));
    QCOMPARE(TStrTools::GetNameValue(list, QStringLiteral("Name")), value);
    QCOMPARE(TStrTools::GetNameValue(list, QStringLiteral("EmpId")), QStringLiteral("5"));
    QCOMPARE(TStrTools::GetNameValue(list, QStringLiteral("CardNO")), QStringLiteral("0001"));
}

KORVANE_TEST_MAIN(tst_StrTools)

} // namespace tst_StrTools_unit
#include "tst_StrTools.moc"
