#pragma once

#include <QByteArray>
#include <QString>

// The one place where texts meet GB2312 bytes (card layouts, devices, byte
// widths). Characters GB2312 cannot hold are reported, never silently turned
// into a stand-in.
namespace Gb2312 {

// The GB2312 bytes of a text. When ok is given it tells whether every
// character could be encoded (unmappable ones become "?" in the result).
QByteArray encode(const QString& text, bool* ok = nullptr);
QString decode(const QByteArray& bytes);
// The text's width in GB2312 bytes: 1 for ASCII, 2 for a double-byte
// character (an unmappable character counts 2).
int byteWidth(const QString& text);
int byteWidth(QChar c);
// True when every character can be encoded.
bool canEncode(const QString& text);

} // namespace Gb2312
