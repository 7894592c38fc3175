/*
 * Runs socat as a child process joining two pseudo-terminals, and blocks in Start until both ends
 * can be reached. Start first ends an earlier run; a failed Start and the destructor also clean up
 * through Stop.
 */
#include "platform/PtyPair.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

TPtyPair::TPtyPair(const QString& programEnd, const QString& machineEnd)
    : m_programEnd(programEnd), m_machineEnd(machineEnd)
{}

TPtyPair::~TPtyPair()
{
    Stop();
}

bool TPtyPair::Start(QString* error)
{
    Stop();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        Stop();
        return false;
    };
    // Raw mode without echo passes bytes such as 0x03 through unchanged instead of letting the
    // terminal act on them.
    const QString options = QStringLiteral(",raw,echo=0,link=");
    m_socat.setProgram(QStringLiteral("socat"));
    m_socat.setArguments(
        {QStringLiteral("pty") + options + m_programEnd, QStringLiteral("pty") + options + m_machineEnd});
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // socat ends with its parent, taking its links along.
    m_socat.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_socat.start();
    if (!m_socat.waitForStarted(5000))
        return fail(QStringLiteral("socat did not start: %1").arg(m_socat.errorString()));
    QDeadlineTimer deadline(5000);
    // A started process may not have made its links yet, so poll every 10 ms for up to five
    // seconds.
    while (!(QFileInfo::exists(m_programEnd) && QFileInfo::exists(m_machineEnd))) {
        if (deadline.hasExpired() || m_socat.state() == QProcess::NotRunning)
            return fail(QStringLiteral("socat made no pseudo-terminals at %1").arg(m_programEnd));
        QThread::msleep(10);
    }
    return true;
}

void TPtyPair::Stop()
{
    if (m_socat.state() == QProcess::NotRunning)
        return;
    // Terminating lets socat remove its links; kill follows only after three seconds without an
    // exit.
    m_socat.terminate();
    if (!m_socat.waitForFinished(3000)) {
        m_socat.kill();
        m_socat.waitForFinished(3000);
    }
}
