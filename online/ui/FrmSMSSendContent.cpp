/*
 * Runs a modal dialog in which the operator edits an SMS text and its list of phone numbers.
 * Execute fills the boxes from its arguments, waits in exec and reads both boxes back, so the same
 * arguments carry the edits out. The buttons end the dialog with the Result values that Execute
 * answers.
 */
#include "online/ui/FrmSMSSendContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmSMSSendContent::TFrmSMSSendContent(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSMSSendContent"));
    setWindowTitle(QStringLiteral("发送短信"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("短信内容："), this));
    m_content = new QPlainTextEdit(this);
    m_content->setObjectName(QStringLiteral("mmoContent"));
    layout->addWidget(m_content, 2);
    layout->addWidget(new QLabel(QStringLiteral("电话号码："), this));
    m_numbers = new QPlainTextEdit(this);
    m_numbers->setObjectName(QStringLiteral("mmoNumbers"));
    m_numbers->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_numbers, 3);
    m_help = new QLabel(QStringLiteral("在【[系统运行参数】中可以设置结算后，是否发送短信！"), this);
    m_help->setObjectName(QStringLiteral("lblHelp"));
    m_help->setWordWrap(true);
    m_help->setStyleSheet(QStringLiteral("color: fuchsia;"));
    layout->addWidget(m_help);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_send = new QPushButton(QStringLiteral("发送"), this);
    m_send->setObjectName(QStringLiteral("btnSend"));
    m_send->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_send);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_send, &QPushButton::clicked, this, [this] { done(Send); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(Cancel); });
    resize(420, 360);
}

void TFrmSMSSendContent::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The message box is created first and would otherwise take the focus, so that Enter would add
    // a line to the text instead of pressing the send button.
    m_send->setFocus();
}

QStringList TFrmSMSSendContent::Numbers() const
{
    QStringList lines = m_numbers->toPlainText().split(QLatin1Char('\n'));
    // Splitting "138\n139\n" gives "138", "139" and an empty entry, which is dropped; an empty box
    // gives one empty entry and so an empty list. Blank lines further up stay in the result.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int TFrmSMSSendContent::Execute(const QString& helpText, QStringList& numbers, QString& content)
{
    TFrmSMSSendContent dialog;
    dialog.m_help->setText(helpText);
    dialog.m_content->setPlainText(content);
    dialog.m_numbers->setPlainText(numbers.join(QLatin1Char('\n')));
    // A rejected dialog ends exec with 0, which is not a Result value, hence the mapping below.
    int result = dialog.exec();
    // Esc and the close box cancel.
    if (result != Send)
        result = Cancel;
    numbers = dialog.Numbers();
    content = dialog.m_content->toPlainText();
    return result;
}
