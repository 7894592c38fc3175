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
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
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

QString Tvx_WebTools::JoinUrl(const QString& baseUrl, const QString& path)
{
    QString base = baseUrl;
    QString tail = path;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    return base + QLatin1Char('/') + tail;
}
