/*
 * Looks up a member card and replaces its password, proving the holder either by the old password
 * or by a verified protection code. FindCard, forgotPassword and CardEvent fill m_card and
 * m_cardOpen, and showCard turns these into the status fields and the state of the protection
 * button. m_verifiedCode is the switch between the two proofs: when it is empty, lookups and
 * changes send the old password, otherwise they send the code. Typing another number, swiping a
 * card or calling ClearInput empties it. Refusals and EKorvaneError texts from TCardPasswords end
 * up in the same message box.
 */
#include "cards/ui/frmMemberCardPSW.h"

#include "cards/ui/frmInputMemberCardSafe.h"
#include "cards/ui/frmMemberCardPSWSafe.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/CardEventOwnerGuard.h"
#include "devices/dm_CardDevice.h"
#include "members/DM_Member.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void sayMemberCardPSW(const QString& text)
{
    Messenger().showMessage(text);
}

} // namespace

// The constructor ends in ClearInput, which empties the edits and focuses the number, so the
// preset number and the focus on the old password must be set after construction. The preset
// number is not looked up here; the card stays closed until a lookup succeeds.
void TfrmMemberCardPSW::ShowChangePassword(const QString& cardNo, QWidget* parent)
{
    TfrmMemberCardPSW window(parent);
    if (!cardNo.isEmpty()) {
        window.DBEh_OldCardNO->setText(cardNo);
        window.DBEh_OldPsw->setFocus();
    }
    window.exec();
}

