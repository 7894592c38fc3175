/*
 * Builds and takes apart the hex-coded messages of the card machine, each ending its digits with
 * an XOR check. CommandPayload undoes CommandFrame once STX and ETX are stripped; DecodeDataReply
 * undoes DataReplyBody, both without those framing bytes. The decoders set their output only on
 * success.
 */
#include "platform/HY14sProtocol.h"

#include "platform/HexDigits.h"

namespace {

QByteArray hexByte(quint8 b)
{
    return QByteArray(1, char(b)).toHex().toUpper();
}

// The byte of the two digits at position i; -1 when they are not two hex
// digits.
int pairAt(const QByteArray& text, qsizetype i)
{
    if (i + 1 >= text.size())
        return -1;
    return HexDigits::Pair(text[i], text[i + 1]);
}

} // namespace

namespace HY14sProtocol {

QByteArray CommandFrame(const QByteArray& payload)
{
    QByteArray frame(1, Stx);
    quint8 check = 0;
    for (char b : payload) {
        frame += hexByte(quint8(b));
        check ^= quint8(b);
    }
    // Payload bytes 01 02 give check 03, so the digits between STX and ETX are 010203.
    frame += hexByte(check);
    frame += Etx;
    return frame;
}

bool CommandPayload(const QByteArray& body, QByteArray& payload)
{
    if (body.size() < 2 || body.size() % 2 != 0)
        return false;
    QByteArray bytes;
    quint8 check = 0;
    for (qsizetype i = 0; i < body.size(); i += 2) {
        const int b = pairAt(body, i);
        if (b < 0)
            return false;
        bytes += char(b);
    }
    // The last byte is the check itself, so the loop stops before it; a body of just "00" yields
    // an empty payload.
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        check ^= quint8(bytes[i]);
    if (check != quint8(bytes.back()))
        return false;
    bytes.chop(1);
    payload = bytes;
    return true;
}

QByteArray DataReplyBody(const QByteArray& data)
{
    const quint8 n = quint8(data.size()); // 256 is written "00"
    QByteArray body(1, Data);
    body += hexByte(n);
    // The check starts from the count: the single data byte 05 gives the body 1010504.
    quint8 check = n;
    for (char b : data) {
        body += hexByte(quint8(b));
        check ^= quint8(b);
    }
    body += hexByte(check);
    return body;
}

bool DecodeDataReply(const QByteArray& body, QByteArray& data)
{
    if (body.isEmpty() || body[0] != Data)
        return false;
    const int n = pairAt(body, 1);
    if (n < 0)
        return false;
    const int count = n == 0 ? 256 : n;
    QByteArray bytes;
    quint8 check = quint8(n);
    for (int k = 0; k < count; ++k) {
        // Data starts after the status character and two count digits; with count 1 it sits at 3
        // and the check at 5.
        const int b = pairAt(body, 3 + 2 * k);
        if (b < 0)
            return false;
        bytes += char(b);
        check ^= quint8(b);
    }
    const int sent = pairAt(body, 3 + 2 * count);
    if (sent < 0 || quint8(sent) != check)
        return false;
    data = bytes;
    return true;
}

} // namespace HY14sProtocol
