/*
 * Builds the windows that compare, upload and delete records against the server, leaving the
 * record-specific work to virtual methods. In the sync window a button leads through RunUpload or
 * RunShowingFailure to uploadAll or openComparison, and these two helpers show what fails. The
 * comparison window's run downloads through CallAndWait, fills the rows with the grid detached,
 * applies the filter, then deletes or shows itself by mode. addGrid must have been called before
 * run, because the download works on the grid it creates.
 */
#include "online/ui/SyncWindowParts.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/GridFunctions.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "online/DataSyncTools.h"
#include "online/dm_RemoteSvr.h"
#include "online/dm_UploadRecords.h"
#include "online/ui/fm_RemoteCallWait.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace SyncWindowParts {

int& MinimumWaitSeconds()
{
    // Returned by reference, so an assignment to the result changes the minimum for later waits
    // made here; SyncCallWait keeps its own separate value.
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
    // Held jointly with the callback, because a reply may come after this function has returned
    // and own has destroyed the temporary dialog; once the flag is false the raw dialog pointer is
    // no longer used.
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
                // A handler reports a bad reply by throwing; caught here, it ends the wait as
                // failed, and success is reported only when onReply returned normally.
                try {
                    onReply(reply);
                    dialog->CallFinished(true, QString());
                } catch (const std::exception& e) {
                    dialog->CallFinished(false, ErrorText(e));
                }
            });
    } catch (const std::exception& e) {
        *active = false;
        // RemoteCall threw before the wait was shown, so its text is answered directly and
        // ShowWait is never entered.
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
    // Constructing the layout on the box installs it there, so whatever the caller adds through
    // inner stands below the note.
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
    // Each entry's position equals the number in its text, and a filter can pass the current index
    // straight on, as the employee comparison does. Reordering the entries would change what that
    // index selects.
    box->addItems({QStringLiteral("0.全部"), QStringLiteral("1.客户端服务端都有"),
                   QStringLiteral("2.客户端有"), QStringLiteral("3.服务端有"), QStringLiteral("4.仅客户端有"),
                   QStringLiteral("5.仅服务端有"), QStringLiteral("6.双方对应关系有问题")});
    return box;
}

void FillDetached(QTableView* grid, QSqlQueryModel* model, const std::function<void()>& fill)
{
    // The view must not follow the model while its rows are replaced. Both the normal and the
    // failing path attach it again, and the exception goes on so that CallAndWait can report the
    // failure.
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
    // With 8 titles and 10 columns, columns 0 to 7 are titled and shown while 8 and 9 are hidden.
    // The state is set for shown columns too, which brings back one hidden earlier.
    for (int c = 0; c < model->columnCount(); ++c) {
        if (c < titles.size())
            model->setHeaderData(c, Qt::Horizontal, titles.at(c));
        grid->setColumnHidden(c, c >= titles.size());
    }
    FitGridColumnsToContents(grid);
    // The title's width plus 24 pixels is the minimum: a column fitted to 40 under a title of 60
    // becomes 84, one fitted to 120 stays at 120.
    for (int c = 0; c < titles.size() && c < model->columnCount(); ++c)
        grid->setColumnWidth(
            c, qMax(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(titles.at(c)) + 24));
    grid->horizontalHeader()->setStretchLastSection(true);
}