TfrmMemberCardPSW::TfrmMemberCardPSW(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberCardPSW"));
    setWindowTitle(QStringLiteral("会员卡密码修改"));
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;

    DBEh_OldCardNO = new QLineEdit(this);
    DBEh_OldCardNO->setObjectName(QStringLiteral("DBEh_OldCardNO"));
    QFont bold = DBEh_OldCardNO->font();
    bold.setBold(true);
    DBEh_OldCardNO->setFont(bold);
    QPalette green = DBEh_OldCardNO->palette();
    green.setColor(QPalette::Base, QColor(0xC0, 0xDC, 0xC0));
    DBEh_OldCardNO->setPalette(green);
    sbtnFindCardNO = new QPushButton(QStringLiteral("查找"), this);
    sbtnFindCardNO->setObjectName(QStringLiteral("sbtnFindCardNO"));
    grid->addWidget(new QLabel(QStringLiteral("会员卡号"), this), 0, 0);
    grid->addWidget(DBEh_OldCardNO, 0, 1);
    grid->addWidget(sbtnFindCardNO, 0, 2);

    DBEh_OldPsw = new QLineEdit(this);
    DBEh_OldPsw->setObjectName(QStringLiteral("DBEh_OldPsw"));
    btn_ForgetPSW = new QPushButton(QStringLiteral("忘记密码"), this);
    btn_ForgetPSW->setObjectName(QStringLiteral("btn_ForgetPSW"));
    grid->addWidget(new QLabel(QStringLiteral("密　　码"), this), 1, 0);
    grid->addWidget(DBEh_OldPsw, 1, 1);
    grid->addWidget(btn_ForgetPSW, 1, 2);

    DBEh_NewPSW = new QLineEdit(this);
    DBEh_NewPSW->setObjectName(QStringLiteral("DBEh_NewPSW"));
    DBEh_NewRePSW = new QLineEdit(this);
    DBEh_NewRePSW->setObjectName(QStringLiteral("DBEh_NewRePSW"));
    grid->addWidget(new QLabel(QStringLiteral("新密码"), this), 2, 0);
    grid->addWidget(DBEh_NewPSW, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("确认密码"), this), 3, 0);
    grid->addWidget(DBEh_NewRePSW, 3, 1);
    // The three password edits are masked; the card number stays readable.
    for (QLineEdit* e : {DBEh_OldPsw, DBEh_NewPSW, DBEh_NewRePSW})
        e->setEchoMode(QLineEdit::Password);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lblDefaultPassword"));
    QPalette fuchsia = m_hint->palette();
    fuchsia.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0xFF));
    m_hint->setPalette(fuchsia);
    // Without the member module the hint stays empty.
    if (DM_Member)
        m_hint->setText(QStringLiteral("会员卡初始密码为 ") + DM_Member->DefaultCardPassword());
    grid->addWidget(m_hint, 4, 1, 1, 2);
    root->addLayout(grid);

    m_statusPanel = new QWidget(this);
    m_statusPanel->setObjectName(QStringLiteral("pnlStatus"));
    auto* statusLayout = new QHBoxLayout(m_statusPanel);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    DBCBXEh_Status = new QComboBox(m_statusPanel);
    DBCBXEh_Status->setObjectName(QStringLiteral("DBCBXEh_Status"));
    DBCBXEh_Status->addItem(QStringLiteral("启用"), 0);
    DBCBXEh_Status->addItem(QStringLiteral("禁用"), 1);
    // A combo box selects its first item when that is added, which would show "启用" with no card
    // open; -1 leaves it blank.
    DBCBXEh_Status->setCurrentIndex(-1);
    DBEh_StatusReason = new QLineEdit(m_statusPanel);
    DBEh_StatusReason->setObjectName(QStringLiteral("DBEh_StatusReason"));
    statusLayout->addWidget(new QLabel(QStringLiteral("状态"), m_statusPanel));
    statusLayout->addWidget(DBCBXEh_Status);
    statusLayout->addWidget(DBEh_StatusReason, 1);
    // The status fields only display the card; disabling the panel keeps them from being edited
    // and out of the focus walk.
    m_statusPanel->setEnabled(false);
    root->addWidget(m_statusPanel);

    auto* buttons = new QHBoxLayout;
    btn_PSWSafe = new QPushButton(QStringLiteral("设置会员卡密码保护"), this);
    btn_PSWSafe->setObjectName(QStringLiteral("btn_PSWSafe"));
    BtnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(btn_PSWSafe);
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    root->addLayout(buttons);
    // Push buttons in a QDialog are auto-default, so Return could press one of them; Return is
    // used here to look up the card and move on.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // Both buttons of the protection code appear only when the setting asks for it. It is read
    // once here for the layout, and forgotPassword reads it again before acting.
    const bool protection = DM_Member && DM_Member->NeedCardPasswordProtection();
    btn_ForgetPSW->setVisible(protection);
    btn_PSWSafe->setVisible(protection);

    connect(sbtnFindCardNO, &QPushButton::clicked, this, [this] { FindCard(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { changePassword(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_PSWSafe, &QPushButton::clicked, this, [this] { setProtectionCode(); });
    connect(btn_ForgetPSW, &QPushButton::clicked, this, [this] { forgotPassword(); });
    // textEdited fires for typing but not for setText or clear, so ClearInput and CardEvent, which
    // change the number from code, repeat this reset themselves.
    connect(DBEh_OldCardNO, &QLineEdit::textEdited, this, [this] {
        // Another number: the code given for the previous one no longer counts.
        m_verifiedCode.clear();
        DBEh_OldPsw->setEnabled(true);
        DBEh_OldPsw->setPlaceholderText(QString());
    });
    for (QLineEdit* e : {DBEh_OldCardNO, DBEh_OldPsw, DBEh_NewPSW, DBEh_NewRePSW})
        e->installEventFilter(this);

    // The callback holds this window, so the guard is a member and is destroyed along with it.
    m_ownerGuard = std::make_unique<TCardEventOwnerGuard>([this](QObject* sender) { CardEvent(sender); });
    ClearInput();
}

// Defined here because the header only forward-declares TCardEventOwnerGuard, and unique_ptr needs
// the complete type to delete it.
TfrmMemberCardPSW::~TfrmMemberCardPSW() = default;

// Brings the window back to its opening state; called at the end of the constructor and after a
// successful change, so the next card can follow in the same window. The old password edit is
// enabled again because forgotPassword may have disabled it.
void TfrmMemberCardPSW::ClearInput()
{
    m_cardOpen = false;
    m_card = {};
    m_verifiedCode.clear();
    for (QLineEdit* e : {DBEh_OldCardNO, DBEh_OldPsw, DBEh_NewPSW, DBEh_NewRePSW})
        e->clear();
    DBEh_OldPsw->setEnabled(true);
    DBEh_OldPsw->setPlaceholderText(QString());
    showCard();
    DBEh_OldCardNO->setFocus();
}

void TfrmMemberCardPSW::showCard()
{
    // The status is matched against the item data, so status 1 selects "禁用"; a value other than 0
    // or 1 gives -1 and leaves the box blank.
    DBCBXEh_Status->setCurrentIndex(m_cardOpen ? DBCBXEh_Status->findData(m_card.status) : -1);
    DBEh_StatusReason->setText(m_cardOpen ? m_card.statusReason : QString());
    const bool hasCode = m_cardOpen && m_card.hasSafeKey;
    btn_PSWSafe->setText(hasCode ? QStringLiteral("已设置会员卡密码保护")
                                 : QStringLiteral("设置会员卡密码保护"));
    // The button is also enabled while no card is open, which is why setProtectionCode tests
    // m_cardOpen itself.
    btn_PSWSafe->setEnabled(!hasCode);
}

// Returns whether the card is now open, which eventFilter uses to decide about moving on. A failed
// lookup closes the card shown before.
bool TfrmMemberCardPSW::FindCard()
{
    QString message;
    const QString number = TCardPasswords::LookupNumber(DBEh_OldCardNO->text());
    bool found = false;
    try {
        // After forgotPassword the old password edit is empty and disabled, so the card is looked
        // up with the verified code instead.
        if (!m_verifiedCode.isEmpty())
            found = TCardPasswords::CheckProtectionCode(number, m_verifiedCode, m_card, message);
        else
            found = TCardPasswords::FindCard(number, DBEh_OldPsw->text(), m_card, message);
    } catch (const EKorvaneError& e) {
        message = e.message();
    }
    m_cardOpen = found;
    showCard();
    if (!found) {
        Messenger().showMessage(message);
        (message == QStringLiteral("会员卡密码输入不正确,请重试.") ? DBEh_OldPsw : DBEh_OldCardNO)
            ->setFocus();
    }
    return found;
}

bool TfrmMemberCardPSW::validateInput()
{
    // Shows the text, focuses the edit at fault and returns false, so each check can return its
    // result directly.
    auto refuse = [](const char* text, QLineEdit* edit) {
        Messenger().showMessage(QString::fromUtf8(text));
        edit->setFocus();
        return false;
    };
    if (DBEh_OldCardNO->text().trimmed().isEmpty())
        return refuse("会员卡卡号不能为空", DBEh_OldCardNO);
    // Trimming serves only the test for emptiness: three blanks are refused, but " 12" passes and
    // is sent with its leading blank. The comparison of the two entries is exact as well.
    if (DBEh_NewPSW->text().trimmed().isEmpty())
        return refuse("新密码不能为空！", DBEh_NewPSW);
    if (DBEh_NewRePSW->text() != DBEh_NewPSW->text())
        return refuse("新密码两次输入不一样！", DBEh_NewRePSW);
    return true;
}

// Does not need an open card: the number goes to TCardPasswords together with the old password or
// the verified code, and the check happens there. After a refusal the edits keep their contents
// for another try; after success ClearInput also drops the code, so it cannot serve a second
// change.
void TfrmMemberCardPSW::changePassword()
{
    if (!validateInput())
        return;
    const QString number = TCardPasswords::LookupNumber(DBEh_OldCardNO->text());
    QString message;
    bool changed = false;
    try {
        changed =
            m_verifiedCode.isEmpty()
                ? TCardPasswords::ChangePassword(number, DBEh_OldPsw->text(), DBEh_NewPSW->text(), message)
                : TCardPasswords::ChangePasswordWithCode(number, m_verifiedCode, DBEh_NewPSW->text(),
                                                         message);
    } catch (const EKorvaneError& e) {
        message = e.message();
    }
    if (!changed) {
        sayMemberCardPSW(message);
        return;
    }
    sayMemberCardPSW(QStringLiteral("会员卡密码修改成功！"));
    ClearInput();
}

void TfrmMemberCardPSW::setProtectionCode()
{
    // The code is stored by m_card.id, so a card must have been opened by a lookup first.
    if (!m_cardOpen) {
        sayMemberCardPSW(QStringLiteral("没有找到会员卡信息，请先[查找]出会员卡信息！"));
        return;
    }
    if (m_card.hasSafeKey) {
        sayMemberCardPSW(QStringLiteral("该会员卡已经申请了密码保护！"));
        return;
    }
    QString code;
    if (!TfrmMemberCardPSWSafe::AskProtectionCode(code, this))
        return;
    QString message;
    try {
        if (!TCardPasswords::SetProtectionCode(m_card.id, code, message)) {
            sayMemberCardPSW(message);
            return;
        }
    } catch (const EKorvaneError& e) {
        sayMemberCardPSW(e.message());
        return;
    }
    // The loaded copy is updated instead of reading the card again; showCard then changes the
    // caption and disables the button.
    m_card.hasSafeKey = true;
    showCard();
}

// Replaces the old password by the protection code as proof. Success opens the card and leaves the
// code in m_verifiedCode, where FindCard and changePassword pick it up; the new password itself is
// still entered and confirmed as usual.
void TfrmMemberCardPSW::forgotPassword()
{
    if (DBEh_OldCardNO->text().isEmpty()) {
        sayMemberCardPSW(QStringLiteral("请输入会员卡卡号！"));
        return;
    }
    if (!DM_Member || !DM_Member->NeedCardPasswordProtection()) {
        sayMemberCardPSW(QStringLiteral("参数中设置为不需要密码保护"));
        return;
    }
    QString code;
    if (!TfrmInputMemberCardSafe::AskCode(code, this))
        return;
    if (code.isEmpty()) {
        sayMemberCardPSW(QStringLiteral("识别码不能为空！"));
        return;
    }
    QString message;
    bool ok = false;
    try {
        ok = TCardPasswords::CheckProtectionCode(TCardPasswords::LookupNumber(DBEh_OldCardNO->text()), code,
                                                 m_card, message);
    } catch (const EKorvaneError& e) {
        message = e.message();
    }
    if (!ok) {
        // The check was given m_card to fill, so after a refusal or an error the card is marked
        // closed and its contents are not shown.
        m_cardOpen = false;
        showCard();
        sayMemberCardPSW(message);
        if (message == QStringLiteral("会员卡号输入不正确！，请重试"))
            DBEh_OldCardNO->setFocus();
        return;
    }
    // The code stands in for the old password, which is never shown.
    m_verifiedCode = code;
    m_cardOpen = true;
    showCard();
    DBEh_OldPsw->clear();
    // Once disabled, the old password is passed over by focusNext.
    DBEh_OldPsw->setEnabled(false);
    DBEh_OldPsw->setPlaceholderText(QStringLiteral("识别码已验证"));
    DBEh_NewPSW->setFocus();
    sayMemberCardPSW(QStringLiteral("识别码正确，请修改会员卡密码！"));
}

// Walks the focus chain to the next widget that takes Tab, is enabled and is not hidden in this
// window; labels, the disabled status fields and hidden protection buttons are skipped. The chain
// is a ring, so if nothing else qualifies the walk ends at the starting widget, which keeps the
// focus.
void TfrmMemberCardPSW::focusNext(QWidget* from, bool forward)
{
    QWidget* w = from;
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w != from && !((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)));
    w->setFocus();
}

bool TfrmMemberCardPSW::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (!edit)
        return QDialog::eventFilter(watched, event);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Return in the number only moves on, since the password may not be typed yet. In the
        // three password edits it looks the card up and moves on only if that succeeds; otherwise
        // FindCard has already placed the focus.
        if (edit == DBEh_OldCardNO) {
            focusNext(edit);
        } else if (FindCard()) {
            focusNext(edit);
        }
        return true;
    }
    // Left and Right leave the edit only at its ends: with "1234" Right moves on at position 4,
    // and in an empty edit both keys leave at once. With text selected the keys keep their normal
    // job of dropping the selection.
    if (!edit->hasSelectedText()) {
        if (key == Qt::Key_Left && edit->cursorPosition() == 0) {
            focusNext(edit, false);
            return true;
        }
        if (key == Qt::Key_Right && edit->cursorPosition() == edit->text().size()) {
            focusNext(edit, true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMemberCardPSW::CardEvent(QObject* sender)
{
    Q_UNUSED(sender);
    Tdm_CardDevice* device = dm_CardDevice;
    if (!device || !device->IsCardPresent() || !device->IsSystemCard())
        return;
    // A swipe is ignored while another window is in front, for instance the dialog asking for the
    // protection code.
    if (!isActiveWindow() && QApplication::activeModalWidget() != this)
        return;
    // setText below does not emit textEdited, so the code verified for the previous number is
    // dropped here.
    m_verifiedCode.clear();
    DBEh_OldPsw->setEnabled(true);
    DBEh_OldPsw->setPlaceholderText(QString());
    DBEh_OldCardNO->setText(device->CardNo());
    // The first request passes kind 1; each retry after a wrong password passes 3. The loop ends
    // on success, when the keypad entry is given up, or on a refusal that another password would
    // not cure.
    int kind = 1;
    for (;;) {
        QString entry;
        bool fingerprint = false;
        if (!device->InputCardPassword(entry, fingerprint, DMSys && DMSys->IsEnrollAvailable(), kind, 0)) {
            DBEh_OldPsw->setFocus();
            return;
        }
        QString message;
        // Looked up into a local card, so m_card stays untouched until a password has been
        // accepted.
        TCardPasswordCard card;
        bool found = false;
        try {
            found = TCardPasswords::FindCard(TCardPasswords::LookupNumber(device->CardNo()), entry, card,
                                             message);
        } catch (const EKorvaneError& e) {
            sayMemberCardPSW(e.message());
            return;
        }
        if (found) {
            m_card = card;
            m_cardOpen = true;
            showCard();
            // changePassword reads the old password from this edit, so the keypad entry has to be
            // placed there.
            DBEh_OldPsw->setText(entry);
            DBEh_NewPSW->setFocus();
            return;
        }
        if (message != QStringLiteral("会员卡密码输入不正确,请重试.")) {
            sayMemberCardPSW(message);
            return;
        }
        kind = 3;
    }
}
