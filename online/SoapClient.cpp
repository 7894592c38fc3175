/*
 * Calls SOAP operations over HTTP and hands back the text of the result element. Call builds the
 * envelope, posts it, waits in a local event loop under send and receive timeouts, and passes the
 * answer to ParseReply; CallBoolean reads that text as a truth value. ParseReply works through
 * walkReply, which records what a reply contains, and finishReply, which turns that record into a
 * text or an exception. Cookies live in one store for the whole process, guarded by a mutex,
 * because each call creates its own network manager.
 */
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

// Replies are matched on this namespace and the local name, so whichever prefix a server chooses
// makes no difference.
const QString kSoapEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
// A fault text longer than this is cut: it is shown in a message box.
constexpr int kMaxFaultText = 1000;

// Call also compares messages with this text to tell an unreadable answer from a real fault, so
// both uses must share this one wording.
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

// Jar may only be touched while Lock is held. The two are kept together so that every user can
// follow that rule.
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

// Holds no cookies itself; each override forwards to the shared store under its lock. A network
// manager takes ownership of its jar, so every call gets a fresh one of these and the store
// outlives them all.
class TSharedCookieJar : public QNetworkCookieJar
{
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override
    {
        TCookieStore& s = TCookieStore::Instance();
        QMutexLocker lock(&s.Lock);
        return s.Jar.cookiesForUrl(url);
    }
    // The base implementation goes on to insert the cookies one by one, but on the store's own
    // jar, not on this object. The mutex is therefore not locked a second time.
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

// Other stands for a first Body element that is neither a SOAP fault nor the expected response;
// finishReply rejects it.
enum class ReplyContent
{
    Other,
    Fault,
    Response
};

// What one pass over a reply found: the envelope, its first Body, the
// Body's first element and in it the first result (or fault text) element,
// each as a document of the reply would answer them.
struct ReplyWalk
{
    bool Failed = false; // not well-formed
    bool Envelope = false;
    bool ContentSeen = false;
    ReplyContent Kind = ReplyContent::Other;
    bool TargetSeen = false;
    bool Nil = false;
    QString Text;             // of the target element
    qsizetype TargetEnd = -1; // the character just after the target's start tag
    bool Doctype = false;
    QString Encoding;
};

// With stopAtTarget the pass ends at the target's start tag.
ReplyWalk walkReply(const QByteArray& body, const QString& operation, bool stopAtTarget)
{
    const QString responseName = operation + QLatin1String("Response");
    const QString resultName = operation + QLatin1String("Result");
    ReplyWalk w;
    // A reader given the whole reply at once decodes all of it before the
    // first token; the pass that stops early is given the reply in chunks.
    QXmlStreamReader reader;
    // Count of bytes already handed to the reader. The early-stopping pass gets 4096 at a time, so
    // a huge result isn't decoded just to find where it starts.
    qsizetype given = 0;
    auto give = [&] {
        const qsizetype chunk =
            stopAtTarget ? qMin(qsizetype(4096), body.size() - given) : body.size() - given;
        if (chunk <= 0)
            return false;
        reader.addData(body.sliced(given, chunk));
        given += chunk;
        return true;
    };
    give();
    int depth = 0;
    bool bodySeen = false, inBody = false, inContent = false, inTarget = false;
    // Running out of data is an error the reader recovers from once more is added. The loop goes
    // on while give has another chunk; when it has none, the error stays and the reply counts as
    // failed.
    while (!reader.atEnd() || (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && give())) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            w.Encoding = reader.documentEncoding().toString();
            break;
        case QXmlStreamReader::DTD:
            w.Doctype = true;
            break;
        case QXmlStreamReader::StartElement: {
            // Depth tells the levels apart: Envelope is 1, Body 2, the response or fault 3, the
            // result or fault text 4. An element of the right name at another depth is ignored.
            ++depth;
            const QStringView name = reader.name();
            const bool soap = reader.namespaceUri() == kSoapEnvelopeNs;
            if (depth == 1) {
                w.Envelope = soap && name == QLatin1String("Envelope");
            } else if (depth == 2 && w.Envelope && !bodySeen && soap && name == QLatin1String("Body")) {
                bodySeen = inBody = true;
            } else if (depth == 3 && inBody && !w.ContentSeen) {
                // Only the first element in the first Body is judged; the flags keep later
                // siblings from replacing it.
                w.ContentSeen = inContent = true;
                w.Kind = soap && name == QLatin1String("Fault") ? ReplyContent::Fault
                         : name == responseName                 ? ReplyContent::Response
                                                                : ReplyContent::Other;
            } else if (depth == 4 && inContent && !w.TargetSeen && w.Kind != ReplyContent::Other &&
                       name == (w.Kind == ReplyContent::Fault ? QStringLiteral("faultstring") : resultName)) {
                w.TargetSeen = inTarget = true;
                w.Nil = reader.attributes().value(kXsiNs, QLatin1String("nil")) == QLatin1String("true");
                w.TargetEnd = qsizetype(reader.characterOffset());
                // Nothing behind this tag has been checked yet, so a caller that stops here needs
                // a second pass to learn whether the reply is well-formed.
                if (stopAtTarget)
                    return w;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // Depth still holds the level of the element being closed, so the flags are cleared
            // before it is lowered.
            if (depth == 4)
                inTarget = false;
            else if (depth == 3)
                inContent = false;
            else if (depth == 2)
                inBody = false;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // The flag stays set inside child elements of the target, so their text is gathered
            // too.
            if (inTarget && Tvx_XMLTools::IsDocumentText(reader))
                w.Text += reader.text();
            break;
        default:
            break;
        }
    }
    w.Failed = reader.hasError();
    return w;
}

// The result text of a whole pass, or the call's error.
QString finishReply(const ReplyWalk& w)
{
    // Form is checked before the fault, so a fault text from a broken document is not shown.
    if (w.Failed || !w.Envelope || !w.ContentSeen)
        throw ESoapCallError(notSoapMessage());
    if (w.Kind == ReplyContent::Fault) {
        QString text = w.Text.trimmed();
        if (text.isEmpty())
            text = QStringLiteral("服务端处理请求时出错");
        throw ESoapCallError(text.left(kMaxFaultText));
    }
    if (w.Kind != ReplyContent::Response)
        throw ESoapCallError(notSoapMessage());
    // A missing or nil result is an empty text, not an error.
    if (!w.TargetSeen || w.Nil)
        return QString();
    return w.Text;
}

// Printable ASCII and line ends only: its characters are its bytes.
bool plainAscii(QByteArrayView bytes)
{
    // A carriage return is refused because XML reads CR LF as a single line end, which would make
    // character and byte positions differ.
    for (const char c : bytes) {
        const auto u = uchar(c);
        if ((u < 0x20 && u != '\t' && u != '\n') || u > 0x7e)
            return false;
    }
    return true;
}

bool xmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The text of a run of character data in UTF-8: the five named entities
// and character references resolved. False for anything a plain run does not
// hold (another entity, a bad reference, a control character, a carriage
// return, "]]>", bytes that are not UTF-8).
bool unescapeRun(QByteArrayView run, QString* out)
{
    // Straight into the text: a reference or a UTF-8 sequence is never
    // shorter than what it stands for in UTF-16.
    QString text(run.size(), Qt::Uninitialized);
    // Writes the output in step with the input: "a&lt;b" takes 6 bytes and yields 3 characters,
    // and the spare room is cut off at the end.
    QChar* w = text.data();
    const char* p = run.data();
    const qsizetype n = run.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        const auto u = uchar(c);
        if (u >= 0x20 && u < 0x80 && c != '&' && c != ']') {
            *w++ = QLatin1Char(c);
        } else if (u >= 0x80) {
            // Takes all neighbouring non-ASCII bytes together, so a multi-byte sequence is never
            // decoded in halves.
            qsizetype end = i + 1;
            while (end < n && uchar(p[end]) >= 0x80)
                ++end;
            const QString decoded = QString::fromUtf8(p + i, end - i);
            // Bytes that are not UTF-8 read as U+FFFD; that and the two
            // non-characters go the long way.
            for (const QChar ch : decoded) {
                // A genuine U+FFFD in the text can't be told from a decoding failure here, so it
                // is refused as well.
                if (ch.unicode() >= 0xFFFD)
                    return false;
                *w++ = ch;
            }
            i = end - 1;
        } else if (c == '&') {
            // The longest reference a plain run holds is "&#x10FFFF;".
            const qsizetype found = run.sliced(i + 1, qMin(qsizetype(9), n - i - 1)).indexOf(';');
            if (found < 0)
                return false;
            const qsizetype semi = i + 1 + found;
            const QByteArrayView name = run.sliced(i + 1, found);
            if (name == "lt") {
                *w++ = QLatin1Char('<');
            } else if (name == "gt") {
                *w++ = QLatin1Char('>');
            } else if (name == "amp") {
                *w++ = QLatin1Char('&');
            } else if (name == "quot") {
                *w++ = QLatin1Char('"');
            } else if (name == "apos") {
                *w++ = QLatin1Char('\'');
            } else if (name.size() >= 2 && name[0] == '#') {
                const bool hex = name[1] == 'x';
                const QByteArrayView digits = name.sliced(hex ? 2 : 1);
                if (digits.isEmpty())
                    return false;
                char32_t code = 0;
                for (const char d : digits) {
                    int v = -1;
                    if (d >= '0' && d <= '9')
                        v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        v = d - 'A' + 10;
                    if (v < 0)
                        return false;
                    // For "&#x41;" the digits give 4 * 16 + 1 = 65, the letter A.
                    code = code * (hex ? 16 : 10) + char32_t(v);
                    // Tested after each digit, so the value is stopped long before it could
                    // overflow 32 bits.
                    if (code > 0x10FFFF)
                        return false;
                }
                // Refuses references XML doesn't allow, such as 0 or half of a surrogate pair. A
                // referenced carriage return is allowed, unlike a raw one.
                if (!xmlChar(code))
                    return false;
                // Code points above U+FFFF need two UTF-16 units: U+1F600 becomes D83D DE00.
                if (QChar::requiresSurrogates(code)) {
                    *w++ = QChar(QChar::highSurrogate(code));
                    *w++ = QChar(QChar::lowSurrogate(code));
                } else {
                    *w++ = QChar(char16_t(code));
                }
            } else {
                return false;
            }
            // Stops on the semicolon; the loop's own increment then moves past it.
            i = semi;
        } else if (c == ']') {
            if (i + 2 < n && p[i + 1] == ']' && p[i + 2] == '>')
                return false;
            *w++ = QLatin1Char(c);
        } else if (c == '\t' || c == '\n') {
            *w++ = QLatin1Char(c);
        } else {
            return false; // other control characters, and a carriage return
        }
    }
    // The output is filled only now, so a refused run leaves the caller's text untouched.
    text.truncate(w - text.constData());
    *out = std::move(text);
    return true;
}

