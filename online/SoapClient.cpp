#include "online/SoapClient.h"

#include "core/vx_WebTools.h"
#include "online/vx_XMLTools.h"

#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

namespace {

const QString kSoapEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
// A fault text longer than this is cut: it is shown in a message box.
constexpr int kMaxFaultText = 1000;

QString notSoapMessage()
{
    return QStringLiteral("服务端的回复不是有效的SOAP报文");
}

// The cookies of all clients of the process in one store, so that a login
// made by one call carries over to the next, on whatever thread it runs.
class TStoreJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::setAllCookies;
};

class TCookieStore
{
public:
    static TCookieStore& Instance()
    {
        static TCookieStore store;
        return store;
    }
    QMutex Lock;
    TStoreJar Jar;
};

class TSharedCookieJar : public QNetworkCookieJar
{
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override
    {
        TCookieStore& s = TCookieStore::Instance();
        QMutexLocker lock(&s.Lock);
        return s.Jar.cookiesForUrl(url);
    }
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookieList, const QUrl& url) override
    {
        TCookieStore& s = TCookieStore::Instance();
        QMutexLocker lock(&s.Lock);
        return s.Jar.setCookiesFromUrl(cookieList, url);
    }
    bool insertCookie(const QNetworkCookie& cookie) override
    {
        TCookieStore& s = TCookieStore::Instance();
        QMutexLocker lock(&s.Lock);
        return s.Jar.insertCookie(cookie);
    }
    bool updateCookie(const QNetworkCookie& cookie) override
    {
        TCookieStore& s = TCookieStore::Instance();
        QMutexLocker lock(&s.Lock);
        return s.Jar.updateCookie(cookie);
    }
    bool deleteCookie(const QNetworkCookie& cookie) override
    {
        TCookieStore& s = TCookieStore::Instance();
        QMutexLocker lock(&s.Lock);
        return s.Jar.deleteCookie(cookie);
    }
};

QNetworkProxy proxyOf(const TSoapProxy& e)
{
    const QString address = e.Address.trimmed();
    if (!e.Use || address.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QUrl url(address.contains(QLatin1String("://")) ? address : QStringLiteral("http://") + address);
    if (!url.isValid() || url.host().isEmpty())
        throw ESoapCallError(QStringLiteral("代理服务器地址无效：") + address);
    return QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), quint16(url.port(80)), e.UserName, e.Password);
}

} // namespace

QByteArray TSoapClient::SoapAction(const QString& nameSpace, const QString& operation)
{
    return '"' + (nameSpace + operation).toUtf8() + '"';
}

QByteArray TSoapClient::BuildEnvelope(const QString& nameSpace, const QString& operation,
                                      const QList<TSoapParam>& params)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    w.writeStartDocument();
    w.writeNamespace(kXsiNs, QStringLiteral("xsi"));
    w.writeNamespace(kXsdNs, QStringLiteral("xsd"));
    w.writeNamespace(kSoapEnvelopeNs, QStringLiteral("soap"));
    w.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Body"));
    w.writeDefaultNamespace(nameSpace);
    w.writeStartElement(nameSpace, operation);
    for (const TSoapParam& p : params)
        w.writeTextElement(nameSpace, p.Name, p.Value);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return body;
}

