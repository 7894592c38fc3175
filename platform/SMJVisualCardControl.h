#pragma once

#include <QString>
#include <functional>
#include <memory>

// The ActiveX control of the serial visual-card printer (kind 1), as the
// program drives it: numbered dispatch calls and a few properties. Each
// printer command is a complete exchange: open the port, claim the device,
// execute, end the command, release, close.
class ISMJVisualCardControl
{
public:
    virtual ~ISMJVisualCardControl() = default;

    // dispatch 12: port, baud code, parity code, data-bits code → result code
    virtual int OpenPort(int port, int baudCode, int parityCode, int dataBitsCode) = 0;
    // dispatch 13
    virtual void ClosePort() = 0;
    // dispatch 14: time-out in milliseconds → result code
    virtual int ClaimDevice(int timeoutMs) = 0;
    // dispatch 15
    virtual void ReleaseDevice() = 0;
    // dispatch 16: command number, text, time-out, DSR check → result code
    virtual int ExecuteCommand(int command, const QString& text, int timeoutMs, bool dsrCheck) = 0;
    // dispatch 17
    virtual void EndCommand() = 0;

    // ---- properties ----
    virtual bool Claimed() const = 0;
    // 3 while a command runs.
    virtual int State() const = 0;
    virtual int CommunicationResult() const = 0;
    // 32 when the command ended normally.
    virtual int Status() const = 0;
    virtual QString RxString() const = 0;
    // The control's window handle.
    virtual quintptr WindowHandle() const = 0;

    // The control's OnCommunicationEvent (nResult, nCommunicationID).
    std::function<void(int, int)> OnCommunicationEvent;
};

// The control of this workstation: a simulated printer whose card is the
// card file "SimVisualCard.txt" in the program folder (SimVisualCardPrinter.h).
std::unique_ptr<ISMJVisualCardControl> CreateSMJVisualCardControl(const QString& programFolder);
