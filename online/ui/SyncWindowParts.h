#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPushButton;
class QGroupBox;
class QSqlQueryModel;
class QTableView;
class QVBoxLayout;
class QWidget;
class Tdm_RemoteSvr;
class Tdm_UploadRecords;

// What the item and the employee synchronisation windows share: their
// numbered groups, the comparison grid and filter box, and the server call
// whose reply is taken in a callback on the UI thread while the remote-call
// wait dialog is shown.
namespace SyncWindowParts {

// The least time the wait dialog stays up, in seconds (3; tests shorten it).
int& MinimumWaitSeconds();

// Makes the call and waits: answers 1 succeeded, 2 failed (with the error
// text) or 3 stopped by the operator. The reply handler raises to report a
// failure. A call that cannot start fails at once; a reply that comes after
// the wait has ended is ignored.
int CallAndWait(Tdm_RemoteSvr* link, const QString& callName, const QString& args,
                const std::function<void(const QString& reply)>& onReply, const QString& waitText,
                QString& error);

// A numbered group with its explanation; inner is the group's layout.
QGroupBox* Group(const QString& title, const QString& note, QWidget* parent, QVBoxLayout*& inner);
// A row of widgets in the layout; a null entry stands for the stretch.
void AddRow(QVBoxLayout* layout, const QList<QWidget*>& widgets);
// A button (check box, radio button, push button) with its object name.
template <typename T> T* Named(const char* name, const QString& text, QWidget* parent)
{
    auto* w = new T(text, parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The read-only comparison grid on the model.
QTableView* CompareGrid(QWidget* parent, QSqlQueryModel* model);
// The "存在方式过滤" box with its seven entries.
QComboBox* ExistenceBox(QWidget* parent);
// Fills the comparison rows with the grid detached from the model.
void FillDetached(QTableView* grid, QSqlQueryModel* model, const std::function<void()>& fill);
// Titles the first columns of a comparison grid and hides the key columns
// that follow them.
void ShowCompareColumns(QTableView* grid, QSqlQueryModel* model, const QStringList& titles);

// The upload-all command: acts only while its button is enabled, which it
// stays not while it runs; shows the asynchronous or the done text, or the
// failure.
void RunUpload(QAbstractButton* button, bool async, const std::function<void()>& upload,
               const QString& asyncText, const QString& doneText);

// Runs the command and shows its failure; with a question, only after a
// "yes" to it.
void RunShowingFailure(const std::function<void()>& command, const QString& question = QString());

} // namespace SyncWindowParts

// The synchronisation window of a kind of records: numbered groups of
// commands against the server. The upload-all group, the group deleting the
// shop's records on the server and the comparison group are built here; a
// window adds its own groups and commands between them.
class TSyncWindow : public QDialog
{
public:
    // Read only: the commands that write stay disabled.
    void SetReadOnly(bool readOnly);

    // Re-submits every record of the kind (asynchronously when so chosen).
    void UploadAll();
    // Opens the comparison.
    void Compare();

protected:
    TSyncWindow(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads, const char* name,
                const QString& title, QWidget* parent);

    // Shows the window of the connection with the program's server link.
    template <typename W> static void ExecuteWindow(const QSqlDatabase& db, bool readOnly);
    static Tdm_RemoteSvr* ProgramLink();
    static Tdm_UploadRecords* ProgramUploads();

    // A numbered group with its explanation; answers the group's layout.
    QVBoxLayout* addGroup(const QString& title, const QString& note);
    // A push button with its object name; one that writes is disabled in
    // read-only mode.
    QPushButton* command(const char* name, const QString& text, bool writes);
    // Group 1: the upload options and command. The texts tell the outcome
    // of an asynchronous and of a finished upload.
    void addUploadGroup(const QString& title, const QString& note, const QString& buttonText, bool asyncFirst,
                        const QString& asyncText, const QString& doneText);
    // The group of the deletions on the server: the unreferenced records,
    // and those only the server has (through the comparison window).
    void addDeleteGroup(const QString& title, const QString& note, const QString& nonRefText,
                        const QString& serverOnlyText, const std::function<void()>& deleteNonRef,
                        const QString& serverOnlyQuestion);
    // The last group: the comparison.
    void addCompareGroup(const QString& title, const QString& note);

    // The upload of every record; the comparison window in a mode (1 shows
    // the comparison, 2 deletes the server-only records).
    virtual void uploadAll(bool enqueue, bool activeOnly) = 0;
    virtual void openComparison(int mode) = 0;
    // Asks, opens the comparison window in mode 2 and shows its failure.
    void deleteServerOnly();

    QSqlDatabase m_db;
    Tdm_RemoteSvr* m_link = nullptr;
    Tdm_UploadRecords* m_uploads = nullptr;

private:
    QVBoxLayout* m_outer = nullptr;
    QCheckBox* m_async = nullptr;
    QCheckBox* m_skipStopped = nullptr;
    QPushButton* m_upload = nullptr;
    QList<QPushButton*> m_writeCommands;
    QString m_uploadAsyncText, m_uploadDoneText, m_serverOnlyQuestion;
};

template <typename W> void TSyncWindow::ExecuteWindow(const QSqlDatabase& db, bool readOnly)
{
    W window(db, ProgramLink(), ProgramUploads());
    window.SetReadOnly(readOnly);
    window.exec();
}

// The comparison window of a kind of records: the server's records are
// downloaded into the comparison rows, shown in the grid with the
// "存在方式过滤" box under it (mode 1), or those only the server has are
// deleted there (mode 2).
class TSyncCompareWindow : public QDialog
{
public:
    // Downloads the server's records into the comparison rows; false when
    // the operator stopped the wait. Raises a failure.
    bool StartDownload();
    // Shows the rows that pass the filters.
    virtual void ApplyFilter() = 0;

    QSqlQueryModel* Rows() const { return m_model; }

protected:
    TSyncCompareWindow(Tdm_RemoteSvr* link, int mode, const char* name, const QString& title, QSize size,
                       QWidget* parent);

    // Downloads, then deletes (mode 2) or shows the window; raises a failure.
    void run();
    // The grid and the existence filter below it, in the window's layout.
    void addGrid();
    QVBoxLayout* outerLayout() const { return m_outer; }

    // The download call, its wait text, and what fills the comparison rows
    // from its reply.
    virtual QString downloadCall() const = 0;
    virtual QString downloadWaitText() const = 0;
    virtual void fillComparison(const QString& reply) = 0;
    // Mode 2: deletes the server-only records.
    virtual void deleteServerOnly() = 0;
    // Mode 1, before the window shows.
    virtual void beforeShow() {}

    // Opens the comparison rows and titles their columns; a failure is
    // shown.
    void showComparison(const std::function<void()>& open, const QStringList& titles);
    // Sends the server-only keys to be deleted and tells when it is done;
    // raises a failure.
    void deleteOnServer(const QString& callName, const QString& args, const QString& waitText,
                        const QString& doneText);

    Tdm_RemoteSvr* m_link = nullptr;
    int m_mode = 1;
    QComboBox* m_existence = nullptr;
    QTableView* m_grid = nullptr;
    QSqlQueryModel* m_model = nullptr;

private:
    QVBoxLayout* m_outer = nullptr;
};
