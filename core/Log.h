#pragma once

#include <QDateTime>
#include <QString>

// The trace log Log.txt: one entry a line, each ended by CR LF, appended at
// the end of the file. Its path comes from TDMSys::GetLogFileName(), which is
// empty while logging is off, and then nothing is written. Lines are written
// whole from any thread. Never log a secret.
class TLog
{
public:
    TLog() = delete;

    // Appends the text (line breaks inside it become spaces) and CR LF to
    // the file, creating it when missing.
    // Nothing happens when the file name is blank. A write that fails is
    // reported to the debug log and answers false; logging never throws.
    static bool AppendLine(const QString& fileName, const QString& text);

    // A step line: the time as "YY-MM-DD hh:NN:SS" (two-digit year, 24-hour
    // clock), a space and the step marker (name=value), e.g.
    // "24-03-01 07:15:20 Thread=1".
    static QString StepLine(const QDateTime& time, const QString& marker);
    // AppendLine(fileName, StepLine(time, marker)).
    static bool AppendStep(const QString& fileName, const QDateTime& time, const QString& marker);
};
