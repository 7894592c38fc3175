/*
 * Sets a new card password in two stages held together by m_verifiedCardId. check() turns the card
 * number plus a phone or ID number into a card id and reveals the second group; setPassword() then
 * writes the password to that id. The number is typed, preset by the caller or filled by CardEvent
 * from a card, and the new password comes from the edits or from the device's keypad, which fills
 * the same edits. Each new check first drops the previous id and hides the second stage.
 */
#include "cards/ui/frmMemberCardPSWReSet.h"

#include "cards/CardPasswords.h"
#include "cards/SwipeCard.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/CardEventOwnerGuard.h"
#include "devices/dm_CardDevice.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

void sayMemberCardPSWReSet(const QString& text)
{
    Messenger().showMessage(text);
}

// Window heights with the new password group hidden and shown; showStage fixes the height to one
// of them.
constexpr int kVerifyHeight = 210;
constexpr int kNewPasswordHeight = 330;

} // namespace

void TfrmMemberCardPSWReSet::ShowPasswordReset(const QString& cardNo, bool readOnly, QWidget* parent)
{
    TfrmMemberCardPSWReSet window(cardNo, readOnly, parent);
    window.exec();
}

TfrmMemberCardPSWReSet::TfrmMemberCardPSWReSet(const QString& cardNo, bool readOnly, QWidget* parent)
    : QDialog(parent), m_presetCardNo(cardNo), m_cardNo(cardNo), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("frmMemberCardPSWReSet"));
    setWindowTitle(QStringLiteral("重新设置会员卡密码"));
    auto* root = new QVBoxLayout(this);

    auto* top = new QFormLayout;
    C_CardNO = new QLineEdit(this);
    C_CardNO->setObjectName(QStringLiteral("C_CardNO"));
    C_CardNO->setText(cardNo);
    // A preset number locks the edit. Its enabled state then serves as the flag for "number may
    // change" in check() and CardEvent().
    C_CardNO->setEnabled(cardNo.isEmpty());
    top->addRow(QStringLiteral("会员卡号："), C_CardNO);
    root->addLayout(top);

    auto* verify = new QGroupBox(QStringLiteral("验证信息"), this);
    auto* verifyLayout = new QHBoxLayout(verify);
    C_MobilePhone = new QLineEdit(verify);
    C_MobilePhone->setObjectName(QStringLiteral("C_MobilePhone"));
    C_SFNO = new QLineEdit(verify);
    C_SFNO->setObjectName(QStringLiteral("C_SFNO"));
    btn_Check = new QPushButton(QStringLiteral("验  证"), verify);
    btn_Check->setObjectName(QStringLiteral("btn_Check"));
    verifyLayout->addWidget(new QLabel(QStringLiteral("移动电话："), verify));
    verifyLayout->addWidget(C_MobilePhone, 1);
    verifyLayout->addWidget(new QLabel(QStringLiteral("或者"), verify));
    verifyLayout->addWidget(new QLabel(QStringLiteral("身份证号："), verify));
    verifyLayout->addWidget(C_SFNO, 1);
    verifyLayout->addWidget(btn_Check);
    root->addWidget(verify);

    GB_SetPSW = new QGroupBox(QStringLiteral("设置新密码"), this);
    GB_SetPSW->setObjectName(QStringLiteral("GB_SetPSW"));
    auto* pswLayout = new QFormLayout(GB_SetPSW);
    C_PSW = new QLineEdit(GB_SetPSW);
    C_PSW->setObjectName(QStringLiteral("C_PSW"));
    C_PSWRe = new QLineEdit(GB_SetPSW);
    C_PSWRe->setObjectName(QStringLiteral("C_PSWRe"));
    for (QLineEdit* e : {C_PSW, C_PSWRe}) {
        e->setEchoMode(QLineEdit::Password);
        // The edits take digits only, up to ten; setPassword() narrows this to exactly six, so
        // "1234567" can be typed but is refused there.
        e->setMaxLength(10);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    }
    pswLayout->addRow(QStringLiteral("输入新密码："), C_PSW);
    pswLayout->addRow(QStringLiteral("再次输入新密码："), C_PSWRe);
    btn_OK = new QPushButton(QStringLiteral("设置新密码"), GB_SetPSW);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setEnabled(!readOnly);
    pswLayout->addRow(QString(), btn_OK);
    root->addWidget(GB_SetPSW);
    root->addStretch();
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    connect(btn_Check, &QPushButton::clicked, this, [this] { check(); });
    connect(btn_OK, &QPushButton::clicked, this, [this] { setPassword(); });
    // Must follow the creation of the edits in both groups, since findChildren sees only those
    // that exist by now.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->installEventFilter(this);

    // Card events arrive by two ways, the device guard and SwipeCard, and both end in CardEvent().
    m_ownerGuard = std::make_unique<TCardEventOwnerGuard>([this](QObject* sender) { CardEvent(sender); });
    if (SwipeCard)
        SwipeCard->Register(this, [this](QObject* sender) { CardEvent(sender); });
    showStage(false);
}

// Both callbacks capture this window and write to its edits, so they are detached first, before
// the members and child widgets are destroyed.
TfrmMemberCardPSWReSet::~TfrmMemberCardPSWReSet()
{
    m_ownerGuard.reset();
    if (SwipeCard)
        SwipeCard->Unregister(this);
}

bool TfrmMemberCardPSWReSet::NewPasswordStage() const
{
    // isHidden reflects what showStage last set, whereas isVisible would also be false while the
    // window itself is not on screen.
    return !GB_SetPSW->isHidden();
}

void TfrmMemberCardPSWReSet::showStage(bool newPassword)
{
    GB_SetPSW->setVisible(newPassword);
    setFixedHeight(newPassword ? kNewPasswordHeight : kVerifyHeight);
}

