/*
 * Converts texts to and from the small formats the program passes around: id lists, name=value
 * texts, URL coding, scrambled hexadecimal and filled columns. The coders take one path, from text
 * to GB2312 bytes to hexadecimal digits, and the decoders go back along it. Both directions share
 * the same offset and rotation helpers, so a change there makes texts encoded earlier unreadable.
 * The splitting methods shorten the caller's string, which is how the loops over parameters
 * advance.
 */
#include "core/vx_StrTools.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/Gb2312.h"

#include <QByteArray>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// The ten offsets of the scramblers and the position that picks one of them.
const quint8 kScrambleOffsets[10] = {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x6B, 0xF4, 0x38, 0xAD, 0x07};

// Cubing permutes the digits 0 to 9, so ten positions in a row use each of the ten offsets once.
// Position 2 gives (8 + 7) % 10, index 5.
quint8 scrambleOffset(qsizetype position)
{
    const quint64 p = quint64(position) % 10;
    return kScrambleOffsets[(p * p * p + 7) % 10];
}

// Rotation count of the keyed scrambler for the byte at a position of a
// plain text of the given length.
int keyedRotation(qsizetype length, qsizetype position, const QByteArray& key, quint8 keyXor)
{
    // The key must not be empty, as its size is a divisor. The total length takes part, so
    // decoding needs the same byte count as encoding. For length 2, position 1 and key "abc" the
    // index is 79 % 3 = 1, the key byte 0x62, and 0x62 ^ 0x08 ^ 0x60 = 0x0A gives a rotation of 2.
    const quint64 n = quint64(length);
    const quint64 p = quint64(position);
    const qsizetype index = qsizetype((n * 31 + p * 17 + (p >> 2)) % quint64(key.size()));
    const quint8 keyByte = quint8(key.at(index));
    return int((keyByte ^ quint8(p * 5 + quint64(index) * 3) ^ keyXor) & 7);
}

// Expects a count of 0 to 7. 0x81 by 1 gives 0xC0, which rotateLeft by 1 turns back into 0x81.
quint8 rotateRight(quint8 b, int count)
{
    return count == 0 ? b : quint8((b >> count) | (b << (8 - count)));
}

quint8 rotateLeft(quint8 b, int count)
{
    return count == 0 ? b : quint8((b << count) | (b >> (8 - count)));
}

int hexValueStrTools(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

void appendHexByte(QString& out, quint8 b)
{
    out += QLatin1Char(kHexDigits[b >> 4]);
    out += QLatin1Char(kHexDigits[b & 0x0F]);
}

// The bytes of a scrambled text, two hexadecimal digits each; a last odd
// digit is ignored. A pair that is not hexadecimal raises the conversion error.
QByteArray scrambledBytes(const QString& scrambled)
{
    const qsizetype n = scrambled.size() / 2;
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        const int hi = hexValueStrTools(scrambled.at(2 * i));
        const int lo = hexValueStrTools(scrambled.at(2 * i + 1));
        if (hi < 0 || lo < 0)
            Conversion::RaiseNotAnInteger(scrambled.mid(2 * i, 2));
        bytes[i] = char(hi * 16 + lo);
    }
    return bytes;
}

