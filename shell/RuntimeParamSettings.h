#pragma once

#include <QString>
#include <functional>

// The settings of the runtime parameters window whose owning modules are not
// part of the program yet (the stock-take module, the business-day module,
// the remote-server module), with the rules the window shares with its
// tests: the receipt paper width of a print format and the stored form of a
// typed card key.
class TRuntimeParamSettings
{
public:
    TRuntimeParamSettings() = delete;

    // 413 Material AmountDiffNotValueMode: what auditing a stock take does
    // with rows whose difference is 0 (0 ask, 1 delete the rows, 2 ignore).
    static int GetAmountDiffNotValueMode();
    static void SetAmountDiffNotValueMode(int mode);
    // 801 Business AutoUpLoad: the automatic upload of the business figures.
    static bool GetBusinessAutoUpload();
    static void SetBusinessAutoUpload(bool on);

    // Called with [Online] WaitRemoteCallResultMaxSec and
    // CanSelfStopWaitAsynCall after the network settings were saved, so the
    // remote-server calls use them at once. Unset: nothing is called.
    static std::function<void(int seconds, bool canSelfStop)>& RemoteCallSettingsChanged();
    // Opens the after-sale SMS template editor; false when none is installed.
    static std::function<bool()>& SaleSmsContentEditor();

    // Paper width (cm) of a receipt print format: 6 for "60mm打印格式" (2),
    // 8 for "80MM打印格式" (4), else 5.8.
    static double PaperWidthOfFormat(int format);

    // The config.ini form of a card key typed in the window: the key must be
    // 6 or 12 hexadecimal digits (3 or 6 bytes); it is stored scrambled as
    // the card machines read it. False with the message for any other text.
    static bool CardKeyStoredForm(const QString& typed, QString& stored, QString& message);
};
