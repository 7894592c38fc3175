#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <functional>

// A SOAP 1.1 service on 127.0.0.1 for the tests of the web-service clients.
// It takes one POST per connection, reads the envelope (operation, namespace
// and parameters), checks the SOAPAction header against namespace +
// operation, keeps every request and answers what the handler scripts: a
// result, a SOAP fault, an HTTP error, a dropped or silent connection or
// raw bytes.
// It serves as an HTTP proxy as well: a request whose target is an absolute
// address is marked as one that came through the proxy.
class FakeSoapServer : public QTcpServer
{
public:
    struct Request
    {
        QByteArray Method;
        QByteArray Target; // as in the request line
        bool ViaProxy = false;
        QByteArray SoapAction;                 // without its quotes
        QHash<QByteArray, QByteArray> Headers; // names in lower case
        QByteArray Body;
        QString Namespace; // of the operation element
        QString Operation;
        QList<QPair<QString, QString>> Params; // child elements in order
        // The first block of the envelope's Header, when it has one.
        QString HeaderName;
        QString HeaderNamespace;
        QList<QPair<QString, QString>> HeaderFields;
        bool ActionMatches = false; // SOAPAction == namespace + operation

        QString param(const QString& name) const;
        bool hasParam(const QString& name) const;
        QStringList paramNames() const;
    };

    struct Response
    {
        enum Kind
        {
            Result,
            Fault,
            HttpError,
            Drop,
            Hang,
            Raw
        };
        Kind What = Result;
        QString Text;                                 // result text or fault text
        bool Nil = false;                             // a nil result
        int Status = 200;                             // of an HTTP error
        QByteArray Bytes;                             // raw reply, or the body of an HTTP error
        QList<QPair<QByteArray, QByteArray>> Headers; // extra reply headers

        static Response result(const QString& text);
        static Response nilResult();
        static Response fault(const QString& text);
        static Response httpError(int status, const QByteArray& body = QByteArray());
        static Response drop();
        // No answer at all: the connection stays open and silent.
        static Response hang();
        static Response raw(const QByteArray& bytes);
        Response& withHeader(const QByteArray& name, const QByteArray& value);
    };

    using Handler = std::function<Response(const Request&)>;

    explicit FakeSoapServer(const QString& nameSpace = QStringLiteral("http://tempuri.org/"));

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Proxied requests without these Basic credentials get 407.
    void requireProxyCredentials(const QString& user, const QString& password);

    QString nameSpace() const { return m_nameSpace; }
    QString url(const QString& path = QString()) const;
    QString hostPort() const;

    // The envelope the service answers for a result (used for raw replies).
    static QByteArray resultEnvelope(const QString& nameSpace, const QString& operation, const QString& text);
    static QByteArray httpReply(int status, const QByteArray& body,
                                const QList<QPair<QByteArray, QByteArray>>& headers = {});

    QList<Request> requests;
    QStringList operations() const;
    int count(const QString& operation) const;

private:
    void serve(QTcpSocket* socket, QByteArray& buffer);
    QByteArray answer(const Request& request, Response::Kind& kind);

    QString m_nameSpace;
    Handler m_handler;
    QByteArray m_proxyAuthorization;
};
