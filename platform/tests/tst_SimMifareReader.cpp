/*
 * Tests the simulated Mifare card, the reader that holds it and the three library front ends built
 * on that reader. The card tests cover the blank layout and the text image; the reader tests cover
 * authentication by sector, faults, the card image file and ejecting. One data-driven test changes
 * key A of sector 3 through each library in turn and then applies the same checks to the card, so
 * the libraries must leave the same result behind.
 */
#include "core/testsupport/TestHome.h"
#include "platform/SimMifareReader.h"
#include "platform/SimMwrfLibrary.h"
#include "platform/SimRcpRfidLibrary.h"
#include "platform/SimWsrLibrary.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QTest>

namespace tst_SimMifareReader_unit {

namespace {

const MifareKey kKey = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

MifareBlock filled(quint8 v)
{
    MifareBlock b;
    b.fill(v);
    return b;
}

// Replaces the whole content. The file is closed when f goes out of scope, so the content is
// written before the caller asks the reader about it.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

// Slots that need a reader create their own instead of taking the shared one, so no card,
// authentication or image file carries over from one slot to the next.
class tst_SimMifareReader : public QObject
{
    Q_OBJECT
private slots:
    void blankCardLayout();
    void authenticationGuardsEveryBlock();
    void keyChangeThroughEachLibrary_data();
    void keyChangeThroughEachLibrary();
    void imageTextRoundTripAndRejects();
    void cardImageFileInsertsAndKeepsWrites();
    void ejectHoldsFileCardOut();
};

void tst_SimMifareReader::blankCardLayout()
{
    const TSimMifareCard card = TSimMifareCard::Blank(0x12345678);
    QCOMPARE(card.Serial(), 0x12345678u);
    for (int s = 0; s < Mifare::SectorCount; ++s) {
        QCOMPARE(card.KeyA(s), Mifare::BlankKey);
        // A trailer holds key A in bytes 0 to 5, the access bytes in 6 to 9 and key B in 10 to 15.
        // Key A is checked through KeyA, the rest by position here.
        const MifareBlock t = card.Block(Mifare::TrailerBlock(s));
        QCOMPARE(t[6], quint8(0xFF));
        QCOMPARE(t[7], quint8(0x07));
        QCOMPARE(t[8], quint8(0x80));
        QCOMPARE(t[9], quint8(0x69));
        QCOMPARE(t[15], quint8(0xFF));
    }
    // Block 4 is the first block of sector 1, an ordinary data block.
    QCOMPARE(card.Block(4), filled(0));
}

void tst_SimMifareReader::authenticationGuardsEveryBlock()
{
    TSimMifareReader reader;
    MifareBlock data{};
    // With no card the answer is NoCard, even for a key that would fit a blank card.
    QCOMPARE(reader.Authenticate(1, Mifare::BlankKey), int(TSimMifareReader::NoCard));

    TSimMifareCard card = TSimMifareCard::Blank(7);
    card.SetKeyA(2, kKey);
    reader.InsertCard(card);

    // No authentication yet, then the wrong key, then the right one.
    QCOMPARE(reader.ReadBlock(4, data), int(TSimMifareReader::NotAuthenticated));
    QCOMPARE(reader.Authenticate(2, Mifare::BlankKey), int(TSimMifareReader::AuthFailed));
    // Block 8 is the first block of sector 2 (2 * 4), so this shows that the failed authentication
    // opened nothing.
    QCOMPARE(reader.ReadBlock(8, data), int(TSimMifareReader::NotAuthenticated));
    QCOMPARE(reader.Authenticate(2, kKey), 0);
    QCOMPARE(reader.WriteBlock(9, filled(0xAB)), 0);
    QCOMPARE(reader.ReadBlock(9, data), 0);
    QCOMPARE(data, filled(0xAB));
    // Only the authenticated sector.
    QCOMPARE(reader.ReadBlock(4, data), int(TSimMifareReader::NotAuthenticated));
    // Key A never reads back.
    QCOMPARE(reader.ReadBlock(11, data), 0);
    // Block 11 is the trailer of sector 2. Its first byte is stored as 0x11 from kKey but reads as
    // 0, while the access byte after the key reads as it is.
    QCOMPARE(data[0], quint8(0));
    QCOMPARE(data[6], quint8(0xFF));

    // Block 0 is read-only; faults answer their codes.
    QCOMPARE(reader.Authenticate(0, Mifare::BlankKey), 0);
    // Sector 0 is authenticated at this point, so the refusal comes from the block itself and not
    // from a missing authentication.
    QCOMPARE(reader.WriteBlock(0, filled(1)), int(TSimMifareReader::WriteFailed));
    reader.ModifyCard([](TSimMifareCard& c) { c.SetReadFault(1, true); });
    // Authenticating again leaves the read fault as the only reason for the next read to fail.
    QCOMPARE(reader.Authenticate(0, Mifare::BlankKey), 0);
    QCOMPARE(reader.ReadBlock(1, data), int(TSimMifareReader::ReadFailed));

    // Taking the card away ends everything.
    reader.RemoveCard();
    // Block 1 still had its read fault, yet the missing card is what gets reported.
    QCOMPARE(reader.ReadBlock(1, data), int(TSimMifareReader::NoCard));
}

void tst_SimMifareReader::keyChangeThroughEachLibrary_data()
{
    // The number picks the branch in the test: 4 for WSR, 5 for RCPV11, and the else branch for
    // mwrf32.
    QTest::addColumn<int>("library");
    QTest::newRow("WSR") << 4;
    QTest::newRow("RCPV11") << 5;
    QTest::newRow("mwrf32") << 6;
}

void tst_SimMifareReader::keyChangeThroughEachLibrary()
{
    QFETCH(int, library);
    TSimMifareReader reader;
    reader.InsertCard(TSimMifareCard::Blank(99));
    MifareBlock data{};

    if (library == 4) {
        TSimWsrLibrary wsr(reader);
        QVERIFY(wsr.ws_readBlock(1, 4, data) < 0); // port not open
        QCOMPARE(wsr.ws_openPort(1), 0);
        quint32 serial = 0;
        QCOMPARE(wsr.ws_getCardNo_DWORD(1, &serial), 0);
        QCOMPARE(serial, 99u);
        QCOMPARE(wsr.ws_changeKeyA(1, 3, Mifare::BlankKey, kKey), 0);
        // Sector 4 still has the blank key, so kKey as the old key fails to authenticate and the
        // trailer is not written. The KeyA(4) check at the end confirms it.
        QVERIFY(wsr.ws_changeKeyA(1, 4, kKey, kKey) < 0);
        // ws_changeKeyA does not load the new key, so it is loaded here before block 12, the first
        // block of sector 3, can be written.
        QCOMPARE(wsr.ws_loadKey(1, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0}, 0), 0);
        QCOMPARE(wsr.ws_writeBlock(1, 12, filled(5)), 0);
        // Block 16 belongs to sector 4, which the loaded key does not open.
        QVERIFY(wsr.ws_writeBlock(1, 16, filled(5)) < 0);
    } else if (library == 5) {
        TSimRcpRfidLibrary rcp(reader);
        // CommOpen answers 0 on failure and a positive handle on success, unlike the WSR calls,
        // where 0 is success.
        QCOMPARE(rcp.CommOpen(0, 9600), 0);
        const int h = rcp.CommOpen(2, 9600);
        QVERIFY(h > 0);
        QCOMPARE(rcp.StatusDemand(h), 2);
        // Block 15 is the trailer of sector 3 (3 * 4 + 3). This library changes the key by writing
        // the whole trailer, so MakeTrailer has to supply the access bytes and key B as well.
        QCOMPARE(rcp.RfidCardRequestAndWriteData(h, 15, 0, Mifare::BlankKey, Mifare::MakeTrailer(kKey)), 0);
        QCOMPARE(rcp.RfidCardRequestAndWriteData(h, 12, 0, kKey, filled(5)), 0);
        // The old key must stop working once the trailer is written.
        QVERIFY(rcp.RfidCardRequestAndReadData(h, 12, 0, Mifare::BlankKey, data) < 0);
        // With this switch on, a card fault comes out of the library as an exception instead of a
        // negative code.
        reader.SetThrowOnFault(true);
        reader.ModifyCard([](TSimMifareCard& c) { c.SetReadFault(13, true); });
        QVERIFY_THROWS_EXCEPTION(ERcpLibraryError, rcp.RfidCardRequestAndReadData(h, 13, 0, kKey, data));
        QCOMPARE(rcp.RCPCardOut(h), 0);
        QCOMPARE(rcp.StatusDemand(h), 1);
        QVERIFY(reader.EjectedCard().has_value());
        // The ejected card goes back in because the common checks below read it from the reader.
        reader.InsertCard(*reader.EjectedCard());
    } else {
        TSimMwrfLibrary mwrf(reader);
        // Ports count from 0 here, and a handle is at least 1, so a result below 1 means failure.
        QVERIFY(mwrf.rf_init(-1, 9600) < 1);
        const int h = mwrf.rf_init(0, 9600);
        QVERIFY(h >= 1);
        QCOMPARE(mwrf.rf_authentication(h, 1, 3), int(TSimMwrfLibrary::NoKeyLoaded));
        QCOMPARE(mwrf.rf_load_key(h, 1, 3, Mifare::BlankKey), 0);
        QCOMPARE(mwrf.rf_authentication(h, 1, 3), 0);
        QCOMPARE(mwrf.rf_write(h, 15, Mifare::MakeTrailer(kKey)), 0);
        // Mode 1 still holds the blank key loaded above, which no longer opens sector 3. The new
        // key is then loaded and used under mode 0.
        QVERIFY(mwrf.rf_authentication(h, 1, 3) < 0);
        QCOMPARE(mwrf.rf_load_key(h, 0, 3, kKey), 0);
        QCOMPARE(mwrf.rf_authentication(h, 0, 3), 0);
        QCOMPARE(mwrf.rf_write(h, 12, filled(5)), 0);
        QCOMPARE(mwrf.rf_exit(h), 0);
        // A handle is no longer accepted after rf_exit.
        QVERIFY(mwrf.rf_card(h, 1, nullptr) < 0);
    }

