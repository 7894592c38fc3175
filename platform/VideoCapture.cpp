/*
 * Delivers preview frames and single captures as signals, either from the machine's cameras or
 * from a drawn test picture. For a real camera, choosing a device rebuilds the QCamera, the sink's
 * frames are kept as the last image, and a capture hands out that image, so the preview must have
 * delivered one first. The simulated camera draws its picture in the chosen size and answers a
 * capture later, from the event loop.
 */
#include "platform/VideoCapture.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

std::function<IVideoCapture*(QObject*)> IVideoCapture::Factory;

QString IVideoCapture::SizeText(const QSize& size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

IVideoCapture* IVideoCapture::Create(bool simulated, QObject* parent)
{
    // An installed Factory wins over the simulated flag.
    if (Factory)
        return Factory(parent);
    if (simulated)
        return new TSimVideoCapture(false, parent);
    return new TQtVideoCapture(parent);
}

// ---------------------------------------------------------------- machine cameras

struct TQtVideoCapture::Parts
{
    QList<QCameraDevice> devices;
    QList<QCameraFormat> formats; // of the current device, one a size
    QMediaCaptureSession session;
    QVideoSink sink;
    QCamera* camera = nullptr;
    QImage last;
};

TQtVideoCapture::TQtVideoCapture(QObject* parent) : IVideoCapture(parent), m(new Parts)
{
    m->devices = QMediaDevices::videoInputs();
    m->session.setVideoSink(&m->sink);
    connect(&m->sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        m->last = frame.toImage();
        emit PreviewFrame(m->last);
    });
    // Without a device m_device stays -1 and no camera is made; StartPreview then does nothing and
    // CaptureFrame reports a failure.
    if (!m->devices.isEmpty())
        SetDevice(0);
}

TQtVideoCapture::~TQtVideoCapture()
{
    StopPreview();
    // The camera has no parent object and Parts holds a plain pointer, so it has to be deleted
    // separately.
    delete m->camera;
    delete m;
}

QStringList TQtVideoCapture::DeviceNames() const
{
    QStringList names;
    for (const QCameraDevice& d : m->devices)
        names << d.description();
    return names;
}

void TQtVideoCapture::SetDevice(int index)
{
    if (index < 0 || index >= m->devices.size())
        return;
    m_device = index;
    m->formats.clear();
    // A camera can offer one resolution in several formats. The first of each is kept, so an index
    // into VideoSizes is also an index into formats.
    QList<QSize> seen;
    for (const QCameraFormat& f : m->devices.at(index).videoFormats())
        if (!seen.contains(f.resolution())) {
            seen << f.resolution();
            m->formats << f;
        }
    // Reset before Rebuild, which reads formats at m_size: index 4 of the former device would be
    // out of range on one with two sizes.
    m_size = 0;
    Rebuild();
}

QList<QSize> TQtVideoCapture::VideoSizes() const
{
    QList<QSize> sizes;
    for (const QCameraFormat& f : m->formats)
        sizes << f.resolution();
    return sizes;
}

void TQtVideoCapture::SetVideoSize(int index)
{
    if (index < 0 || index >= m->formats.size())
        return;
    m_size = index;
    if (m->camera)
        m->camera->setCameraFormat(m->formats.at(index));
}

void TQtVideoCapture::Rebuild()
{
    // StopPreview clears m_previewing, so the state is saved first to restart the preview on the
    // new camera.
    const bool was = m_previewing;
    StopPreview();
    delete m->camera;
    m->camera = new QCamera(m->devices.at(m_device));
    if (!m->formats.isEmpty())
        m->camera->setCameraFormat(m->formats.at(m_size));
    m->session.setCamera(m->camera);
    connect(m->camera, &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString& text) { emit CaptureFailed(text); });
    if (was)
        StartPreview();
}

void TQtVideoCapture::StartPreview()
{
    if (!m->camera)
        return;
    m->camera->start();
    m_previewing = true;
}

void TQtVideoCapture::StopPreview()
{
    if (m->camera)
        m->camera->stop();
    m_previewing = false;
}

void TQtVideoCapture::CaptureFrame()
{
    if (m->last.isNull())
        emit CaptureFailed(QStringLiteral("视频设备尚未送出图像"));
    else
        emit FrameCaptured(m->last);
}

// ---------------------------------------------------------------- simulated camera

namespace {
const QList<QSize> kSimSizes{{640, 480}, {320, 240}};
}

TSimVideoCapture::TSimVideoCapture(bool noDevice, QObject* parent)
    : IVideoCapture(parent), m_noDevice(noDevice)
{}

QImage TSimVideoCapture::TestPicture(const QSize& size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(0x3c, 0x78, 0xb4));
    QPainter p(&image);
    const int w = size.width();
    const int h = size.height();
    const QList<QColor> bars{Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    // The extra pixel of width closes rounding gaps. At width 640 a bar is 640 / 7 = 91 wide; bar
    // 2 starts at 182 and would end at 272, while bar 3 starts at 274. The last bar starts at 548
    // and with 92 pixels ends exactly at the edge.
    for (int i = 0; i < bars.size(); ++i)
        p.fillRect(QRect(i * w / int(bars.size()), 0, w / int(bars.size()) + 1, h / 3), bars.at(i));
    p.setBrush(QColor(0xf0, 0xc8, 0xa0));
    p.setPen(Qt::NoPen);
    // At 640 x 480 the centre is (320, 320) with both radii 80, so the shape stays clear of the
    // bars, which end at row 160.
    p.drawEllipse(QPoint(w / 2, h * 2 / 3), w / 8, h / 6);
    return image;
}

QStringList TSimVideoCapture::DeviceNames() const
{
    return m_noDevice ? QStringList() : QStringList{DeviceName()};
}

void TSimVideoCapture::SetDevice(int index)
{
    (void)index; // one device only
}

QList<QSize> TSimVideoCapture::VideoSizes() const
{
    return m_noDevice ? QList<QSize>() : kSimSizes;
}

void TSimVideoCapture::SetVideoSize(int index)
{
    // An index out of range keeps the old size, but a running preview still gets a frame.
    if (index >= 0 && index < kSimSizes.size())
        m_size = index;
    if (m_previewing)
        emit PreviewFrame(TestPicture(kSimSizes.at(m_size)));
}

void TSimVideoCapture::StartPreview()
{
    if (m_noDevice)
        return;
    m_previewing = true;
    emit PreviewFrame(TestPicture(kSimSizes.at(m_size)));
}

void TSimVideoCapture::StopPreview()
{
    m_previewing = false;
}

void TSimVideoCapture::CaptureFrame()
{
    // Asynchronous like a device: the frame arrives from the event loop.
    QTimer::singleShot(0, this, [this] {
        // The state is tested when the timer fires, so a preview stopped right after CaptureFrame
        // makes the capture fail. A failure for one of the other reasons also uses up m_failNext.
        if (m_noDevice || !m_previewing || m_failNext) {
            m_failNext = false;
            emit CaptureFailed(QStringLiteral("视频抓图失败"));
            return;
        }
        emit FrameCaptured(TestPicture(kSimSizes.at(m_size)));
    });
}
