#pragma once

#include <QDomDocument>
#include <QString>

class QNetworkAccessManager;

// HTTP and URL helpers of the web-service and image-server clients.
class Tvx_WebTools
{
public:
    Tvx_WebTools() = delete;

    // Performs an HTTP GET of the URL into memory (waiting for the answer)
    // and returns the answer loaded as an XML document, its encoding taken
    // from the document itself. Transport and HTTP errors, and an answer that
    // is not XML, throw EKorvaneError with their message. TLS certificate
    // checks stay as the client has them (on by default).
    static QDomDocument GetXmlDocument(QNetworkAccessManager& http, const QString& url);
    // One trailing '/' dropped from the base and one leading '/' from the
    // path (an empty part is not changed), joined by "/".
    static QString JoinUrl(const QString& baseUrl, const QString& path);
};
