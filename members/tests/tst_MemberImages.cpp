// Member pictures: the image store and its server client, the photo frame,
// the webcam dialog and the image log.
#include "core/DMSys.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/HugeAnswerServer.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/vx_ImageTools.h"
#include "members/dmImageOperate.h"
#include "members/ui/fm_VideoCaptureImage.h"
#include "members/ui/fram_MemberPicture.h"
#include "members/ui/frmMemberImageLog.h"
#include "platform/VideoCapture.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <functional>
#include <memory>

namespace tst_MemberImages_unit {

namespace {

// A plain HTTP server on 127.0.0.1: keeps each request (method, target,
// body) and answers what the handler gives (status and body).
class FakeImageServer : public QTcpServer
{
public:
    struct Request
    {
        QByteArray Method;
        QByteArray Target;
        QByteArray Body;
    };
    // Left empty, Serve() answers 200 with an empty body. A test may swap it between calls;
    // Requests keeps growing across the swap.
    std::function<std::pair<int, QByteArray>(const Request&)> Handler;
    QList<Request> Requests;

    // The sockets' signals are handled in the thread that made the server, here the test's own. A
    // client call that waits for its answer therefore has to let this thread's events run
    // meanwhile, or the server would never get to answer.
    FakeImageServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                // A request can arrive in pieces, so the connection gets a buffer of its own. The
                // readyRead lambda shares ownership, which keeps the buffer alive between the
                // pieces.
                auto buffer = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] { Serve(s, *buffer); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one; Url() has to ask serverPort() for it.
        listen(QHostAddress::LocalHost);
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }

private:
    // Runs for each piece of data and returns without answering until the request is complete:
    // first the blank line that ends the headers must be there, then as many body bytes as
    // Content-Length announces. Without that header the length stays 0 and the request ends with
    // its headers.
    void Serve(QTcpSocket* s, QByteArray& buffer)
    {
        buffer += s->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        qsizetype length = 0;
        // The name is matched in lower case because header names ignore case. "content-length:"
        // has 15 characters, so mid(15) leaves the number, and trimmed() drops the space and the
        // carriage return that splitting at the line feed left behind.
        for (const QByteArray& l : lines)
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
        // The 4 is the length of the blank-line separator. With headers of 100 bytes and a body of
        // 9, nothing happens before 113 bytes are in.
        if (buffer.size() < end + 4 + length)
            return;
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        Request r{first.value(0), first.value(1), buffer.mid(end + 4, length)};
        // Emptied before the answer goes out so that a further readyRead does not serve the same
        // request twice.
        buffer.clear();
        Requests << r;
        const auto [status, body] = Handler ? Handler(r) : std::pair<int, QByteArray>(200, QByteArray());
        // Content-Length and "Connection: close" let the client see where the answer ends.
        // disconnectFromHost() waits for the unsent bytes before it closes, so the body is not cut
        // off.
        s->write("HTTP/1.1 " + QByteArray::number(status) +
                 " X\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }
};

QImage Picture(int w, int h, QColor color = Qt::red)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The values go into the XML as they are, so callers must pass text without markup characters.
// Filling all three markers in one arg() call keeps a percent sign in a value from being taken for
// a marker.
QByteArray UrlAnswer(const QString& succeed, const QString& cause, const QString& url)
{
    return QStringLiteral(
               "<Result Succeed=\"%1\" Cause=\"%2\"><File IsExists=\"true\" DownloadUrl=\"%3\"/></Result>")
        .arg(succeed, cause, url)
        .toUtf8();
}

} // namespace

class tst_MemberImages : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void storesMemberPhotoAndThumbnail();
    void fitToMainSizeCoversTheBox();
    void localOnlyStoreNeverQueues();
    void namesOutsideTheStoredFormAreNeverUsed();
    void serverClient();
    void refusedDownloadAddresses_data();
    void refusedDownloadAddresses();
    void oversizedAnswersAreRefused_data();
    void oversizedAnswersAreRefused();
    void uploadQueueWorksThroughTheServer();

    void webcamWithoutDevice();
    void webcamStill();
    void photoFrameCommands();
    void photoFrameReadOnly();

