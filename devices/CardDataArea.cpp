/*
 * Builds and reads the fixed byte layout of a member card. Build fills the area with 0xFF and lays
 * the signature and texts over it; FieldText relies on that filling to find where a text ends.
 */
#include "devices/CardDataArea.h"

#include "core/vx_StrTools.h"

namespace {

void putText(QByteArray& area, int offset, int length, const QString& text)
{
    // Cut to the field so that a long text can't run into the next one; bytes after a short text
    // keep their 0xFF.
    const QByteArray bytes = text.toLatin1().left(length);
    for (int i = 0; i < bytes.size(); ++i)
        area[offset + i] = bytes[i];
}

} // namespace

QByteArray TCardDataArea::Signature()
{
    return QByteArrayLiteral("KRVMC1");
}

QByteArray TCardDataArea::Build(const QString& attachText, const QString& cardNo, const QString& cardSign,
                                bool mifare)
{
    QByteArray area(mifare ? MifareSize : ContactSize, char(0xFF));
    const QByteArray sig = Signature();
    for (int i = 0; i < sig.size(); ++i)
        area[i] = sig[i];
    putText(area, 6, AttachTextLength, attachText);
    putText(area, 10, CardNoLength, cardNo);
    putText(area, 26, CardSignLength, cardSign);
    if (mifare)
        area[42] = char(1);
    return area;
}

bool TCardDataArea::HasSignature(const QByteArray& area)
{
    return area.size() >= 6 && area.left(6) == Signature();
}

QString TCardDataArea::FieldText(const QByteArray& area, int offset, int length)
{
    QByteArray bytes = area.mid(offset, length);
    // Cut at the filling first, then trimmed: " A1 " followed by 0xFF bytes gives "A1". An offset
    // past the end gives an empty text.
    const int end = int(bytes.indexOf(char(0xFF)));
    if (end >= 0)
        bytes.truncate(end);
    int first = 0;
    int last = int(bytes.size());
    while (first < last && quint8(bytes[first]) <= 0x20)
        ++first;
    while (last > first && quint8(bytes[last - 1]) <= 0x20)
        --last;
    return QString::fromLatin1(bytes.mid(first, last - first));
}

quint8 TCardDataArea::Marker(const QByteArray& area)
{
    return area.size() > 42 ? quint8(area[42]) : 0;
}

QString TCardDataArea::NewCardSign()
{
    return Tvx_StrTools::NewGuidHex();
}
