/*
 * Turns the status events of whichever card machine is attached into one set of card facts, and
 * sends card making, erasing and password input to that machine. Attach picks the machine and
 * hooks its event; each event then runs OnCardStatusChanged, which refreshes presence and
 * system-card state before CallOwner tells the window. Mifare types are served here through the
 * shared m_mifare pointer, while the others branch off to the contact methods of the same class.
 * Attach has to come first, because m_deviceType steers these branches.
 */
#include "devices/dm_CardDevice.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/CardDataArea.h"
#include "devices/CardPwdInputDialog.h"
#include "devices/dm_ICCardMachine_MifareOne.h"
#include "devices/dm_ICCardMachine_RCP1009.h"
#include "devices/dm_ICCardMachine_YP300U.h"

#include <QScopeGuard>

Tdm_CardDevice* dm_CardDevice = nullptr;

namespace {

// Pauses the machine's polling while the facade talks to the card; resumes
// it in every case.
class PollingPause
{
public:
    // A null machine is accepted and makes the guard do nothing.
    explicit PollingPause(Tdm_ICCardMachine_Mifare* machine) : m_machine(machine)
    {
        if (m_machine)
            m_machine->PausePolling();
    }
    ~PollingPause()
    {
        if (m_machine)
            m_machine->ResumePolling();
    }
    // A copy would resume polling a second time, while the first guard may still need it paused.
    PollingPause(const PollingPause&) = delete;
    PollingPause& operator=(const PollingPause&) = delete;

private:
    // A QPointer turns null if the machine is destroyed during the pause, so the destructor then
    // skips the resume.
    QPointer<Tdm_ICCardMachine_Mifare> m_machine;
};

// Mifare keys are six bytes long; the SLE4442 cards have their own three-byte counterpart.
QByteArray blankKey()
{
    return QByteArray(6, char(0xFF));
}

} // namespace

Tdm_CardDevice::Tdm_CardDevice(QObject* parent) : QObject(parent) {}

Tdm_CardDevice::~Tdm_CardDevice()
{
    // The machine may outlive the facade: it must not call back into it.
    if (m_mifare)
        m_mifare->CardMachineEvent = nullptr;
    UnbindContactMachine();
}

bool Tdm_CardDevice::IsMifareType() const
{
    return m_deviceType == MifareOne || m_deviceType == RCP1009 || m_deviceType == YP300U;
}

void Tdm_CardDevice::Attach(int deviceType, bool passwordProtect, const QString& attachText)
{
    m_deviceType = quint8(deviceType);
    m_attachText = attachText;
    switch (deviceType) {
    case MifareOne:
        m_mifare = dm_ICCardMachine_MifareOne;
        break;
    case RCP1009:
        m_mifare = dm_ICCardMachine_RCP1009;
        break;
    case YP300U:
        m_mifare = dm_ICCardMachine_YP300U;
        // The same size that ReadCardDataArea later asks for in one read.
        if (dm_ICCardMachine_YP300U)
            dm_ICCardMachine_YP300U->SetDataSize(TCardDataArea::MifareSize);
        break;
    default:
        m_mifare = nullptr;
        break;
    }
    // The handler captures this, which is why the destructor has to clear it. If the machine was
    // not opened the pointer stays null, and HasCardMachine raises later.
    if (m_mifare)
        m_mifare->CardMachineEvent = [this](QObject* sender) { OnCardStatusChanged(sender); };
    if (IsContactType(deviceType))
        BindContactMachine();
    // For the magnetic keyboard and unknown types the flag keeps the value it had.
    if (deviceType == HY14s || deviceType == HCE201 || IsMifareType())
        m_passwordProtect = passwordProtect;
    // Set even when no machine was bound: it tells that Attach has run, not that a machine is
    // there.
    m_attached = true;
}

void Tdm_CardDevice::ReadCardDataArea()
{
    // Any failure here makes the card not a system card.
    m_systemCard = false;
    try {
        if (!IsMifareType() || !m_mifare)
            return;
        const QByteArray area = m_mifare->ReadData(0, TCardDataArea::MifareSize);
        // A short read or a missing signature leaves m_cardNo and m_cardSign as the previous card
        // set them, so they describe the present card only while m_systemCard is true.
        if (area.size() < TCardDataArea::MifareSize || !TCardDataArea::HasSignature(area))
            return;
        m_cardNo = TCardDataArea::CardNo(area);
        m_cardSign = TCardDataArea::CardSign(area);
        m_areaMarker = TCardDataArea::Marker(area);
        m_systemCard = true;
    } catch (...) {
        m_systemCard = false;
    }
}

