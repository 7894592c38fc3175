/*
 * Keeps pictures as JPEG files in a local folder under generated names and exchanges them with an
 * optional image server over HTTP. Saving writes the file first and then puts an upload order into
 * the table Img_UploadQueue, so callers do not wait for the network. A thread made by Start works
 * through that table and retries failed uploads. Reading prefers the local file and fetches a
 * missing one from the server. m_queueLock covers the queue table, m_httpLock allows one request
 * at a time, and m_waitLock belongs to the thread's sleep.
 */
#include "members/dmImageOperate.h"

#include "core/DMSys.h"
#include "core/WholeFile.h"
#include "core/vx_ImageTools.h"
#include "core/vx_WebTools.h"

#include <QDir>
#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <memory>

Tdm_ImageOperate* dm_ImageOperate = nullptr;

namespace {

const char* const kLoadFailed = "加载图片失败";
const int kRequestTimeoutMs = 30000;
// The largest picture a download takes and the largest answer of an
// image-server command (a short XML document).
const qint64 kMaxImageBytes = 8 * 1024 * 1024;
const qint64 kMaxAnswerBytes = 1024 * 1024;

// Stops a null picture before a name is made or a file is written.
QImage RequirePicture(const QImage& picture)
{
    if (picture.isNull())
        throw TImageOperateException(QString::fromUtf8(kLoadFailed));
    return picture;
}

// Any other text, including that of a missing attribute, counts as false.
bool BoolText(const QString& text)
{
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes");
}

} // namespace

Tdm_ImageOperate::Tdm_ImageOperate(QObject* parent) : QObject(parent) {}

Tdm_ImageOperate::~Tdm_ImageOperate()
{
    // The flag is set before the wake-up, so the loop finds it when it tests its condition. The
    // thread uses members of this object, so it has to end before they are destroyed.
    m_stop = true;
    m_wake.notify_all();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void Tdm_ImageOperate::Start(const QString& localFolder, const QString& serverAddress, int thumbWidth,
                             int thumbHeight, int mainWidth, int mainHeight)
{
    m_folder = localFolder;
    m_server = serverAddress.trimmed();
    m_thumbWidth = thumbWidth;
    m_thumbHeight = thumbHeight;
    m_mainWidth = mainWidth;
    m_mainHeight = mainHeight;
    // Without a server the object works with local files alone. An existing thread is kept, so a
    // repeated Start does not create a second one.
    if (m_server.isEmpty() || m_thread)
        return;
    const QUrl url(m_server);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        m_server.clear(); // not an address of an image server: stay local
        return;
    }
    m_thread = QThread::create([this] { RunUploadQueue(); });
    m_thread->start();
}

// ---------------------------------------------------------------- names and files

bool Tdm_ImageOperate::IsStoredName(const QString& fileName)
{
    // The pattern admits no slash, colon or "..", so a matching name joined by PathOf stays inside
    // the image folder. Lowercase digits do not match.
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{32}\\.jpg$"));
    return pattern.match(fileName).hasMatch();
}

QString Tdm_ImageOperate::NewImageName()
{
    // Id128 gives 32 hexadecimal digits without braces or hyphens, but in lowercase; toUpper is
    // needed for the name to pass IsStoredName.
    return QUuid::createUuid().toString(QUuid::Id128).toUpper() + QStringLiteral(".jpg");
}

