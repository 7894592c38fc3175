#pragma once

#include "core/Errors.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A SOAP 1.1 client of the maker's web services: document style, the
// operation and its parameters as elements in the one namespace of the
// services, UTF-8 body and headers, SOAPAction = namespace + operation name.
// Every call runs to its end on the calling thread (any thread: each call
// has an HTTP client of its own); the services' login cookies are kept in
// one store for the whole process. TLS certificate checks stay on for https
// addresses. Nothing of a request or a reply is written to a log.

// The HTTP proxy of the calls, used when the flag is on and the address
// (host[:port], also with "http://" in front) is not blank.
struct TSoapProxy
{
    bool Use = false;
    QString Address;
    QString UserName;
    QString Password;
};

// Where and how a service is called.
struct TSoapEndpoint
{
    QString Url;       // the service's address (.asmx)
    QString Namespace; // the services' XML namespace
    TSoapProxy Proxy;
    // The request must be sent within SendTimeoutMs (0: no limit); a reply
    // that stays silent for ReceiveTimeoutMs fails the call (0: no limit).
    int SendTimeoutMs = 0;
    int ReceiveTimeoutMs = 60000;
};

// One parameter element: its name and its text (numbers and flags in their
// XML Schema form).
struct TSoapParam
{
    QString Name;
    QString Value;

    static TSoapParam Text(const QString& name, const QString& value) { return {name, value}; }
    static TSoapParam Integer(const QString& name, int value) { return {name, QString::number(value)}; }
    static TSoapParam Boolean(const QString& name, bool value)
    {
        return {name, value ? QStringLiteral("true") : QStringLiteral("false")};
    }
};

// A SOAP header block sent with the calls of a client: its element and
// fields, in the services' namespace (in the envelope's Header).
struct TSoapHeaderBlock
{
    QString Name;
    QList<TSoapParam> Fields;
};

// A call that did not come back with a result: the service could not be
// reached, answered an HTTP error or a SOAP fault (the message is the
// fault's text), or answered something that is not a SOAP reply.
class ESoapCallError : public EKorvaneError
{
public:
    using EKorvaneError::EKorvaneError;
};

// The part of those failures where no SOAP answer came at all: the service
// could not be reached, did not answer in time, or answered an HTTP error
// without a fault.
class ESoapTransportError : public ESoapCallError
{
public:
    ESoapTransportError(const QString& message, bool timedOut, bool answered = false)
        : ESoapCallError(message), m_timedOut(timedOut), m_answered(answered)
    {}
    bool TimedOut() const { return m_timedOut; }
    // Whether the service's host answered at all (an HTTP error); false
    // when it could not be reached or did not answer in time.
    bool Answered() const { return m_answered; }

private:
    bool m_timedOut;
    bool m_answered;
};

class TSoapClient
{
public:
    explicit TSoapClient(TSoapEndpoint endpoint) : m_endpoint(std::move(endpoint)) {}

    const TSoapEndpoint& Endpoint() const { return m_endpoint; }
    void SetEndpoint(const TSoapEndpoint& endpoint) { m_endpoint = endpoint; }
    // The header block every call of this client sends from now on; a block
    // without a name sends none (the start).
    void SetHeader(const TSoapHeaderBlock& header) { m_header = header; }
    const TSoapHeaderBlock& Header() const { return m_header; }

    // Calls the operation and answers the text of its result element
    // (<operation>Result; empty when the reply has none or it is nil).
    // Throws ESoapCallError.
    QString Call(const QString& operation, const QList<TSoapParam>& params) const;
    // The same for an operation whose result is a Boolean.
    bool CallBoolean(const QString& operation, const QList<TSoapParam>& params) const;

    // The request envelope of a call, with the header block when it has a
    // name.
    static QByteArray BuildEnvelope(const QString& nameSpace, const QString& operation,
                                    const QList<TSoapParam>& params, const TSoapHeaderBlock& header = {});
    // The result text of a reply envelope; a fault or a reply that is not a
    // SOAP envelope throws ESoapCallError.
    static QString ParseReply(const QByteArray& body, const QString& operation);
    // The SOAPAction header value of an operation (quoted).
    static QByteArray SoapAction(const QString& nameSpace, const QString& operation);

    // The largest reply taken; a longer one fails the call.
    static constexpr qint64 MaxReplyBytes = 32 * 1024 * 1024;
    // Forgets every cookie of the process-wide store (a new run).
    static void ClearCookies();

private:
    TSoapEndpoint m_endpoint;
    TSoapHeaderBlock m_header;
};
