/*
 * Accepts HTTP requests on a loopback port, parses them into Request records and sends back what
 * the handler asks for. Bytes arrive through readyRead into a buffer kept per connection; serve
 * waits there for a complete message, records the Request and passes it to answer, which picks a
 * Response and turns it into reply bytes. The kind that answer hands back tells serve whether to
 * write, abort or stay silent. The work runs from socket signals, so a reply needs a running Qt
 * event loop in the server's thread.
 */
#include "core/testsupport/FakeSoapServer.h"

#include <QDomDocument>
#include <QTcpSocket>
#include <QXmlStreamWriter>
#include <memory>

namespace {

const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

QByteArray reasonOf(int status)
{
    // A status without a case of its own still gets a phrase, so 418 goes out as "418 Status".
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The callback writes the children of Body and must close every element it opens, because the two
// end calls after it are meant for Body and Envelope. The soap prefix is declared by name, since
// the fault code in answer spells it out as text.
QByteArray envelope(const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    w.writeNamespace(kSoapNs, QStringLiteral("soap"));
    w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    body(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

} // namespace

// ---------------------------------------------------------------- request

QString FakeSoapServer::Request::param(const QString& name) const
{
    // With repeated names the first one wins. An absent parameter and one without text both come
    // back empty; hasParam tells them apart.
    for (const auto& p : Params)
        if (p.first == name)
            return p.second;
    return QString();
}

bool FakeSoapServer::Request::hasParam(const QString& name) const
{
    for (const auto& p : Params)
        if (p.first == name)
            return true;
    return false;
}

QStringList FakeSoapServer::Request::paramNames() const
{
    QStringList names;
    for (const auto& p : Params)
        names << p.first;
    return names;
}

// ---------------------------------------------------------------- response

FakeSoapServer::Response FakeSoapServer::Response::result(const QString& text)
{
    Response r;
    r.Text = text;
    return r;
}

FakeSoapServer::Response FakeSoapServer::Response::nilResult()
{
    Response r;
    // What stays Result, its default; answer checks Nil before it would use Text.
    r.Nil = true;
    return r;
}

FakeSoapServer::Response FakeSoapServer::Response::fault(const QString& text)
{
    Response r;
    r.What = Fault;
    r.Text = text;
    return r;
}

FakeSoapServer::Response FakeSoapServer::Response::httpError(int status, const QByteArray& body)
{
    Response r;
    r.What = HttpError;
    r.Status = status;
    r.Bytes = body;
    return r;
}

FakeSoapServer::Response FakeSoapServer::Response::drop()
{
    Response r;
    r.What = Drop;
    return r;
}

FakeSoapServer::Response FakeSoapServer::Response::hang()
{
    Response r;
    r.What = Hang;
    return r;
}

FakeSoapServer::Response FakeSoapServer::Response::raw(const QByteArray& bytes)
{
    Response r;
    r.What = Raw;
    // These bytes go out exactly as given, so they must hold the status line and headers too;
    // headers added by withHeader are not used for this kind.
    r.Bytes = bytes;
    return r;
}

FakeSoapServer::Response& FakeSoapServer::Response::withHeader(const QByteArray& name,
                                                               const QByteArray& value)
{
    // Appends without replacing, so one name can be sent twice, and returns the same object so
    // that calls can be chained.
    Headers.append({name, value});
    return *this;
}

// ---------------------------------------------------------------- server

FakeSoapServer::FakeSoapServer(const QString& nameSpace) : m_nameSpace(nameSpace)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, hence the loop.
        while (QTcpSocket* socket = nextPendingConnection()) {
            // Shared with the readyRead lambda, so the partly received request lives as long as
            // its socket's connection to that lambda.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket,
                    [this, socket, buffer] { serve(socket, *buffer); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // No port is given, so the system picks a free one; hostPort reads it back.
    listen(QHostAddress::LocalHost);
}

void FakeSoapServer::requireProxyCredentials(const QString& user, const QString& password)
{
    // Kept as the whole header value, so answer can compare it byte for byte: user "a" with
    // password "b" becomes "Basic YTpi".
    m_proxyAuthorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

QString FakeSoapServer::url(const QString& path) const
{
    QString p = path;
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return QStringLiteral("http://%1%2").arg(hostPort(), p);
}

QString FakeSoapServer::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

QStringList FakeSoapServer::operations() const
{
    // Requests that were refused for credentials or a wrong SOAPAction are listed as well, because
    // serve records them before answering.
    QStringList ops;
    for (const Request& r : requests)
        ops << r.Operation;
    return ops;
}

int FakeSoapServer::count(const QString& operation) const
{
    return int(operations().count(operation));
}

QByteArray FakeSoapServer::resultEnvelope(const QString& nameSpace, const QString& operation,
                                          const QString& text)
{
    return envelope([&](QXmlStreamWriter& w) {
        // Declared as the default namespace, so the response elements are written without a
        // prefix.
        w.writeDefaultNamespace(nameSpace);
        w.writeStartElement(nameSpace, operation + QStringLiteral("Response"));
        w.writeTextElement(nameSpace, operation + QStringLiteral("Result"), text);
        w.writeEndElement();
    });
}

QByteArray FakeSoapServer::httpReply(int status, const QByteArray& body,
                                     const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    reply += "Content-Type: text/xml; charset=utf-8\r\n";
    // Counts bytes of the encoded body, not characters, so the client knows where the reply ends.
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& h : headers)
        reply += h.first + ": " + h.second + "\r\n";
    reply += "Connection: close\r\n\r\n";
    return reply + body;
}

void FakeSoapServer::serve(QTcpSocket* socket, QByteArray& buffer)
{
    buffer += socket->readAll();
    // A request may arrive in pieces. Until the blank line after the headers is there, the bytes
    // stay in the buffer for the next readyRead.
    const int headerEnd = int(buffer.indexOf("\r\n\r\n"));
    if (headerEnd < 0)
        return;
    Request request;
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes.
    // The value() calls give empty fields when the request line is too short.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = first.value(0);
    request.Target = first.value(1);
    request.ViaProxy = request.Target.startsWith("http://");
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = int(lines[i].indexOf(':'));
        if (colon > 0)
            request.Headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length counts as 0, so such a request is complete after its headers. With
    // headerEnd at 120 and a length of 300, serve waits for 424 bytes: 120, 4 for the blank line,
    // and the body.
    const int length = request.Headers.value("content-length").toInt();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.Body = buffer.mid(headerEnd + 4, length);
    buffer.clear();

    QByteArray action = request.Headers.value("soapaction");
    if (action.startsWith('"') && action.endsWith('"') && action.size() >= 2)
        action = action.mid(1, action.size() - 2);
    request.SoapAction = action;

    QDomDocument doc;
    // Namespace processing must be on, as localName() and namespaceURI() are empty without it. A
    // body that isn't XML leaves Operation empty, so the request is still recorded but gets a
    // fault.
    if (doc.setContent(request.Body, true)) {
        const QDomElement envelope = doc.documentElement();
        // A Header counts only as the envelope's first child. Without one the element is null, its
        // names are empty and the field loop doesn't run.
        const QDomElement header = envelope.firstChildElement().localName() == QLatin1String("Header")
                                       ? envelope.firstChildElement().firstChildElement()
                                       : QDomElement();
        request.HeaderName = header.localName();
        request.HeaderNamespace = header.namespaceURI();
        for (QDomElement f = header.firstChildElement(); !f.isNull(); f = f.nextSiblingElement())
            request.HeaderFields.append({f.localName(), f.text()});
        QDomElement body = envelope.firstChildElement();
        while (!body.isNull() && body.localName() != QLatin1String("Body"))
            body = body.nextSiblingElement();
        const QDomElement operation = body.firstChildElement();
        request.Operation = operation.localName();
        request.Namespace = operation.namespaceURI();
        for (QDomElement p = operation.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
            request.Params.append({p.localName(), p.text()});
    }
    // Namespace and operation are joined with nothing between them, so the namespace must bring
    // its own separator: "urn:x/" and "Add" match the action "urn:x/Add".
    request.ActionMatches = !request.Operation.isEmpty() &&
                            QString::fromUtf8(request.SoapAction) == m_nameSpace + request.Operation &&
                            request.Namespace == m_nameSpace;
    // Recorded before answer runs, so a handler that looks at the list finds its own request last.
    requests.append(request);

    Response::Kind kind = Response::Result;
    const QByteArray reply = answer(request, kind);
    // The socket stays open with nothing written, and is deleted once the client disconnects.
    if (kind == Response::Hang)
        return;
    if (kind == Response::Drop) {
        socket->abort();
        return;
    }
    socket->write(reply);
    // Closes only after the queued reply has been written, unlike abort() above, which discards
    // pending data.
    socket->disconnectFromHost();
}

QByteArray FakeSoapServer::answer(const Request& request, Response::Kind& kind)
{
    // Credentials are checked before the handler is asked. Returning here leaves kind at the
    // caller's Result, so serve writes the 407 like an ordinary reply.
    if (request.ViaProxy && !m_proxyAuthorization.isEmpty() &&
        request.Headers.value("proxy-authorization") != m_proxyAuthorization)
        return httpReply(407, QByteArray(), {{"Proxy-Authenticate", "Basic realm=\"fake\""}});
    Response response;
    // The handler sees only requests whose action matches; without a handler, a matching request
    // gets an empty result.
    if (!request.ActionMatches)
        response = Response::fault(QStringLiteral("SOAPAction does not match the operation"));
    else if (m_handler)
        response = m_handler(request);
    else
        response = Response::result(QString());
    kind = response.What;

    switch (response.What) {
    case Response::Drop:
    case Response::Hang:
        return QByteArray();
    case Response::Raw:
        return response.Bytes;
    case Response::HttpError:
        return httpReply(response.Status, response.Bytes, response.Headers);
    case Response::Fault: {
        const QByteArray body = envelope([&](QXmlStreamWriter& w) {
            w.writeStartElement(kSoapNs, QStringLiteral("Fault"));
            // Written without a namespace, since SOAP 1.1 leaves the children of Fault
            // unqualified.
            w.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("soap:Server"));
            w.writeTextElement(QStringLiteral("faultstring"), response.Text);
            w.writeEndElement();
        });
        return httpReply(500, body, response.Headers);
    }
    case Response::Result:
        break;
    }
    if (response.Nil) {
        // The Result element is present but marked xsi:nil, which lets a client tell nil from the
        // empty text of an ordinary result.
        const QByteArray body = envelope([&](QXmlStreamWriter& w) {
            const QString xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
            w.writeNamespace(xsi, QStringLiteral("xsi"));
            w.writeDefaultNamespace(m_nameSpace);
            w.writeStartElement(m_nameSpace, request.Operation + QStringLiteral("Response"));
            w.writeStartElement(m_nameSpace, request.Operation + QStringLiteral("Result"));
            w.writeAttribute(xsi, QStringLiteral("nil"), QStringLiteral("true"));
            w.writeEndElement();
            w.writeEndElement();
        });
        return httpReply(200, body, response.Headers);
    }
    return httpReply(200, resultEnvelope(m_nameSpace, request.Operation, response.Text), response.Headers);
}
