#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QSqlQueryModel;
class QTableView;
class Tdm_RemoteSvr;

// A server call whose reply is taken in a callback on the UI thread while
// the remote-call wait dialog is shown, as the synchronisation windows make
// it. The reply handler raises to report a failure.
namespace SyncCallWait {

// The least time the wait dialog stays up, in seconds (3; tests shorten it).
int& MinimumWaitSeconds();

// Makes the call and waits: answers 1 succeeded, 2 failed (with the error
// text) or 3 stopped by the operator. A call that cannot start fails at
// once; a reply that comes after the wait has ended is ignored.
int CallAndWait(Tdm_RemoteSvr* link, const QString& callName, const QString& args,
                const std::function<void(const QString& reply)>& onReply, const QString& waitText,
                QString& error);

// Titles the first columns of a comparison grid and hides the key columns
// that follow them.
void ShowCompareColumns(QTableView* grid, QSqlQueryModel* model, const QStringList& titles);

} // namespace SyncCallWait
