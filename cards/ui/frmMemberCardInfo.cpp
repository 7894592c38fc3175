/*
 * Builds the modal dialog that issues or edits one card together with its member and saves both on
 * OK. The constructor loads the card first, because a stored card decides which member the upper
 * frame shows, and then works out rights and button states from the ids the frames report.
 * Choosing or starting another member changes the member frame alone; the card learns its owner in
 * Ok. Ok checks both frames, saves the member, passes its id to the card frame and saves the card,
 * and EditCard returns the resulting id.
 */
#include "cards/ui/frmMemberCardInfo.h"

#include "core/ui/ScreenFit.h"

#include "cards/MemberCardIssue.h"
#include "cards/ui/Fram_MemberCardInfo.h"
#include "cards/ui/fm_AvailableCardAccountBalance.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "cards/ui/frmMemberCardPSWSafe.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/WriteChecks.h"
#include "members/DM_Member.h"
#include "members/MemberController.h"
#include "members/ui/fram_MemberInfo.h"
#include "members/ui/frmMemberList.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Without DMSys the answer is false, so the dialog falls back to read-only. A right to look only
// also counts as no write right.
bool hasWriteRight(int purviewId)
{
    return DMSys && DMSys->GetCurrentUserRight(purviewId) == TDMSys::RightWrite;
}

// An empty style sheet takes the red away and gives the button its inherited look again.
void markRed(QPushButton* button, bool red)
{
    button->setStyleSheet(red ? QStringLiteral("color: red") : QString());
}

} // namespace

