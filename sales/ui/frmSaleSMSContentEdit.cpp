/*
 * Edits the settlement text message in its shown form, where placeholders read "[1]" to "[7]". The
 * constructor loads the stored template through SaleSmsTemplate::ToShown, and Confirm writes the
 * box back through ToStored, so the conversion happens only at these two borders. Every change of
 * the box passes limitLength, whether typed, inserted by a button or loaded.
 */
#include "frmSaleSMSContentEdit.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "sales/DM_Sale.h"
#include "sales/SaleSmsTemplate.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

TfrmSaleSMSContentEdit::TfrmSaleSMSContentEdit(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("收银短信内容编辑"));
    auto* layout = new QVBoxLayout(this);

    auto* editGroup = new QGroupBox(QStringLiteral("编辑短信内容"), this);
    auto* editLayout = new QVBoxLayout(editGroup);
    m_content = new QPlainTextEdit(editGroup);
    m_content->setObjectName(QStringLiteral("memContent"));
    editLayout->addWidget(m_content);
    layout->addWidget(editGroup);

    auto* fieldGroup = new QGroupBox(QStringLiteral("收银参数"), this);
    auto* grid = new QGridLayout(fieldGroup);
    const QStringList captions{QStringLiteral("单据结算日期"), QStringLiteral("消费金额"), QStringLiteral("消费后余额"),
                               QStringLiteral("顾客姓名"),     QStringLiteral("会员卡号"), QStringLiteral("店铺名称"),
                               QStringLiteral("本次积分")};
    // The loop index becomes the placeholder number less one and also the grid place, four to a
    // row: i = 4 gives "[5]" in the second row, first column. NoFocus keeps the caret in the text
    // box while a button is clicked.
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(QStringLiteral("[%1]%2").arg(i + 1).arg(captions.at(i)), fieldGroup);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, i] { insertField(i); });
        grid->addWidget(b, i / 4, i % 4);
        m_fields << b;
    }
    layout->addWidget(fieldGroup);

    auto* buttons = new QHBoxLayout;
    m_default = new QPushButton(QStringLiteral("默认内容"), this);
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    buttons->addWidget(m_default);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // Only fills the box; the default text is not stored until the dialog is confirmed.
    connect(m_default, &QPushButton::clicked, this, [this] {
        m_content->setPlainText(SaleSmsTemplate::ToShown(TDM_Sale::DefaultAfterAccountSMSTemplate()));
    });
    connect(m_ok, &QPushButton::clicked, this, &TfrmSaleSMSContentEdit::Confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before the template is loaded below, so a stored text that is too long is cut on
    // opening too.
    connect(m_content, &QPlainTextEdit::textChanged, this, &TfrmSaleSMSContentEdit::limitLength);

    if (DM_Sale)
        m_content->setPlainText(SaleSmsTemplate::ToShown(DM_Sale->GetAfterAccountSMSTemplate()));
    resize(520, 300);
}

bool TfrmSaleSMSContentEdit::Execute()
{
    TfrmSaleSMSContentEdit dialog;
    return dialog.exec() == QDialog::Accepted;
}

void TfrmSaleSMSContentEdit::insertField(int index)
{
    m_content->textCursor().insertText(QStringLiteral("[%1]").arg(index + 1));
    m_content->setFocus();
}

// Counts the shown form, where "[1]" takes three characters: a text of 105 keeps its first 100.
// Signals are blocked because setPlainText would call this slot again, and the cursor is moved
// since setPlainText puts it back at the start.
void TfrmSaleSMSContentEdit::limitLength()
{
    const QString text = m_content->toPlainText();
    if (text.size() <= MaxLength)
        return;
    const QSignalBlocker block(m_content);
    m_content->setPlainText(text.left(MaxLength));
    m_content->moveCursor(QTextCursor::End);
}

// Closes only after the template is stored. An error is shown and the dialog stays open with the
// typed text, so Execute() returns true only for a stored template.
void TfrmSaleSMSContentEdit::Confirm()
{
    try {
        DM_Sale->SetAfterAccountSMSTemplate(SaleSmsTemplate::ToStored(m_content->toPlainText()));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Critical);
        return;
    }
    accept();
}