    void imageLogSaveTwiceAndDelete();
    void imageLogUnsavedEntryAndClearedPhoto();

private:
    QString folder() const { return m_home->filePath("LocalImages"); }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_messenger;
};

void tst_MemberImages::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    m_messenger = std::make_unique<ScriptedMessenger>();
    dm_ImageOperate = new Tdm_ImageOperate;
    dm_ImageOperate->Start(folder(), QString());
    IVideoCapture::Factory = nullptr;
}

// Reverse order of init(): the image store goes first, then DMSys, and the home last, since the
// image folder lies in it. The factory is reset because it is static state that would otherwise
// reach the next test.
void tst_MemberImages::cleanup()
{
    IVideoCapture::Factory = nullptr;
    delete dm_ImageOperate;
    dm_ImageOperate = nullptr;
    m_messenger.reset();
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_MemberImages::storesMemberPhotoAndThumbnail()
{
    QVERIFY(!QDir(folder()).exists()); // made on first use
    QString thumb, main;
    // One call writes two files: for a 300 x 400 picture the thumbnail is half of it, 150 x 200,
    // and the main image keeps its size.
    dm_ImageOperate->SaveMemberImages(Picture(300, 400), thumb, main);
    QVERIFY(Tdm_ImageOperate::IsStoredName(thumb));
    QVERIFY(Tdm_ImageOperate::IsStoredName(main));
    QVERIFY(thumb != main);
    QStringList expected{thumb, main};
    expected.sort();
    QCOMPARE(FilesIn(folder()), expected);
    QCOMPARE(QImage(QDir(folder()).filePath(thumb)).size(), QSize(150, 200));
    QCOMPARE(QImage(QDir(folder()).filePath(main)).size(), QSize(300, 400));
    QVERIFY(!(QFile::permissions(folder()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));

    QString single;
    dm_ImageOperate->SaveImage(Picture(40, 30), single);
    QCOMPARE(FilesIn(folder()).size(), 3);
    QCOMPARE(ErrorOf([] {
                 QString a, b;
                 dm_ImageOperate->SaveMemberImages(QImage(), a, b);
             }),
             QStringLiteral("加载图片失败"));
    QCOMPARE(FilesIn(folder()).size(), 3);
}

void tst_MemberImages::fitToMainSizeCoversTheBox()
{
    // 640 x 480 with a green band at each side that the cover cuts away and
    // a blue centre.
    QImage image = Picture(640, 480, Qt::blue);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 100; ++x) {
            image.setPixelColor(x, y, Qt::green);
            image.setPixelColor(639 - x, y, Qt::green);
        }
    // Covering 300 x 400 from 640 x 480 takes the larger scale, 400 / 480, so 360 source columns
    // fill the width and about 140 go on each side. That is more than the 100 green ones, and the
    // corners come out blue. Squeezing the whole picture into the box would leave green there.
    dm_ImageOperate->FitToMainSize(image);
    QCOMPARE(image.size(), QSize(300, 400));
    for (const QPoint p : {QPoint(0, 0), QPoint(299, 399), QPoint(150, 200), QPoint(0, 399)})
        QCOMPARE(image.pixelColor(p).name(), QColor(Qt::blue).name());
}

void tst_MemberImages::localOnlyStoreNeverQueues()
{
    QVERIFY(!dm_ImageOperate->HasImageServer());
    QString thumb, main;
    dm_ImageOperate->SaveMemberImages(Picture(300, 400), thumb, main);
    QCOMPARE(TestSql::value("select count(*) from Img_UploadQueue").toInt(), 0);

    // The name has the stored form, 32 hex digits and .jpg, but no such file exists. Without a
    // server there is nowhere to fetch it from, so the lookup fails; deleting it is no error.
    QCOMPARE(ErrorOf([] {
                 QString path;
                 dm_ImageOperate->GetLocalImage("0123456789ABCDEF0123456789ABCDEF.jpg", path);
             }),
             QStringLiteral("本地无此文件"));
    QString path;
    dm_ImageOperate->GetLocalImage(main, path);
    QCOMPARE(path, QDir(folder()).filePath(main));

    QCOMPARE(ErrorOf([] { dm_ImageOperate->DeleteImage("0123456789ABCDEF0123456789ABCDEF.jpg"); }),
             QString());
    dm_ImageOperate->DeleteImage(main);
    QCOMPARE(FilesIn(folder()), QStringList{thumb});
}

void tst_MemberImages::namesOutsideTheStoredFormAreNeverUsed()
{
    QString thumb, main;
    dm_ImageOperate->SaveMemberImages(Picture(300, 400), thumb, main);
    // A file beside the image folder and one inside it with a plain name.
    TestHome::writeFile(m_home->filePath("x.jpg"), "keep");
    TestHome::writeFile(QDir(folder()).filePath("x.jpg"), "keep");
    // Covers a path out of the folder, an existing file with a plain name, a stored name in the
    // wrong case and absolute paths. The lower-case name matters on file systems that ignore case,
    // where it would otherwise reach the real photo.
    for (const QString& name : {QStringLiteral("../x.jpg"), QStringLiteral("x.jpg"), main.toLower(),
                                QStringLiteral("/etc/passwd"), m_home->filePath("x.jpg")}) {
        dm_ImageOperate->DeleteImage(name);
        QCOMPARE(ErrorOf([&] {
                     QString path;
                     dm_ImageOperate->GetLocalImage(name, path);
                 }),
                 QStringLiteral("本地无此文件"));
    }
    QVERIFY(QFile::exists(m_home->filePath("x.jpg")));
    QVERIFY(QFile::exists(QDir(folder()).filePath("x.jpg")));
    QVERIFY(QFile::exists(QDir(folder()).filePath(main)));

    TFram_MemberPicture frame;
    frame.Setup(folder(), QString());
    frame.LoadThumbnail("../x.jpg");
    QVERIFY(frame.GetPicture().isNull());
}

void tst_MemberImages::serverClient()
{
    FakeImageServer server;
    dm_ImageOperate->Start(folder(), server.Url());
    QVERIFY(dm_ImageOperate->HasImageServer());
    TestHome::writeFile(m_home->filePath("up.jpg"), "JPEGBYTES");
    const QString name = "0123456789ABCDEF0123456789ABCDEF.jpg";

    // The local path and the name on the server are independent: up.jpg travels under the stored
    // name. The call returns after the request was received, so it can be checked at once.
    dm_ImageOperate->UploadImage(name, m_home->filePath("up.jpg"));
    QCOMPARE(server.Requests.size(), 1);
    QCOMPARE(server.Requests[0].Method, QByteArray("POST"));
    QCOMPARE(server.Requests[0].Target, "/?Command=UploadFile&Image=" + name.toLatin1());
    QCOMPARE(server.Requests[0].Body, QByteArray("JPEGBYTES"));

    // A missing file is fetched from the address the server gives.
    server.Handler = [&](const FakeImageServer::Request& r) -> std::pair<int, QByteArray> {
        if (r.Target.contains("GetFileDownloadUrl"))
            return {200, UrlAnswer("true", "", server.Url() + "files/" + name)};
        if (r.Target.startsWith("/files/"))
            return {200, "DOWNLOADED"};
        return {404, ""};
    };
    QString path;
    // Takes two requests: GetFileDownloadUrl returns an address, then that address is fetched. The
    // body lands byte for byte in the image folder under the requested name.
    dm_ImageOperate->GetLocalImage(name, path);
    QCOMPARE(path, QDir(folder()).filePath(name));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("DOWNLOADED"));

    server.Handler = [](const FakeImageServer::Request&) -> std::pair<int, QByteArray> {
        return {200, UrlAnswer("false", QStringLiteral("图片服务器维护中"), "")};
    };
    QCOMPARE(ErrorOf([&] {
                 QString url;
                 dm_ImageOperate->GetDownloadUrl(name, url);
             }),
             QStringLiteral("图片服务器维护中"));
    // A remote delete ignores the failure.
    QCOMPARE(ErrorOf([&] { dm_ImageOperate->DeleteImage(name); }), QString());
    // The local copy goes even though the server refused, and the server was still asked.
    QVERIFY(!QFile::exists(path));
    QVERIFY(server.Requests.last().Target.startsWith("/?Command=DeleteFile&Image="));
}

