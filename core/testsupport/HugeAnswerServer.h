#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>

// An HTTP server on 127.0.0.1 whose every answer is a body of the given
// size, sent as the client takes it: the next block goes out only when the
// last one has left, and sending stops when the client closes. With
// announceLength the header carries the Content-Length; without it the body
// runs to the end of the connection. Sent counts the body bytes handed to
// the connection, so a client that refuses the answer early leaves it far
// below the size.
class HugeAnswerServer : public QTcpServer
{
public:
    HugeAnswerServer(qint64 bodySize, bool announceLength);
    QString Url(const QString& path = QStringLiteral("/")) const;
    qint64 Sent = 0;

private:
    qint64 m_size;
    bool m_announce;
};
