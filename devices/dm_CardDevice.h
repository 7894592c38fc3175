#pragma once

#include "devices/CardRestoreResult.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class Tdm_ICCardMachine_Mifare;
class Tdm_ICCardMachine_HY14s;
class Tdm_ICCardMachine_HCE201;
class Tdm_MagCardKeyboard;

// The one object through which the rest of the system uses the member-card
// machine. The start-up opens the configured machine and attaches the
// facade; from then on every insertion and removal reaches the facade, which
// reads the card data area (TCardDataArea), decides whether the card was made
// by this system, keeps its number and tells the window that owns the card
// events (OnCardChanged).
//
// Card device types: 0 none, 1 HY14s (serial, SLE4442), 2 magnetic-card
// keyboard, 3 HCE201 (SLE4442), 4 MifareOne, 5 RCP1009, 6 YP300U (Mifare).
// An attach to any other type sets Attached and binds nothing.
//
// A window that wants the card events, when Attached() is set, saves the
// current OnCardChanged, installs its own and puts the saved one back when it
// closes, also when it closes through an error (TCardEventOwnerGuard).
// Everything here runs on the main thread.
class Tdm_CardDevice : public QObject
{
    Q_OBJECT
public:
    enum DeviceTypes : quint8
    {
        NoDevice = 0,
        HY14s = 1,
        MagCardKeyboard = 2,
        HCE201 = 3,
        MifareOne = 4,
        RCP1009 = 5,
        YP300U = 6,
    };

    // The fingerprint facade as the password input uses it; joined at
    // start-up once the fingerprint reader is set up. Without it the
    // password input is keypad input only.
    struct FingerprintLink
    {
        // The fingerprint facade has a driver.
        std::function<bool()> HasDriver;
        // Installs a verify-result handler and answers the one it replaces.
        std::function<std::function<void(bool)>(std::function<void(bool)>)> SwapVerifyResult;
        // Starts a one-to-one verification of an identity's fingers.
        std::function<void(int identityType, int id)> BeginVerify;
    };

    explicit Tdm_CardDevice(QObject* parent = nullptr);
    ~Tdm_CardDevice() override;

    // Binds the facade to the opened machine of the device type. Called once
    // by the start-up with [CardDevice] CardPwdProtect and an empty text.
    void Attach(int deviceType, bool passwordProtect, const QString& attachText);

    // The handler of the machine's CardMachineEvent: reads the card and calls
    // OnCardChanged. Failures never leave it.
    void OnCardStatusChanged(QObject* sender);

    bool IsCardPresent() const { return m_cardPresent; }
    bool IsSystemCard() const { return m_systemCard; }

    // Writes the card data area on the present blank card; answers the new
    // card sign (empty for no device and the magnetic keyboard). Raises; a
    // chip card type whose machine is not bound raises "卡机没有初始化".
    QString MakeCard(const QString& attachText, const QString& cardNo);
    // Erases the present card, opening it with the given key. Raises; answers
    // whether the card was erased, was blank already (SLE4442 cards) or
    // nothing was done (no device, the magnetic keyboard, no SLE4442 card).
    TCardRestoreResult RestoreBlankCardWithKey(const QByteArray& key);
    // The same with the configured key.
    TCardRestoreResult RestoreBlankCard();

    // The card holder types the card password on the machine's keypad.
    // promptKind 1 asks, 2 asks again, 3 says it was wrong. With
    // useFingerprint, a fingerprint driver and memberId > 0, a match of the
    // member's finger also ends the input (fingerprintMatched). Answers
    // false when cancelled.
    bool InputCardPassword(QString& password, bool& fingerprintMatched, bool useFingerprint, int promptKind,
                           int memberId);

    bool IsChipCardDevice() const;
    bool CanMakeCards() const;

    // The verify-result handler installed during the password input.
    void OnFingerprintMatched(bool matched);

    // ---- state ----
    bool Attached() const { return m_attached; }
    quint8 DeviceType() const { return m_deviceType; }
    QString CardNo() const { return m_cardNo; }
    QString CardSign() const { return m_cardSign; }
    quint8 AreaMarker() const { return m_areaMarker; }
    bool PasswordProtect() const { return m_passwordProtect; }
    QString AttachText() const { return m_attachText; }
    bool FingerprintMatched() const { return m_fingerprintMatched; }
    bool FingerprintActive() const { return m_fingerprintActive; }

    // The owner callback, called with the facade as sender after every
    // card-status change. The facade never changes it.
    std::function<void(QObject*)> OnCardChanged;

    FingerprintLink Fingerprint;

private:
    bool IsMifareType() const;
    // True for a chip card machine; raises "卡机没有初始化" when its machine
    // is not bound.
    bool HasCardMachine() const;
    void EjectFromPrinter();
    void ReadCardDataArea();
    void CallOwner();

    // The serial and contact SLE4442 machines and the magnetic-card keyboard
    // (types 1, 2, 3; dm_CardDevice_Contact.cpp).
    static bool IsContactType(int deviceType);
    void BindContactMachine();
    void UnbindContactMachine();
    void OnContactCardStatusChanged();
    void ReadContactCardDataArea();
    bool ContactPasswordAccepted(const QString& cardSign);
    QString MakeContactCard(const QString& attachText, const QString& cardNo);
    // key nullptr: the configured key.
    TCardRestoreResult RestoreContactCard(const QByteArray* key);
    bool InputContactPassword(int promptKind, QString& password);

    bool m_attached = false;
    quint8 m_deviceType = 0;
    QString m_cardNo;
    QString m_cardSign;
    quint8 m_areaMarker = 0;
    bool m_passwordProtect = false;
    bool m_cardPresent = false;
    bool m_systemCard = false;
    QString m_attachText;
    bool m_fingerprintMatched = false;
    bool m_fingerprintActive = false;
    QPointer<Tdm_ICCardMachine_Mifare> m_mifare;
    QPointer<Tdm_ICCardMachine_HY14s> m_hy14s;
    QPointer<Tdm_ICCardMachine_HCE201> m_hce201;
    QPointer<Tdm_MagCardKeyboard> m_magKeyboard;
    // Card signs of serial-machine cards that refused the configured key in
    // this run: they are not asked again (each refusal costs the card one of
    // its three attempts).
    QSet<QString> m_refusedSigns;
};

extern Tdm_CardDevice* dm_CardDevice;
