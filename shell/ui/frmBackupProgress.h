#pragma once

#include "core/DbBackup.h"

#include <QProgressDialog>
#include <functional>

// The progress of a backup copy. The copy runs in a thread of its own while
// the dialog shows how far it got; 取消 asks the copy to stop, and the
// dialog stays until the copy has ended (a cancelled copy leaves no file
// under the target's name).
class TfrmBackupProgress : public QProgressDialog
{
    Q_OBJECT
public:
    explicit TfrmBackupProgress(const QString& caption, QWidget* parent = nullptr);

    // Runs the work in a worker thread with the dialog up and answers what
    // the work answered. The work hands the progress it is given to the copy
    // (it is called in the worker thread). An error the work raises passes
    // to the caller once the thread has ended.
    static TBackupResult Run(const QString& caption,
                             const std::function<TBackupResult(const TBackupProgress&)>& work,
                             QWidget* parent = nullptr);
};