QString TSoapClient::ParseReply(const QByteArray& body, const QString& operation)
{
    // One pass over the reply, which may be large: the envelope, its first
    // Body, the Body's first element and in it the first result (or fault
    // text) element, each as a document of the reply would answer them.
    enum class Content
    {
        Other,
        Fault,
        Response
    };
    const QString responseName = operation + QLatin1String("Response");
    const QString resultName = operation + QLatin1String("Result");
    QXmlStreamReader reader(body);
    int depth = 0;
    bool envelope = false;
    bool bodySeen = false, inBody = false;
    bool contentSeen = false, inContent = false;
    Content content = Content::Other;
    bool targetSeen = false, inTarget = false, nil = false;
    QString text;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = reader.name();
            const bool soap = reader.namespaceUri() == kSoapEnvelopeNs;
            if (depth == 1) {
                envelope = soap && name == QLatin1String("Envelope");
            } else if (depth == 2 && envelope && !bodySeen && soap && name == QLatin1String("Body")) {
                bodySeen = inBody = true;
            } else if (depth == 3 && inBody && !contentSeen) {
                contentSeen = inContent = true;
                content = soap && name == QLatin1String("Fault") ? Content::Fault
                          : name == responseName                 ? Content::Response
                                                                 : Content::Other;
            } else if (depth == 4 && inContent && !targetSeen && content != Content::Other &&
                       name == (content == Content::Fault ? QStringLiteral("faultstring") : resultName)) {
                targetSeen = inTarget = true;
                nil = reader.attributes().value(kXsiNs, QLatin1String("nil")) == QLatin1String("true");
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth == 4)
                inTarget = false;
            else if (depth == 3)
                inContent = false;
            else if (depth == 2)
                inBody = false;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (inTarget && Tvx_XMLTools::IsDocumentText(reader))
                text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !envelope || !contentSeen)
        throw ESoapCallError(notSoapMessage());
    if (content == Content::Fault) {
        text = text.trimmed();
        if (text.isEmpty())
            text = QStringLiteral("服务端处理请求时出错");
        throw ESoapCallError(text.left(kMaxFaultText));
    }
    if (content != Content::Response)
        throw ESoapCallError(notSoapMessage());
    if (!targetSeen || nil)
        return QString();
    return text;
}

QString TSoapClient::Call(const QString& operation, const QList<TSoapParam>& params) const
{
    const QUrl url(m_endpoint.Url.trimmed());
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw ESoapCallError(QStringLiteral("服务端地址无效：") + m_endpoint.Url);

    QNetworkAccessManager http;
    http.setCookieJar(new TSharedCookieJar);
    http.setProxy(proxyOf(m_endpoint.Proxy));
    // A redirected call would go elsewhere than configured: it fails instead.
    http.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    request.setRawHeader(QByteArrayLiteral("SOAPAction"), SoapAction(m_endpoint.Namespace, operation));
    if (m_endpoint.ReceiveTimeoutMs > 0)
        request.setTransferTimeout(m_endpoint.ReceiveTimeoutMs);

    const QByteArray body = BuildEnvelope(m_endpoint.Namespace, operation, params);
    std::unique_ptr<QNetworkReply> reply(http.post(request, body));
    Tvx_WebTools::CapReply(reply.get(), MaxReplyBytes);
    bool sent = false;
    bool sendTimedOut = false;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, [&](qint64 done, qint64 total) {
        if (total > 0 && done >= total)
            sent = true;
    });
    QTimer sendTimer;
    if (m_endpoint.SendTimeoutMs > 0) {
        sendTimer.setSingleShot(true);
        QObject::connect(&sendTimer, &QTimer::timeout, &loop, [&] {
            if (!sent && !reply->isFinished()) {
                sendTimedOut = true;
                reply->abort();
            }
        });
        sendTimer.start(m_endpoint.SendTimeoutMs);
    }
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    sendTimer.stop();

    if (Tvx_WebTools::ReplyTooLarge(reply.get()))
        throw ESoapCallError(QStringLiteral("服务端的回复过大"));
    const QNetworkReply::NetworkError error = reply->error();
    if (sendTimedOut || error == QNetworkReply::TimeoutError ||
        (error == QNetworkReply::OperationCanceledError && m_endpoint.ReceiveTimeoutMs > 0))
        throw ESoapCallError(QStringLiteral("访问服务端超时"));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status <= 0)
        throw ESoapCallError(QStringLiteral("无法访问服务端：") + reply->errorString());
    const QByteArray answer = reply->readAll();
    if (status < 200 || status > 299) {
        // A SOAP fault comes with an HTTP error; its text says more.
        try {
            ParseReply(answer, operation);
        } catch (const ESoapCallError& fault) {
            if (fault.message() != notSoapMessage())
                throw;
        }
        throw ESoapCallError(
            QStringLiteral("服务端返回了错误：HTTP %1 %2")
                .arg(status)
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    }
    return ParseReply(answer, operation);
}

bool TSoapClient::CallBoolean(const QString& operation, const QList<TSoapParam>& params) const
{
    const QString text = Call(operation, params).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    throw ESoapCallError(notSoapMessage());
}

void TSoapClient::ClearCookies()
{
    TCookieStore& s = TCookieStore::Instance();
    QMutexLocker lock(&s.Lock);
    s.Jar.setAllCookies({});
}
