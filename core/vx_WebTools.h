#pragma once

#include <QDomDocument>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// HTTP and URL helpers of the web-service and image-server clients.
class Tvx_WebTools
{
public:
    Tvx_WebTools() = delete;

    // The largest answer of a web service that GetXmlDocument takes.
    static constexpr qint64 MaxAnswerBytes = 32 * 1024 * 1024;

    // Performs an HTTP GET of the URL into memory (waiting for the answer)
    // and returns the answer loaded as an XML document, its encoding taken
    // from the document itself. Transport and HTTP errors, an answer larger
    // than MaxAnswerBytes and an answer that is not XML throw EKorvaneError
    // with their message. TLS certificate checks stay as the client has them
    // (on by default).
    static QDomDocument GetXmlDocument(QNetworkAccessManager& http, const QString& url);

    // Bounds the body of a reply that has not ended yet: once its announced
    // length or what has arrived passes maxBytes, the reply is aborted (it
    // then ends with an error and holds no more than about maxBytes), and
    // ReplyTooLarge answers true for it. Set up right after the request.
    static void CapReply(QNetworkReply* reply, qint64 maxBytes);
    static bool ReplyTooLarge(const QNetworkReply* reply);
    // The message of an answer refused for its size.
    static QString TooLargeText();
    // One trailing '/' dropped from the base and one leading '/' from the
    // path (an empty part is not changed), joined by "/".
    static QString JoinUrl(const QString& baseUrl, const QString& path);
    // The message when a server does not answer: the lead (what failed), the
    // server's host (the address as written when it names no host) with the
    // cause, and the config.ini setting that holds the address, e.g.
    // "[Online] OnlineSiteUrl".
    static QString UnreachableText(const QString& lead, const QString& url, const QString& cause,
                                   const QString& setting);
};
