/*
 * Prompts for a code in a masked field. AskCode runs the dialog modally and copies the text out
 * through Code; the buttons close the dialog directly, so the text is handed back without being
 * checked here.
 */
#include "cards/ui/frmInputMemberCardSafe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool TfrmInputMemberCardSafe::AskCode(QString& code, QWidget* parent)
{
    TfrmInputMemberCardSafe dialog(parent);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // On cancel code is emptied, so text from an earlier call doesn't remain in it. OK on a blank
    // field gives an empty code as well, so only the return value tells the two apart.
    code = ok ? dialog.Code() : QString();
    return ok;
}

TfrmInputMemberCardSafe::TfrmInputMemberCardSafe(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputMemberCardSafe"));
    setWindowTitle(QStringLiteral("请输入"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("请输入会员卡密码保护识别码："), this));
    DBEh_Input = new QLineEdit(this);
    DBEh_Input->setObjectName(QStringLiteral("DBEh_Input"));
    DBEh_Input->setEchoMode(QLineEdit::Password);
    root->addWidget(DBEh_Input);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmInputMemberCardSafe::Code() const
{
    return DBEh_Input->text();
}
