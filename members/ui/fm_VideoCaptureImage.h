#pragma once

#include <QDialog>
#include <QImage>

class IVideoCapture;
class QComboBox;
class QLabel;
class QPushButton;

// The webcam dialog "视频截图": a live preview, the device and size lists
// and the capture of one still.
class Tfm_VideoCaptureImage : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_VideoCaptureImage(QWidget* parent = nullptr);
    ~Tfm_VideoCaptureImage() override;

    // The captured still fitted to the full-photo size, or a null image.
    static QImage CaptureImage();

    // True when the device list has a device; fills the lists.
    bool Prepare();
    QImage Still() const { return m_still; }
    IVideoCapture* Device() const { return m_video; }
    QComboBox* DeviceList() const { return m_devices; }
    QComboBox* SizeList() const { return m_sizes; }
    QPushButton* CaptureButton() const { return m_btnCapture; }
    QPushButton* SettingsButton() const { return m_btnSettings; }
    QLabel* Preview() const { return m_preview; }

    // The device settings: a small dialog with the size list.
    void DeviceSettings();

private:
    void FillSizes();

    IVideoCapture* m_video;
    bool m_listsReady = false;
    QImage m_still;
    QLabel* m_preview;
    QComboBox* m_devices;
    QComboBox* m_sizes;
    QPushButton* m_btnSettings;
    QPushButton* m_btnCapture;
};
