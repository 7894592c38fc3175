/*
 * Lets the operator choose a camera and a picture size, watch the preview and take one still,
 * which is returned fitted to the photo size. CaptureImage drives it all: Prepare selects the
 * first device and fills the lists, then the preview runs while the dialog is open, and the still
 * is read after it closes. The device reports frames and failures by signals, and the combo boxes
 * pass the operator's choices back to it. The m_listsReady flag separates those choices from
 * changes made while the lists are being filled.
 */
#include "members/ui/fm_VideoCaptureImage.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/vx_ImageTools.h"
#include "members/dmImageOperate.h"
#include "platform/VideoCapture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Compares the trimmed setting with "1" exactly: " 1 " turns the simulated camera on, while
// "true", "01" or a missing entry leaves it off. Without DMSys the configuration is not read and
// the answer is false.
bool SimulatedCameraWanted()
{
    if (!DMSys)
        return false;
    return TDMSys::ReadIniString(TDMSys::GetConfigFileName(), QStringLiteral("VideoCapture"),
                                 QStringLiteral("Simulated"), QStringLiteral("0"))
               .trimmed() == QLatin1String("1");
}

} // namespace

Tfm_VideoCaptureImage::Tfm_VideoCaptureImage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fm_VideoCaptureImage"));
    setWindowTitle(QStringLiteral("视频截图"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    // The device object must exist before the connections below, which use it as sender and
    // receiver.
    m_video = IVideoCapture::Create(SimulatedCameraWanted(), this);

    auto* layout = new QHBoxLayout(this);
    auto* previewBox = new QGroupBox(QStringLiteral(" 截图预览"), this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    m_preview = new QLabel(QStringLiteral("无视频采集设备"), previewBox);
    m_preview->setObjectName(QStringLiteral("VideoGrabber"));
    m_preview->setFixedSize(320, 240);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral("background: black; color: white;"));
    previewLayout->addWidget(m_preview);
    layout->addWidget(previewBox);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("选择视频捕捉设备"), this));
    m_devices = new QComboBox(this);
    m_devices->setObjectName(QStringLiteral("ComboBox_VideoCaptureDevice"));
    m_devices->setMinimumWidth(180);
    side->addWidget(m_devices);
    side->addWidget(new QLabel(QStringLiteral("选择视频捕捉分辨率"), this));
    m_sizes = new QComboBox(this);
    m_sizes->setObjectName(QStringLiteral("ComboBox_VideoSize"));
    side->addWidget(m_sizes);
    side->addStretch();
    m_btnSettings = new QPushButton(QStringLiteral("设备设置"), this);
    m_btnCapture = new QPushButton(QStringLiteral("视频抓图"), this);
    // Push buttons in a dialog are auto-default, so Enter could open the settings. With this one
    // excluded, Enter goes to the capture button.
    m_btnSettings->setAutoDefault(false);
    side->addWidget(m_btnSettings);
    side->addWidget(m_btnCapture);
    layout->addLayout(side);

    // The frame keeps its proportions inside the fixed label: a 640 x 360 frame becomes 320 x 180
    // and is centred in the 320 x 240 area.
    connect(m_video, &IVideoCapture::PreviewFrame, this, [this](const QImage& frame) {
        m_preview->setPixmap(QPixmap::fromImage(frame.scaled(m_preview->size(), Qt::KeepAspectRatio)));
    });
    // The still is stored before accept, because accept ends the modal loop in CaptureImage, which
    // then reads m_still. It is the frame as delivered, not the scaled preview.
    connect(m_video, &IVideoCapture::FrameCaptured, this, [this](const QImage& frame) {
        m_still = frame;
        accept();
    });
    // A failed capture shows the reason and leaves the dialog open, so the operator can try again
    // or choose another device.
    connect(m_video, &IVideoCapture::CaptureFailed, this,
            [](const QString& reason) { Messenger().showMessage(reason, IMessenger::Warning); });
    connect(m_btnCapture, &QPushButton::clicked, m_video, &IVideoCapture::CaptureFrame);
    connect(m_btnSettings, &QPushButton::clicked, this, &Tfm_VideoCaptureImage::DeviceSettings);
    // Clearing and filling a combo box also emits this signal, with -1 and then 0; the flag and
    // the index check drop those. Choosing the device already in use does nothing. After a real
    // change the sizes are read again, since they belong to the device.
    connect(m_devices, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_listsReady || index < 0 || index == m_video->Device())
            return;
        m_video->SetDevice(index);
        FillSizes();
    });
    // Also receives the choice made in DeviceSettings, which sets this combo box and not the
    // device.
    connect(m_sizes, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_listsReady || index < 0 || index == m_video->VideoSize())
            return;
        m_video->SetVideoSize(index);
    });
}

Tfm_VideoCaptureImage::~Tfm_VideoCaptureImage() = default;

void Tfm_VideoCaptureImage::FillSizes()
{
    // The old flag is put back at the end, not simply set to true, because Prepare calls this
    // while its own lists are still being built. Without the block, the first added item would
    // select row 0 and send size 0 to the device before its real size is read below.
    const bool ready = m_listsReady;
    m_listsReady = false;
    m_sizes->clear();
    for (const QSize& s : m_video->VideoSizes())
        m_sizes->addItem(IVideoCapture::SizeText(s));
    m_sizes->setCurrentIndex(m_video->VideoSize());
    m_listsReady = ready;
}

bool Tfm_VideoCaptureImage::Prepare()
{
    m_listsReady = false;
    if (m_video->DeviceNames().isEmpty())
        return false;
    // The device is chosen before the lists are filled, so that the current device and its sizes
    // can be read back from it. With no device the function has already returned, and the flag
    // stays false.
    m_video->SetDevice(0);
    m_devices->clear();
    m_devices->addItems(m_video->DeviceNames());
    m_devices->setCurrentIndex(m_video->Device());
    FillSizes();
    m_listsReady = true;
    return true;
}

void Tfm_VideoCaptureImage::DeviceSettings()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("VideoDeviceSettings"));
    dialog.setWindowTitle(QStringLiteral("设备设置"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(m_devices->currentText(), &dialog));
    auto* list = new QListWidget(&dialog);
    for (const QSize& s : m_video->VideoSizes())
        list->addItem(IVideoCapture::SizeText(s));
    list->setCurrentRow(m_video->VideoSize());
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // List rows and combo box entries both come from VideoSizes in the same order, so the row
    // number can be used directly. Going through the combo box keeps it in step with the device.
    // Cancel, or no selected row, changes nothing.
    if (dialog.exec() == QDialog::Accepted && list->currentRow() >= 0)
        m_sizes->setCurrentIndex(list->currentRow());
}

// Returns a null image when there is no device or when the dialog is closed without a capture. The
// dialog lives on the stack, so the still is copied out before it is destroyed.
QImage Tfm_VideoCaptureImage::CaptureImage()
{
    Tfm_VideoCaptureImage dialog;
    if (!dialog.Prepare()) {
        Messenger().showMessage(QStringLiteral("没有发现可以使用的视频捕捉设备 !"), IMessenger::Warning);
        return QImage();
    }
    QImage still;
    try {
        dialog.m_video->StartPreview();
        dialog.exec();
        dialog.m_video->StopPreview();
        still = dialog.m_still;
        if (!still.isNull()) {
            // Fitting is left to the shared image module when it exists; otherwise the size is
            // given here. A null still skips both.
            if (dm_ImageOperate)
                dm_ImageOperate->FitToMainSize(still);
            else
                Tvx_ImageTools::ResizePng(still, 300, 400, 2, Qt::white);
        }
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Critical);
    }
    return still;
}
