/*
 * Streams a body of a chosen size to its clients in blocks, without ever holding it whole in
 * memory. Once the request headers are complete the reply header is sent, and from then on
 * bytesWritten drives sendMore until nothing is left.
 */
#include "core/testsupport/HugeAnswerServer.h"

#include <QTcpSocket>
#include <memory>

HugeAnswerServer::HugeAnswerServer(qint64 bodySize, bool announceLength)
    : m_size(bodySize), m_announce(announceLength)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = nextPendingConnection()) {
            auto request = std::make_shared<QByteArray>();
            auto left = std::make_shared<qint64>(m_size);
            const auto sendMore = [this, s, left] {
                // While the reply header or a block is still queued this does nothing; the
                // bytesWritten signal calls it again.
                if (*left <= 0 || s->bytesToWrite() > 0 || s->state() != QAbstractSocket::ConnectedState)
                    return;
                // A body of 150000 bytes goes out as 65536, 65536 and 18928.
                const qint64 block = std::min<qint64>(*left, 64 * 1024);
                s->write(QByteArray(block, 'x'));
                *left -= block;
                Sent += block;
                if (*left <= 0)
                    s->disconnectFromHost();
            };
            connect(s, &QTcpSocket::readyRead, s, [s, request, sendMore, this] {
                // The request is answered once; after that, further input is ignored.
                if (request->contains("\r\n\r\n"))
                    return;
                *request += s->readAll();
                if (!request->contains("\r\n\r\n"))
                    return;
                QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
                if (m_announce)
                    head += "Content-Length: " + QByteArray::number(m_size) + "\r\n";
                s->write(head + "Connection: close\r\n\r\n");
                sendMore();
            });
            connect(s, &QTcpSocket::bytesWritten, s, sendMore);
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    listen(QHostAddress::LocalHost);
}

QString HugeAnswerServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
}