// Folds unit by unit, so the length stays the same; GetParamValue relies on this when it compares
// and cuts by the length of the name.
QString asciiLower(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

[[noreturn]] void raiseBadIdList()
{
    RaiseError(QStringLiteral("枚举字串有误 !"));
}

// Trims leading and trailing spaces and control characters.
QString trimControl(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

QString splitAt(QString& source, QChar separator, bool cut)
{
    const qsizetype at = source.indexOf(separator);
    if (at < 0) {
        // Emptying the source even without cut lets a loop that runs until the source is empty end
        // after its last piece.
        QString head = source;
        source.clear();
        return head;
    }
    QString head = source.left(at);
    if (cut)
        source.remove(0, at + 1);
    return head;
}

} // namespace

QString Tvx_StrTools::ZeroPadInt(qint32 number, int width)
{
    if (width <= 0)
        return QString();
    // The width + 1 zeros in front make the text long enough for any number: 7 at width 3 is cut
    // from "00007" to "007".
    return (QString(width + 1, QLatin1Char('0')) + QString::number(number)).right(width);
}

QString Tvx_StrTools::SplitAtChar(QString& source, char separator, bool cut)
{
    return splitAt(source, QLatin1Char(separator), cut);
}

QString Tvx_StrTools::SplitAtCharW(QString& source, char separator, bool cut)
{
    // The step through quint8 keeps a byte above 127 from being sign-extended: 0xE9 becomes
    // U+00E9.
    return splitAt(source, QChar(char16_t(quint8(separator))), cut);
}

QString Tvx_StrTools::SplitAtText(QString& source, const QString& separator, bool cut)
{
    if (source.isEmpty() || separator.isEmpty())
        return QString();
    const qsizetype at = source.indexOf(separator);
    if (at < 0) {
        QString head = source;
        source.clear();
        return head;
    }
    QString head = source.left(at);
    if (cut)
        source.remove(0, at + separator.size());
    return head;
}

bool Tvx_StrTools::TakeIdFromList(QString& list, int& id)
{
    if (list.isEmpty())
        return false;
    if (list.at(0) != QLatin1Char(','))
        raiseBadIdList();
    // The comma that ends this element also begins the next: ",5,8," gives 5 and leaves ",8,".
    const qsizetype next = list.indexOf(QLatin1Char(','), 1);
    if (next < 0)
        raiseBadIdList();
    bool ok = false;
    const int value = list.mid(1, next - 1).toInt(&ok, 10);
    if (!ok)
        raiseBadIdList();
    // Assigned only after the checks have passed, so that a raised error leaves both arguments as
    // they were.
    id = value;
    // After the last element a lone "," would remain, which the next call would reject; an empty
    // list makes that call return false instead.
    if (next == list.size() - 1)
        list.clear();
    else
        list.remove(0, next);
    return true;
}

void Tvx_StrTools::AppendIdToList(QString& list, int id)
{
    // A list that is not empty must already end in a comma, as only the one after the number is
    // added.
    if (list.isEmpty())
        list = QStringLiteral(",");
    list += QString::number(id) + QLatin1Char(',');
}

int Tvx_StrTools::IndexOfObject(const TStringObjectList& list, qintptr object)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).object == object)
            return i;
    }
    return -1;
}

int Tvx_StrTools::IndexOfText(const QStringList& list, const QString& text)
{
    return int(list.indexOf(text));
}

int Tvx_StrTools::IndexOfText(const TStringObjectList& list, const QString& text)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).text == text)
            return i;
    }
    return -1;
}

QString Tvx_StrTools::PadText(const QString& text, int width, int mode, char fill)
{
    QString fitted = text;
    int length = Gb2312::byteWidth(text);
    if (length > width) {
        // Whole characters only: a double-byte character is never split.
        fitted.clear();
        length = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is two units but one character, so both are copied or neither.
            qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const int w = Gb2312::byteWidth(text.at(i));
            // Stops at the first character that does not fit and tries no narrower one after it:
            // "中文" at width 3 keeps "中" and leaves one byte to fill.
            if (length + w > width)
                break;
            fitted += text.mid(i, units);
            length += w;
            i += units - 1;
        }
    }
    const int d = qMax(0, width - length);
    const QChar f = QLatin1Char(fill);
    switch (mode) {
    case 1:
        return QString(d / 2, f) + fitted + QString(d - d / 2, f);
    case 2:
        return QString(d, f) + fitted;
    default:
        return fitted + QString(d, f);
    }
}

void Tvx_StrTools::AppendAndCondition(QString& conditions, const QString& condition)
{
    if (condition.isEmpty())
        return;
    // The parts are joined without brackets, so a condition containing "or" must bring its own,
    // since "and" binds tighter.
    if (conditions.isEmpty())
        conditions = condition;
    else
        conditions += QStringLiteral(" and ") + condition;
}