bool TfrmMemberCardPSWReSet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // SwipeCard's key handling sees every key pressed in the number edit, Return included,
        // before Return is turned into a move to the next field.
        if (watched == C_CardNO)
            TSwipeCard::HandleKeyPress(C_CardNO, key->key());
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMemberCardPSWReSet::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void TfrmMemberCardPSWReSet::CardEvent(QObject* sender)
{
    Q_UNUSED(sender);
    Tdm_CardDevice* device = dm_CardDevice;
    if (!device || !device->IsCardPresent() || !device->IsSystemCard())
        return;
    // Ignored while another window is in front, such as a message box of this one.
    if (!isActiveWindow() && QApplication::activeModalWidget() != this)
        return;
    if (!C_CardNO->isEnabled())
        return; // the number was given by the caller
    C_CardNO->setText(device->CardNo());
    C_MobilePhone->setFocus();
}

// Verifies the member and opens the second stage.
void TfrmMemberCardPSWReSet::check()
{
    // Stage and id are reset before the input is tested, so an early return leaves no earlier
    // verification in force.
    showStage(false);
    m_verifiedCardId = 0;
    if (C_CardNO->text().isEmpty()) {
        sayMemberCardPSWReSet(QStringLiteral("请输入会员卡号!"));
        if (C_CardNO->isEnabled())
            C_CardNO->setFocus();
        return;
    }
    // One of the two proofs is enough; both edits are passed on as they stand.
    if (C_MobilePhone->text().isEmpty() && C_SFNO->text().isEmpty()) {
        sayMemberCardPSWReSet(QStringLiteral("请输入会员正确的【移动电话】或者【身份证号】!"));
        C_MobilePhone->setFocus();
        return;
    }
    btn_Check->setEnabled(false);
    // With a locked edit m_cardNo keeps the number given to the constructor.
    if (C_CardNO->isEnabled())
        m_cardNo = C_CardNO->text();
    QString message;
    try {
        m_verifiedCardId =
            TCardPasswords::VerifyIdentity(m_cardNo, C_MobilePhone->text(), C_SFNO->text(), message);
    } catch (const EKorvaneError& e) {
        message = e.message();
    }
    btn_Check->setEnabled(true);
    // Ids start at 1 here: zero or less means not verified. An error thrown by the call also lands
    // here, as the id is still the 0 set above.
    if (m_verifiedCardId <= 0) {
        if (!message.isEmpty())
            sayMemberCardPSWReSet(message);
        return;
    }
    sayMemberCardPSWReSet(QStringLiteral("验证成功，请设置新密码!"));
    showStage(true);
    C_PSW->setFocus();
    // Comes last because the keypad loop blocks until the holder finishes or gives up; without an
    // attached device the edits are filled by hand.
    if (dm_CardDevice && dm_CardDevice->Attached())
        keypadNewPassword();
}

// Asks for the password twice: kind 1 is the first entry, kind 2 the repetition. "123456" followed
// by "123465" shows the mismatch and starts again at kind 1, replacing the first entry. An empty
// entry repeats the same request, and giving up leaves the edits unchanged.
void TfrmMemberCardPSWReSet::keypadNewPassword()
{
    int kind = 1;
    QString first;
    for (;;) {
        QString entry;
        bool fingerprint = false;
        if (!dm_CardDevice->InputCardPassword(entry, fingerprint, false, kind, 0))
            return;
        if (entry.isEmpty())
            continue;
        if (kind == 1) {
            first = entry;
            kind = 2;
            continue;
        }
        if (entry == first) {
            // Only fills the edits; the password is stored when the button is pressed, after the
            // checks of setPassword().
            C_PSW->setText(entry);
            C_PSWRe->setText(entry);
            btn_OK->setFocus();
            return;
        }
        sayMemberCardPSWReSet(QStringLiteral("两次输入的密码不一致."));
        kind = 1;
    }
}

void TfrmMemberCardPSWReSet::setPassword()
{
    // Backs up the disabled button: a read-only window stores nothing even if this is reached
    // another way.
    if (m_readOnly)
        return;
    const QString psw = C_PSW->text();
    if (psw.isEmpty()) {
        sayMemberCardPSWReSet(QStringLiteral("请输入新密码!"));
        return;
    }
    if (psw.size() != 6) {
        sayMemberCardPSWReSet(QStringLiteral("请输入6位数字的新密码!"));
        return;
    }
    if (C_PSWRe->text().isEmpty()) {
        sayMemberCardPSWReSet(QStringLiteral("请再次重复输入新密码!"));
        return;
    }
    if (C_PSWRe->text() != psw) {
        sayMemberCardPSWReSet(QStringLiteral("两次输入的密码不一致，请重新输入!"));
        // The entries are masked, so the wrong one cannot be told apart and both are typed again.
        C_PSW->clear();
        C_PSWRe->clear();
        C_PSW->setFocus();
        return;
    }
    btn_OK->setEnabled(false);
    bool done = false;
    try {
        // Writes to the id found by check(), not to the number in the edit.
        done = TCardPasswords::SetPassword(m_verifiedCardId, psw);
    } catch (const EKorvaneError& e) {
        // The error's own text is shown first; done stays false, so the general failure text
        // follows and the window remains open.
        sayMemberCardPSWReSet(e.message());
    }
    btn_OK->setEnabled(true);
    if (!done) {
        sayMemberCardPSWReSet(QStringLiteral("设置失败,请重试!"));
        return;
    }
    sayMemberCardPSWReSet(QStringLiteral("恭喜你!新密码设置成功了!"));
    accept();
}
