/*
 * Takes a member-card number from the keyboard, the visual-card menu or the card device and passes
 * the outcome to the owner through optional callbacks. Typed text ends in commitEdit; a card event
 * ends in CardChanged, which hands over to takeNewCard or takeExistingCard by mode and reports
 * through OnAfterInsertCard. Both paths stay idle until Init has set m_active. m_password belongs
 * to the number last taken, so Init, SetCardNO, commitEdit and CardChanged all clear it.
 */
#include "cards/ui/fram_MemberCardNO.h"

#include "cards/SwipeCard.h"
#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/dm_CardDevice.h"
#include "members/DM_Member.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>

namespace {

// Background of the edit while it accepts input; the colour below marks it read-only.
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);
const QColor kMemberCardNOInfoBk(0xFF, 0xFF, 0xE1);

void say(const QString& text)
{
    Messenger().showMessage(text, IMessenger::Information);
}

bool fingerprintAllowed()
{
    return DMSys && DMSys->IsEnrollAvailable();
}

} // namespace

Tfram_MemberCardNO::VisualCardHooks& Tfram_MemberCardNO::VisualCard()
{
    // One set of hooks serves every frame. It is built at the first call, so it can be installed
    // before any frame exists.
    static VisualCardHooks hooks;
    return hooks;
}

Tfram_MemberCardNO::Tfram_MemberCardNO(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fram_MemberCardNO1"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    C_CardNO = new QLineEdit(this);
    C_CardNO->setObjectName(QStringLiteral("C_CardNO"));
    C_CardNO->setAttribute(Qt::WA_InputMethodEnabled, false);
    layout->addWidget(C_CardNO, 1);

    btnVisualCard = new QToolButton(this);
    btnVisualCard->setObjectName(QStringLiteral("btnVisualCard"));
    btnVisualCard->setText(QStringLiteral("可视卡"));
    btnVisualCard->setToolTip(QStringLiteral("可视卡功能按钮"));
    btnVisualCard->setPopupMode(QToolButton::InstantPopup);
    PopupMenu1 = new QMenu(btnVisualCard);
    // In mode 1 with a card being edited the number is fixed, so the reading is skipped without a
    // message.
    mnuReadVisualCardNO = PopupMenu1->addAction(QStringLiteral("读卡(磁卡)"), this, [this] {
        if (m_mode == NewCard && m_cardId > 0)
            return;
        runVisualCard([this] {
            const auto& read = VisualCard().ReadCardNumber;
            if (!read)
                return false;
            SetCardNO(read());
            return true;
        });
    });
    // The hook is looked up at the click, so one installed after the frame was built still works.
    PopupMenu1->addAction(QStringLiteral("进卡"), this, [this] { runVisualCard(VisualCard().CardIn); });
    PopupMenu1->addAction(QStringLiteral("出卡"), this, [this] { runVisualCard(VisualCard().CardOut); });
    PopupMenu1->addAction(QStringLiteral("擦除卡"), this, [this] { runVisualCard(VisualCard().EraseCard); });
    PopupMenu1->addAction(QStringLiteral("清洗设备"), this,
                          [this] { runVisualCard(VisualCard().CleanDevice); });
    btnVisualCard->setMenu(PopupMenu1);
    layout->addWidget(btnVisualCard);

    SetReadOnly(false);
    updateVisualCardButton();

    // textChanged also fires for setText; the m_active test keeps the clearing in Init from
    // reaching the owner.
    connect(C_CardNO, &QLineEdit::textChanged, this, [this] {
        if (m_active && OnCardNOChange)
            OnCardNOChange(this);
    });
    // textEdited fires for the user's changes only, which lets commitEdit tell typing from numbers
    // set by code.
    connect(C_CardNO, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    connect(C_CardNO, &QLineEdit::editingFinished, this, [this] { commitEdit(); });
    C_CardNO->installEventFilter(this);

    m_ownerGuard = std::make_unique<TCardEventOwnerGuard>([this](QObject* sender) { CardChanged(sender); });
    if (SwipeCard)
        SwipeCard->Register(this, [this](QObject* sender) { CardChanged(sender); });
}

Tfram_MemberCardNO::~Tfram_MemberCardNO()
{
    // Goes inactive first, so that a card event or text change during the teardown is ignored.
    m_active = false;
    m_ownerGuard.reset();
    if (SwipeCard)
        SwipeCard->Unregister(this);
}

void Tfram_MemberCardNO::Init(int mode, int cardId)
{
    // Inactive while the fields are reset. For example, Init(1, 57) gives a read-only edit,
    // Init(2, 57) an editable one.
    m_active = false;
    m_mode = mode;
    m_cardId = cardId;
    m_password.clear();
    C_CardNO->clear();
    m_edited = false;
    SetReadOnly(cardId > 0 && mode == NewCard);
    updateVisualCardButton();
    m_active = true;
}

QString Tfram_MemberCardNO::CardNO() const
{
    return C_CardNO->text();
}

void Tfram_MemberCardNO::SetCardNO(const QString& cardNo)
{
    C_CardNO->setText(m_mode == NewCard || IsToDBCOfReadCard ? FullWidthToAscii(cardNo) : cardNo);
    m_password.clear();
}

void Tfram_MemberCardNO::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    C_CardNO->setReadOnly(readOnly);
    QPalette p = C_CardNO->palette();
    p.setColor(QPalette::Base, readOnly ? kMemberCardNOInfoBk : kMoneyGreen);
    C_CardNO->setPalette(p);
    btnVisualCard->setEnabled(!readOnly);
}

