/*
 * Turns text into hexadecimal and back by chaining: each byte written depends on the one before
 * it, the plain byte and the next key byte, with a random seed at the head. Both directions take
 * the key from keyBytes and start it again when the text is longer. The result is assigned last,
 * after everything that can fail.
 */
#include "core/SeededScrambler.h"

#include "core/DBHelper.h"
#include "core/Gb2312.h"
#include "core/IniFile.h"
#include "platform/HexDigits.h"

#include <QRandomGenerator>
#include <stdexcept>

namespace {

const char kDefaultKey[] = "mf_1973";

QByteArray keyBytes(const QString& key)
{
    if (key.isEmpty())
        return SeededScrambleDefaultKey();
    bool ok = false;
    QByteArray k = Gb2312::encode(key, &ok);
    if (!ok)
        throw std::runtime_error("key not representable");
    return k;
}

int hexValue(QChar c)
{
    const int v = HexDigits::Value(c);
    if (v < 0)
        throw std::runtime_error("not a hexadecimal digit");
    return v;
}

// One or two hexadecimal digits from position pos (0-based).
int pairValue(const QString& text, qsizetype pos)
{
    // A lone last digit counts as its own value: "A" gives 10, "1A" gives 26.
    int v = hexValue(text.at(pos));
    if (pos + 1 < text.size())
        v = v * 16 + hexValue(text.at(pos + 1));
    return v;
}

void appendHex(QString& out, int byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QLatin1Char(digits[(byte >> 4) & 0xF]);
    out += QLatin1Char(digits[byte & 0xF]);
}

} // namespace

QByteArray SeededScrambleDefaultKey()
{
    // A configured key that cannot be read or encoded ends in the built-in default.
    try {
        const auto v = IniFile(TDBHelper::GetConfigFileName())
                           .value(QStringLiteral("System"), QStringLiteral("SeededScrambleKey"));
        if (v && !v->isEmpty()) {
            bool ok = false;
            const QByteArray k = Gb2312::encode(*v, &ok);
            if (ok)
                return k;
        }
    } catch (...) {
    }
    return QByteArray(kDefaultKey);
}

void ScrambleSeeded(const QString& plain, const QString& key, QString& result)
{
    if (plain.isEmpty())
        return;
    try {
        bool ok = false;
        const QByteArray p = Gb2312::encode(plain, &ok);
        if (!ok)
            return; // a character GB2312 cannot hold would come back as '?'
        const QByteArray k = keyBytes(key);
        if (k.isEmpty())
            return;
        int a = int(QRandomGenerator::global()->bounded(256));
        QString out;
        out.reserve(2 * (p.size() + 1));
        appendHex(out, a);
        qsizetype i = 0;
        for (const char c : p) {
            const int pj = static_cast<unsigned char>(c);
            const int ki = static_cast<unsigned char>(k.at(i));
            // Seed 16, plain byte 65 and key byte 32 give 81 ^ 32 = 113, so the text reads 1071.
            a = ((a + pj) % 255) ^ ki;
            appendHex(out, a);
            if (++i >= k.size())
                i = 0;
        }
        result = out;
    } catch (...) {
    }
}

void UnscrambleSeeded(const QString& scrambled, const QString& key, QString& result)
{
    if (scrambled.isEmpty())
        return;
    try {
        const QByteArray k = keyBytes(key);
        if (k.isEmpty())
            return;
        int prev = pairValue(scrambled, 0);
        QByteArray plain;
        qsizetype i = 0;
        // Pairs start at the third digit; a last odd digit is not a pair.
        for (qsizetype pos = 2; pos + 1 < scrambled.size(); pos += 2) {
            const int a = pairValue(scrambled, pos);
            const int b = a ^ static_cast<unsigned char>(k.at(i));
            // Undoes the modulo 255. With prev 16 and b 81 the byte is 65; with prev 250 and b 60
            // the sum had wrapped, so it is 60 - 250 + 255 = 65.
            const int byte = prev < b ? b - prev : b - prev + 255;
            plain.append(char(byte));
            // The chain runs on the scrambled byte, as in ScrambleSeeded, not on the plain one.
            prev = a;
            if (++i >= k.size())
                i = 0;
        }
        result = Gb2312::decode(plain);
    } catch (...) {
    }
}
