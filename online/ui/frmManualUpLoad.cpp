/*
 * Uploads the waiting rows of TUpLoadData in batches and reports each step in a label and in
 * messages. StartUpload drives the work: it refuses to start while an upload is busy, then calls
 * RunBatch, rereads WaitingCount and pauses until few enough rows remain. The dialog accepts
 * itself only after a successful result. The progress bar is fed separately, by TransferStarted
 * and then TransferProgress.
 */
#include "online/ui/frmManualUpLoad.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "online/UpLoadData.h"
#include "online/ui/WhiteHeaderPanel.h"

#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

// Shown by both buttons when an upload is already running, and by TransferProgress while bytes are
// going out.
const QString kUploadBusyText = QStringLiteral("正在上传数据，请稍等... ...");
// Compared with the text RunBatch returns, so it is a protocol value and not just wording: if the
// two differ, the loop stops after one batch and the window stays open.
const QString kUploadDoneText = QStringLiteral("上传成功");

} // namespace

TfrmManualUpLoad::TfrmManualUpLoad(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmManualUpLoad"));
    setWindowTitle(QStringLiteral("上传数据"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    AddWhiteHeaderPanel(layout, this, QStringLiteral("即时上传店内数据"));

    auto* progressBox = new QGroupBox(QStringLiteral("上传进度"), this);
    auto* progressLayout = new QVBoxLayout(progressBox);
    m_progress = new QProgressBar(progressBox);
    m_progress->setObjectName(QStringLiteral("pbUpload"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    progressLayout->addWidget(m_progress);
    m_info = new QLabel(progressBox);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    progressLayout->addWidget(m_info);
    auto* boxMargins = new QHBoxLayout();
    boxMargins->setContentsMargins(8, 0, 8, 0);
    boxMargins->addWidget(progressBox);
    layout->addLayout(boxMargins);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(8, 0, 8, 0);
    m_rebuild = new QPushButton(QStringLiteral("重新整理上传数据"), this);
    m_rebuild->setObjectName(QStringLiteral("btnRebuild"));
    m_rebuild->setVisible(false);
    buttons->addWidget(m_rebuild);
    buttons->addStretch();
    m_check = new QPushButton(QStringLiteral("检查"), this);
    m_check->setObjectName(QStringLiteral("btnCheck"));
    m_start = new QPushButton(QStringLiteral("开始上传"), this);
    m_start->setObjectName(QStringLiteral("btnStart"));
    m_back = new QPushButton(QStringLiteral("返回"), this);
    m_back->setObjectName(QStringLiteral("btnBack"));
    buttons->addWidget(m_check);
    buttons->addWidget(m_start);
    buttons->addWidget(m_back);
    layout->addLayout(buttons);

    connect(m_start, &QPushButton::clicked, this, &TfrmManualUpLoad::StartUpload);
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_check, &QPushButton::clicked, this, [] {
        if (TUpLoadData::IsBusy())
            Messenger().showMessage(kUploadBusyText);
    });
    // The rebuild of the upload rows has no work in this system.
    connect(m_rebuild, &QPushButton::clicked, this, [] {});
    resize(440, 220);
}

void TfrmManualUpLoad::Execute() {}

// Waits in a nested event loop instead of sleeping, so the window keeps painting and handling
// input between batches. Zero or less skips the wait altogether.
void TfrmManualUpLoad::pause()
{
    if (m_pauseMs <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(m_pauseMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void TfrmManualUpLoad::StartUpload()
{
    if (TUpLoadData::IsBusy()) {
        Messenger().showMessage(kUploadBusyText);
        return;
    }
    // The pause between batches processes events, so an enabled button could start a second upload
    // inside this one.
    m_start->setEnabled(false);
    m_info->setText(QStringLiteral("准备上传数据，请稍等... ..."));
    bool done = false;
    try {
        int waiting = TUpLoadData::WaitingCount();
        if (waiting == 0) {
            Messenger().showMessage(QStringLiteral("没有数据需要上传"));
        } else {
            QString result;
            // The first batch runs for any count above zero; only further ones depend on the
            // limit. If a batch leaves 51 rows another follows; if it leaves 50 the loop ends and
            // those rows stay waiting.
            do {
                try {
                    result = TUpLoadData::RunBatch();
                } catch (const std::exception& e) {
                    Messenger().showMessage(ErrorText(e), IMessenger::Warning);
                    break;
                }
                if (result != kUploadDoneText)
                    break;
                waiting = TUpLoadData::WaitingCount();
                m_info->setText(QStringLiteral("批量上传成功,还剩余%1条数据需要上传").arg(waiting));
                // Paints the new count at once, since with a pause of zero no events run before
                // the next batch.
                m_info->repaint();
                pause();
            } while (waiting > 50);
            m_info->setText(result);
            if (!result.isEmpty())
                Messenger().showMessage(result);
            done = result == kUploadDoneText;
        }
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    // Reached after a reported exception too, so the operator can try again.
    m_start->setEnabled(true);
    m_info->clear();
    if (done)
        accept();
}

// The bar counts in int, so larger totals are cut to INT_MAX: 3000000000 bytes give a range of 0
// to 2147483647. A total of zero or less keeps the earlier range and only resets the position.
void TfrmManualUpLoad::TransferStarted(qint64 totalBytes)
{
    if (totalBytes > 0)
        m_progress->setRange(0, int(qMin<qint64>(totalBytes, INT_MAX)));
    m_progress->setValue(0);
}

void TfrmManualUpLoad::TransferProgress(qint64 sentBytes)
{
    // QProgressBar ignores a value above its maximum, so the count is capped to let the bar still
    // reach its end.
    m_progress->setValue(int(qMin<qint64>(sentBytes, m_progress->maximum())));
    m_info->setText(kUploadBusyText);
}

// F12 toggles the hidden rebuild button, but only for the user whose ID is "1". The key is
// consumed for everyone else as well; other keys keep the dialog's usual handling, such as Escape.
void TfrmManualUpLoad::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F12) {
        if (DMSys && DMSys->CurrentUser().UserID == QLatin1String("1"))
            m_rebuild->setVisible(!m_rebuild->isVisible());
        return;
    }
    QDialog::keyPressEvent(event);
}
