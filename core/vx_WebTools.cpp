/*
 * Fetches XML over HTTP with a bound on the answer's size, and builds server addresses and
 * messages. GetXmlDocument starts the request, has CapReply watch it, waits in a local event loop
 * and parses the body only after the size and error checks. CapReply and ReplyTooLarge share one
 * dynamic property on the reply, so the refusal travels with the reply itself.
 */
#include "core/vx_WebTools.h"

#include "core/Errors.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

QDomDocument Tvx_WebTools::GetXmlDocument(QNetworkAccessManager& http, const QString& url)
{
    QNetworkRequest request{QUrl(url)};
    std::unique_ptr<QNetworkReply> reply(http.get(request));
    CapReply(reply.get(), MaxAnswerBytes);
    // A reply that has already finished sends no further finished signal, so waiting for one would
    // never end.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Asked before the general error: an aborted reply also carries an error, whose text would
    // hide the real reason.
    if (ReplyTooLarge(reply.get()))
        RaiseError(TooLargeText());
    if (reply->error() != QNetworkReply::NoError)
        RaiseError(reply->errorString());
    const QByteArray body = reply->readAll();
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(body, &message, &line, &column))
        RaiseError(QStringLiteral("%1 (%2:%3)").arg(message).arg(line).arg(column));
    return doc;
}

namespace {

const char* const kTooLarge = "korvaneReplyTooLarge";

} // namespace

void Tvx_WebTools::CapReply(QNetworkReply* reply, qint64 maxBytes)
{
    const auto refuse = [reply, maxBytes](qint64 size) {
        if (size > maxBytes && !ReplyTooLarge(reply)) {
            // Marked before abort(), which emits finished, so handlers of that signal already see
            // the mark.
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            refuse(announced);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [refuse](qint64 received, qint64) { refuse(received); });
}

bool Tvx_WebTools::ReplyTooLarge(const QNetworkReply* reply)
{
    return reply->property(kTooLarge).toBool();
}

QString Tvx_WebTools::TooLargeText()
{
    return QStringLiteral("服务器返回的数据过大");
}

QString Tvx_WebTools::JoinUrl(const QString& baseUrl, const QString& path)
{
    // "a/" and "/b" give "a/b"; an empty path gives "a/".
    QString base = baseUrl;
    QString tail = path;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    return base + QLatin1Char('/') + tail;
}

QString Tvx_WebTools::UnreachableText(const QString& lead, const QString& url, const QString& cause,
                                      const QString& setting)
{
    QString host = QUrl(url).host();
    if (host.isEmpty())
        host = url.trimmed().isEmpty() ? QStringLiteral("（未设置）") : url.trimmed();
    // The three-text arg() replaces in one pass, so a "%1" inside the cause stays as it is.
    return lead + QStringLiteral("服务器 %1 没有应答（%2）。\n请检查本机的网络连接，以及 config.ini 中 %3 "
                                 "设置的服务器地址。")
                      .arg(host, cause, setting);
}
