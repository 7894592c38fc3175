#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// The online update check. It reads the update information file named by
// config.ini [Online] InfoFileURL and only reports whether a newer version
// exists: nothing is downloaded or run.
//
// The information file is an INI text; the first "Version=a.b.c.d" line (in
// any section) names the newest version.
class TOnlineUpgrader : public QObject
{
    Q_OBJECT
public:
    enum class Result
    {
        HostUnreachable,
        NoUpdate,
        NewVersion,
        BadFile
    };

    explicit TOnlineUpgrader(QObject* parent = nullptr);

    // Checks and reports through the system data module's messages (quiet
    // when its upgrader-quiet flag is on). Blocks up to the time-out while
    // the event loop runs.
    Result CheckForUpdate(int timeoutMs = 10000);
    QString NewVersion() const { return m_newVersion; }

    // The largest information file read; a larger answer is refused unread
    // and counts as a file that names no version.
    static constexpr qint64 MaxInfoFileBytes = 1024 * 1024;

    // The version a file's text announces; empty when it names none.
    static QString VersionOf(const QByteArray& infoFile);
    // -1, 0 or 1 comparing dotted versions number by number.
    static int CompareVersions(const QString& a, const QString& b);
    static QString NewVersionMessage(const QString& version);

private:
    QNetworkAccessManager* m_net = nullptr;
    QString m_newVersion;
};