QNetworkProxy proxyOf(const TSoapProxy& e)
{
    const QString address = e.Address.trimmed();
    // NoProxy is set explicitly, which keeps a proxy configured for the whole application from
    // applying to these calls.
    if (!e.Use || address.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // Without a scheme, "proxyhost:8080" would be read as scheme "proxyhost". With the prefix it
    // gives that host and port 8080; a missing port becomes 80.
    const QUrl url(address.contains(QLatin1String("://")) ? address : QStringLiteral("http://") + address);
    if (!url.isValid() || url.host().isEmpty())
        throw ESoapCallError(QStringLiteral("代理服务器地址无效：") + address);
    return QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), quint16(url.port(80)), e.UserName, e.Password);
}

} // namespace

// Namespace and operation are joined with nothing between them, so the namespace must bring its
// own closing separator. The quotes are part of the header value.
QByteArray TSoapClient::SoapAction(const QString& nameSpace, const QString& operation)
{
    return '"' + (nameSpace + operation).toUtf8() + '"';
}

QByteArray TSoapClient::BuildEnvelope(const QString& nameSpace, const QString& operation,
                                      const QList<TSoapParam>& params, const TSoapHeaderBlock& header)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    w.writeStartDocument();
    // Declarations written before the first element go onto that element, so the three prefixes
    // sit on Envelope.
    w.writeNamespace(kXsiNs, QStringLiteral("xsi"));
    w.writeNamespace(kXsdNs, QStringLiteral("xsd"));
    w.writeNamespace(kSoapEnvelopeNs, QStringLiteral("soap"));
    w.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Envelope"));
    if (!header.Name.isEmpty()) {
        w.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Header"));
        // Goes onto the open Header tag, whose own name keeps its soap prefix; the block and its
        // fields are then written without one.
        w.writeDefaultNamespace(nameSpace);
        w.writeStartElement(nameSpace, header.Name);
        for (const TSoapParam& f : header.Fields)
            w.writeTextElement(nameSpace, f.Name, f.Value);
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeStartElement(kSoapEnvelopeNs, QStringLiteral("Body"));
    // Declared again because the earlier declaration ended with Header, and is absent altogether
    // when there is no header block.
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
    // A large result comes as one run of escaped text right after the
    // result's start tag. That run is read here directly, and the reader
    // goes over the reply without it; a run with anything unusual in it is
    // left to the reader.
    const ReplyWalk head = walkReply(body, operation, true);
    const qsizetype at = head.TargetEnd;
    // The byte position can be used only if characters and bytes agree up to it, hence the ASCII
    // and encoding tests. A document type could define entities of its own, and "/>" means the
    // element has no text at all.
    if (!head.Failed && head.Kind == ReplyContent::Response && head.TargetSeen && !head.Doctype &&
        (head.Encoding.isEmpty() ||
         head.Encoding.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0) &&
        at >= 2 && at <= body.size() && body.at(at - 1) == '>' && body.at(at - 2) != '/' &&
        plainAscii(QByteArrayView(body).first(at))) {
        // For a result holding "a&lt;b" the run is those 6 bytes, decoded to "a<b". The reader
        // then sees the reply with an empty result element.
        const qsizetype end = body.indexOf('<', at);
        QString run;
        if (end > at && unescapeRun(QByteArrayView(body).sliced(at, end - at), &run)) {
            // This pass still reads everything behind the run, so a reply cut off or malformed
            // later on raises as it would without the shortcut.
            const ReplyWalk rest = walkReply(body.left(at) + body.sliced(end), operation, false);
            QString text = finishReply(rest);
            if (rest.Nil || rest.Kind != ReplyContent::Response || !rest.TargetSeen)
                return text;
            // A run of nothing but white space is dropped.
            if (QStringView(run).trimmed().isEmpty())
                return text;
            // Text the reader still collected comes after the run, for instance from behind a
            // comment, so it is appended in document order.
            return text.isEmpty() ? run : run + text;
        }
    }
    return finishReply(walkReply(body, operation, false));
}

