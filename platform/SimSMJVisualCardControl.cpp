/*
 * Plays a printer control whose commands take effect on the simulated card at once, while State
 * goes on reporting busy for the printer's set time. The calls build on each other: OpenPort, then
 * ClaimDevice, then ExecuteCommand. A claimed command returns 0 even when it fails; its outcome is
 * read from Status, CommunicationResult and RxString. The calls that act on the port, device or
 * card are logged in Calls before any test, so refused ones show up too.
 */
#include "platform/SimSMJVisualCardControl.h"

std::unique_ptr<ISMJVisualCardControl> CreateSMJVisualCardControl(const QString& programFolder)
{
    TSimVisualCardPrinter& printer = TSimVisualCardPrinter::Shared();
    printer.SetCardImageFile(programFolder + TSimVisualCardPrinter::CardFileName());
    return std::make_unique<TSimSMJVisualCardControl>(printer);
}

int TSimSMJVisualCardControl::OpenPort(int port, int baudCode, int parityCode, int dataBitsCode)
{
    Q_UNUSED(parityCode);
    Q_UNUSED(dataBitsCode);
    Calls.append({12, 0, QString::number(port), baudCode});
    if (OpenResult != 0)
        return OpenResult;
    if (port < 1)
        return 104; // the device cannot communicate
    m_portOpen = true;
    return 0;
}

void TSimSMJVisualCardControl::ClosePort()
{
    Calls.append({13, 0, {}, 0});
    m_portOpen = false;
}

int TSimSMJVisualCardControl::ClaimDevice(int timeoutMs)
{
    Calls.append({14, 0, {}, timeoutMs});
    if (!m_portOpen)
        return 101;
    if (ClaimResult != 0)
        return ClaimResult;
    // Without a printer on the line the claim waits out its time-out.
    if (!m_printer.Attached())
        return TimeOutResult;
    m_claimed = true;
    return 0;
}

void TSimSMJVisualCardControl::ReleaseDevice()
{
    Calls.append({15, 0, {}, 0});
    m_claimed = false;
}

int TSimSMJVisualCardControl::ExecuteCommand(int command, const QString& text, int timeoutMs, bool dsrCheck)
{
    Q_UNUSED(dsrCheck);
    Calls.append({16, command, text, timeoutMs});
    m_rx.clear();
    m_communicationResult = 0;
    // An unclaimed command ends here: it neither starts the busy time nor raises the event.
    if (!m_claimed) {
        m_status = AbnormalStatus;
        return 102;
    }
    bool ok = true;
    switch (command) {
    case 33:
    case 34:
    case 35:
        // Commands 33 to 35 read tracks 1 to 3, so 34 gives 34 - 32 = track 2.
        ok = m_printer.ReadTrack(command - 32, m_rx);
        break;
    case 56:
    case 57:
    case 58:
        // Only stores the text; the card changes when command 49 writes it.
        m_loaded[command - 56] = text;
        break;
    case 49: {
        // The text is a bit mask of tracks: "5" is 1 + 4 and writes tracks 1 and 3. A selected
        // track with no loaded text fails the command and stops the loop, but tracks written
        // before it stay written.
        const int set = text.toInt();
        for (int i = 0; i < 3 && ok; ++i)
            if (set & (1 << i))
                ok = m_loaded[i].has_value() && m_printer.WriteTrack(i + 1, *m_loaded[i]);
        break;
    }
    case 95:
        m_loaded = {};
        break;
    case 81:
        m_printer.CardIn();
        break;
    case 80:
        m_printer.CardOut();
        break;
    case 72:
        ok = m_printer.Erase();
        break;
    case 82:
        m_printer.Clean();
        break;
    default:
        ok = false;
        break;
    }
    m_status = ok ? NormalStatus : AbnormalStatus;
    // The command has already acted on the card, so a forced status changes only the report.
    if (ForcedStatus != 0)
        m_status = ForcedStatus;
    m_communicationResult = ForcedCommunicationResult;
    m_busyMs = m_printer.BusyMs();
    // Started before the event, so a handler that asks for State already sees the busy time
    // running.
    m_busy.start();
    if (OnCommunicationEvent)
        OnCommunicationEvent(m_communicationResult, command);
    return 0;
}

void TSimSMJVisualCardControl::EndCommand()
{
    Calls.append({17, 0, {}, 0});
}

int TSimSMJVisualCardControl::State() const
{
    // The timer is invalid until the first claimed command, which reads as 2. With a busy time of
    // 200, State is 3 at 150 ms and 2 from 200 ms on.
    return m_busy.isValid() && m_busy.elapsed() < m_busyMs ? 3 : 2;
}

QList<int> TSimSMJVisualCardControl::DispIds() const
{
    QList<int> ids;
    for (const Call& c : Calls)
        ids.append(c.DispId);
    return ids;
}

QList<QPair<int, QString>> TSimSMJVisualCardControl::Commands() const
{
    QList<QPair<int, QString>> commands;
    for (const Call& c : Calls)
        if (c.DispId == 16)
            commands.append({c.Command, c.Text});
    return commands;
}
