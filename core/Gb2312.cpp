/*
 * Converts between QString and GB2312 bytes, and measures widths by the same split: a code unit
 * below 0x80 is one byte, and a surrogate pair is handled as one character. canEncode runs the
 * whole encode and keeps only its flag.
 */
#include "core/Gb2312.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Gb2312 {

QByteArray encode(const QString& text, bool* ok)
{
    QByteArray out;
    bool allOk = true;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            out.append(char(c.unicode()));
            continue;
        }
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < text.size())
            one += text.at(++i);
        // A fresh encoder for each character keeps an error on one from counting against the next.
        QStringEncoder enc("GB2312");
        const QByteArray b = enc.encode(one);
        if (enc.hasError() || b.isEmpty()) {
            allOk = false;
            out.append('?');
        } else {
            out.append(b);
        }
    }
    if (ok)
        *ok = allOk;
    return out;
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder dec("GB2312");
    return dec.decode(bytes);
}

int byteWidth(QChar c)
{
    return c.unicode() < 0x80 ? 1 : 2;
}

int byteWidth(const QString& text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size())
            ++i;
        // A surrogate pair adds 2 once, through its high half; "A中" gives 1 + 2 = 3.
        n += byteWidth(c);
    }
    return n;
}

bool canEncode(const QString& text)
{
    bool ok = true;
    encode(text, &ok);
    return ok;
}

} // namespace Gb2312
