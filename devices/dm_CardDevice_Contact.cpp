// The card-device facade's steps for the serial HY14s machine (type 1), the
// magnetic-card keyboard (type 2) and the HCE201 contact reader (type 3).
#include "devices/dm_CardDevice.h"

#include "core/Errors.h"
#include "devices/CardDataArea.h"
#include "devices/dm_ICCardMachine_HCE201.h"
#include "devices/dm_ICCardMachine_HY14s.h"
#include "devices/dm_MagCardKeyboard.h"

#include <QScopeGuard>

namespace {

// The user area runs from byte 32 to the end of the card's 256 bytes: 32 + 224 = 256. The first 32
// bytes are neither read nor written here.
constexpr int kUserAddress = 32;
constexpr int kUserSize = 224;

// The SLE4442 security code is three bytes long, hence not the six of the Mifare key.
QByteArray blankKeyCardDeviceContact()
{
    return QByteArray(3, char(0xFF));
}

bool isBlank(const QByteArray& user)
{
    // The comparison includes the length, so a read shorter than 224 bytes counts as not blank.
    return user == QByteArray(kUserSize, char(0xFF));
}

const QString kNotBlank = QStringLiteral("该卡不是白卡，可能已被制作过了");

} // namespace

bool Tdm_CardDevice::IsContactType(int deviceType)
{
    return deviceType == HY14s || deviceType == MagCardKeyboard || deviceType == HCE201;
}

void Tdm_CardDevice::BindContactMachine()
{
    // Clears the handlers of an earlier binding first, so that a repeated Attach leaves no old
    // machine calling in.
    UnbindContactMachine();
    // All three machines report to the common entry, which routes these types back to
    // OnContactCardStatusChanged.
    auto handler = [this](QObject* sender) { OnCardStatusChanged(sender); };
    switch (m_deviceType) {
    case HY14s:
        m_hy14s = dm_ICCardMachine_HY14s;
        if (m_hy14s) {
            m_hy14s->CardMachineEvent = handler;
            // A prompt that fails must not undo the binding, so its error is dropped.
            try {
                m_hy14s->ShowPrompt(9);
            } catch (...) {
            }
        }
        break;
    case HCE201:
        m_hce201 = dm_ICCardMachine_HCE201;
        if (m_hce201)
            m_hce201->CardMachineEvent = handler;
        break;
    case MagCardKeyboard:
        m_magKeyboard = dm_MagCardKeyboard;
        if (m_magKeyboard)
            m_magKeyboard->CardMachineEvent = handler;
        break;
    default:
        break;
    }
}

void Tdm_CardDevice::UnbindContactMachine()
{
    // The handlers go before the pointers, since afterwards the machines can no longer be reached
    // from here. A machine already destroyed reads as null and is skipped.
    if (m_hy14s)
        m_hy14s->CardMachineEvent = nullptr;
    if (m_hce201)
        m_hce201->CardMachineEvent = nullptr;
    if (m_magKeyboard)
        m_magKeyboard->CardMachineEvent = nullptr;
    m_hy14s = nullptr;
    m_hce201 = nullptr;
    m_magKeyboard = nullptr;
}

// Uses the machine pointer unchecked: the caller gets this far only with data read through that
// same pointer.
bool Tdm_CardDevice::ContactPasswordAccepted(const QString& cardSign)
{
    if (m_deviceType == HCE201) {
        // A passive read presents the key only while a refusal would leave
        // the card an attempt.
        try {
            m_hce201->VerifyCardPassword(2);
            return true;
        } catch (...) {
            return false;
        }
    }
    // The serial machine cannot tell the attempts left: a card that refused
    // the key once is not asked again in this run.
    if (m_refusedSigns.contains(cardSign))
        return false;
    try {
        m_hy14s->VerifyCardPassword();
        return true;
    } catch (...) {
        // Nothing takes a sign out of this set, so with password protection on the card stays a
        // non-system card for the life of the facade.
        m_refusedSigns.insert(cardSign);
        return false;
    }
}

void Tdm_CardDevice::ReadContactCardDataArea()
{
    // Any failure here makes the card not a system card.
    m_systemCard = false;
    try {
        // Stays empty when the machine is not bound, and the size check below then ends the read.
        QByteArray area;
        if (m_deviceType == HY14s && m_hy14s)
            area = m_hy14s->ReadData(kUserAddress, TCardDataArea::ContactSize);
        else if (m_deviceType == HCE201 && m_hce201)
            m_hce201->ReadData(kUserAddress, TCardDataArea::ContactSize, area);
        // The signature is checked before the key is presented, so a foreign card does not lose
        // one of its attempts to our key.
        if (area.size() < TCardDataArea::ContactSize || !TCardDataArea::HasSignature(area))
            return;
        const QString sign = TCardDataArea::CardSign(area);
        if (m_passwordProtect && !ContactPasswordAccepted(sign))
            return;
        // Stored only after the key was accepted; a refused card leaves the previous card's number
        // and sign in place, with m_systemCard false.
        m_cardNo = TCardDataArea::CardNo(area);
        m_cardSign = sign;
        m_systemCard = true;
    } catch (...) {
        m_systemCard = false;
    }
}

