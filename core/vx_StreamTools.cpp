#include "core/vx_StreamTools.h"

#include "core/Errors.h"

#include <QIODevice>

QByteArray Tvx_StreamTools::ReadLine(QIODevice& stream)
{
    QByteArray line;
    bool readAny = false;
    char c = 0;
    while (stream.getChar(&c)) {
        readAny = true;
        if (c == '\n')
            return line;
        if (c == '\r') {
            // Only the LF of a CR LF pair belongs to this line end; after a
            // lone CR the next byte starts the next line.
            char next = 0;
            if (stream.getChar(&next) && next != '\n')
                stream.ungetChar(next);
            return line;
        }
        line.append(c);
    }
    if (!readAny)
        RaiseError(QStringLiteral("Read Eof"));
    return line;
}
