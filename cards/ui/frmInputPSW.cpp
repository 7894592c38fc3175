/*
 * Asks for a password, or a fingerprint in its place, and closes with OK when either is accepted.
 * The constructor arranges the window by mode: 1 offers a choice of users, 3 a button for changing
 * a member card's password. A typed password goes with an id to the m_checker callback, which
 * decides; a fingerprint result arrives through dm_Enroll->OnVerifyResult, which the prompt takes
 * over while it exists and the destructor gives back. AskPassword wraps this in one modal call.
 */
#include "cards/ui/frmInputPSW.h"

#include "cards/ui/frmMemberCardPSW.h"
#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/Model_SysUser.h"
#include "core/StringObjectList.h"
#include "devices/dm_Enroll.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void fuchsia(QLabel* label)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0xFF));
    label->setPalette(p);
}

} // namespace

bool TfrmInputPSW::AskPassword(int mode, int fingerprintOwnerId, Checker checker, int defaultId,
                               const QString& captionText, const QString& purviewName, QWidget* parent)
{
    TfrmInputPSW prompt(mode, fingerprintOwnerId, std::move(checker), defaultId, captionText, purviewName,
                        parent);
    return prompt.exec() == QDialog::Accepted;
}

TfrmInputPSW::TfrmInputPSW(int mode, int fingerprintOwnerId, Checker checker, int defaultId,
                           const QString& captionText, const QString& purviewName, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_checker(std::move(checker)), m_defaultId(defaultId)
{
    setObjectName(QStringLiteral("frmInputPSW"));
    setWindowTitle(captionText.isEmpty() ? QStringLiteral("请输入")
                                         : QStringLiteral("请输入 ") + captionText);
    auto* root = new QVBoxLayout(this);

    pnl_Select = new QWidget(this);
    pnl_Select->setObjectName(QStringLiteral("pnl_Select"));
    auto* selectLayout = new QHBoxLayout(pnl_Select);
    selectLayout->setContentsMargins(0, 0, 0, 0);
    selectLayout->addWidget(new QLabel(QStringLiteral("用户："), pnl_Select));
    C_CheckPSWID = new QComboBox(pnl_Select);
    C_CheckPSWID->setObjectName(QStringLiteral("C_CheckPSWID"));
    selectLayout->addWidget(C_CheckPSWID, 1);
    root->addWidget(pnl_Select);

    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(new QLabel(QStringLiteral("密码："), this));
    DBEh_Input = new QLineEdit(this);
    DBEh_Input->setObjectName(QStringLiteral("DBEh_Input"));
    DBEh_Input->setEchoMode(QLineEdit::Password);
    inputRow->addWidget(DBEh_Input, 1);
    imgFingerprint = new QLabel(QStringLiteral("指纹"), this);
    imgFingerprint->setObjectName(QStringLiteral("imgFingerprint"));
    imgFingerprint->setFrameShape(QFrame::Box);
    imgFingerprint->setAlignment(Qt::AlignCenter);
    imgFingerprint->setFixedSize(48, 48);
    inputRow->addWidget(imgFingerprint);
    root->addLayout(inputRow);

    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    fuchsia(lblMsg);
    root->addWidget(lblMsg);

    auto* buttons = new QHBoxLayout;
    btn_EditPSW = new QPushButton(QStringLiteral("改密码"), this);
    btn_EditPSW->setObjectName(QStringLiteral("btn_EditPSW"));
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter is handled in eventFilter, so no button may be auto-default and react to the key as
    // well.
    for (QPushButton* b : {btn_EditPSW, btnOK, btnCancel})
        b->setAutoDefault(false);
    buttons->addWidget(btn_EditPSW);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    RzStatusPane1 = new QLabel(this);
    RzStatusPane1->setObjectName(QStringLiteral("RzStatusPane1"));
    RzStatusPane1->setFrameShape(QFrame::StyledPanel);
    fuchsia(RzStatusPane1);
    root->addWidget(RzStatusPane1);

    connect(btnOK, &QPushButton::clicked, this, [this] { checkPassword(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_EditPSW, &QPushButton::clicked, this,
            [this] { TfrmMemberCardPSW::ShowChangePassword(QString(), this); });
    C_CheckPSWID->installEventFilter(this);
    DBEh_Input->installEventFilter(this);

    // The prompt receives the fingerprint results while it lives.
    if (dm_Enroll) {
        // The former handler is kept for the destructor to put back; otherwise dm_Enroll would go
        // on holding a lambda that points to a destroyed dialog. Since each prompt restores what
        // it found, prompts opened one inside another have to end in reverse order.
        m_savedVerifyResult = dm_Enroll->OnVerifyResult;
        dm_Enroll->OnVerifyResult = [this](bool matched) { FingerprintResult(matched); };
        m_ownsVerifyResult = true;
    }

    if (m_mode == 3) {
        btn_EditPSW->setVisible(true);
        RzStatusPane1->setText(QStringLiteral("验证会员卡密码"));
    } else {
        btn_EditPSW->setVisible(false);
        RzStatusPane1->setText(purviewName);
    }
    if (m_mode == 1) {
        pnl_Select->setVisible(true);
        TStringObjectList users;
        if (DM_Model_SysUser)
            DM_Model_SysUser->ListUsersWithPurview(users, purviewName);
        else
            users.append({QStringLiteral("管理员"), 11});
        // The user's id travels as item data, which checkPassword reads back for the checker.
        for (const TStringObjectItem& u : users)
            C_CheckPSWID->addItem(u.text, int(u.object));
        if (C_CheckPSWID->count() > 0) {
            // A default id above 0 is looked up by that item data; without one the first user is
            // preselected.
            const int at = m_defaultId > 0 ? C_CheckPSWID->findData(m_defaultId) : 0;
            C_CheckPSWID->setCurrentIndex(at);
        }
    } else {
        pnl_Select->setVisible(false);
    }

    // Verification starts last, when the result handler is installed and lblMsg exists, because a
    // result may arrive from here on. An owner id of 0 leaves the prompt with the password alone.
    if (fingerprintOwnerId > 0 && dm_Enroll)
        dm_Enroll->BeginVerify(m_mode, fingerprintOwnerId);
}

TfrmInputPSW::~TfrmInputPSW()
{
    // The flag only tells that the handler was swapped at opening, so dm_Enroll itself is tested
    // again before it is used.
    if (m_ownsVerifyResult && dm_Enroll)
        dm_Enroll->OnVerifyResult = std::move(m_savedVerifyResult);
}

void TfrmInputPSW::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The device is asked at each show and not once in the constructor; without DMSys the
    // fingerprint box is hidden.
    imgFingerprint->setVisible(DMSys && DMSys->IsEnrollAvailable());
    // The cursor starts in the password field even in mode 1, where the user box stands above it.
    DBEh_Input->setFocus();
}

bool TfrmInputPSW::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter leads from the user box to the password and from there to OK, through click() and
        // so on the same path as the mouse. Returning true ends the key here; other keys go on to
        // the base class.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == C_CheckPSWID) {
                DBEh_Input->setFocus();
                return true;
            }
            if (watched == DBEh_Input) {
                btnOK->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInputPSW::checkPassword()
{
    // Outside mode 1 the id is the one given at opening: in mode 3 with a default id of 42, the
    // checker gets 42 and the typed text.
    const int id =
        m_mode == 1 && C_CheckPSWID->currentIndex() >= 0 ? C_CheckPSWID->currentData().toInt() : m_defaultId;
    // A checker that isn't set counts as a wrong password; it is tested first so that it is not
    // called in that case.
    if (m_checker && m_checker(id, DBEh_Input->text())) {
        accept();
        return;
    }
    Messenger().showMessage(QStringLiteral("密码错误!"), IMessenger::Warning);
    DBEh_Input->clear();
    DBEh_Input->setFocus();
}

void TfrmInputPSW::FingerprintResult(bool matched)
{
    // A match closes the prompt without calling m_checker, so the password field plays no part.
    // After a mismatch the prompt stays open, and a password can still be typed.
    if (matched) {
        lblMsg->setText(QStringLiteral("指纹验证成功!"));
        accept();
    } else {
        lblMsg->setText(QStringLiteral("指纹验证失败,请重试..."));
    }
}
