#include "devices/CardKeys.h"

#include "core/DBHelper.h"
#include "core/Errors.h"
#include "core/IniFile.h"

namespace {

// ---------------------------------------------------------------------------
// STAND-IN for Tvx_StrTools::EncodeTextWithKey / DecodeTextWithKey, which are
// not on the main line yet. Switch the two calls below to Tvx_StrTools when
// it lands (stored values written with this stand-in must then be entered
// again). Same shape as the string tools' keyed scrambler: per-position
// offsets chosen by a position polynomial, then a key-dependent rotation.
// ---------------------------------------------------------------------------
// The conversion error names no part of the text: it is a key.
const QString kNotHexMessage = QStringLiteral("IC卡读写密码不是有效的十六进制数");

constexpr quint8 kOffsets[10] = {0x5A, 0x17, 0xC3, 0x8E, 0x21, 0x6B, 0xF4, 0x39, 0xA8, 0x0D};

int offsetIndex(int p)
{
    return (3 * p * p + 7 * p + 1) % 10;
}

int rotation(const QByteArray& key, int n, int p)
{
    if (key.isEmpty())
        return 0;
    quint8 all = 0;
    for (char c : key)
        all ^= quint8(c);
    const int idx = (n * 31 + p * 7) % key.size();
    return ((quint8(key[idx]) & 7) ^ ((p + idx) & 7) ^ (all & 7)) & 7;
}

quint8 rotr(quint8 v, int c)
{
    return c == 0 ? v : quint8((v >> c) | (v << (8 - c)));
}

quint8 rotl(quint8 v, int c)
{
    return c == 0 ? v : quint8((v << c) | (v >> (8 - c)));
}

QString standInEncodeTextWithKey(const QByteArray& plain, const QByteArray& key)
{
    QByteArray out;
    const int n = plain.size();
    for (int p = 0; p < n; ++p) {
        const quint8 b = quint8(quint8(plain[p]) + kOffsets[offsetIndex(p)]);
        out.append(char(rotr(b, rotation(key, n, p))));
    }
    return QString::fromLatin1(out.toHex().toUpper());
}

QByteArray standInDecodeTextWithKey(const QString& text, const QByteArray& key)
{
    const int n = int(text.size() / 2);
    QByteArray out;
    for (int p = 0; p < n; ++p) {
        const QString pair = text.mid(2 * p, 2);
        bool ok = false;
        const uint v = pair.toUInt(&ok, 16);
        if (!ok || pair.startsWith(QLatin1Char('+')) || pair.startsWith(QLatin1Char('-')))
            RaiseError(kNotHexMessage);
        const quint8 b = rotl(quint8(v), rotation(key, n, p));
        out.append(char(quint8(b - kOffsets[offsetIndex(p)])));
    }
    return out;
}
// --------------------------- end of stand-in -------------------------------

const QString kSection = QStringLiteral("CardDevice");

QByteArray storedDefault(const QString& key, const QByteArray& builtIn)
{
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

QByteArray TCardKeys::KeyFromStored(const QString& stored, int size)
{
    const QString plain = QString::fromLatin1(standInDecodeTextWithKey(stored, ScramblerKey().toLatin1()));
    QByteArray key;
    for (int k = 0; k < size; ++k) {
        // Each pair is read as the integer "0x" + pair.
        const QString pair = plain.mid(2 * k, 2);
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
    return standInEncodeTextWithKey(keyText.toLatin1(), ScramblerKey().toLatin1());
}

QString TCardKeys::StoredFromKey(const QByteArray& key)
{
    return StoredFromText(QString::fromLatin1(key.toHex().toUpper()));
}
