// The shop's own record.
#include "shell/ui/frmCompanyEdit.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "shell/ui/frmMDIMain.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

// Builds the form first and loads the record last, since the fields must exist before they can be
// filled.
TfrmCompanyEdit::TfrmCompanyEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCompanyEdit"));
    setWindowTitle(QStringLiteral("单位信息"));

    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    head->addWidget(picture);
    auto* heading = new QLabel(QStringLiteral("使用本软件单位信息"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    heading->setFont(f);
    head->addWidget(heading, 1);
    top->addLayout(head);
    auto* note =
        new QLabel(QStringLiteral("请一定输入使用本软件的单位名称，请一定按实际名称填写，便于老板查看，"
                                  "最好不要输入英文字母。"),
                   this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    top->addWidget(note);

    auto* form = new QFormLayout;
    // Creates one labelled field and puts it under the event filter, which gives it the Enter and
    // arrow-key movement.
    auto edit = [this, form](const char* name, const QString& caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(320);
        e->installEventFilter(this);
        form->addRow(caption, e);
        return e;
    };
    // The code isn't offered for editing. This hidden field only carries it from the loaded record
    // to SaveClick, so it needs neither a form row nor the key filter.
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->hide();
    edtName = edit("edtName", QStringLiteral("名  称"));
    edtAddress = edit("edtAddress", QStringLiteral("地  址"));
    edtLinkMan = edit("edtLinkMan", QStringLiteral("联系人"));
    edtLinkTel = edit("edtLinkTel", QStringLiteral("联系电话"));
    edtFax = edit("edtFax", QStringLiteral("传  真"));
    edtEMail = edit("edtEMail", QStringLiteral("E_Mail"));
    top->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // With automatic defaults off, Enter in a field doesn't press a button and so can't save or
    // close the window by accident.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (SaveClick())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A failed load is reported and the window still opens, with the fields showing whatever
    // m_info holds.
    try {
        m_info = TCompanyInfo::Load();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Information);
    }
    edtCode->setText(m_info.Code);
    edtName->setText(m_info.Name);
    edtAddress->setText(m_info.Address);
    edtLinkMan->setText(m_info.LinkMan);
    edtLinkTel->setText(m_info.LinkTel);
    edtFax->setText(m_info.Fax);
    edtEMail->setText(m_info.EMail);
}

void TfrmCompanyEdit::ShowCompanyEdit(QWidget* parent)
{
    TfrmCompanyEdit window(parent);
    window.exec();
}

// Returns true only when the record was stored and the program's displays were refreshed; the
// button closes the window on that result alone.
bool TfrmCompanyEdit::SaveClick()
{
    // Spaces alone count as empty. The focus is set before the message, so the user can type the
    // name right after dismissing it.
    if (edtName->text().trimmed().isEmpty()) {
        edtName->setFocus();
        Messenger().showMessage(QStringLiteral("名称不能为空！"), IMessenger::Information);
        return false;
    }
    // Works on a copy: whatever the form doesn't show is kept from the loaded record, and m_info
    // stays as it was if the save fails.
    TCompanyInfo info = m_info;
    info.Code = edtCode->text();
    info.Name = edtName->text();
    info.Address = edtAddress->text();
    info.LinkMan = edtLinkMan->text();
    info.LinkTel = edtLinkTel->text();
    info.Fax = edtFax->text();
    info.EMail = edtEMail->text();
    try {
        if (!info.Save())
            return false;
        m_info = info;
        // The shared shop data is reloaded before the status panes are redrawn, and only after the
        // save, so that it can pick up the new values.
        DMSys->RefreshShopInfo();
        // The main window may not exist, in which case there are no panes to refresh.
        if (frmMDIMain)
            frmMDIMain->RefreshStatusPanes();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Information);
        return false;
    }
    return true;
}

// Lets Enter and the arrow keys walk through the fields in tab order. Returning true consumes the
// key; the cases that break hand it on to normal handling.
bool TfrmCompanyEdit::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys held with Shift, Ctrl or Alt keep their usual meaning, such as Shift+Left for
    // selecting. The keypad flag is masked out because the keypad's Enter carries it and should
    // work like Return.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QDialog::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An empty name doesn't let Enter move on; the other fields may be left blank.
        if (edit == edtName && edit->text().trimmed().isEmpty())
            break;
        focusNextChild();
        return true;
    case Qt::Key_Left:
        // The arrow leaves the field only when the cursor can't go further and nothing is
        // selected. In "abc", Left moves on from position 0 and Right from position 3.
        if (edit->cursorPosition() != 0 || edit->hasSelectedText())
            break;
        focusPreviousChild();
        return true;
    case Qt::Key_Right:
        if (edit->cursorPosition() != edit->text().size() || edit->hasSelectedText())
            break;
        focusNextChild();
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