bool Tdm_ImageOperate::IsAcceptableDownloadUrl(const QString& text)
{
    // Strict mode makes malformed text invalid instead of repairing it. Schemes such as file: are
    // refused, as are addresses that carry a user name or password.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

QString Tdm_ImageOperate::PathOf(const QString& fileName) const
{
    return QDir(m_folder).filePath(fileName);
}

void Tdm_ImageOperate::EnsureFolder() const
{
    QDir dir(m_folder);
    // An existing folder keeps its permissions; one created here is restricted to its owner.
    if (dir.exists())
        return;
    if (!QDir().mkpath(m_folder))
        RaiseError(QStringLiteral("无法创建图片目录: %1").arg(m_folder));
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void Tdm_ImageOperate::WriteJpeg(const QImage& picture, const QString& fileName) const
{
    EnsureFolder();
    const QByteArray bytes = Tvx_ImageTools::PngToJpeg(picture);
    QFile file(PathOf(fileName));
    // Comparing the count also catches a write that took fewer bytes than it was given.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        RaiseError(QStringLiteral("图片文件写入失败: %1").arg(file.errorString()));
    file.close();
}

void Tdm_ImageOperate::SaveImageFile(const QString& filePath, int width, QString& fileName, int height)
{
    // A file that cannot be loaded gives a null picture. It skips the resizing and is refused in
    // SaveImage with the loading error.
    QImage picture = Tvx_ImageTools::LoadImageAsPng(filePath, 0, 0);
    if (!picture.isNull())
        Tvx_ImageTools::ResizePng(picture, width, height, 2, Qt::white);
    SaveImage(picture, fileName);
}

void Tdm_ImageOperate::SaveImage(const QImage& picture, QString& fileName)
{
    const QImage image = RequirePicture(picture);
    const QString name = NewImageName();
    WriteJpeg(image, name);
    // The caller's name is set once the file is written, so a failed write leaves it as it was. If
    // queueing fails afterwards, the error is raised with the name set and the file in place.
    fileName = name;
    if (HasImageServer())
        EnqueueUpload(name, PathOf(name));
}

void Tdm_ImageOperate::SaveMemberImages(const QImage& picture, QString& thumbName, QString& mainName)
{
    const QImage image = RequirePicture(picture);
    // The two names are independent of each other, so neither can be derived from the other and
    // the caller has to keep both.
    const QString thumb = NewImageName();
    const QString main = NewImageName();
    WriteJpeg(image, main);
    try {
        WriteJpeg(Tvx_ImageTools::MakeThumbnail(image, m_thumbWidth, m_thumbHeight), thumb);
    } catch (...) {
        QFile::remove(PathOf(main)); // nothing half-stored
        throw;
    }
    // Handed out after both files exist; an error before this point leaves both of the caller's
    // names unchanged.
    thumbName = thumb;
    mainName = main;
    if (HasImageServer()) {
        EnqueueUpload(thumb, PathOf(thumb));
        EnqueueUpload(main, PathOf(main));
    }
}

void Tdm_ImageOperate::GetLocalImage(const QString& fileName, QString& localPath)
{
    const QString name = fileName.trimmed();
    // A local copy is returned without asking the server.
    if (IsStoredName(name) && QFileInfo::exists(PathOf(name))) {
        localPath = PathOf(name);
        return;
    }
    if (!HasImageServer() || !IsStoredName(name))
        throw TImageOperateException(QStringLiteral("本地无此文件"));
    QString url;
    // Request takes m_httpLock itself, so the address is fetched before this method takes the same
    // lock for the download.
    GetDownloadUrl(name, url);
    if (url.isEmpty())
        throw TImageOperateException(QStringLiteral("服务器上无此文件"));
    // From here on a failed transfer returns with an empty path and no exception, whereas the
    // failures above throw and leave localPath as it was. Callers have to be ready for both.
    localPath.clear();
    QByteArray bytes;
    {
        // The block ends the lock and the connection before the file is written. The manager is
        // declared ahead of the reply so that the reply, which is its child, is destroyed first.
        std::lock_guard guard(m_httpLock);
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));
        Tvx_WebTools::CapReply(reply.get(), kMaxImageBytes);
        QEventLoop loop;
        // The reply is the timer's context object, so a reply that is gone cancels the timeout.
        // Aborting makes the reply emit finished, which also ends the loop below.
        QTimer::singleShot(kRequestTimeoutMs, reply.get(), &QNetworkReply::abort);
        connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that has finished already would not emit the signal again, and the loop would
        // then have nothing to end it.
        if (!reply->isFinished())
            loop.exec();
        // Tested before the general error, so that an oversized picture is reported and does not
        // end in the silent return below.
        if (Tvx_WebTools::ReplyTooLarge(reply.get()))
            throw TImageOperateException(QStringLiteral("服务器上的图片文件过大"));
        if (reply->error() != QNetworkReply::NoError)
            return; // a failed download gives no path
        bytes = reply->readAll();
    }
    // The file appears whole or not at all.
    EnsureFolder();
    QString why;
    if (!WholeFile::Write(PathOf(name), bytes, &why))
        RaiseError(QStringLiteral("图片文件写入失败: %1").arg(why));
    localPath = PathOf(name);
}

void Tdm_ImageOperate::DeleteImage(const QString& fileName)
{
    const QString name = fileName.trimmed();
    // Names of another form are ignored without an error, so a path stored by other means does not
    // lead to a deletion.
    if (!IsStoredName(name))
        return;
    const QString path = PathOf(name);
    if (QFileInfo::exists(path))
        QFile::remove(path);
    if (HasImageServer()) {
        bool ok = false;
        QString error;
        Request("GET", QStringLiteral("DeleteFile"), name, QByteArray(), &ok, &error); // failures ignored
    }
}

