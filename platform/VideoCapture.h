#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <functional>

// A video capture device as the webcam dialog uses it: the device list, the
// video sizes of the current device, a live preview and the capture of one
// frame. Two kinds stand behind it: the cameras of the machine (through Qt
// Multimedia) and a simulated camera that delivers a fixed picture.
class IVideoCapture : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Names of the devices; empty when there is no capture device.
    virtual QStringList DeviceNames() const = 0;
    virtual int Device() const = 0;
    virtual void SetDevice(int index) = 0;
    // Video sizes of the current device.
    virtual QList<QSize> VideoSizes() const = 0;
    virtual int VideoSize() const = 0;
    virtual void SetVideoSize(int index) = 0;

    virtual void StartPreview() = 0;
    virtual void StopPreview() = 0;
    // Captures one frame: FrameCaptured with it, or CaptureFailed.
    virtual void CaptureFrame() = 0;

    // The text of a video size in the size list ("640 x 480").
    static QString SizeText(const QSize& size);

    // The capture device the program uses: the simulated camera when asked,
    // else the machine's cameras. Tests replace it with Factory.
    static IVideoCapture* Create(bool simulated, QObject* parent);
    static std::function<IVideoCapture*(QObject*)> Factory;

signals:
    void PreviewFrame(const QImage& frame);
    void FrameCaptured(const QImage& frame);
    void CaptureFailed(const QString& reason);
};

// The cameras of the machine through Qt Multimedia; a frame is the latest
// one the preview delivered.
class TQtVideoCapture final : public IVideoCapture
{
    Q_OBJECT
public:
    explicit TQtVideoCapture(QObject* parent = nullptr);
    ~TQtVideoCapture() override;

    QStringList DeviceNames() const override;
    int Device() const override { return m_device; }
    void SetDevice(int index) override;
    QList<QSize> VideoSizes() const override;
    int VideoSize() const override { return m_size; }
    void SetVideoSize(int index) override;
    void StartPreview() override;
    void StopPreview() override;
    void CaptureFrame() override;

private:
    void Rebuild();

    struct Parts;
    Parts* m = nullptr;
    int m_device = -1;
    int m_size = 0;
    bool m_previewing = false;
};

// A camera without hardware: one device "模拟摄像头" with two video sizes,
// whose frames are a fixed test picture drawn in the chosen size. With
// noDevice it reports no device at all.
class TSimVideoCapture final : public IVideoCapture
{
    Q_OBJECT
public:
    explicit TSimVideoCapture(bool noDevice = false, QObject* parent = nullptr);

    static QString DeviceName() { return QStringLiteral("模拟摄像头"); }
    static QImage TestPicture(const QSize& size);

    QStringList DeviceNames() const override;
    int Device() const override { return m_noDevice ? -1 : 0; }
    void SetDevice(int index) override;
    QList<QSize> VideoSizes() const override;
    int VideoSize() const override { return m_size; }
    void SetVideoSize(int index) override;
    void StartPreview() override;
    void StopPreview() override;
    void CaptureFrame() override;

    bool Previewing() const { return m_previewing; }
    // A capture that fails (the next CaptureFrame reports CaptureFailed).
    void FailNextCapture() { m_failNext = true; }

private:
    bool m_noDevice;
    int m_size = 0;
    bool m_previewing = false;
    bool m_failNext = false;
};
