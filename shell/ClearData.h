#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// The data truncation (数据截断): removes the sale bills and stock bills
// dated up to a cut-off, after recording where the numbering continues and
// what every product held at the cut-off.
class TClearData
{
public:
    // One year before the program clock.
    static QDateTime DefaultCutOff(const QDateTime& now);
    // The backup folder + "Cut_" + "yyyyMMdd_HHmm" + ".mdbbak".
    static QString DefaultBackupFileName(const QDateTime& now);
    // Copies the database with the background work paused and the
    // connections closed (opened again also after a failure); false when
    // the copy failed.
    static bool Backup(const QString& file);

    // Progress of a bar (0 sales, 1 stock): position, maximum and text.
    using TProgress = std::function<void(int bar, int position, int maximum, const QString& text)>;
    // The truncation in one unit of work: an error raises and leaves every
    // table as it was. progress is called inside the unit (but the last
    // call): it may only take the texts, never wait or handle events.
    static void Truncate(const QDateTime& cutOff, const TProgress& progress = {});
};