void tst_MemberImages::refusedDownloadAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("ftp") << "ftp://127.0.0.1/x.jpg";
    QTest::newRow("user part") << "http://user:pw@127.0.0.1/x.jpg";
}

void tst_MemberImages::refusedDownloadAddresses()
{
    QFETCH(QString, url);
    FakeImageServer server;
    dm_ImageOperate->Start(folder(), server.Url());
    server.Handler = [&](const FakeImageServer::Request&) -> std::pair<int, QByteArray> {
        return {200, UrlAnswer("true", "", url)};
    };
    const QString name = "0123456789ABCDEF0123456789ABCDEF.jpg";
    QVERIFY(!ErrorOf([&] {
                 QString path;
                 dm_ImageOperate->GetLocalImage(name, path);
             }).isEmpty());
    QCOMPARE(server.Requests.size(), 1); // nothing fetched
    QVERIFY(!QFile::exists(QDir(folder()).filePath(name)));
}

void tst_MemberImages::oversizedAnswersAreRefused_data()
{
    // Without an announced length the size shows only in the bytes as they arrive, so the cap has
    // to be applied during the download as well.
    QTest::addColumn<bool>("announced");
    QTest::newRow("length announced") << true;
    QTest::newRow("length unknown") << false;
}

void tst_MemberImages::oversizedAnswersAreRefused()
{
    QFETCH(bool, announced);
    // Far larger than the cap: the download runs on a thread of its own and
    // may take some way past the cap before the refusal reaches it.
    const qint64 size = 256 * 1024 * 1024;
    HugeAnswerServer files(size, announced);
    FakeImageServer server;
    dm_ImageOperate->Start(folder(), server.Url());
    const QString name = "0123456789ABCDEF0123456789ABCDEF.jpg";
    server.Handler = [&](const FakeImageServer::Request&) -> std::pair<int, QByteArray> {
        return {200, UrlAnswer("true", "", files.Url("/files/" + name))};
    };
    // A picture of 256 MB: refused before it has arrived, nothing stored.
    QCOMPARE(ErrorOf([&] {
                 QString path;
                 dm_ImageOperate->GetLocalImage(name, path);
             }),
             QStringLiteral("服务器上的图片文件过大"));
    // Half of the size, 128 MB, leaves ample room for data already under way when the refusal
    // comes, yet the check fails if the whole file is taken.
    QVERIFY2(files.Sent < size / 2, qPrintable(QString::number(files.Sent)));
    QCOMPARE(FilesIn(folder()), QStringList());

    // An answer of the image server larger than a short document.
    server.Handler = [&](const FakeImageServer::Request&) -> std::pair<int, QByteArray> {
        // The XML at the front is complete and 2 MB of spaces follow, so the size alone is the
        // reason for the refusal. This limit has its own message, distinct from the one for
        // pictures.
        return {200, UrlAnswer("true", "", files.Url("/files/" + name)) + QByteArray(2 * 1024 * 1024, ' ')};
    };
    QCOMPARE(ErrorOf([&] {
                 QString url;
                 dm_ImageOperate->GetDownloadUrl(name, url);
             }),
             QStringLiteral("服务器返回的数据过大"));
}