    // Common to all three branches: sector 3 has the new key and the data, and its neighbour
    // sector 4 is untouched.
    const TSimMifareCard card = *reader.Card();
    QCOMPARE(card.KeyA(3), kKey);
    QCOMPARE(card.Block(12), filled(5));
    QCOMPARE(card.KeyA(4), Mifare::BlankKey);
    // The trailer's access bytes and key B are kept.
    QCOMPARE(card.Block(15)[9], quint8(0x69));
    // Byte 10 is the first byte of key B.
    QCOMPARE(card.Block(15)[10], quint8(0xFF));
}

void tst_SimMifareReader::imageTextRoundTripAndRejects()
{
    TSimMifareCard card = TSimMifareCard::Blank(0xCAFE);
    card.SetBlock(5, filled(0x3C));
    const QString text = card.ToImageText();
    const auto back = TSimMifareCard::FromImageText(text);
    QVERIFY(back.has_value());
    QVERIFY(*back == card);

    QStringList lines = text.split(QLatin1Char('\n'));
    // An image cut off after 30 lines is refused as a whole instead of giving a partly filled
    // card.
    QVERIFY(!TSimMifareCard::FromImageText(lines.mid(0, 30).join(QLatin1Char('\n'))).has_value());
    QString bad = text;
    // Block 5 supplies the 3C3C to spoil. A lenient number parser would read "+1" as 1, so this
    // checks that only hexadecimal digits count; the text length stays the same.
    bad.replace(bad.indexOf(QLatin1String("3C3C")), 2, QStringLiteral("+1"));
    QVERIFY(!TSimMifareCard::FromImageText(bad).has_value());
}

void tst_SimMifareReader::cardImageFileInsertsAndKeepsWrites()
{
    TestHome home(TestHome::WithoutDatabase);
    const QString path = home.filePath(TSimMifareReader::CardImageFileName());
    TSimMifareReader reader;
    reader.SetCardImageFile(path);
    QVERIFY(!reader.HasCard());

    // An empty file is a new blank card, written out at once.
    writeFile(path, QByteArray());
    quint32 serial = 0;
    // The serial answered here must be the one saved in the file, which is compared below.
    QCOMPARE(reader.RequestCard(&serial), 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const auto saved = TSimMifareCard::FromImageText(QString::fromUtf8(f.readAll()));
    f.close();
    QVERIFY(saved.has_value());
    QCOMPARE(saved->Serial(), serial);

    // A write goes back into the file.
    QCOMPARE(reader.Authenticate(1, Mifare::BlankKey), 0);
    // Block 5 lies in sector 1, authenticated just above. The file is opened anew afterwards to
    // see what the reader has stored.
    QCOMPARE(reader.WriteBlock(5, filled(0x42)), 0);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(TSimMifareCard::FromImageText(QString::fromUtf8(f.readAll()))->Block(5), filled(0x42));
    f.close();

    // Removing the file takes the card away; a broken image is no card; a
    // new image is a new card.
    QVERIFY(QFile::remove(path));
    QVERIFY(!reader.HasCard());
    writeFile(path, "not a card\n");
    QVERIFY(!reader.HasCard());
    QFile::remove(path);
    writeFile(path, TSimMifareCard::Blank(0xBEEF).ToImageText().toUtf8());
    QCOMPARE(reader.RequestCard(&serial), 0);
    // The new serial shows that the card comes from the new image and not from the one held
    // before.
    QCOMPARE(serial, 0xBEEFu);
}

void tst_SimMifareReader::ejectHoldsFileCardOut()
{
    TestHome home(TestHome::WithoutDatabase);
    const QString path = home.filePath(TSimMifareReader::CardImageFileName());
    TSimMifareReader reader;
    reader.SetCardImageFile(path);
    writeFile(path, TSimMifareCard::Blank(5).ToImageText().toUtf8());
    QVERIFY(reader.HasCard());
    reader.Eject();
    QVERIFY(!reader.HasCard());
    // Asked twice on purpose: the image file still exists, and looking again must not bring the
    // ejected card back.
    QVERIFY(!reader.HasCard());
    QCOMPARE(reader.EjectedCard()->Serial(), 5u);
    // Putting the card back: the file goes and comes again.
    QFile::remove(path);
    QVERIFY(!reader.HasCard());
    writeFile(path, TSimMifareCard::Blank(6).ToImageText().toUtf8());
    // The serial differs from the ejected card's, but the point is that a file that returns after
    // being removed counts as a card put in.
    QVERIFY(reader.HasCard());
}

KORVANE_TEST_MAIN(tst_SimMifareReader)

} // namespace tst_SimMifareReader_unit
#include "tst_SimMifareReader.moc"
