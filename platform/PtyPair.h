#pragma once

#include <QProcess>
#include <QString>

// Two connected pseudo-terminals made by socat: what is written on one end
// is read on the other. Each end is reached through a link at the path
// given, so a simulated machine can sit on one end while the program opens
// the other as its serial port (for example the link "COM1" in the program
// folder, see SerialPortNames.h).
class TPtyPair
{
public:
    TPtyPair(const QString& programEnd, const QString& machineEnd);
    ~TPtyPair();
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    // Starts socat and waits until both links exist; false with the reason.
    bool Start(QString* error = nullptr);
    // Ends socat; the links go with it.
    void Stop();
    bool IsRunning() const { return m_socat.state() != QProcess::NotRunning; }

    QString ProgramEnd() const { return m_programEnd; }
    QString MachineEnd() const { return m_machineEnd; }

private:
    QString m_programEnd;
    QString m_machineEnd;
    QProcess m_socat;
};