QString TSoapClient::Call(const QString& operation, const QList<TSoapParam>& params) const
{
    const QUrl url(m_endpoint.Url.trimmed());
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw ESoapCallError(QStringLiteral("服务端地址无效：") + m_endpoint.Url);

    QNetworkAccessManager http;
    // The manager owns and deletes the jar; the cookies stay in the shared store.
    http.setCookieJar(new TSharedCookieJar);
    http.setProxy(proxyOf(m_endpoint.Proxy));
    // A redirected call would go elsewhere than configured: it fails instead.
    http.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    request.setRawHeader(QByteArrayLiteral("SOAPAction"), SoapAction(m_endpoint.Namespace, operation));
    // Qt aborts a transfer that moves no data for this long. With 0 or less no such limit is set.
    if (m_endpoint.ReceiveTimeoutMs > 0)
        request.setTransferTimeout(m_endpoint.ReceiveTimeoutMs);

    const QByteArray body = BuildEnvelope(m_endpoint.Namespace, operation, params, m_header);
    // Declared after the manager, so the reply is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(http.post(request, body));
    Tvx_WebTools::CapReply(reply.get(), MaxReplyBytes);
    bool sent = false;
    bool sendTimedOut = false;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, [&](qint64 done, qint64 total) {
        // Progress can be reported with a total of 0 or an unknown one, which must not count as
        // sent.
        if (total > 0 && done >= total)
            sent = true;
    });
    QTimer sendTimer;
    if (m_endpoint.SendTimeoutMs > 0) {
        sendTimer.setSingleShot(true);
        // This limit covers everything up to the last byte of the request, connecting included.
        // Once the request is out, the timer does nothing and only the receive timeout applies.
        QObject::connect(&sendTimer, &QTimer::timeout, &loop, [&] {
            if (!sent && !reply->isFinished()) {
                sendTimedOut = true;
                reply->abort();
            }
        });
        sendTimer.start(m_endpoint.SendTimeoutMs);
    }
    // If the reply were already finished, its signal would be past and the loop would never quit.
    // User input is held back while waiting, so no click can start something else in the middle of
    // a call.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    sendTimer.stop();

    // Tested ahead of the error codes, so an oversized reply gets its own message whatever error
    // it carries.
    if (Tvx_WebTools::ReplyTooLarge(reply.get()))
        throw ESoapCallError(QStringLiteral("服务端的回复过大"));
    const QNetworkReply::NetworkError error = reply->error();
    // An expired transfer timeout may show up as a cancelled operation, so with a receive timeout
    // set that counts as a timeout too.
    if (sendTimedOut || error == QNetworkReply::TimeoutError ||
        (error == QNetworkReply::OperationCanceledError && m_endpoint.ReceiveTimeoutMs > 0))
        throw ESoapTransportError(QStringLiteral("访问服务端超时"), true);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without a status no HTTP answer arrived at all, for example when the host couldn't be
    // reached.
    if (status <= 0)
        throw ESoapTransportError(QStringLiteral("无法访问服务端：") + reply->errorString(), false);
    const QByteArray answer = reply->readAll();
    // Redirects end here as well, since they aren't followed.
    if (status < 200 || status > 299) {
        // A SOAP fault comes with an HTTP error; its text says more.
        try {
            ParseReply(answer, operation);
        } catch (const ESoapCallError& fault) {
            // A fault text is passed on. An HTML page behind a 502, say, only yields the general
            // message, and the HTTP status is raised instead.
            if (fault.message() != notSoapMessage())
                throw;
        }
        throw ESoapTransportError(
            QStringLiteral("服务端返回了错误：HTTP %1 %2")
                .arg(status)
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()),
            false, true);
    }
    return ParseReply(answer, operation);
}

// An empty result, which Call returns for a missing or nil element, is neither value and raises.
bool TSoapClient::CallBoolean(const QString& operation, const QList<TSoapParam>& params) const
{
    const QString text = Call(operation, params).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    throw ESoapCallError(notSoapMessage());
}

// Ends the sessions of every client in the process, not just one. A reply that arrives later can
// store cookies again.
void TSoapClient::ClearCookies()
{
    TCookieStore& s = TCookieStore::Instance();
    QMutexLocker lock(&s.Lock);
    s.Jar.setAllCookies({});
}