void Tdm_ImageOperate::FitToMainSize(QImage& picture) const
{
    if (picture.isNull())
        return;
    Tvx_ImageTools::ResizePng(picture, m_mainWidth, m_mainHeight, 2, Qt::white);
}

// ---------------------------------------------------------------- image-server client

QByteArray Tdm_ImageOperate::Request(const QByteArray& method, const QString& command,
                                     const QString& fileName, const QByteArray& body, bool* ok,
                                     QString* error)
{
    // Both values are filled in by one arg call. In a chain of calls, a percent sequence in the
    // encoded name, such as %20, could be taken for a place marker.
    const QString target =
        m_server + QStringLiteral("?Command=%1&Image=%2")
                       .arg(command, QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
    QNetworkRequest request{QUrl(target)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html"));
    request.setRawHeader("Accept", "text/html, */*");
    // Callers on the main thread and the upload thread share this lock. It is held for the whole
    // exchange, so a second caller may wait until the first one finishes or times out.
    std::lock_guard guard(m_httpLock);
    // A network manager has to be used in the thread it lives in; a local one per call lets this
    // method run on either thread.
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method, body));
    Tvx_WebTools::CapReply(reply.get(), kMaxAnswerBytes);
    QEventLoop loop;
    QTimer::singleShot(kRequestTimeoutMs, reply.get(), &QNetworkReply::abort);
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (Tvx_WebTools::ReplyTooLarge(reply.get())) {
        *ok = false;
        *error = Tvx_WebTools::TooLargeText();
        return QByteArray();
    }
    *ok = reply->error() == QNetworkReply::NoError;
    *error = reply->errorString();
    // The body is returned after an error too, so callers have to look at ok before they use it.
    return reply->readAll();
}

QString Tdm_ImageOperate::ServerCause(const QByteArray& answer, bool* succeed, QString* downloadUrl,
                                      bool* exists)
{
    QDomDocument doc;
    // On unreadable XML exists and downloadUrl are not touched, so the caller has to initialise
    // them.
    if (!doc.setContent(answer)) {
        *succeed = false;
        return QStringLiteral("图片服务器返回的数据格式错误");
    }
    const QDomElement root = doc.documentElement();
    *succeed = BoolText(root.attribute(QStringLiteral("Succeed")));
    // Without a File element the attributes read as empty, which means not existing and no
    // address.
    const QDomElement file = root.firstChildElement(QStringLiteral("File"));
    *exists = !file.isNull() && BoolText(file.attribute(QStringLiteral("IsExists")));
    *downloadUrl = file.attribute(QStringLiteral("DownloadUrl"));
    return root.attribute(QStringLiteral("Cause"));
}

// Blocks until the server has answered or the request has timed out. Problems with the name, the
// local file or the transfer are raised, and the upload thread counts them as failed attempts.
void Tdm_ImageOperate::UploadImage(const QString& fileName, const QString& localPath)
{
    if (!IsStoredName(fileName))
        RaiseError(QStringLiteral("图片文件名无效"));
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw TImageOperateException(QStringLiteral("本地无此文件"));
    const QByteArray bytes = file.readAll();
    bool ok = false;
    QString error;
    Request("POST", QStringLiteral("UploadFile"), fileName, bytes, &ok, &error);
    if (!ok)
        RaiseError(error);
}

void Tdm_ImageOperate::GetDownloadUrl(const QString& fileName, QString& url)
{
    // Cleared first because an empty url is itself an answer: the server replied but has no such
    // file. A failed request, a refusal or an unacceptable address raises an exception instead.
    url.clear();
    bool ok = false;
    QString error;
    const QByteArray answer =
        Request("GET", QStringLiteral("GetFileDownloadUrl"), fileName, QByteArray(), &ok, &error);
    if (!ok)
        RaiseError(error);
    bool succeed = false;
    bool exists = false;
    QString address;
    const QString cause = ServerCause(answer, &succeed, &address, &exists);
    if (!succeed)
        throw TImageOperateException(cause);
    if (!exists || address.isEmpty())
        return;
    // The address comes from the server's answer and is requested next by GetLocalImage, so it is
    // checked before it is passed on.
    if (!IsAcceptableDownloadUrl(address))
        throw TImageOperateException(QStringLiteral("图片服务器返回的下载地址无效"));
    url = address;
}

