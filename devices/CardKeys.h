#pragma once

#include <QByteArray>
#include <QString>

// The card keys the chip card machines are opened with: the 3-byte write
// password of SLE4442 contact cards and the 6-byte key A of Mifare sectors.
//
// config.ini [CardDevice] ICCardWritePwd holds the configured key scrambled
// with the keyed scrambler under ScramblerKey(); unscrambled it is a text
// of hexadecimal digit pairs, one pair per byte. When it is empty the
// default is used. The defaults are the settings [CardDevice] ICCardDefaultPwd
// (3 bytes) and ICCardDefaultKey (6 bytes), stored the same way; when those
// are empty or absent, the values built into the program. Keys are never
// written to the log.
class TCardKeys
{
public:
    TCardKeys() = delete;

    static constexpr int ContactPasswordSize = 3;
    static constexpr int SectorKeySize = 6;

    // The key text of the keyed scrambler that protects the stored keys.
    static QString ScramblerKey();

    static QByteArray BuiltInContactPassword();
    static QByteArray BuiltInSectorKey();
    // The defaults in effect (setting, else built in). Raise when a stored
    // default is not made of hexadecimal pairs.
    static QByteArray DefaultContactPassword();
    static QByteArray DefaultSectorKey();

    // The keys for the configured ICCardWritePwd text: its first 3 (or 6)
    // pairs, or the default when the text is empty. Raise the conversion
    // error when the text unscrambles to too few hexadecimal pairs.
    static QByteArray ContactPassword(const QString& writePwd);
    static QByteArray SectorKey(const QString& writePwd);

    // The key the cards were made with before the configured one
    // ([CardDevice] ICCardOldPwd, stored as ICCardWritePwd), for a machine
    // of the device type: 6 bytes for the Mifare types 4-6, 3 for the
    // SLE4442 types 1 and 3. Empty when the text is empty (erasing then goes
    // straight to the configured key) or the type makes no cards. Raises the
    // conversion error when the text has too few hexadecimal pairs.
    static QByteArray PreviousKey(const QString& oldPwd, int deviceType);

    // Unscrambles a stored key text and takes the first size bytes from its
    // hexadecimal pairs. Raises.
    static QByteArray KeyFromStored(const QString& stored, int size);
    // The stored form of a key text as typed (hexadecimal pairs), scrambled.
    static QString StoredFromText(const QString& keyText);
    // The stored form of key bytes: upper-case hexadecimal pairs, scrambled.
    static QString StoredFromKey(const QByteArray& key);
};
