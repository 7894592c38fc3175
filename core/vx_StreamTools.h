#pragma once

#include <QByteArray>

class QIODevice;

// Reading text lines from a byte stream.
class Tvx_StreamTools
{
public:
    Tvx_StreamTools() = delete;

    // Reads one line, byte by byte. LF ends a line; CR ends a line and a
    // directly following LF (of a CR LF pair) is consumed with it. The line
    // is returned without its end characters; an empty line in the middle of
    // the stream gives an empty array. At the end of the stream the bytes
    // read so far are the line; when none were read, EKorvaneError
    // "Read Eof" is thrown.
    static QByteArray ReadLine(QIODevice& stream);
};
