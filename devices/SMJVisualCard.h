#pragma once

#include "platform/SMJVisualCardControl.h"

#include <QString>
#include <functional>
#include <memory>

// The serial visual-card printer (kind 1), driven through its control by
// numbered commands. Every command is one complete exchange with the
// printer; a non-zero result raises its text with the code. While a command
// waits for the printer the user interface stays live, but no other command
// of this device can start: it is refused with a message.
class TSMJVisualCard
{
public:
    using ControlFactory = std::function<std::unique_ptr<ISMJVisualCardControl>()>;

    // Without a factory the workstation's control is created.
    explicit TSMJVisualCard(ControlFactory factory = {});
    ~TSMJVisualCard();

    // Holds the settings and codes and creates the control. It does not
    // talk to the printer.
    bool Open(int port, int baudRate, int parity, int dataBits);
    bool Opened() const { return m_opened; }

    QString ReadTrack(int track);
    // trackSet: 1 track 1, 2 track 2, 4 track 3.
    bool WriteTracks(int trackSet, const QString& text);
    void EndTrackOperation();
    bool CardIn();
    bool CardOut();
    bool Erase();
    bool Clean();

    static int BaudCode(int baudRate);
    static int DataBitsCode(int dataBits);
    // The text of a result code; every code but 0 is followed by "返回值=" and
    // the code.
    static QString ErrorText(int code);

    quintptr Handle() const;
    ISMJVisualCardControl* Control() const { return m_control.get(); }

    int TimeOut = 8000;
    bool DsrCheck = true;
    int PrintMode = 0;
    int PrintOriginX = 8;
    int PrintOriginY = 25;
    int PrintRowHeight = 30;

    int Port() const { return m_port; }
    int BaudRate() const { return m_baudRate; }
    int Parity() const { return m_parity; }
    int DataBits() const { return m_dataBits; }

private:
    void RequireOpened() const;
    int Execute(int command, const QString& text, QString* reply);
    // Runs the command and raises the text of a non-zero result.
    QString Run(int command, const QString& text = QString());

    ControlFactory m_factory;
    std::unique_ptr<ISMJVisualCardControl> m_control;
    bool m_opened = false;
    bool m_busy = false;
    int m_port = 0;
    int m_baudRate = 0;
    int m_baudCode = 0;
    int m_dataBits = 0;
    int m_dataBitsCode = 0;
    int m_parity = 0;
};