QSqlDatabase Tdm_ImageOperate::QueueDb()
{
    const QSqlDatabase main = DMSys->Connection();
    // A Qt SQL connection may be used only in the thread that created it. The owner's thread takes
    // the main connection; the upload thread gets a named clone.
    if (QThread::currentThread() == thread())
        return main;
    const QString name = QStringLiteral("ImageUploadQueue");
    if (QSqlDatabase::contains(name)) {
        // The second argument keeps Qt from opening the connection during the lookup. The clone is
        // reused while it names the same database as the main connection; after a switch it is
        // closed and cloned again.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.databaseName() == main.databaseName() && (db.isOpen() || db.open()))
            return db;
        db.close();
    }
    QSqlDatabase db = QSqlDatabase::cloneDatabase(DMSys->MainConnectionName(), name);
    db.open();
    return db;
}

void Tdm_ImageOperate::EnqueueUpload(const QString& fileName, const QString& localPath)
{
    std::lock_guard guard(m_queueLock);
    QSqlQuery q(QueueDb());
    q.prepare(QStringLiteral("insert into Img_UploadQueue (vhrImage, vhrPath) values (:image, :path)"));
    q.bindValue(QStringLiteral(":image"), fileName);
    q.bindValue(QStringLiteral(":path"), localPath);
    if (!q.exec())
        RaiseError(q.lastError().text());
    // Set after the insert, so that the woken thread finds the new row.
    m_pending = true;
    m_wake.notify_all();
}

// Handles at most one queue row and returns the milliseconds to wait before the next call: 0 after
// an upload, 1000 after skipping a row at the fail limit, 10000 when the queue is empty,
// unreadable or the upload failed. The row's data is copied out under m_queueLock and the lock is
// released for the upload, so saving a picture does not wait for the network.
int Tdm_ImageOperate::RunUploadQueueOnce()
{
    QString image;
    QString path;
    int id = 0;
    int fails = 0;
    {
        std::lock_guard guard(m_queueLock);
        QSqlQuery q(QueueDb());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral(
                "select intID, vhrImage, vhrPath, coalesce(intFailCount, 0) from Img_UploadQueue"
                "\r\nwhere vhrImage is not null\r\nOrder by intFailCount,intID")))
            return 10000;
        QList<std::tuple<int, QString, QString, int>> rows;
        while (q.next())
            rows.append(
                {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()});
        if (rows.isEmpty())
            return 10000;
        // m_nextRow is a position in the freshly read list, not an id, and the list may have
        // shrunk. With three rows, position 3 wraps to 0.
        if (m_nextRow >= rows.size())
            m_nextRow = 0;
        std::tie(id, image, path, fails) = rows.at(m_nextRow);
    }
    // A row at the limit stays in the table and is passed over by moving to the next position.
    if (fails >= FailLimit()) {
        ++m_nextRow;
        return 1000;
    }
    bool uploaded = true;
    // An exception that left the thread function would end the program, so a failure becomes a
    // flag and is recorded in the row.
    try {
        UploadImage(image, path);
    } catch (const std::exception&) {
        uploaded = false;
    }
    std::lock_guard guard(m_queueLock);
    QSqlQuery q(QueueDb());
    if (uploaded) {
        q.prepare(QStringLiteral("delete from Img_UploadQueue where intID = :id"));
        q.bindValue(QStringLiteral(":id"), id);
        q.exec();
        // m_nextRow stays as it is: the deleted row closes up, and the same position now holds its
        // successor.
        return 0;
    }
    // The coalesce is needed because NULL + 1 is NULL, and the row would not reach the limit.
    q.prepare(QStringLiteral("update Img_UploadQueue set intFailCount = coalesce(intFailCount, 0) + 1"
                             " where intID = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    q.exec();
    ++m_nextRow;
    return 10000;
}

void Tdm_ImageOperate::RunUploadQueue()
{
    while (!m_stop) {
        const int waitMs = RunUploadQueueOnce();
        if (waitMs <= 0)
            continue;
        // The wait holds no queue lock: a picture saved meanwhile is queued
        // at once and wakes the loop.
        std::unique_lock lock(m_waitLock);
        // The exchange consumes the signal, so one saved picture ends one wait. A flag set before
        // the wait begins makes it return at once, and without a signal the time runs out and the
        // queue is read again.
        m_wake.wait_for(lock, std::chrono::milliseconds(waitMs),
                        [this] { return m_stop.load() || m_pending.exchange(false); });
    }
    // Done in the thread that opened the connection. The handles were locals of RunUploadQueueOnce
    // and are gone by now, as removeDatabase requires.
    QSqlDatabase::removeDatabase(QStringLiteral("ImageUploadQueue"));
}