void RunUpload(QAbstractButton* button, bool async, const std::function<void()>& upload,
               const QString& asyncText, const QString& doneText)
{
    // TSyncWindow::UploadAll is public and can be called without a click, so the button's state
    // guards direct calls as well: in read-only mode or during a running upload they do nothing.
    if (!button->isEnabled())
        return;
    button->setEnabled(false);
    try {
        upload();
        Messenger().showMessage(async ? asyncText : doneText);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    // Reached after success and after a reported failure alike, so the command can be tried again.
    button->setEnabled(true);
}

void RunShowingFailure(const std::function<void()>& command, const QString& question)
{
    // An empty question skips the prompt; otherwise any answer but Yes leaves the command unrun.
    if (!question.isEmpty() && Messenger().ask(question, IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    try {
        command();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
}

} // namespace SyncWindowParts

// ---------------------------------------------------------------- sync window

TSyncWindow::TSyncWindow(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads,
                         const char* name, const QString& title, QWidget* parent)
    : QDialog(parent), m_db(db), m_link(link), m_uploads(uploads)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);
    m_outer = new QVBoxLayout(this);
}

Tdm_RemoteSvr* TSyncWindow::ProgramLink()
{
    // Read when a window is opened, so the window gets the link that exists at that moment.
    return dm_RemoteSvr;
}

Tdm_UploadRecords* TSyncWindow::ProgramUploads()
{
    return dm_UploadRecords;
}

QVBoxLayout* TSyncWindow::addGroup(const QString& title, const QString& note)
{
    QVBoxLayout* inner = nullptr;
    m_outer->addWidget(SyncWindowParts::Group(title, note, this, inner));
    return inner;
}

QPushButton* TSyncWindow::command(const char* name, const QString& text, bool writes)
{
    auto* button = SyncWindowParts::Named<QPushButton>(name, text, this);
    // SetReadOnly works from this list, so a writing command added after that call would stay
    // enabled; ExecuteWindow calls it once the window is fully constructed.
    if (writes)
        m_writeCommands.append(button);
    return button;
}

void TSyncWindow::addUploadGroup(const QString& title, const QString& note, const QString& buttonText,
                                 bool asyncFirst, const QString& asyncText, const QString& doneText)
{
    QVBoxLayout* inner = addGroup(title, note);
    // The boxes are made in the order they stand, which is their tab order.
    const auto makeAsync = [this] {
        m_async =
            SyncWindowParts::Named<QCheckBox>("chkAsync", QStringLiteral("数据上传时采用异步方式"), this);
    };
    const auto makeSkipStopped = [this] {
        m_skipStopped =
            SyncWindowParts::Named<QCheckBox>("chkSkipStopped", QStringLiteral("不上传已停用的项目"), this);
    };
    if (asyncFirst) {
        makeAsync();
        makeSkipStopped();
    } else {
        makeSkipStopped();
        makeAsync();
    }
    m_upload = command("btnUploadAll", buttonText, true);
    m_async->setChecked(true);
    m_skipStopped->setChecked(true);
    if (asyncFirst)
        SyncWindowParts::AddRow(inner, {m_async, m_skipStopped, nullptr, m_upload});
    else
        SyncWindowParts::AddRow(inner, {m_skipStopped, m_async, nullptr, m_upload});
    m_uploadAsyncText = asyncText;
    m_uploadDoneText = doneText;
    connect(m_upload, &QPushButton::clicked, this, &TSyncWindow::UploadAll);
}

void TSyncWindow::addDeleteGroup(const QString& title, const QString& note, const QString& nonRefText,
                                 const QString& serverOnlyText, const std::function<void()>& deleteNonRef,
                                 const QString& serverOnlyQuestion)
{
    QVBoxLayout* inner = addGroup(title, note);
    QPushButton* nonRef = command("btnDeleteNonRef", nonRefText, true);
    QPushButton* serverOnly = command("btnDeleteServerOnly", serverOnlyText, true);
    SyncWindowParts::AddRow(inner, {nonRef, serverOnly, nullptr});
    m_serverOnlyQuestion = serverOnlyQuestion;
    // With the window as context object the connection ends when the window does, so the stored
    // function is not called on a destroyed window.
    connect(nonRef, &QPushButton::clicked, this, deleteNonRef);
    connect(serverOnly, &QPushButton::clicked, this, [this] { deleteServerOnly(); });
}

void TSyncWindow::addCompareGroup(const QString& title, const QString& note)
{
    QVBoxLayout* inner = addGroup(title, note);
    QPushButton* compare = command("btnCompare", QStringLiteral("下载服务端数据进行对比"), false);
    SyncWindowParts::AddRow(inner, {nullptr, compare});
    connect(compare, &QPushButton::clicked, this, &TSyncWindow::Compare);
}

void TSyncWindow::SetReadOnly(bool readOnly)
{
    for (QPushButton* button : std::as_const(m_writeCommands))
        button->setEnabled(!readOnly);
}

void TSyncWindow::UploadAll()
{
    // The options are read when the command runs: the asynchronous box chooses the closing message
    // here and is also handed to uploadAll together with the skip box.
    SyncWindowParts::RunUpload(
        m_upload, m_async->isChecked(),
        [this] { uploadAll(m_async->isChecked(), m_skipStopped->isChecked()); }, m_uploadAsyncText,
        m_uploadDoneText);
}

void TSyncWindow::deleteServerOnly()
{
    // Mode 2 deletes without showing the comparison first, so this question is the operator's only
    // chance to decline before the download starts.
    SyncWindowParts::RunShowingFailure([this] { openComparison(2); }, m_serverOnlyQuestion);
}

void TSyncWindow::Compare()
{
    SyncWindowParts::RunShowingFailure([this] { openComparison(1); });
}

// ---------------------------------------------------------------- comparison window

TSyncCompareWindow::TSyncCompareWindow(Tdm_RemoteSvr* link, int mode, const char* name, const QString& title,
                                       QSize size, QWidget* parent)
    : QDialog(parent), m_link(link), m_mode(mode)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);
    resize(size);
    m_outer = new QVBoxLayout(this);
    m_model = new QSqlQueryModel(this);
}

