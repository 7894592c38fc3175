/*
 * Collects a new protection code typed twice and hands it to the caller without storing it.
 * AskProtectionCode runs the dialog modally; confirm() accepts only a non-blank code whose two
 * entries agree, so an accepted dialog holds a checked code.
 */
#include "cards/ui/frmMemberCardPSWSafe.h"

#include "core/Messenger.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool TfrmMemberCardPSWSafe::AskProtectionCode(QString& code, QWidget* parent)
{
    TfrmMemberCardPSWSafe dialog(parent);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The dialog is only hidden after exec, so its edit can still be read here.
    code = ok ? dialog.Code() : QString();
    return ok;
}

TfrmMemberCardPSWSafe::TfrmMemberCardPSWSafe(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberCardPSWSafe"));
    setWindowTitle(QStringLiteral("申请会员卡密码保护"));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    DBEh_Key = new QLineEdit(this);
    DBEh_Key->setObjectName(QStringLiteral("DBEh_Key"));
    DBEh_ReKey = new QLineEdit(this);
    DBEh_ReKey->setObjectName(QStringLiteral("DBEh_ReKey"));
    for (QLineEdit* e : {DBEh_Key, DBEh_ReKey}) {
        e->setEchoMode(QLineEdit::Password);
        // Equal limits on both edits keep a long code from being cut in one and not in the other.
        e->setMaxLength(20);
        e->installEventFilter(this);
    }
    form->addRow(QStringLiteral("密码保护识别码："), DBEh_Key);
    form->addRow(QStringLiteral("再次输入识别码："), DBEh_ReKey);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btn_OK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_Cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    btn_OK->setAutoDefault(false);
    btn_Cancel->setAutoDefault(false);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    root->addLayout(buttons);
    connect(btn_OK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmMemberCardPSWSafe::Code() const
{
    return DBEh_Key->text();
}

bool TfrmMemberCardPSWSafe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return steps from the code to its repetition and then to the OK button. It is
            // consumed here, so it does not confirm the dialog by itself.
            if (watched == DBEh_Key)
                DBEh_ReKey->setFocus();
            else
                btn_OK->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMemberCardPSWSafe::confirm()
{
    // Blanks alone are refused, but the code is not trimmed: " ab" is returned with its leading
    // blank, and the comparison below counts blanks too.
    if (DBEh_Key->text().trimmed().isEmpty()) {
        Messenger().showMessage(QStringLiteral("请输入识别码!"));
        DBEh_Key->setFocus();
        return;
    }
    if (DBEh_Key->text() != DBEh_ReKey->text()) {
        Messenger().showMessage(QStringLiteral("两次输入的识别码不一致，请重新输入!"));
        DBEh_Key->setFocus();
        return;
    }
    accept();
}
