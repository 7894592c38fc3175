/*
 * Turns the scrambled key texts of config.ini into key bytes and back. A card key comes from the
 * configured text, else from the stored default, else from the built-in value, and each stored
 * text passes through KeyFromStored. The StoredFrom functions go the other way with the same
 * scrambler key, so changing that key makes texts already stored unreadable.
 */
#include "devices/CardKeys.h"

#include "core/DBHelper.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/vx_StrTools.h"

namespace {

// The conversion error names no part of the text: it is a key.
const QString kNotHexMessage = QStringLiteral("IC卡读写密码不是有效的十六进制数");

const QString kSection = QStringLiteral("CardDevice");

QByteArray storedDefault(const QString& key, const QByteArray& builtIn)
{
    // The built-in value also sets the length wanted from the stored text: 3 bytes or 6. A stored
    // text that is present but malformed raises instead of falling back.
    const auto v = IniFile(TDBHelper::GetConfigFileName()).value(kSection, key);
    if (!v || v->trimmed().isEmpty())
        return builtIn;
    return TCardKeys::KeyFromStored(v->trimmed(), int(builtIn.size()));
}

} // namespace

QString TCardKeys::ScramblerKey()
{
    return QStringLiteral("{3F2C9A41-07BE-4D19-9C5E-E0A4B7716F28}");
}

QByteArray TCardKeys::BuiltInContactPassword()
{
    return QByteArray::fromHex("3DA748");
}

QByteArray TCardKeys::BuiltInSectorKey()
{
    return QByteArray::fromHex("A73D5C91E248");
}

QByteArray TCardKeys::DefaultContactPassword()
{
    return storedDefault(QStringLiteral("ICCardDefaultPwd"), BuiltInContactPassword());
}

QByteArray TCardKeys::DefaultSectorKey()
{
    return storedDefault(QStringLiteral("ICCardDefaultKey"), BuiltInSectorKey());
}

QByteArray TCardKeys::ContactPassword(const QString& writePwd)
{
    if (writePwd.isEmpty())
        return DefaultContactPassword();
    return KeyFromStored(writePwd, ContactPasswordSize);
}

QByteArray TCardKeys::SectorKey(const QString& writePwd)
{
    if (writePwd.isEmpty())
        return DefaultSectorKey();
    return KeyFromStored(writePwd, SectorKeySize);
}

QByteArray TCardKeys::PreviousKey(const QString& oldPwd, int deviceType)
{
    // Blank gives an empty key and not the default, so the caller can tell that no earlier key is
    // configured.
    if (oldPwd.trimmed().isEmpty())
        return QByteArray();
    switch (deviceType) {
    case 1:
    case 3:
        return KeyFromStored(oldPwd.trimmed(), ContactPasswordSize);
    case 4:
    case 5:
    case 6:
        return KeyFromStored(oldPwd.trimmed(), SectorKeySize);
    default:
        return QByteArray();
    }
}

QByteArray TCardKeys::KeyFromStored(const QString& stored, int size)
{
    QString plain;
    try {
        plain = Tvx_StrTools::DecodeTextWithKey(stored, ScramblerKey());
    } catch (const EKorvaneError&) {
        // The scrambler's own message quotes the stored text.
        RaiseError(kNotHexMessage);
    }
    QByteArray key;
    // Takes pairs from the front and ignores what follows: with size 3, "0A1B2C3D" gives the bytes
    // 0A 1B 2C.
    for (int k = 0; k < size; ++k) {
        // Each pair is read as the integer "0x" + pair.
        const QString pair = plain.mid(2 * k, 2);
        // Digits are checked one by one because toUInt alone would also accept a pair such as
        // "+5". An empty pair means the text ended too early.
        bool ok = !pair.isEmpty();
        for (QChar c : pair)
            ok = ok && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                        (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')));
        if (!ok)
            RaiseError(kNotHexMessage);
        key.append(char(pair.toUInt(nullptr, 16)));
    }
    return key;
}

QString TCardKeys::StoredFromText(const QString& keyText)
{
    return Tvx_StrTools::EncodeTextWithKey(keyText, ScramblerKey());
}

QString TCardKeys::StoredFromKey(const QByteArray& key)
{
    // toHex writes two digits for each byte, 0A and not A, which keeps the pairs aligned when
    // KeyFromStored reads them.
    return StoredFromText(QString::fromLatin1(key.toHex().toUpper()));
}