void TSyncCompareWindow::addGrid()
{
    m_grid = SyncWindowParts::CompareGrid(this, m_model);
    m_outer->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("存在方式过滤"), this));
    m_existence = SyncWindowParts::ExistenceBox(this);
    bottom->addWidget(m_existence);
    bottom->addStretch();
    m_outer->addLayout(bottom);
    // Connected after ExistenceBox has filled the box: the first entry added moves the index from
    // -1 to 0, and that change would otherwise run ApplyFilter before any rows were downloaded.
    connect(m_existence, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
}

void TSyncCompareWindow::run()
{
    // False means that the operator stopped the wait, and then nothing is deleted or shown. A
    // failed download leaves run as an exception instead.
    if (!StartDownload())
        return;
    // This branch returns before exec, so in mode 2 the window itself never appears.
    if (m_mode == 2) {
        deleteServerOnly();
        return;
    }
    beforeShow();
    exec();
}

bool TSyncCompareWindow::StartDownload()
{
    QString error;
    const int result = SyncWindowParts::CallAndWait(
        m_link, downloadCall(), QString(),
        [this](const QString& reply) {
            // Runs inside the wait: an exception from fillComparison becomes the Failed result
            // below. An ApplyFilter built on showComparison shows its own errors, so a failed
            // query does not count as a failed download.
            SyncWindowParts::FillDetached(m_grid, m_model, [&] { fillComparison(reply); });
            ApplyFilter();
        },
        downloadWaitText(), error);
    // The error text becomes an exception here, so a caller of run needs one handler for all
    // failures; for the sync window that is RunShowingFailure.
    if (result == Tfm_DisposeWaitDlg::Failed)
        RaiseError(error);
    return result == Tfm_DisposeWaitDlg::Done;
}

void TSyncCompareWindow::showComparison(const std::function<void()>& open, const QStringList& titles)
{
    try {
        open();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return;
    }
    // Titles, hiding and widths depend on the columns the query delivered, so they are set again
    // after each successful open; after a failed one they stay as they were.
    SyncWindowParts::ShowCompareColumns(m_grid, m_model, titles);
}

void TSyncCompareWindow::deleteOnServer(const QString& callName, const QString& args, const QString& waitText,
                                        const QString& doneText)
{
    QString error;
    // The loaded reply is dropped. The handler matters only for an exception from
    // LoadCheckedReply, which turns the result into Failed.
    const int result = SyncWindowParts::CallAndWait(
        m_link, callName, args, [](const QString& reply) { DataSync::LoadCheckedReply(reply); }, waitText,
        error);
    if (result == Tfm_DisposeWaitDlg::Failed)
        RaiseError(error);
    // A wait stopped by the operator matches neither test, so it ends without a message.
    if (result == Tfm_DisposeWaitDlg::Done)
        Messenger().showMessage(doneText);
}