void Tdm_CardDevice::CallOwner()
{
    // With no window installed the event ends here; the state fields are already up to date.
    if (!OnCardChanged)
        return;
    // The owner is a window: its failure is shown and goes no further.
    try {
        OnCardChanged(this);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
}

void Tdm_CardDevice::OnCardStatusChanged(QObject* /*sender*/)
{
    if (IsContactType(m_deviceType)) {
        OnContactCardStatusChanged();
        return;
    }
    if (!IsMifareType() || !m_mifare)
        return;
    // The guard lives to the end of the function, so the pause also spans the owner's callback.
    PollingPause pause(m_mifare);
    m_cardPresent = false;
    if (m_mifare->IsPresent()) {
        m_cardPresent = true;
        // A present card that is not valid is still reported as present, only not as a system
        // card, so the window can tell a foreign card from no card.
        if (m_mifare->IsValid())
            ReadCardDataArea();
        else
            m_systemCard = false;
    } else {
        m_systemCard = false;
    }
    CallOwner();
}

void Tdm_CardDevice::EjectFromPrinter()
{
    // The cast gives null for the other Mifare machines and for a null pointer, so callers need
    // not check the type first.
    if (auto* rcp = qobject_cast<Tdm_ICCardMachine_RCP1009*>(m_mifare.data()))
        rcp->EjectCard();
}

bool Tdm_CardDevice::HasCardMachine() const
{
    if (!IsChipCardDevice())
        return false; // nothing to write on: no device or the magnetic keyboard
    // IsChipCardDevice has left only five types, so what is neither Mifare nor HY14s must be
    // HCE201. A machine destroyed after Attach also counts as not bound.
    const bool bound = IsMifareType() ? !m_mifare.isNull()
                                      : (m_deviceType == HY14s ? !m_hy14s.isNull() : !m_hce201.isNull());
    if (!bound)
        RaiseError(QStringLiteral("卡机没有初始化"));
    return true;
}

QString Tdm_CardDevice::MakeCard(const QString& attachText, const QString& cardNo)
{
    if (!HasCardMachine())
        return QString();
    if (!IsMifareType())
        return MakeContactCard(attachText, cardNo);
    const QString sign = TCardDataArea::NewCardSign();
    // The last argument is true for the Mifare layout; MakeContactCard passes false.
    const QByteArray area = TCardDataArea::Build(attachText, cardNo, sign, true);

    PollingPause pause(m_mifare);
    if (m_deviceType == YP300U)
        if (auto* yp = qobject_cast<Tdm_ICCardMachine_YP300U*>(m_mifare.data()))
            yp->WaitCardStable(1000);
    // Changing the key from the blank one doubles as the test for a blank card. It comes before
    // the write, so a card that refuses it gets no data.
    try {
        m_mifare->SetConfiguredKey(blankKey());
    } catch (const std::exception&) {
        RaiseError(QStringLiteral("修改卡读写密码失败, 该卡可能不是白卡"));
    }
    m_mifare->WriteDataMirrored(0, area, int(area.size()), QByteArray());
    // Reached only when the write did not raise, so the eject and the beep mean a finished card.
    EjectFromPrinter();
    m_mifare->Beep();
    return sign;
}

TCardRestoreResult Tdm_CardDevice::RestoreBlankCardWithKey(const QByteArray& key)
{
    if (!HasCardMachine())
        return TCardRestoreResult::NothingDone;
    if (!IsMifareType())
        return RestoreContactCard(&key);
    PollingPause pause(m_mifare);
    // If this raises, the eject is skipped; Erased is answered only after a completed restore.
    m_mifare->RestoreBlankWithKey(key);
    EjectFromPrinter();
    return TCardRestoreResult::Erased;
}

TCardRestoreResult Tdm_CardDevice::RestoreBlankCard()
{
    if (!HasCardMachine())
        return TCardRestoreResult::NothingDone;
    if (!IsMifareType())
        return RestoreContactCard(nullptr);
    PollingPause pause(m_mifare);
    m_mifare->RestoreBlank();
    EjectFromPrinter();
    return TCardRestoreResult::Erased;
}

bool Tdm_CardDevice::InputCardPassword(QString& password, bool& fingerprintMatched, bool useFingerprint,
                                       int promptKind, int memberId)
{
    // A match belongs to this input only.
    m_fingerprintMatched = false;
    std::function<void(bool)> savedVerifyResult;
    bool verifying = false;
    // Runs on every exit, exceptions included. The caller must look at fingerprintMatched as well
    // as the return value, since a match ends the input without a typed password.
    auto restore = qScopeGuard([&] {
        fingerprintMatched = m_fingerprintMatched;
        if (verifying)
            Fingerprint.SwapVerifyResult(savedVerifyResult);
        m_fingerprintActive = false;
    });

    // The members are tested for being set before HasDriver is called, as calling an empty
    // std::function throws.
    if (useFingerprint && memberId > 0 && Fingerprint.HasDriver && Fingerprint.SwapVerifyResult &&
        Fingerprint.BeginVerify && Fingerprint.HasDriver()) {
        savedVerifyResult =
            Fingerprint.SwapVerifyResult([this](bool matched) { OnFingerprintMatched(matched); });
        // Set before BeginVerify, so that a failure there still puts the earlier handler back.
        verifying = true;
        Fingerprint.BeginVerify(3, memberId);
        m_fingerprintActive = true;
    }

    if (IsMifareType() && m_mifare)
        return m_mifare->ReadKeypadPin(promptKind, password);
    return InputContactPassword(promptKind, password);
}

bool Tdm_CardDevice::IsChipCardDevice() const
{
    // Judges by the configured type alone; HasCardMachine adds whether the machine is bound.
    switch (m_deviceType) {
    case HY14s:
    case HCE201:
    case MifareOne:
    case RCP1009:
    case YP300U:
        return true;
    default:
        return false;
    }
}

bool Tdm_CardDevice::CanMakeCards() const
{
    return IsChipCardDevice();
}

void Tdm_CardDevice::OnFingerprintMatched(bool matched)
{
    if (!matched)
        return; // the holder may still type the password
    // Set before the dialog is closed, so the flag is in place when the input ends and the guard
    // in InputCardPassword copies it. Without an open dialog only the flag is kept.
    m_fingerprintMatched = true;
    if (ICardPwdInputDialog* dlg = ICardPwdInputDialog::Current())
        dlg->CloseInput();
}
