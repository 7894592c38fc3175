/*
 * Makes a server call look synchronous to its caller and lays out the columns of a comparison
 * grid. CallAndWait starts the call, then ShowWait holds the caller until the callback reports
 * through CallFinished or the operator stops the wait. A flag shared by both sides cuts off
 * replies that arrive later.
 */
#include "online/ui/SyncCallWait.h"

#include "core/Errors.h"
#include "online/dm_RemoteSvr.h"
#include "online/ui/fm_RemoteCallWait.h"

#include <QHeaderView>
#include <QSqlQueryModel>
#include <QTableView>
#include <memory>

namespace SyncCallWait {

int& MinimumWaitSeconds()
{
    static int seconds = 3;
    return seconds;
}

int CallAndWait(Tdm_RemoteSvr* link, const QString& callName, const QString& args,
                const std::function<void(const QString& reply)>& onReply, const QString& waitText,
                QString& error)
{
    if (!link) {
        error = QStringLiteral("服务端连接不可用");
        return Tfm_DisposeWaitDlg::Failed;
    }
    std::unique_ptr<Tfm_RemoteCallWaitDlg> own;
    // The program's wait dialog is used when it exists; otherwise a temporary one lives until this
    // function returns.
    Tfm_RemoteCallWaitDlg* dialog = fm_RemoteCallWaitDlg;
    if (!dialog) {
        own = std::make_unique<Tfm_RemoteCallWaitDlg>();
        dialog = own.get();
    }
    // The callback may outlive this call and the temporary dialog, so it owns a share of the flag
    // and tests it before it touches the dialog pointer.
    auto active = std::make_shared<bool>(true);
    try {
        link->RemoteCall(callName, args,
                         [active, dialog, onReply](bool success, const QString& failure, const QString& reply) {
                             if (!*active)
                                 return;
                             if (!success) {
                                 dialog->CallFinished(false, failure);
                                 return;
                             }
                             // An exception from the handler ends the wait as failed with its
                             // text, instead of leaving the callback.
                             try {
                                 onReply(reply);
                                 dialog->CallFinished(true, QString());
                             } catch (const std::exception& e) {
                                 dialog->CallFinished(false, ErrorText(e));
                             }
                         });
    } catch (const std::exception& e) {
        *active = false;
        error = ErrorText(e);
        return Tfm_DisposeWaitDlg::Failed;
    }
    const int result = dialog->ShowWait(waitText, 0, MinimumWaitSeconds(), error);
    *active = false;
    return result;
}

void ShowCompareColumns(QTableView* grid, QSqlQueryModel* model, const QStringList& titles)
{
    for (int c = 0; c < model->columnCount(); ++c) {
        if (c < titles.size())
            model->setHeaderData(c, Qt::Horizontal, titles.at(c));
        grid->setColumnHidden(c, c >= titles.size());
    }
    grid->resizeColumnsToContents();
    // The width leaves room for the title: a title 60 pixels wide over a column fitted to 40 gives
    // max(40, 84) = 84.
    for (int c = 0; c < titles.size() && c < model->columnCount(); ++c)
        grid->setColumnWidth(c, qMax(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(titles.at(c)) + 24));
    grid->horizontalHeader()->setStretchLastSection(true);
}

} // namespace SyncCallWait
