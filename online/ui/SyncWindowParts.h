#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QSqlQueryModel;
class QTableView;
class QVBoxLayout;
class QWidget;
class Tdm_RemoteSvr;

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