TfrmMemberCardInfo::TfrmMemberCardInfo(int cardId, int memberId, int saleType, int cardTypeId,
                                       QWidget* parent)
    : QDialog(parent), m_saleType(saleType)
{
    setObjectName(QStringLiteral("frmMemberCardInfo"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* memberBox = new QGroupBox(QStringLiteral("顾客信息"), this);
    auto* memberLayout = new QVBoxLayout(memberBox);
    Fram_MemberInfo1 = new TFram_MemberInfo(memberBox);
    Fram_MemberInfo1->ShowStamps = false;
    memberLayout->addWidget(Fram_MemberInfo1);
    btnSelMember = new QPushButton(QStringLiteral("选择老顾客"), memberBox);
    btnNewMember = new QPushButton(QStringLiteral("新顾客"), memberBox);
    btnNewMember->hide();
    auto* memberButtons = new QHBoxLayout;
    memberButtons->addStretch();
    memberButtons->addWidget(btnSelMember);
    memberButtons->addWidget(btnNewMember);
    memberLayout->addLayout(memberButtons);

    auto* cardBox = new QGroupBox(QStringLiteral("会员卡信息"), this);
    auto* cardLayout = new QVBoxLayout(cardBox);
    Fram_MemberCardInfo1 = new TFram_MemberCardInfo(cardBox);
    cardLayout->addWidget(Fram_MemberCardInfo1);

    btn_PSWSafe = new QPushButton(QStringLiteral("设置会员卡密码保护"), this);
    lbl_Shop = new QLabel(this);
    lbl_Shop->hide();
    btnPublicCardBalance = new QPushButton(QStringLiteral("套餐卡余额"), this);
    BtnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    // Dialog buttons are auto-default in Qt, so Enter in a field would click one. Here Enter moves
    // the focus on instead, see eventFilter.
    for (QPushButton* b : {btn_PSWSafe, btnPublicCardBalance, BtnOK, BtnCancel, btnSelMember, btnNewMember})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btn_PSWSafe);
    bottom->addWidget(lbl_Shop);
    bottom->addWidget(btnPublicCardBalance);
    bottom->addStretch();
    bottom->addWidget(BtnOK);
    bottom->addWidget(BtnCancel);

    // The member and the card scroll on a screen too low for them; the
    // buttons stay in view.
    m_form = new QWidget(this);
    auto* formLayout = new QVBoxLayout(m_form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(memberBox);
    formLayout->addWidget(cardBox);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ScreenFit::Scrolling(m_form, this), 1);
    layout->addLayout(bottom);

    connect(BtnOK, &QPushButton::clicked, this, &TfrmMemberCardInfo::Ok);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_PSWSafe, &QPushButton::clicked, this, &TfrmMemberCardInfo::AskProtectionCode);
    connect(btnPublicCardBalance, &QPushButton::clicked, this, &TfrmMemberCardInfo::ShowPackageBalance);
    connect(btnSelMember, &QPushButton::clicked, this, &TfrmMemberCardInfo::SelectMember);
    connect(btnNewMember, &QPushButton::clicked, this, &TfrmMemberCardInfo::NewMember);
    // The card frame asks the dialog for a number because the rule depends on the fingerprint
    // state in the member frame.
    Fram_MemberCardInfo1->SetMakeCardNoHandler([this] { return MakeCardNo(); });

    // 1-2: buttons and caption.
    btnPublicCardBalance->hide();
    btn_PSWSafe->setVisible(DM_Member && DM_Member->NeedCardPasswordProtection());
    // The title follows the saleType argument; any value but 2 and 3 gives the money card title.
    switch (saleType) {
    case 2:
        setWindowTitle(QStringLiteral("会员卡信息－－次卡"));
        break;
    case 3:
        setWindowTitle(QStringLiteral("会员卡信息－－套餐卡"));
        break;
    default:
        setWindowTitle(QStringLiteral("会员卡信息－－金额卡"));
        break;
    }

    // 3-5: the card, then its member.
    Fram_MemberCardInfo1->SetTopUpAllowed(hasWriteRight(306));
    Fram_MemberCardInfo1->SetGainKind(DMSys ? DMSys->GetDefCardEmpGainType() : 1);
    Fram_MemberCardInfo1->SetMember(memberId, QString());
    Fram_MemberCardInfo1->Load(cardId, saleType, cardTypeId);
    // m_cardReadOnly is still false here, so this may enable the button; the rights step below
    // disables it again for a read-only card.
    showProtectionState();
    // The owner of a stored card wins over the memberId argument: card 57 of member 12, opened
    // with memberId 0, shows member 12. A new card keeps the argument.
    if (Fram_MemberCardInfo1->CardId() > 0 && Fram_MemberCardInfo1->MemberId() > 0)
        memberId = Fram_MemberCardInfo1->MemberId();
    Fram_MemberInfo1->LoadMember(memberId);
    // Read back from the frame so that the rights and buttons below follow the member it reports,
    // not the one asked for.
    memberId = Fram_MemberInfo1->MemberId();

    // 6: rights.
    m_cardReadOnly = !hasWriteRight(Fram_MemberCardInfo1->CardId() > 0 ? 325 : 302);
    m_memberReadOnly = !hasWriteRight(memberId > 0 ? 323 : 301);
    Fram_MemberCardInfo1->SetReadOnly(m_cardReadOnly);
    Fram_MemberInfo1->SetReadOnly(m_memberReadOnly);
    // The card's right governs the whole dialog: with OK disabled, not even a member the user may
    // write can be saved from here.
    if (m_cardReadOnly) {
        BtnOK->setEnabled(false);
        btn_PSWSafe->setEnabled(false);
        btnSelMember->setEnabled(false);
    }
    btnNewMember->setEnabled(!m_memberReadOnly);

    // 7, 9: with or without a member.
    if (memberId <= 0) {
        btnSelMember->show();
        btnNewMember->show();
        markMemberButtons(true);
        Fram_MemberInfo1->StartNewMember();
    } else {
        // A member present at opening cannot be exchanged through the buttons; showMemberAsStored
        // brings them back if that member is deleted while a card is being issued.
        btnSelMember->hide();
        btnNewMember->hide();
        // The package accounts exist once the card does.
        btnPublicCardBalance->setVisible(Fram_MemberCardInfo1->SaleType() == 3 &&
                                         Fram_MemberCardInfo1->CardId() > 0);
    }

    // findChildren sees just the widgets that exist now, so this has to follow the building of the
    // form; a widget created later is not watched.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    fitToScreen();
}