void tst_MemberImages::uploadQueueWorksThroughTheServer()
{
    FakeImageServer server;
    dm_ImageOperate->Start(folder(), server.Url());
    QString thumb, main;
    dm_ImageOperate->SaveMemberImages(Picture(300, 400), thumb, main);
    // Read before the waits below: the fake server answers when this thread runs its events, which
    // the QTRY_ macros do. The thumbnail is queued ahead of the main image, so it is also uploaded
    // first.
    QCOMPARE(TestSql::rows("select vhrImage from Img_UploadQueue order by intID"),
             QStringList({thumb, main}));
    // The saved rows wake the worker; it uploads both and empties the queue.
    QTRY_COMPARE_WITH_TIMEOUT(server.Requests.size(), 2, 20000);
    // Waited for separately, because a request can have reached the server while its row is still
    // in the queue.
    QTRY_COMPARE_WITH_TIMEOUT(TestSql::value("select count(*) from Img_UploadQueue").toInt(), 0, 20000);
    QCOMPARE(server.Requests[0].Target, "/?Command=UploadFile&Image=" + thumb.toLatin1());
}

void tst_MemberImages::webcamWithoutDevice()
{
    // The argument true simulates a machine without a camera. CaptureImage() then reports this
    // through the messenger and returns a null image.
    IVideoCapture::Factory = [](QObject* parent) { return new TSimVideoCapture(true, parent); };
    QVERIFY(Tfm_VideoCaptureImage::CaptureImage().isNull());
    QCOMPARE(m_messenger->messages, QStringList{QStringLiteral("没有发现可以使用的视频捕捉设备 !")});
}