void Tdm_CardDevice::OnContactCardStatusChanged()
{
    switch (m_deviceType) {
    case HY14s: {
        if (!m_hy14s)
            return;
        // The guard holds its own QPointer, so it neither depends on m_hy14s staying bound nor
        // touches a machine that has gone.
        QPointer<Tdm_ICCardMachine_HY14s> machine = m_hy14s;
        machine->PausePolling();
        auto resume = qScopeGuard([machine] {
            if (machine)
                machine->ResumePolling();
        });
        // Taken before the read below changes m_systemCard; it decides whether a removal is
        // signalled.
        const bool wasSystemCard = m_systemCard;
        const bool present = machine->IsPresent();
        const bool valid = machine->IsValid();
        if (present && valid)
            ReadContactCardDataArea();
        else
            m_systemCard = false;
        // Here a card that is not valid counts as absent for the window, unlike the HCE201 branch,
        // which reports any inserted card as present.
        m_cardPresent = present && valid;
        // The machine's display and signals; their failures change nothing.
        try {
            if (m_cardPresent && m_systemCard) {
                machine->MachineControl(4);
                machine->SendBarePrompt();
                machine->ShowPrompt(0);
            } else if (present) {
                machine->MachineControl(5);
                machine->ShowPrompt(12);
            } else {
                // Only the removal of a system card is signalled; the idle prompt, the same as on
                // binding, is shown either way.
                if (wasSystemCard)
                    machine->SendSignal(4);
                machine->ShowPrompt(9);
            }
        } catch (...) {
        }
        CallOwner();
        return;
    }
    case HCE201:
        if (!m_hce201)
            return;
        if (m_hce201->IsPresent()) {
            if (m_hce201->IsSle4442())
                ReadContactCardDataArea();
            else
                m_systemCard = false;
            m_cardPresent = true;
        } else {
            m_cardPresent = false;
            m_systemCard = false;
        }
        CallOwner();
        return;
    case MagCardKeyboard:
        if (!m_magKeyboard)
            return;
        // A swiped card is always taken as a system card; the caller looks
        // its number up.
        m_cardNo = m_magKeyboard->SwipedText();
        // A swipe brings no sign, so the one of an earlier card must not linger. The keyboard has
        // no removal step here: once set, the presence stays true.
        m_cardSign.clear();
        m_cardPresent = true;
        m_systemCard = true;
        CallOwner();
        return;
    default:
        return;
    }
}

// Both machines must be bound when this is called; MakeCard ensures it through HasCardMachine.
QString Tdm_CardDevice::MakeContactCard(const QString& attachText, const QString& cardNo)
{
    const QString sign = TCardDataArea::NewCardSign();
    const QByteArray area = TCardDataArea::Build(attachText, cardNo, sign, false);
    if (m_deviceType == HY14s) {
        QPointer<Tdm_ICCardMachine_HY14s> machine = m_hy14s;
        machine->PausePolling();
        auto resume = qScopeGuard([machine] {
            if (machine)
                machine->ResumePolling();
        });
        // The whole user area must be blank, not just the part to be written. The check precedes
        // the key change, so a card already in use is not presented the blank key.
        if (!isBlank(machine->ReadData(kUserAddress, kUserSize)))
            RaiseError(kNotBlank);
        machine->SetConfiguredKey(blankKeyCardDeviceContact());
        machine->WriteData(kUserAddress, area);
        return sign;
    }
    // The HCE201 does nothing (and says nothing) without a present SLE4442
    // card: that must not pass for a made card.
    Tdm_ICCardMachine_HCE201* machine = m_hce201;
    if (!machine->IsPresent() || !machine->IsSle4442() || machine->CardType() != 2)
        RaiseError(QStringLiteral("未插卡或卡插错方向"));
    // Set up only once a card is known to be there, and runs on success and on error alike. After
    // a power cycle an SLE4442 wants its key again before it accepts a write.
    auto repower = qScopeGuard([machine] {
        machine->PowerOff();
        machine->PowerOn();
    });
    QByteArray user;
    // A short read raises its own error here; otherwise isBlank would report it as a card already
    // made.
    if (machine->ReadData(kUserAddress, kUserSize, user) != kUserSize)
        RaiseError(QStringLiteral("读IC卡失败"));
    if (!isBlank(user))
        RaiseError(kNotBlank);
    machine->SetConfiguredKey(blankKeyCardDeviceContact());
    machine->WriteData(kUserAddress, area);
    return sign;
}

TCardRestoreResult Tdm_CardDevice::RestoreContactCard(const QByteArray* key)
{
    // The machine's own result is passed on, so a card that was blank already can be told from one
    // just erased. The pointers are unchecked because both callers go through HasCardMachine.
    if (m_deviceType == HY14s)
        return key ? m_hy14s->RestoreBlankWithKey(*key) : m_hy14s->RestoreBlank();
    Tdm_ICCardMachine_HCE201* machine = m_hce201;
    auto repower = qScopeGuard([machine] {
        machine->PowerOff();
        machine->PowerOn();
    });
    return key ? machine->RestoreBlankWithKey(*key) : machine->RestoreBlank();
}

bool Tdm_CardDevice::InputContactPassword(int promptKind, QString& password)
{
    switch (m_deviceType) {
    case HY14s:
        // The prompt kind is limited to 1 to 3 for this machine only; the other two get it as it
        // came.
        if (promptKind < 1 || promptKind > 3 || !m_hy14s)
            return false;
        return m_hy14s->ReadKeypadPin(promptKind, password);
    case HCE201:
        // An unbound machine answers false, which the caller cannot tell from a cancelled input.
        return m_hce201 && m_hce201->ReadKeypadPin(promptKind, password);
    case MagCardKeyboard:
        return m_magKeyboard && m_magKeyboard->ReadKeypadPin(promptKind, password);
    default:
        return false;
    }
}