QString Tvx_StrTools::EncodeText(const QString& text)
{
    return EncodeTextWithKey(text, QString());
}

QString Tvx_StrTools::DecodeText(const QString& scrambled)
{
    return DecodeTextWithKey(scrambled, QString());
}

QString Tvx_StrTools::EncodeTextWithKey(const QString& text, const QString& key)
{
    const QByteArray plain = Gb2312::encode(text);
    const QByteArray keyBytes = Gb2312::encode(key);
    quint8 keyXor = 0;
    for (char k : keyBytes)
        keyXor ^= quint8(k);

    QString out;
    out.reserve(plain.size() * 2);
    for (qsizetype p = 0; p < plain.size(); ++p) {
        // The sum wraps at 256, which the decoder's subtraction undoes. Without a key, "A" becomes
        // 0x41 + 0x38 = 0x79 and is written "79".
        quint8 b = quint8(quint8(plain.at(p)) + scrambleOffset(p));
        if (!keyBytes.isEmpty())
            b = rotateRight(b, keyedRotation(plain.size(), p, keyBytes, keyXor));
        appendHexByte(out, b);
    }
    return out;
}

QString Tvx_StrTools::DecodeTextWithKey(const QString& scrambled, const QString& key)
{
    QByteArray bytes = scrambledBytes(scrambled);
    const QByteArray keyBytes = Gb2312::encode(key);
    quint8 keyXor = 0;
    for (char k : keyBytes)
        keyXor ^= quint8(k);

    // Undoes the encoder's steps in reverse, rotation first and offset second. There is no
    // checksum, so nothing here tells a wrong key from the right one.
    for (qsizetype p = 0; p < bytes.size(); ++p) {
        quint8 b = quint8(bytes.at(p));
        if (!keyBytes.isEmpty())
            b = rotateLeft(b, keyedRotation(bytes.size(), p, keyBytes, keyXor));
        bytes[p] = char(quint8(b - scrambleOffset(p)));
    }
    return Gb2312::decode(bytes);
}

QString Tvx_StrTools::GetParamValue(const QString& text, const QString& name)
{
    // The '=' is part of the compared text, so it must follow the name directly, and "b" does not
    // match "bc=1". The first match wins, unlike in GetEncodedParamValue.
    const QString wanted = asciiLower(name) + QLatin1Char('=');
    QString rest = text;
    while (!rest.isEmpty()) {
        const QString piece = SplitAtChar(rest, ';', true);
        qsizetype start = 0;
        while (start < piece.size() && piece.at(start) == QLatin1Char(' '))
            ++start;
        if (asciiLower(piece.mid(start, wanted.size())) == wanted)
            return trimControl(piece.mid(start + wanted.size()));
    }
    return QString();
}

QString Tvx_StrTools::GetEncodedParamValue(const QString& text, const QString& name)
{
    const QString wanted = asciiLower(name);
    QString result;
    QString rest = text;
    while (!rest.isEmpty()) {
        const QString piece = SplitAtChar(rest, ';', true);
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // A pair without a value is passed over, so "a=1;a=" still gives "1".
        if (eq < 0 || eq == piece.size() - 1)
            continue;
        // Splitting comes before decoding: a ';' or '=' within a coded value is still escaped at
        // this point and cannot be taken for a separator.
        if (asciiLower(UrlDecode(piece.left(eq))) == wanted)
            result = UrlDecode(piece.mid(eq + 1));
    }
    return result;
}

