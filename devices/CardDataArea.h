#pragma once

#include <QByteArray>
#include <QString>

// The card data area: the bytes this system writes on a member card and
// looks for when a card is read. All texts are single-byte characters; 0xFF
// marks a place without a character.
//
//   bytes  0-5   the system's card signature (six ASCII characters)
//   bytes  6-9   attach text, rest 0xFF
//   bytes 10-25  card number, rest 0xFF
//   bytes 26-41  card sign: a short GUID text, 16 upper-case hex digits
//   byte  42     Mifare cards only: 1
//
// On an SLE4442 card the area (42 bytes) starts at card address 32; on a
// Mifare card (43 bytes) at offset 0 of the machine's data space.
class TCardDataArea
{
public:
    TCardDataArea() = delete;

    static constexpr int ContactSize = 42;
    static constexpr int MifareSize = 43;
    static constexpr int ContactAddress = 32;
    static constexpr int AttachTextLength = 4;
    static constexpr int CardNoLength = 16;
    static constexpr int CardSignLength = 16;

    static QByteArray Signature();

    // The area of a new card. Texts longer than their field are cut to it,
    // shorter ones followed by 0xFF. mifare adds byte 42 = 1.
    static QByteArray Build(const QString& attachText, const QString& cardNo, const QString& cardSign,
                            bool mifare);

    // Bytes 0-5 equal the card signature.
    static bool HasSignature(const QByteArray& area);
    // The text of a field: the characters up to the first 0xFF (at most the
    // field's length), with blanks trimmed at both ends.
    static QString FieldText(const QByteArray& area, int offset, int length);
    static QString CardNo(const QByteArray& area) { return FieldText(area, 10, CardNoLength); }
    static QString CardSign(const QByteArray& area) { return FieldText(area, 26, CardSignLength); }
    // Byte 42 of a Mifare area (0 when the area is shorter).
    static quint8 Marker(const QByteArray& area);

    // A new card sign: 16 upper-case hexadecimal digits of a new GUID.
    static QString NewCardSign();
};