void tst_MemberImages::webcamStill()
{
    IVideoCapture::Factory = [](QObject* parent) { return new TSimVideoCapture(false, parent); };
    QStringList sizes;
    // CaptureImage() blocks in a modal dialog, so the actions are set up beforehand and run once
    // it is open.
    const auto watch = whenModal<Tfm_VideoCaptureImage>([&](Tfm_VideoCaptureImage* d) {
        for (int i = 0; i < d->SizeList()->count(); ++i)
            sizes << d->SizeList()->itemText(i);
        d->SizeList()->setCurrentIndex(1);
        d->CaptureButton()->click();
    });
    const QImage still = Tfm_VideoCaptureImage::CaptureImage();
    QCOMPARE(still.size(), QSize(300, 400));
    QCOMPARE(sizes, QStringList({"640 x 480", "320 x 240"}));

    // Escape closes without a still.
    const auto escape = whenModal<Tfm_VideoCaptureImage>([](Tfm_VideoCaptureImage* d) { d->reject(); });
    QVERIFY(Tfm_VideoCaptureImage::CaptureImage().isNull());
}

void tst_MemberImages::photoFrameCommands()
{
    IVideoCapture::Factory = [](QObject* parent) { return new TSimVideoCapture(false, parent); };
    QString thumb, main;
    dm_ImageOperate->SaveMemberImages(Picture(300, 400), thumb, main);
    TFram_MemberPicture frame;
    frame.Setup(folder(), QString());
    frame.ThumbnailName = thumb;
    frame.MainImageName = main;
    frame.LoadThumbnail(thumb);
    QCOMPARE(frame.GetPicture().size(), QSize(300, 400));
    QCOMPARE(frame.GetShownFileName(), thumb);

    // A file that gives no picture keeps the stored photo.
    TestHome::writeFile(m_home->filePath("a.gif"), "GIF89a");
    // The file holds just the six signature bytes of a GIF with no image behind them, so nothing
    // can be decoded. A failed choice must leave both the picture and Changed alone.
    frame.SelectFile(m_home->filePath("a.gif"));
    QVERIFY(!frame.Changed);
    QVERIFY(!frame.GetPicture().isNull());

    // A cancelled capture changes nothing; a still replaces the picture.
    {
        const auto cancel = whenModal<Tfm_VideoCaptureImage>([](Tfm_VideoCaptureImage* d) { d->reject(); });
        frame.Capture();
        QVERIFY(!frame.Changed);
    }
    {
        const auto take =
            whenModal<Tfm_VideoCaptureImage>([](Tfm_VideoCaptureImage* d) { d->CaptureButton()->click(); });
        frame.Capture();
        QVERIFY(frame.Changed);
    }

    QString newThumb, newMain;
    // Writes a new pair of files and resets Changed. The old pair is left alone, which makes four
    // files in the folder.
    frame.StorePicture(newThumb, newMain);
    QVERIFY(!frame.Changed);
    QVERIFY(Tdm_ImageOperate::IsStoredName(newThumb));
    QCOMPARE(FilesIn(folder()).size(), 4);

    // Clearing empties the view and marks the change, but keeps MainImageName; that is why
    // Enlarge() below still has a photo to open.
    frame.Clear();
    QVERIFY(frame.Changed);
    QVERIFY(frame.GetPicture().isNull());
    QCOMPARE(frame.GetShownFileName(), QString());

    // Enlarging shows the stored full photo; without one it does nothing.
    QString caption;
    {
        const auto shown = whenModal<QDialog>([&](QDialog* d) {
            caption = d->windowTitle();
            d->reject();
        });
        frame.Enlarge();
    }
    QCOMPARE(caption, QStringLiteral("300 X 400"));
    frame.MainImageName.clear();
    frame.Enlarge(); // nothing opens: the test would hang otherwise
}

void tst_MemberImages::photoFrameReadOnly()
{
    TFram_MemberPicture frame;
    frame.Setup(folder(), QString());
    frame.SetReadOnly(true);
    QStringList visible;
    // isHidden() is asked rather than isVisible(), since the frame itself is never shown and its
    // children would all count as invisible.
    for (QPushButton* b : frame.findChildren<QPushButton*>())
        if (!b->isHidden())
            visible << b->text();
    for (QAction* a : frame.findChild<QMenu*>()->actions())
        if (a->isVisible() && !a->isSeparator())
            visible << a->text();
    QCOMPARE(visible, QStringList{QStringLiteral("放大(&M)")});
    // The method itself does nothing in read-only mode, so the rule does not rest on the hidden
    // command alone.
    frame.Clear();
    QVERIFY(!frame.Changed);
}