void Tfram_MemberCardNO::SetFocus()
{
    setFocus();
    if (C_CardNO->isEnabled() && C_CardNO->isVisible())
        C_CardNO->setFocus();
}

void Tfram_MemberCardNO::updateVisualCardButton()
{
    const auto& usable = VisualCard().Usable;
    btnVisualCard->setVisible(usable && usable());
}

// A missing hook is reported just like one that returns false; success shows nothing. Exceptions
// other than EKorvaneError pass through.
void Tfram_MemberCardNO::runVisualCard(const std::function<bool()>& action)
{
    try {
        if (!action || !action())
            say(QStringLiteral("操作失败"));
    } catch (const EKorvaneError& e) {
        say(e.message());
    }
}

bool Tfram_MemberCardNO::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == C_CardNO) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
            proposeNumber();
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            TSwipeCard::HandleKeyPress(C_CardNO, key->key());
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Commits here because the key may be swallowed below. This clears m_edited, so
                // the editingFinished that follows on losing focus does nothing.
                commitEdit();
                if (EnterAsTab) {
                    // The next control of the form that holds the frame.
                    QWidget* w = C_CardNO;
                    // Skips controls that are disabled, hidden or not reached by Tab. The focus
                    // chain is a ring, so the walk ends at the edit itself when there is no other
                    // candidate.
                    do {
                        w = w->nextInFocusChain();
                    } while (w != C_CardNO && !((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
                                                w->isVisibleTo(window())));
                    w->setFocus(Qt::TabFocusReason);
                    // Swallows the key, so that Enter does not also press the dialog's default
                    // button.
                    return true;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Fills only an edit that is empty or blank. setText does not set m_edited, so a proposal by
// itself is not committed.
void Tfram_MemberCardNO::proposeNumber()
{
    if (!OnMakeMemberCardNO || C_CardNO->isReadOnly())
        return;
    const QString proposed = OnMakeMemberCardNO();
    if (!proposed.isEmpty() && C_CardNO->text().trimmed().isEmpty())
        C_CardNO->setText(proposed);
}

void Tfram_MemberCardNO::commitEdit()
{
    if (!m_edited || !m_active)
        return;
    // Reset before the callbacks: a message box they open takes the focus and would otherwise
    // commit the same edit again.
    m_edited = false;
    if (m_mode == NewCard || IsToDBCOfReadCard) {
        const QString ascii = FullWidthToAscii(C_CardNO->text());
        if (ascii != C_CardNO->text())
            C_CardNO->setText(ascii);
    }
    m_password.clear();
    // For typed numbers the result of the check is only shown; the answer is not used and
    // OnUpdateData still follows.
    if (m_mode == NewCard && m_cardId == 0 && OnCheckMemberSameCardNO && OnShowCheckCardNoInfo)
        OnShowCheckCardNoInfo(OnCheckMemberSameCardNO(0, C_CardNO->text()), true);
    if (OnUpdateData)
        OnUpdateData(this);
}

void Tfram_MemberCardNO::CardChanged(QObject* sender)
{
    Q_UNUSED(sender);
    if (!m_active || (m_mode == NewCard && m_cardId > 0))
        return;
    Tdm_CardDevice* device = dm_CardDevice;
    // The removal of a card also ends here, so the number already taken stays in the edit.
    if (!device || !device->IsCardPresent())
        return;
    if (!device->IsSystemCard()) {
        say(QStringLiteral("该卡不是本店卡."));
        return;
    }
    bool taken = false;
    m_password.clear();
    const QString number = device->CardNo();
    C_CardNO->setText(number);
    // The number came from the device, so leaving the edit must not commit it as typed text.
    m_edited = false;
    // Reports on every way out from here on, after a caught error too. taken is captured by
    // reference, so the owner gets its final value.
    auto after = qScopeGuard([&] {
        if (OnAfterInsertCard)
            OnAfterInsertCard(taken);
    });
    try {
        switch (m_mode) {
        case NewCard:
            takeNewCard(number, taken);
            break;
        case ExistingCard:
            takeExistingCard(number, taken);
            break;
        default:
            taken = true;
            break;
        }
    } catch (const EKorvaneError& e) {
        say(e.message());
    }
}

// Sets taken only when the number passes the owner's check and a password was entered twice alike,
// or none is needed. Cancelling the keypad leaves taken false. CardChanged has already made sure
// that dm_CardDevice exists.
void Tfram_MemberCardNO::takeNewCard(const QString& number, bool& taken)
{
    if (!OnCheckMemberSameCardNO || !OnShowCheckCardNoInfo)
        return;
    if (!OnShowCheckCardNoInfo(OnCheckMemberSameCardNO(m_cardId, number), true))
        return;
    int kind = 1;
    QString first;
    for (;;) {
        if (DM_Member && !DM_Member->IsCardNoNotInReader(number)) {
            taken = true;
            return;
        }
        QString entry;
        bool fingerprint = false;
        if (!dm_CardDevice->InputCardPassword(entry, fingerprint, fingerprintAllowed(), kind, 0))
            return;
        // An empty entry is asked for again at the same stage.
        if (entry.isEmpty())
            continue;
        if (kind == 2) {
            if (entry == first) {
                m_password = entry;
                taken = true;
                return;
            }
            say(QStringLiteral("两次输入的密码不一致."));
        }
        first = entry;
        // Kind 1 asks for the password, kind 2 for its repetition. Entering 12 and then 13 shows
        // the message and returns to kind 1, so both entries start over.
        kind = kind == 1 ? 2 : 1;
    }
}

void Tfram_MemberCardNO::takeExistingCard(const QString& number, bool& taken)
{
    int cardId = 0;
    QString message;
    // The first call leaves the password unchecked and only finds the card; a refusal empties the
    // edit.
    if (!DM_Member || !DM_Member->CheckCardNoAndPassword(number, QString(), false, cardId, message)) {
        say(message.isEmpty() ? QStringLiteral("请重新刷卡") : message);
        C_CardNO->clear();
        return;
    }
    int kind = 1;
    QString entry;
    for (;;) {
        if (!DM_Member->IsCardNoNotInReader(number)) {
            entry.clear();
            break;
        }
        entry.clear();
        bool fingerprint = false;
        if (!dm_CardDevice->InputCardPassword(entry, fingerprint, fingerprintAllowed(), kind, 0))
            return;
        if (DM_Member->CheckCardNoAndPassword(number, entry, true, cardId, message))
            break;
        // After a rejected password the keypad is opened with kind 3, until the password fits or
        // the user cancels.
        kind = 3;
    }
    // The loader by number takes precedence; the one by id is used only without it. With neither
    // set the card is not taken.
    const bool loaded = OnLoadMemberCardByCardNO ? OnLoadMemberCardByCardNO(number)
                                                 : (OnLoadMemberCard && OnLoadMemberCard(cardId));
    if (loaded) {
        // Stored after loading, so a loader that calls SetCardNO or Init does not wipe it.
        m_password = entry;
        taken = true;
    }
}
