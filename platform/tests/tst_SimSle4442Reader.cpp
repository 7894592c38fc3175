#include "core/testsupport/TestHome.h"
#include "platform/SimSle4442Reader.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QTest>

namespace tst_SimSle4442Reader_unit {

namespace {

const QByteArray kPsc = QByteArray::fromHex("123456");

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

// The simulated SLE4442 card and the slot of the simulated contact readers:
// the card rules the machine tests rely on.
class tst_SimSle4442Reader : public QObject
{
    Q_OBJECT
private slots:
    void passwordAttempts();
    void writesNeedThePassword();
    void imageTextRoundTripAndRejects_data();
    void imageTextRoundTripAndRejects();
    void cardImageFileInsertsAndKeepsChanges();
};

void tst_SimSle4442Reader::passwordAttempts()
{
    TSimSle4442Card card = TSimSle4442Card::Blank();
    card.SetPsc(kPsc);
    QVERIFY(!card.Present("\x01\x02\x03"));
    QVERIFY(!card.Present("\x01\x02\x03"));
    QCOMPARE(card.ErrorCounter(), 1);
    QVERIFY(card.Present(kPsc)); // a right one restores the attempts
    QCOMPARE(card.ErrorCounter(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!card.Present("\x01\x02\x03"));
    QCOMPARE(card.ErrorCounter(), 0);
    QVERIFY(!card.Present(kPsc)); // burnt: not even the right one
    QCOMPARE(card.Presentations(), 7);
}

void tst_SimSle4442Reader::writesNeedThePassword()
{
    TSimSle4442Reader slot;
    TSimSle4442Card card = TSimSle4442Card::Blank();
    card.SetPsc(kPsc);
    slot.InsertCard(card);
    QVERIFY(!slot.Write(40, "AB"));
    QVERIFY(!slot.WritePsc(QByteArray(3, char(0))));
    QVERIFY(slot.Present(kPsc));
    QVERIFY(!slot.Write(0, "AB")); // the maker's bytes stay
    QVERIFY(slot.Write(40, "AB"));
    QVERIFY(!slot.Write(255, "AB")); // past the end
    // Powering the card anew forgets the password.
    QCOMPARE(slot.PowerOn(), TSimSle4442Card::Sle4442Atr());
    QVERIFY(!slot.Write(42, "CD"));
    QVERIFY(slot.Present(kPsc));
    slot.PowerOff();
    QVERIFY(!slot.Write(42, "CD"));
    QByteArray read;
    QVERIFY(slot.Read(40, 2, read));
    QCOMPARE(read, QByteArray("AB"));
    QVERIFY(!slot.Read(250, 10, read));
    slot.SetReadFault(true);
    QVERIFY(!slot.Read(40, 2, read));
}

void tst_SimSle4442Reader::imageTextRoundTripAndRejects_data()
{
    QTest::addColumn<QString>("change"); // what spoils the image
    QTest::newRow("complete") << "";
    QTest::newRow("a memory line short") << "short";
    QTest::newRow("no password") << "psc";
    QTest::newRow("counter out of range") << "counter";
}

void tst_SimSle4442Reader::imageTextRoundTripAndRejects()
{
    QFETCH(QString, change);
    TSimSle4442Card card = TSimSle4442Card::Blank();
    card.SetPsc(kPsc);
    card.SetErrorCounter(2);
    card.SetMemory(32, "KRV");
    QString text = card.ToImageText();
    if (change == "short")
        text.replace("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n", "FFFF\n");
    else if (change == "psc")
        text.remove("PSC=123456\n");
    else if (change == "counter")
        text.replace("COUNTER=2", "COUNTER=4");
    const auto back = TSimSle4442Card::FromImageText(text);
    QCOMPARE(back.has_value(), change.isEmpty());
    if (back)
        QVERIFY(*back == card);
}

void tst_SimSle4442Reader::cardImageFileInsertsAndKeepsChanges()
{
    TestHome home(TestHome::WithoutDatabase);
    const QString path = home.filePath(TSimSle4442Reader::CardImageFileName());
    TSimSle4442Reader slot;
    slot.SetCardImageFile(path);
    QVERIFY(!slot.CardIn());
    // An empty file is a new blank card, written into the file at once.
    writeFile(path, QByteArray());
    QVERIFY(slot.CardIn());
    QVERIFY(*TSimSle4442Card::FromImageText(QString::fromUtf8([&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }())) == TSimSle4442Card::Blank());
    // A used attempt and written bytes are saved.
    QVERIFY(!slot.Present("\x01\x02\x03"));
    QVERIFY(slot.Present(QByteArray(3, char(0xFF))));
    QVERIFY(slot.Write(32, "KRV"));
    TSimSle4442Reader other;
    other.SetCardImageFile(path);
    QCOMPARE(other.Card()->Memory().mid(32, 3), QByteArray("KRV"));
    // Deleting the file pulls the card out; a spoilt file is no card.
    QFile::remove(path);
    QVERIFY(!slot.CardIn());
    writeFile(path, "PSC=FFFFFF\n");
    QVERIFY(!slot.CardIn());
}

KORVANE_TEST_MAIN(tst_SimSle4442Reader)

} // namespace tst_SimSle4442Reader_unit
#include "tst_SimSle4442Reader.moc"
