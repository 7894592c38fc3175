/*
 * Keeps a modal prompt open while the cardholder types on the card machine. Execute shows the text
 * for the given prompt and blocks until CloseInput reports a finished input or the cancel button
 * is pressed. Each of these sets its flag before ending the dialog, and the overrides of reject
 * and closeEvent refuse to close while both flags are clear. The flags are never reset, so a new
 * prompt needs a new object, which the registered factory supplies.
 */
#include "devices/ui/fm_CardPwdInputCancel.h"

#include "devices/dm_CardDevice.h"
#include "devices/ui/CentreOnMainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kDesignText = QStringLiteral("请持卡人在卡机键盘上输入卡\n的密码！");

// The small fingerprint picture shown while a fingerprint verification runs
// beside the input.
QPixmap fingerprintPicture()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0x30, 0x30), 1.4));
    // Draws four nested arcs, for r of 3, 6, 9 and 12. Qt counts angles in sixteenths of a degree,
    // so each starts at 20 degrees and the span widens with r: 147.5 degrees for r = 3 and 170 for
    // r = 12.
    for (int r = 3; r <= 14; r += 3)
        p.drawArc(QRectF(16 - r, 18 - r, 2 * r, 2 * r + 4), 20 * 16, 140 * 16 + r * 40);
    p.drawLine(QPointF(16, 16), QPointF(16, 26));
    return pm;
}

} // namespace

Tfm_CardPwdInputCancel::Tfm_CardPwdInputCancel(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("持卡人输入密码"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    Label_Info = new QLabel(kDesignText, this);
    Label_Info->setObjectName(QStringLiteral("Label_Info"));
    QPalette pal = Label_Info->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    Label_Info->setPalette(pal);

    Image_Enroll = new QLabel(this);
    Image_Enroll->setObjectName(QStringLiteral("Image_Enroll"));
    Image_Enroll->setFixedSize(32, 32);
    Image_Enroll->setPixmap(fingerprintPicture());
    Image_Enroll->hide();

    Btn_Cancel = new QPushButton(QStringLiteral("取消卡密码输入"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    connect(Btn_Cancel, &QPushButton::clicked, this, &Tfm_CardPwdInputCancel::Btn_CancelClick);

    auto* top = new QHBoxLayout;
    top->addWidget(Image_Enroll);
    top->addWidget(Label_Info, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Btn_Cancel, 0, Qt::AlignHCenter);

    resize(201, 96);
    setMinimumSize(201, 96);
}

// Has to run before the factory is used for a PIN prompt; each call of the factory yields a fresh
// dialog with clear flags.
void Tfm_CardPwdInputCancel::RegisterAsPinDialog()
{
    ICardPwdInputDialog::SetFactory([] { return std::make_unique<Tfm_CardPwdInputCancel>(); });
}

QString Tfm_CardPwdInputCancel::PromptText(int promptKind)
{
    switch (promptKind) {
    case 1:
        return QStringLiteral("请持卡人在卡机键盘上输入卡\n的密码！");
    case 2:
        return QStringLiteral("请持卡人在卡机键盘上再次输\n入卡的密码");
    case 3:
        return QStringLiteral("密码输入错误，请持卡人在卡\n机键盘上再次输出密码");
    // An unknown kind gets the first prompt's wording, so the label is not left empty.
    default:
        return kDesignText;
    }
}

// Returns true for a cancel and false for a completed input, the reverse of what a dialog's result
// usually means.
bool Tfm_CardPwdInputCancel::Execute(int promptKind)
{
    Label_Info->setText(PromptText(promptKind));
    // Checked once on opening; the picture does not follow a verification that starts or ends
    // later.
    Image_Enroll->setVisible(dm_CardDevice && dm_CardDevice->FingerprintActive());
    // Text and picture change the size, so this comes before centring, which relies on the current
    // size.
    adjustSize();
    CentreOnMainForm(this);
    // If the input finished or was cancelled before this point, exec would open a prompt that
    // nothing is left to close.
    if (!m_cancelled && !m_completed)
        exec();
    // Only a completed input counts; anything else ending the dialog (the
    // application closing) is a cancel.
    return !m_completed;
}

void Tfm_CardPwdInputCancel::CloseInput()
{
    // Decides the result of Execute, even if m_cancelled has been set too.
    m_completed = true;
    done(QDialog::Accepted);
}

void Tfm_CardPwdInputCancel::Btn_CancelClick()
{
    // Set first so that close handling during done already sees the cancel as permitted.
    m_cancelled = true;
    done(QDialog::Rejected);
}

void Tfm_CardPwdInputCancel::reject()
{
    // Escape: only the cancel button or a completed input close the dialog.
    if (m_cancelled || m_completed)
        QDialog::reject();
}

void Tfm_CardPwdInputCancel::closeEvent(QCloseEvent* event)
{
    // The title bar's close box ends up here and is ignored until one of the flags is set. Past
    // that point the base class closes through reject, which the same flags let through.
    if (!m_cancelled && !m_completed) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
