/*
 * Builds the window that the fingerprint enrolment and search dialogs derive from, and turns
 * status codes into the text it shows. The finger's picture lives in m_bitmap, while the label
 * holds only a pixmap made from it, so a change to the bitmap is not seen until the pixmap is set
 * again. ImageTarget lends the bitmap out for drawing and refreshes the label in a later call. The
 * timer is created here but neither connected nor started; that is left to the derived dialogs.
 */
#include "devices/ui/fm_EnrollDialog.h"

#include "devices/ui/CentreOnMainForm.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

// A code without a case gives an empty string, and ShowStatus writes it to the label as it is, so
// such a code blanks the previous status.
QString Tfm_EnrollDialog::StatusText(int code)
{
    switch (code) {
    case EnrollStatus::EnrollStarted:
        return QStringLiteral("请按指纹，进行第一次采集");
    case EnrollStatus::SecondPress:
        return QStringLiteral("请按指纹，进行第二次采集");
    case EnrollStatus::ThirdPress:
        return QStringLiteral("请按指纹，进行第三次采集");
    case EnrollStatus::EnrollFailed:
        return QStringLiteral("指纹注册失败");
    case EnrollStatus::Enrolled:
        return QStringLiteral("指纹注册成功");
    case EnrollStatus::AlreadyEnrolled:
        return QStringLiteral("该指纹已存在");
    case EnrollStatus::PressFinger:
        return QStringLiteral("请按指纹");
    case EnrollStatus::VerifyFailed:
        return QStringLiteral("指纹验证失败");
    case EnrollStatus::VerifyMatched:
        return QStringLiteral("指纹验证匹配");
    case EnrollStatus::SearchFailed:
        return QStringLiteral("指纹搜索失败");
    case EnrollStatus::SearchFound:
        return QStringLiteral("指纹搜索成功");
    default:
        return QString();
    }
}

Tfm_EnrollDialog::Tfm_EnrollDialog(const QString& caption, int timerMs, QWidget* parent)
    : QDialog(parent), m_bitmap(100, 100, QImage::Format_RGB32)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    m_bitmap.fill(Qt::white);

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);
    // The frame line takes 2 pixels on each side: 100 + 2 * 2 = 104, which leaves exactly the 100
    // x 100 area that the label covers from (2, 2).
    panel->setFixedSize(104, 104);
    PaintBox_Enroll = new QLabel(panel);
    PaintBox_Enroll->setObjectName(QStringLiteral("PaintBox_Enroll"));
    PaintBox_Enroll->setGeometry(2, 2, 100, 100);
    PaintBox_Enroll->setPixmap(QPixmap::fromImage(m_bitmap));

    Label_Status = new QLabel(this);
    Label_Status->setObjectName(QStringLiteral("Label_Status"));
    Label_Status->setAlignment(Qt::AlignCenter);
    Label_Status->setWordWrap(true);
    Label_Status->setFixedHeight(41);
    QPalette red = Label_Status->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label_Status->setPalette(red);

    Label_Note =
        new QLabel(QStringLiteral(" 注意：手指按下0.5秒，当窗口空白\r\n       区域出现了指纹再离开"), this);
    Label_Note->setObjectName(QStringLiteral("Label_Note"));
    // The note fits the narrow window in a smaller font.
    QFont small = Label_Note->font();
    small.setPixelSize(11);
    Label_Note->setFont(small);
    QPalette green = Label_Note->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    Label_Note->setPalette(green);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 10, 6, 8);
    layout->addWidget(panel, 0, Qt::AlignHCenter);
    layout->addWidget(Label_Status);
    layout->addWidget(Label_Note);
    setFixedWidth(200);
    // The height is fixed once, after the layout is filled. Later status texts cannot change it,
    // because Label_Status has a fixed height and wraps inside it.
    setFixedHeight(sizeHint().height());

    Timer_AfterComplete = new QTimer(this);
    Timer_AfterComplete->setObjectName(QStringLiteral("Timer_AfterComplete"));
    Timer_AfterComplete->setInterval(timerMs);
}

void Tfm_EnrollDialog::ShowStatus(int code)
{
    Label_Status->setText(StatusText(code));
}

void Tfm_EnrollDialog::ClearImage()
{
    m_bitmap.fill(Qt::white);
    PaintBox_Enroll->setPixmap(QPixmap::fromImage(m_bitmap));
}

// Phase 0 hands out the bitmap and its size; another phase leaves the three out parameters
// untouched and copies the drawn bitmap to the label. The device points into this dialog, so it
// must not be used after the dialog is gone.
void Tfm_EnrollDialog::ImageTarget(int phase, QPaintDevice*& device, int& width, int& height)
{
    if (phase == 0) {
        device = &m_bitmap;
        width = m_bitmap.width();
        height = m_bitmap.height();
    } else {
        PaintBox_Enroll->setPixmap(QPixmap::fromImage(m_bitmap));
    }
}

void Tfm_EnrollDialog::showEvent(QShowEvent* event)
{
    CentreOnMainForm(this);
    QDialog::showEvent(event);
}
