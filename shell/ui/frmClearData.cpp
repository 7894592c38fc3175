// The data truncation window.
#include "shell/ui/frmClearData.h"

#include "core/DMSys.h"
#include "core/DbBackup.h"
#include "core/Messenger.h"
#include "core/TransactionGuard.h"
#include "shell/ClearData.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

// Only builds the window and fills in the suggested cut-off and backup path; nothing is copied or
// removed before OKClick.
TfrmClearData::TfrmClearData(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClearData"));
    setWindowTitle(QStringLiteral("数据截断"));
    // Read once, so that the suggested cut-off and the backup file name come from the same moment.
    const QDateTime now = DMSys->GetNow();

    auto* top = new QVBoxLayout(this);
    auto* what = new QLabel(
        QStringLiteral("将会删除在【截止时间】之前（包含等于截止时间）的数据。\n这些数据包括："), this);
    top->addWidget(what);
    top->addWidget(new QLabel(QStringLiteral("1、前台收银数据"), this));
    top->addWidget(new QLabel(QStringLiteral("2、进 销 存数据"), this));
    auto* cutRow = new QHBoxLayout;
    cutRow->addWidget(new QLabel(QStringLiteral("截止时间:"), this));
    dtCutOff = new QDateTimeEdit(TClearData::DefaultCutOff(now), this);
    dtCutOff->setObjectName(QStringLiteral("dtCutOff"));
    dtCutOff->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dtCutOff->setCalendarPopup(true);
    cutRow->addWidget(dtCutOff);
    cutRow->addStretch();
    top->addLayout(cutRow);

    top->addWidget(new QLabel(
        QStringLiteral("备份数据，数据截断之前，系统会自动备份当前所有的数据。\n备份文件位置："), this));
    auto* pathRow = new QHBoxLayout;
    edtBackupFile = new QLineEdit(TClearData::DefaultBackupFileName(now), this);
    edtBackupFile->setObjectName(QStringLiteral("edtBackupFile"));
    // The path can't be typed; it changes only through the file dialog in ChangeClick.
    edtBackupFile->setReadOnly(true);
    edtBackupFile->setMinimumWidth(380);
    btnChange = new QPushButton(QStringLiteral("更改"), this);
    btnChange->setObjectName(QStringLiteral("btnChange"));
    btnChange->setAutoDefault(false);
    pathRow->addWidget(edtBackupFile, 1);
    pathRow->addWidget(btnChange);
    top->addLayout(pathRow);

    grpProgress = new QGroupBox(QStringLiteral("进度"), this);
    grpProgress->setObjectName(QStringLiteral("grpProgress"));
    auto* bars = new QVBoxLayout(grpProgress);
    pbSales = new QProgressBar(grpProgress);
    pbSales->setObjectName(QStringLiteral("pbSales"));
    pbStock = new QProgressBar(grpProgress);
    pbStock->setObjectName(QStringLiteral("pbStock"));
    bars->addWidget(pbSales);
    bars->addWidget(pbStock);
    // Hidden until SetBusy shows it for a run.
    grpProgress->hide();
    top->addWidget(grpProgress);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    top->addWidget(lblStatus);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);

    connect(btnChange, &QPushButton::clicked, this, &TfrmClearData::ChangeClick);
    // The window closes only after a completed truncation. After a refusal or failure it stays
    // open with its cut-off and path, ready for another try.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (OKClick())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmClearData::ShowClearDataDialog(QWidget* parent)
{
    TfrmClearData window(parent);
    window.exec();
}

// Only picks the path; the file itself is written later by OKClick. Cancelling the dialog keeps
// the former path.
void TfrmClearData::ChangeClick()
{
    QFileDialog dialog(this, QStringLiteral("更改数据备份的位置"));
    dialog.setObjectName(QStringLiteral("dlgBackupFile"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("备份文件 (*.mdbbak)"));
    // Added when the typed name has no extension: "copy" becomes "copy.mdbbak".
    dialog.setDefaultSuffix(QStringLiteral("mdbbak"));
    dialog.selectFile(edtBackupFile->text());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // value(0) gives an empty string for an empty list, which the test below then ignores.
    const QString file = dialog.selectedFiles().value(0);
    if (!file.trimmed().isEmpty())
        edtBackupFile->setText(file);
}

// Locks the inputs and shows the bars for the length of a run. Status lets events through during
// that time, so the controls must be off before its first call, and each way out of OKClick after
// that must switch them on again.
void TfrmClearData::SetBusy(bool busy)
{
    grpProgress->setVisible(busy);
    dtCutOff->setEnabled(!busy);
    btnChange->setEnabled(!busy);
    btnOK->setEnabled(!busy);
    btnCancel->setEnabled(!busy);
}

// Shows the text at once during the backup phase, when the event loop isn't running by itself.
// User input is left out, so clicks and keys aren't handled in the middle of a run.
void TfrmClearData::Status(const QString& text)
{
    lblStatus->setText(text);
    // Inside the truncation's unit the window only takes the text; it is
    // painted once the unit has ended: no event is handled while the
    // database is held.
    if (!TransactionGuard::unitOpenOnThisThread())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Runs in a fixed order: confirm, lock the window, copy the database, truncate, unlock. Each stage
// starts only if the one before it succeeded, and false is returned wherever the run stops.
bool TfrmClearData::OKClick()
{
    if (Messenger().askTitled(QStringLiteral("提示"), QStringLiteral("确定要按截止时间来截断数据吗?"),
                              IMessenger::Ok | IMessenger::Cancel) != IMessenger::Ok)
        return false;
    SetBusy(true);
    const QString file = edtBackupFile->text();
    Status(QStringLiteral("开始备份数据..."));
    // The target folder has to exist before the copy is written into it.
    MakeBackupFolder(QFileInfo(file).absolutePath());
    if (!TClearData::Backup(file)) {
        // Nothing is removed without a copy; the path can be changed and
        // the run tried again.
        Status(QString());
        SetBusy(false);
        Messenger().showMessage(QStringLiteral("数据备份失败!"), IMessenger::Warning);
        return false;
    }
    Status(QStringLiteral("数据备份完成!"));
    // Starting ranges, shown until the first progress report replaces them with its own maximum.
    pbSales->setRange(0, 5);
    pbSales->setValue(0);
    pbStock->setRange(0, 1);
    pbStock->setValue(0);
    try {
        // The cut-off is read here, after the backup, but it can't have been edited since the
        // confirmation because SetBusy disabled the field.
        TClearData::Truncate(dtCutOff->dateTime(),
                             [this](int bar, int position, int maximum, const QString& text) {
                                 // Bar 0 is the sales bar; any other number goes to the stock bar.
                                 QProgressBar* pb = bar == 0 ? pbSales : pbStock;
                                 // The range has to come first, because a progress bar ignores a
                                 // value outside its range: with 0 to 1 still set, position 3
                                 // would be dropped.
                                 pb->setRange(0, maximum);
                                 pb->setValue(position);
                                 Status(text);
                             });
    } catch (const std::exception& e) {
        // The controls come back before the message is shown, so the window is usable as soon as
        // the message is dismissed.
        SetBusy(false);
        Status(QStringLiteral("数据截断失败，数据没有改变。"));
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return false;
    }
    SetBusy(false);
    Messenger().showMessage(QStringLiteral("数据截断完成!"));
    return true;
}