// Measures the inner form, not the scrolling wrapper around it. The scroll bar's width is added so
// that a vertical bar does not force a horizontal one: a form 600 wide with margins of 9 and 9 and
// a bar of 17 asks for 635.
void TfrmMemberCardInfo::fitToScreen()
{
    const QSize form = m_form->sizeHint();
    const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ScreenFit::Resize(this,
                      QSize(form.width() + margins + scrollBar,
                            form.height() + BtnOK->sizeHint().height() + 3 * layout()->spacing() +
                                layout()->contentsMargins().top() + layout()->contentsMargins().bottom()));
}

// The return value comes from m_result, which stays 0 unless Ok saved a card, so the code of exec
// is not needed.
int TfrmMemberCardInfo::EditCard(int cardId, int memberId, int saleType, int cardTypeId)
{
    TfrmMemberCardInfo dialog(cardId, memberId, saleType, cardTypeId);
    dialog.exec();
    return dialog.m_result;
}

// The tests run left to right, so both pointers are checked before use and no number is made
// unless the whole condition holds. Callers read an empty result as no proposal.
QString TfrmMemberCardInfo::MakeCardNo() const
{
    QString number;
    if (DMSys && DMSys->IsEnrollAvailable() && DM_Member && DM_Member->AutoCardNoOnEnroll() &&
        Fram_MemberInfo1->HasFingerprintSelected())
        DM_Member->MakeAutoCardNo(number);
    return number;
}

// A code can be set once: as soon as the card has one the button changes its text and is disabled.
void TfrmMemberCardInfo::showProtectionState()
{
    const bool has = Fram_MemberCardInfo1->HasSafeKey();
    btn_PSWSafe->setText(has ? QStringLiteral("已设置会员卡密码保护") : QStringLiteral("设置会员卡密码保护"));
    btn_PSWSafe->setEnabled(!has && !m_cardReadOnly);
}

// Red marks where the member on the form comes from; one of the two buttons is red at a time.
void TfrmMemberCardInfo::markMemberButtons(bool newMember)
{
    markRed(btnNewMember, newMember);
    markRed(btnSelMember, !newMember);
}

void TfrmMemberCardInfo::SelectMember()
{
    const int id = TfrmMemberList::PickMemberId();
    if (id <= 0)
        return;
    Fram_MemberInfo1->LoadMember(id);
    // A member picked from the list is edited with the right on existing
    // members.
    Fram_MemberInfo1->SetReadOnly(!hasWriteRight(323));
    markMemberButtons(false);
}

// Repeats the constructor's steps for a missing member. The right is read again because the frame
// may still be set for an existing member (323), while a new one needs 301.
void TfrmMemberCardInfo::NewMember()
{
    Fram_MemberInfo1->LoadMember(0);
    Fram_MemberInfo1->SetReadOnly(!hasWriteRight(301));
    Fram_MemberInfo1->StartNewMember();
    markMemberButtons(true);
}

// A live member is reloaded, which replaces what was typed. If the member is gone, an existing
// card leaves the form untouched, and a new card is detached and starts over.
void TfrmMemberCardInfo::showMemberAsStored()
{
    const int memberId = Fram_MemberInfo1->MemberId();
    if (memberId > 0 && TMemberCardIssue::MemberIsLive(memberId)) {
        Fram_MemberInfo1->LoadMember(memberId);
        return;
    }
    if (!Fram_MemberCardInfo1->Issuing())
        return;
    // The member is gone: the new card has none until one is picked or
    // entered.
    Fram_MemberCardInfo1->SetMember(0, QString());
    NewMember();
    // The buttons are hidden if the dialog was opened with a member, yet now the user needs them
    // to choose another.
    btnSelMember->show();
    btnNewMember->show();
}

