/*
 * Fetches a small text over HTTP or HTTPS, takes the first version number from it and compares
 * that with the running program's version. A local event loop turns the asynchronous request into
 * a blocking call, so other events are still handled during the wait. A text without a version is
 * reported to DMSys just like no update, but the caller gets BadFile. The version found is kept
 * until the next check clears it.
 */
#include "shell/OnlineUpgrader.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/vx_WebTools.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

TOnlineUpgrader::TOnlineUpgrader(QObject* parent) : QObject(parent), m_net(new QNetworkAccessManager(this)) {}

QString TOnlineUpgrader::VersionOf(const QByteArray& infoFile)
{
    // One to four number groups must fill the rest of the line: "Version=2.10" gives "2.10", while
    // "Version=2.10b" is passed over.
    static const QRegularExpression re(QStringLiteral("^\\s*Version\\s*=\\s*(\\d+(?:\\.\\d+){0,3})\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromUtf8(infoFile));
    return m.hasMatch() ? m.captured(1) : QString();
}

int TOnlineUpgrader::CompareVersions(const QString& a, const QString& b)
{
    const QStringList x = a.split(QLatin1Char('.'));
    const QStringList y = b.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const int p = i < x.size() ? x[i].toInt() : 0;
        const int q = i < y.size() ? y[i].toInt() : 0;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

QString TOnlineUpgrader::NewVersionMessage(const QString& version)
{
    return QStringLiteral("发现新版本 %1，请到公司网站下载后安装。").arg(version);
}

TOnlineUpgrader::Result TOnlineUpgrader::CheckForUpdate(int timeoutMs)
{
    m_newVersion.clear();
    const QString address = TDMSys::ReadIniString(TDMSys::GetConfigFileName(), QStringLiteral("Online"),
                                                  QStringLiteral("InfoFileURL"), QString());
    const QUrl url(address.trimmed());
    const bool allowed =
        url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    QByteArray body;
    bool reached = false;
    QString cause = address.trimmed().isEmpty() ? QStringLiteral("没有设置地址")
                                                : QStringLiteral("地址不是 http 或 https 地址");
    if (allowed) {
        QNetworkRequest request(url);
        request.setTransferTimeout(timeoutMs);
        QNetworkReply* reply = m_net->get(request);
        Tvx_WebTools::CapReply(reply, MaxInfoFileBytes);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The transfer time-out starts again whenever data moves, so this timer caps the whole
        // wait; a reply still unfinished then counts as timed out.
        QTimer::singleShot(timeoutMs + 500, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        // Tested before the error code, so an oversized answer counts as reached with an empty
        // body and not as an unreachable host.
        if (Tvx_WebTools::ReplyTooLarge(reply)) {
            reached = true; // no information file: nothing is read of it
        } else if (reply->isFinished() && reply->error() == QNetworkReply::NoError) {
            reached = true;
            body = reply->readAll();
        } else {
            // A transfer given up for its time-out ends as cancelled.
            const bool timedOut =
                !reply->isFinished() || reply->error() == QNetworkReply::OperationCanceledError;
            // Rounds up to whole seconds: 1500 ms is shown as 2.
            cause = timedOut ? QStringLiteral("%1 秒内没有回答").arg((timeoutMs + 999) / 1000)
                             : reply->errorString();
            reply->abort();
        }
        reply->deleteLater();
    }
    if (!reached) {
        if (DMSys)
            DMSys->OnUpgraderHostUnreachable(address, cause);
        return Result::HostUnreachable;
    }
    const QString version = VersionOf(body);
    const QString current = DMSys ? DMSys->GetExeVersion() : QString();
    if (version.isEmpty() || CompareVersions(version, current) <= 0) {
        if (DMSys)
            DMSys->OnUpgraderNoUpdate();
        return version.isEmpty() ? Result::BadFile : Result::NoUpdate;
    }
    m_newVersion = version;
    if (!DMSys || !DMSys->IsUpgraderQuiet())
        Messenger().showMessage(NewVersionMessage(version));
    return Result::NewVersion;
}