void tst_MemberImages::imageLogSaveTwiceAndDelete()
{
    TestSql::exec("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '王五', 0)");
    const int member = TestSql::value("select last_insert_rowid()").toInt();
    TfrmMemberImageLog log(member, QStringLiteral("王五"));
    QCOMPARE(log.RowCount(), 0);
    QVERIFY(log.Picture()->GetPicture().isNull());

    log.Append();
    log.RemarkEdit()->setPlainText(QStringLiteral("疗程前"));
    log.Picture()->SetPicture(Picture(300, 400));
    // The picture is set directly here and not through a command of the frame, so the test itself
    // sets the flag that marks a change.
    log.Picture()->Changed = true;
    log.Save();
    log.RemarkEdit()->setPlainText(QStringLiteral("疗程后"));
    // The second save has to update the row the first one inserted. One row with the later remark
    // proves it, and the file count of 2 shows that the photo was not stored again.
    log.Save();
    QCOMPARE(TestSql::rows("select intMemberID, vhrImageRemark, vhrCreateMan, vhrEditMan, intHasImage,"
                           " length(vhrSketchImage), length(vhrMainImage) from Member_Log"),
             QStringList({QStringLiteral("%1|疗程后|李四|李四|0|36|36").arg(member)}));
    const QStringList files = FilesIn(folder());
    QCOMPARE(files.size(), 2);

    // Reopened, the entry shows with the member's name and its thumbnail.
    TfrmMemberImageLog again(member, QStringLiteral("王五"));
    QCOMPARE(again.RowCount(), 1);
    QCOMPARE(again.Row(0).MemberName, QStringLiteral("王五"));
    // The first entry is current right after opening, so its thumbnail shows without a selection.
    QCOMPARE(again.Picture()->GetShownFileName(), again.Row(0).SketchImage);

    m_messenger->scriptAnswers({IMessenger::Yes});
    again.Delete();
    QCOMPARE(m_messenger->questions, QStringList{QStringLiteral("是否确定要删除！")});
    QCOMPARE(m_messenger->messages, QStringList{QStringLiteral("删除成功！")});
    QCOMPARE(TestSql::value("select count(*) from Member_Log").toInt(), 0);
    QCOMPARE(FilesIn(folder()), files); // the photos stay
}

void tst_MemberImages::imageLogUnsavedEntryAndClearedPhoto()
{
    TestSql::exec("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '王五', 0)");
    const int member = TestSql::value("select last_insert_rowid()").toInt();
    QString thumb, main;
    dm_ImageOperate->SaveMemberImages(Picture(300, 400), thumb, main);
    // Inserted under another name than the current user's, so the test can tell the creator from
    // the editor after the save.
    TestSql::exec(
        "insert into Member_Log (intMemberID, dtmRegDate, vhrSketchImage, vhrMainImage, vhrCreateMan)"
        " values (?, '2024-03-01 00:00:00', ?, ?, '张三')",
        {member, thumb, main});
    TfrmMemberImageLog log(member, QStringLiteral("王五"));
    QCOMPARE(log.RowCount(), 1);

    // An entry added and deleted before it was saved touches no row.
    log.Append();
    QCOMPARE(log.RowCount(), 2);
    m_messenger->scriptAnswers({IMessenger::Yes});
    // The new entry is the current one and exists in the list alone until it is saved, so deleting
    // it shortens the list and leaves the table at one row.
    log.Delete();
    QCOMPARE(log.RowCount(), 1);
    QCOMPARE(TestSql::value("select count(*) from Member_Log").toInt(), 1);

    // A cleared photo keeps the row with empty names and deletes the files.
    log.SetCurrentRow(0);
    log.Picture()->Clear();
    // Saving a cleared photo keeps the creator and records the current user as editor. The files
    // go too, unlike in Delete(), which leaves them in the folder.
    log.Save();
    QCOMPARE(TestSql::rows("select vhrSketchImage, vhrMainImage, vhrCreateMan, vhrEditMan from Member_Log"),
             QStringList({QStringLiteral("-|-|张三|李四")}));
    QCOMPARE(FilesIn(folder()), QStringList());
}

KORVANE_TEST_MAIN(tst_MemberImages)

} // namespace tst_MemberImages_unit
#include "tst_MemberImages.moc"
