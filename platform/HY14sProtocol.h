#pragma once

#include <QByteArray>

// The wire format of the HY14s serial card machine.
//
// Command (host to machine): STX (0x02), each payload byte as two upper-case
// hexadecimal digits, the XOR of all payload bytes as two digits, ETX (0x03).
// Reply (machine to host): STX, a body, ETX. The body's first byte is a
// status character: '0' done, '1' data follows. A data body goes on with two
// hex digits N (the byte count, "00" meaning 256), N pairs of hex digits and
// two hex digits that equal N (as a byte) XOR all data bytes. Any other
// status character is a failure.
namespace HY14sProtocol {

constexpr char Stx = 0x02;
constexpr char Etx = 0x03;
constexpr char Done = '0';
constexpr char Data = '1';

QByteArray CommandFrame(const QByteArray& payload);
// The payload of a command body (the bytes between STX and ETX); false when
// it is not hex pairs or its check does not match.
bool CommandPayload(const QByteArray& body, QByteArray& payload);

// The body of a data reply carrying 1 to 256 bytes.
QByteArray DataReplyBody(const QByteArray& data);
// The data of a data reply body; false when a pair is not two hex digits,
// bytes are missing or the check does not match.
bool DecodeDataReply(const QByteArray& body, QByteArray& data);

} // namespace HY14sProtocol
