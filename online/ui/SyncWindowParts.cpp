#include "online/ui/SyncWindowParts.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "online/dm_RemoteSvr.h"
#include "online/ui/fm_RemoteCallWait.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace SyncWindowParts {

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
    Tfm_RemoteCallWaitDlg* dialog = fm_RemoteCallWaitDlg;
    if (!dialog) {
        own = std::make_unique<Tfm_RemoteCallWaitDlg>();
        dialog = own.get();
    }
    auto active = std::make_shared<bool>(true);
    try {
        link->RemoteCall(
            callName, args,
            [active, dialog, onReply](bool success, const QString& failure, const QString& reply) {
                if (!*active)
                    return;
                if (!success) {
                    dialog->CallFinished(false, failure);
                    return;
                }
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

QGroupBox* Group(const QString& title, const QString& note, QWidget* parent, QVBoxLayout*& inner)
{
    auto* box = new QGroupBox(title, parent);
    inner = new QVBoxLayout(box);
    auto* label = new QLabel(note, box);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #505050;"));
    inner->addWidget(label);
    return box;
}

void AddRow(QVBoxLayout* layout, const QList<QWidget*>& widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) {
        if (w)
            row->addWidget(w);
        else
            row->addStretch();
    }
    layout->addLayout(row);
}

QTableView* CompareGrid(QWidget* parent, QSqlQueryModel* model)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("grdCompare"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->setModel(model);
    return grid;
}

QComboBox* ExistenceBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cboExistence"));
    box->addItems({QStringLiteral("0.全部"), QStringLiteral("1.客户端服务端都有"),
                   QStringLiteral("2.客户端有"), QStringLiteral("3.服务端有"), QStringLiteral("4.仅客户端有"),
                   QStringLiteral("5.仅服务端有"), QStringLiteral("6.双方对应关系有问题")});
    return box;
}

void FillDetached(QTableView* grid, QSqlQueryModel* model, const std::function<void()>& fill)
{
    grid->setModel(nullptr);
    try {
        fill();
    } catch (...) {
        grid->setModel(model);
        throw;
    }
    grid->setModel(model);
}

void ShowCompareColumns(QTableView* grid, QSqlQueryModel* model, const QStringList& titles)
{
    for (int c = 0; c < model->columnCount(); ++c) {
        if (c < titles.size())
            model->setHeaderData(c, Qt::Horizontal, titles.at(c));
        grid->setColumnHidden(c, c >= titles.size());
    }
    grid->resizeColumnsToContents();
    for (int c = 0; c < titles.size() && c < model->columnCount(); ++c)
        grid->setColumnWidth(
            c, qMax(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(titles.at(c)) + 24));
    grid->horizontalHeader()->setStretchLastSection(true);
}

void RunUpload(QAbstractButton* button, bool async, const std::function<void()>& upload,
               const QString& asyncText, const QString& doneText)
{
    if (!button->isEnabled())
        return;
    button->setEnabled(false);
    try {
        upload();
        Messenger().showMessage(async ? asyncText : doneText);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    button->setEnabled(true);
}

void RunShowingFailure(const std::function<void()>& command, const QString& question)
{
    if (!question.isEmpty() && Messenger().ask(question, IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    try {
        command();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
}

} // namespace SyncWindowParts
