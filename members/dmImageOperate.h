#pragma once

#include "core/Errors.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// A failure of the image store, in the system's words ("加载图片失败",
// "本地无此文件", "服务器上无此文件" or the image server's own cause).
class TImageOperateException : public EKorvaneError
{
public:
    using EKorvaneError::EKorvaneError;
};

// The picture store of members, their image log and the extra records: JPEG
// files in the local image folder named by a new GUID (32 upper-case
// hexadecimal digits and ".jpg"), with a client of a remote image server
// (uploads through the queue table worked by a background thread, downloads
// of files missing here, remote deletes). The program starts it without a
// server address, so every picture stays local and the client stays idle.
//
// A file name is used only when it has the stored form; any other name (from
// the database or from a server) never reaches the file system. An image
// server must be an http or https address; https keeps its certificate
// checks.
class Tdm_ImageOperate : public QObject
{
    Q_OBJECT
public:
    explicit Tdm_ImageOperate(QObject* parent = nullptr);
    ~Tdm_ImageOperate() override;

    // Remembers the folder, the server and the sizes; with a server address
    // starts the upload thread.
    void Start(const QString& localFolder, const QString& serverAddress, int thumbWidth = 150,
               int thumbHeight = 200, int mainWidth = 300, int mainHeight = 400);

    QString LocalFolder() const { return m_folder; }
    bool HasImageServer() const { return !m_server.isEmpty(); }
    static constexpr int FailLimit() { return 100; }

    // A .bmp, .jpg or .png file resized to the box (covering it, centred, on
    // white) and stored as SaveImage does.
    void SaveImageFile(const QString& filePath, int width, QString& fileName, int height);
    // Writes the picture as one new JPEG file; queues it for upload when a
    // server is set.
    void SaveImage(const QImage& picture, QString& fileName);
    // Writes the full photo and its thumbnail under two new names; the
    // thumbnail name is made first.
    void SaveMemberImages(const QImage& picture, QString& thumbName, QString& mainName);
    // The local path of a stored file, fetched from the server when it is
    // missing here and a server is set.
    void GetLocalImage(const QString& fileName, QString& localPath);
    // Deletes the local file when it exists; with a server, asks it to delete
    // its copy too (failures ignored). A name not of the stored form does
    // nothing.
    void DeleteImage(const QString& fileName);
    // Resizes the picture in place to the full-photo size: scaled to cover
    // the box, centred, the overflow cut, on white.
    void FitToMainSize(QImage& picture) const;

    // ---- image-server client ----
    // One upload: POSTs the file's bytes. Raises on a transport or HTTP
    // failure.
    void UploadImage(const QString& fileName, const QString& localPath);
    // The download address the server gives for the file; empty when it has
    // none. Raises the server's cause when it answers Succeed false.
    void GetDownloadUrl(const QString& fileName, QString& url);
    void EnqueueUpload(const QString& fileName, const QString& localPath);
    // One pass of the upload loop: works the next queue row. Returns the
    // wait before the next pass in milliseconds (the thread waits without
    // holding the queue lock).
    int RunUploadQueueOnce();

    // True for a name of the stored form: 32 upper-case hexadecimal digits
    // followed by ".jpg".
    static bool IsStoredName(const QString& fileName);
    // A new name of the stored form.
    static QString NewImageName();
    // True for an address a download may come from: http or https, a plain
    // host with an optional port, no user part.
    static bool IsAcceptableDownloadUrl(const QString& url);

private:
    void RunUploadQueue();
    QString PathOf(const QString& fileName) const;
    void EnsureFolder() const;
    void WriteJpeg(const QImage& picture, const QString& fileName) const;
    QByteArray Request(const QByteArray& method, const QString& command, const QString& fileName,
                       const QByteArray& body, bool* ok, QString* error);
    static QString ServerCause(const QByteArray& answer, bool* succeed, QString* downloadUrl, bool* exists);
    QSqlDatabase QueueDb();

    QString m_folder;
    QString m_server;
    int m_thumbWidth = 150;
    int m_thumbHeight = 200;
    int m_mainWidth = 300;
    int m_mainHeight = 400;
    int m_nextRow = 0; // the queue row the loop works next (by position)

    std::mutex m_httpLock;
    std::mutex m_queueLock;
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pending{false};
    QThread* m_thread = nullptr;
};

extern Tdm_ImageOperate* dm_ImageOperate;
