/*
 * Lets a user who answers the password question set a new password, in two stages within one
 * dialog. CheckAnswer asks DMSys about the typed answer and, when it is right, sets
 * m_answerAccepted and swaps the controls to the second stage. SaveNewPassword refuses to run
 * before that, then sends question, answer and new password together. Errors are shown as messages
 * and leave the dialog open for another try.
 */
#include "shell/ui/frmPswPrompt.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString kWrongAnswer = QStringLiteral("您的回答不正确，请重新输入后再试！");

} // namespace

TfrmPswPrompt::TfrmPswPrompt(int userId, const QString& question, QWidget* parent)
    : QDialog(parent), m_userId(userId), m_question(question)
{
    setObjectName(QStringLiteral("frmPswPrompt"));
    setWindowTitle(QStringLiteral("密码提示"));

    m_edQuestion = new QLineEdit(this);
    m_edQuestion->setObjectName(QStringLiteral("edQuestion"));
    m_edQuestion->setReadOnly(true);
    m_edAnswer = new QLineEdit(this);
    m_edAnswer->setObjectName(QStringLiteral("edAnswer"));
    m_edPassword = new QLineEdit(this);
    m_edPassword->setObjectName(QStringLiteral("edPassword"));
    m_edPassword->setEchoMode(QLineEdit::Password);
    // The password box is visible from the start but disabled, while the confirm row stays hidden;
    // CheckAnswer opens both.
    m_edPassword->setEnabled(false);
    m_edConfirm = new QLineEdit(this);
    m_edConfirm->setObjectName(QStringLiteral("edConfirm"));
    m_edConfirm->setEchoMode(QLineEdit::Password);
    m_lblConfirm = new QLabel(QStringLiteral("确认密码："), this);

    m_lblNewPassword = new QLabel(QStringLiteral("回答正确，请输入新密码。"), this);
    m_lblNewPassword->setObjectName(QStringLiteral("lblNewPassword"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("您的密码提问："), m_edQuestion);
    form->addRow(QStringLiteral("您的回答："), m_edAnswer);
    form->addRow(QStringLiteral("您的密码："), m_edPassword);
    form->addRow(m_lblConfirm, m_edConfirm);

    m_btnGet = new QPushButton(QStringLiteral("取回密码(&G)"), this);
    m_btnGet->setObjectName(QStringLiteral("btnGet"));
    m_btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnGet);
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_lblNewPassword);
    layout->addLayout(buttons);

    // The new password is asked for only after the right answer.
    m_lblConfirm->setVisible(false);
    m_edConfirm->setVisible(false);
    m_lblNewPassword->setVisible(false);
    m_btnOK->setVisible(false);
    // Enter presses the default button, so it checks the answer in the first stage; CheckAnswer
    // passes the role on to the OK button.
    m_btnGet->setDefault(true);

    connect(m_btnGet, &QPushButton::clicked, this, &TfrmPswPrompt::CheckAnswer);
    connect(m_btnOK, &QPushButton::clicked, this, &TfrmPswPrompt::SaveNewPassword);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The question text is filled in here and not in the constructor, so until the first show the
// field is empty and CheckAnswer reports that no question is set. Spontaneous events come from the
// window system, for example on restoring a minimised window; skipping them keeps a half-typed
// answer. After acceptance nothing is reset either, since the answer is still needed for saving.
void TfrmPswPrompt::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (e->spontaneous() || m_answerAccepted)
        return;
    m_edAnswer->clear();
    m_edQuestion->setText(m_question);
    m_edAnswer->setFocus();
}

void TfrmPswPrompt::CheckAnswer()
{
    if (m_answerAccepted)
        return;
    if (m_edQuestion->text().trimmed().isEmpty()) {
        Messenger().showMessage(QStringLiteral("你没有设置密码提问"));
        m_edQuestion->setFocus();
        return;
    }
    if (m_edAnswer->text().trimmed().isEmpty()) {
        Messenger().showMessage(QStringLiteral("请输入答案"));
        m_edAnswer->setFocus();
        return;
    }
    bool right = false;
    try {
        // The && stops at a differing question text, so DMSys is asked about the question given to
        // the constructor and no other.
        right = m_edQuestion->text() == m_question &&
                DMSys->CheckPasswordAnswer(m_userId, m_edQuestion->text(), m_edAnswer->text());
    } catch (const std::exception& ex) {
        Messenger().showMessage(ErrorText(ex), IMessenger::Critical);
        return;
    }
    if (!right) {
        Messenger().showMessage(kWrongAnswer, IMessenger::Information);
        return;
    }
    m_answerAccepted = true;
    // The answer is sent a second time by SaveNewPassword, so it is locked to remain the text that
    // was just accepted.
    m_edAnswer->setReadOnly(true);
    m_edPassword->setEnabled(true);
    m_lblConfirm->setVisible(true);
    m_edConfirm->setVisible(true);
    m_lblNewPassword->setVisible(true);
    m_btnGet->setVisible(false);
    m_btnOK->setVisible(true);
    m_btnOK->setDefault(true);
    m_edPassword->setFocus();
}

void TfrmPswPrompt::SaveNewPassword()
{
    if (!m_answerAccepted)
        return;
    if (m_edPassword->text() != m_edConfirm->text()) {
        Messenger().showMessage(QStringLiteral("密码未被确认，请确保密码和确认密码完全相符！"));
        m_edConfirm->setFocus();
        return;
    }
    try {
        // The question and answer go along again with the new password, and a false result is
        // reported like a wrong answer. The dialog then stays open with both password boxes as
        // typed.
        if (!DMSys->ResetPasswordByAnswer(m_userId, m_edQuestion->text(), m_edAnswer->text(),
                                          m_edPassword->text())) {
            Messenger().showMessage(kWrongAnswer, IMessenger::Information);
            return;
        }
    } catch (const std::exception& ex) {
        Messenger().showMessage(ErrorText(ex), IMessenger::Critical);
        return;
    }
    Messenger().showMessage(QStringLiteral("新密码已设置，请用新密码登陆！"));
    accept();
}