void Tvx_StrTools::SetEncodedParamValue(QString& text, const QString& name, const QString& value)
{
    // The prefix has the form this method writes, lower case and escaped, and is compared letter
    // for letter. A pair spelt otherwise stays, but a new value that is not empty still prevails,
    // because the reader takes the last match.
    const QString key = UrlEncode(asciiLower(name), false);
    const QString prefix = key + QLatin1Char('=');

    qsizetype pos = 0;
    while (pos <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char(';'), pos);
        if (end < 0)
            end = text.size();
        // Only the first matching pair goes, with one separator: setting a to 3 in "a=1;b=2"
        // leaves "b=2" and ends as "b=2;a=3".
        if (QStringView(text).mid(pos, end - pos).startsWith(prefix)) {
            if (end < text.size())
                text.remove(pos, end + 1 - pos); // the pair and the ';' after it
            else if (pos > 0)
                text.truncate(pos - 1); // the last pair and the ';' before it
            else
                text.clear();
            break;
        }
        pos = end + 1;
    }

    const QString pair = prefix + UrlEncode(value, false);
    if (text.isEmpty())
        text = pair;
    else
        text += QLatin1Char(';') + pair;
}

QString Tvx_StrTools::NewGuidHex()
{
    return ShortGuidHex(QUuid::createUuid());
}

QString Tvx_StrTools::ShortGuidHex(const QUuid& guid)
{
    // Counted from 1, hence the p - 1 below. The braces and the dashes at 10, 15, 20 and 25 are
    // passed over, so only hexadecimal digits are picked.
    static const int positions[16] = {2, 5, 6, 9, 11, 14, 16, 19, 21, 24, 26, 29, 30, 33, 34, 37};
    const QString full = guid.toString(QUuid::WithBraces).toUpper();
    QString out;
    out.reserve(16);
    for (int p : positions)
        out += full.at(p - 1);
    return out;
}

QString Tvx_StrTools::UrlEncode(const QString& text, bool plusForSpace)
{
    const QByteArray bytes = Gb2312::encode(text);
    QString out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        // Punctuation is escaped without exception, so a ';' or '=' of the text never appears bare
        // and parameter texts can be split on them.
        if (isAsciiAlnum(c)) {
            out += QLatin1Char(c);
        } else if (c == ' ' && plusForSpace) {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            appendHexByte(out, quint8(c));
        }
    }
    return out;
}

QString Tvx_StrTools::UrlDecode(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    QString plain; // a run of copied characters, turned into bytes together
    // Must run before a decoded byte is added, or the characters copied so far would end up behind
    // it.
    auto flush = [&] {
        if (!plain.isEmpty()) {
            bytes += Gb2312::encode(plain);
            plain.clear();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%')) {
            flush();
            const QString two = text.mid(i + 1, 2);
            bytes += char(two.size() == 2 ? quint8(HexToInt64(two) & 0xFF) : 0);
            // Moves on by what was really there: a '%' with fewer than two characters after it
            // gives a 0 byte and ends the loop.
            i += two.size();
        } else if (c == QLatin1Char('+')) {
            flush();
            bytes += ' ';
        } else {
            plain += c;
        }
    }
    flush();
    // Decoded once at the end, since the two bytes of a Chinese character come from separate
    // escapes, as in "%D6%D0".
    return Gb2312::decode(bytes);
}

qint64 Tvx_StrTools::HexToInt64(const QString& text)
{
    QStringView digits(text);
    if (digits.endsWith(QLatin1Char('H'), Qt::CaseInsensitive))
        digits.chop(1);
    // Unsigned, so that long texts wrap without undefined behaviour; sixteen F digits come out as
    // -1, and "1FH" as 31. A result of 0 may mean the number or a bad text.
    quint64 value = 0;
    for (QChar c : digits) {
        const int d = hexValueStrTools(c);
        if (d < 0)
            return 0;
        value = value * 16 + quint64(d);
    }
    return qint64(value);
}

bool Tvx_StrTools::IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool Tvx_StrTools::IsPrintableChar(QChar c)
{
    return c.unicode() >= 20 && c.unicode() <= 127;
}

QString Tvx_StrTools::ReplaceAll(const QString& text, const QString& search, const QString& replacement)
{
    // With an empty search text QString::replace would insert the replacement between the
    // characters.
    if (search.isEmpty())
        return text;
    QString out = text;
    return out.replace(search, replacement);
}
