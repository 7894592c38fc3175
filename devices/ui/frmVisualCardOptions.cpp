/*
 * Provides two modal settings dialogs that differ in title and frame but share their behaviour
 * through the Build template. Each constructor creates its frame and hands it to Build, which lays
 * out the buttons, fills the frame from the module and connects saving. ShowOptions centres a
 * dialog on the main form and runs it until it closes.
 */
#include "devices/ui/frmVisualCardOptions.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/ui/CentreOnMainForm.h"
#include "devices/ui/Fram_RDVCP_Option.h"
#include "devices/ui/Fram_VisualCard_Option.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The frame above, "载入默认值" and "确定" below: the frame loads from the
// module now; "确定" stores through it and closes.
template <class Dialog, class Frame> void Build(Dialog* dialog, Frame* frame)
{
    // The template works by member names alone: Dialog needs btnDefault and btnOK, Frame needs
    // LoadFromModule, LoadDefaults and SaveToModule.
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    dialog->btnDefault = new QPushButton(QStringLiteral("载入默认值"), dialog);
    dialog->btnOK = new QPushButton(QStringLiteral("确定"), dialog);
    buttons->addWidget(dialog->btnDefault);
    buttons->addStretch();
    buttons->addWidget(dialog->btnOK);
    layout->addLayout(buttons);
    frame->LoadFromModule();
    QObject::connect(dialog->btnDefault, &QPushButton::clicked, frame, [frame] { frame->LoadDefaults(); });
    QObject::connect(dialog->btnOK, &QPushButton::clicked, dialog, [dialog, frame] {
        try {
            frame->SaveToModule();
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e), IMessenger::Warning);
            // Returning before accept keeps the dialog open, so the save can be tried again.
            return;
        }
        dialog->accept();
    });
}

} // namespace

TfrmSMJVisualCard_Option::TfrmSMJVisualCard_Option(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSMJVisualCard_Option"));
    setWindowTitle(QStringLiteral("设备参数配制"));
    // The frame must exist before Build, which adds it to the layout and loads it at once.
    Frame = new TFram_VisualCard_Option(this);
    Build(this, Frame);
}

void TfrmSMJVisualCard_Option::ShowOptions()
{
    TfrmSMJVisualCard_Option dialog;
    CentreOnMainForm(&dialog);
    dialog.exec();
}

TfrmRDVCP_Option::TfrmRDVCP_Option(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRDVCP_Option"));
    setWindowTitle(QStringLiteral("设置参数"));
    Frame = new TFram_RDVCP_Option(this);
    Build(this, Frame);
}

void TfrmRDVCP_Option::ShowOptions()
{
    TfrmRDVCP_Option dialog;
    CentreOnMainForm(&dialog);
    dialog.exec();
}
