#pragma once

#include "platform/SMJVisualCardControl.h"
#include "platform/SimVisualCardPrinter.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>

// Stand-in of the kind-1 printer's control over a simulated printer. The
// commands act on the printer's card; a command keeps State at 3 for the
// printer's busy time. Tests set the result codes the control reports and
// read the log of dispatch calls and commands.
class TSimSMJVisualCardControl : public ISMJVisualCardControl
{
public:
    explicit TSimSMJVisualCardControl(TSimVisualCardPrinter& printer) : m_printer(printer) {}

    int OpenPort(int port, int baudCode, int parityCode, int dataBitsCode) override;
    void ClosePort() override;
    int ClaimDevice(int timeoutMs) override;
    void ReleaseDevice() override;
    int ExecuteCommand(int command, const QString& text, int timeoutMs, bool dsrCheck) override;
    void EndCommand() override;

    bool Claimed() const override { return m_claimed; }
    int State() const override;
    int CommunicationResult() const override { return m_communicationResult; }
    int Status() const override { return m_status; }
    QString RxString() const override { return m_rx; }
    quintptr WindowHandle() const override { return 0x5A10; }

    // ---- test knobs: results reported from now on (0: the printer's own) ----
    int OpenResult = 0;
    int ClaimResult = 0;
    int ForcedCommunicationResult = 0;
    // When not 0, Status reports it instead of the printer's own.
    int ForcedStatus = 0;

    // ---- what the control was asked ----
    struct Call
    {
        int DispId;
        int Command; // dispatch 16 only
        QString Text;
        int Arg; // dispatch 12: baud code; 14 and 16: time-out
        bool operator==(const Call&) const = default;
    };
    QList<Call> Calls;
    QList<int> DispIds() const;
    // Commands of dispatch 16 with their texts.
    QList<QPair<int, QString>> Commands() const;

    static constexpr int NormalStatus = 32;
    static constexpr int AbnormalStatus = 1;
    static constexpr int TimeOutResult = 6;

private:
    TSimVisualCardPrinter& m_printer;
    bool m_portOpen = false;
    bool m_claimed = false;
    int m_communicationResult = 0;
    int m_status = NormalStatus;
    QString m_rx;
    std::array<std::optional<QString>, 3> m_loaded;
    QElapsedTimer m_busy;
    int m_busyMs = 0;
};