// Also called by Ok for a card without a code, so the setting is tested here and not just through
// the button's visibility. Cancelling the prompt changes nothing and does not stop the save.
void TfrmMemberCardInfo::AskProtectionCode()
{
    if (!DM_Member || !DM_Member->NeedCardPasswordProtection())
        return;
    QString code;
    if (TfrmMemberCardPSWSafe::AskProtectionCode(code, this) && !code.isEmpty()) {
        Fram_MemberCardInfo1->SetSafeKey(code);
        showProtectionState();
    }
}

void TfrmMemberCardInfo::ShowPackageBalance()
{
    const int cardId = Fram_MemberCardInfo1->CardId();
    if (cardId <= 0)
        return;
    Tfm_AvailableCardAccountBalance::Execute(
        cardId, !m_cardReadOnly, MemberController && MemberController->HasPublicCardAdjustRight());
}

void TfrmMemberCardInfo::Ok()
{
    if (m_cardReadOnly)
        return;
    // Disabled while saving, since the messages and prompts below run their own event loops;
    // enabled again after the catch blocks.
    BtnOK->setEnabled(false);
    TFram_MemberCardInfo* card = Fram_MemberCardInfo1;
    int cardId = 0;
    try {
        // Runs before validation so that a proposed number is checked like a typed one. A number
        // of blanks counts as empty.
        if (card->Issuing() && card->fram_MemberCardNO1->CardNO().trimmed().isEmpty()) {
            const QString number = MakeCardNo();
            if (!number.isEmpty())
                card->fram_MemberCardNO1->SetCardNO(number);
        }
        // The right on the member the form holds now (a member picked after
        // the dialog opened included): existing members 323, a new one 301.
        const int onForm = Fram_MemberInfo1->MemberId();
        const bool mayWriteMember = !Fram_MemberInfo1->IsReadOnly() && hasWriteRight(onForm > 0 ? 323 : 301);
        if (!mayWriteMember || Fram_MemberInfo1->ValidateInput()) {
            // An error thrown here ends the save before SaveMember, so a refused card does not
            // leave a newly written member behind. The check is repeated below once the owner is
            // set.
            card->Validate();
            // Without the right nothing of the member is written: an
            // existing member left as it was is taken as it is, anything
            // else cannot be saved.
            int memberId = 0;
            if (mayWriteMember)
                memberId = Fram_MemberInfo1->SaveMember();
            else if (onForm > 0 && !Fram_MemberInfo1->IsChanged())
                memberId = onForm;
            if (memberId <= 0) {
                Messenger().showMessage(QStringLiteral("顾客信息保存失败"), IMessenger::Warning);
            } else {
                // A new card belongs to the member on the form; an existing
                // card keeps its own.
                const int owner = card->Issuing() || card->MemberId() <= 0 ? memberId : card->MemberId();
                card->SetMember(owner, Fram_MemberInfo1->Record().Name);
                card->Validate();
                if (!card->HasSafeKey())
                    AskProtectionCode();
                QString message;
                cardId = card->Save(message);
                if (!message.isEmpty())
                    Messenger().showMessage(message, IMessenger::Information);
                // The card is stored by now and cardId is set, so even an error in this reload
                // still closes the dialog with the card's id.
                if (cardId > 0)
                    card->Load(cardId, m_saleType, 0);
            }
        }
    } catch (const EChangedElsewhere& e) {
        showMemberAsStored();
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    BtnOK->setEnabled(true);
    // cardId is still 0 after a refusal or failed save, and the dialog then stays open for another
    // try.
    if (cardId > 0) {
        m_result = cardId;
        accept();
    }
}

// Buttons are not among the exceptions: Enter on one moves the focus, and Space presses it.
// Returning true keeps the release from the control.
bool TfrmMemberCardInfo::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on, except where the control itself takes it: the card
    // number, a remark, a grid cell.
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && widget &&
            !qobject_cast<QPlainTextEdit*>(widget) && !qobject_cast<QAbstractItemView*>(widget) &&
            !Fram_MemberCardInfo1->fram_MemberCardNO1->isAncestorOf(widget)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
