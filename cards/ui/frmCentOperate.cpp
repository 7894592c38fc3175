/*
 * Books a single points operation whose kind the caller fixes, with the amount typed by the
 * operator. Execute runs the dialog modally; the kind's name from TDMSys labels the title, the
 * field and the questions, and its sign decides whether the amount raises or lowers the balance.
 * Confirm parses the amount, asks, works out the new balance from the points passed in at opening
 * and hands both to MemberController.
 */
#include "cards/ui/frmCentOperate.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "members/MemberController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCentOperate::TfrmCentOperate(int kind, int cardId, const QString& cardNo, const QString& memberName,
                                 const QString& cardTypeName, Money currentPoints, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_kindName(TDMSys::GetCentOperateKindName(kind)), m_cardId(cardId),
      m_cardNo(cardNo), m_memberName(memberName), m_cardTypeName(cardTypeName), m_current(currentPoints)
{
    setWindowTitle(QStringLiteral("积分操作:") + m_kindName);
    setObjectName(QStringLiteral("frmCentOperate"));
    C_CardNO = new QLineEdit(cardNo, this);
    C_CardNO->setObjectName(QStringLiteral("C_CardNO"));
    C_CardNO->setEnabled(false);
    C_Cent = new QLineEdit(this);
    C_Cent->setObjectName(QStringLiteral("C_Cent"));
    C_Cent->setAlignment(Qt::AlignRight);
    lblCent = new QLabel(m_kindName + QLatin1Char(':'), this);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("卡号:"), C_CardNO);
    form->addRow(lblCent, C_Cent);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    resize(300, 130);
    connect(btnOK, &QPushButton::clicked, this, &TfrmCentOperate::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Leaving the field rewrites a valid number with grouping and two decimals, 1234.5 becoming
    // 1,234.50; other text stays as typed for Confirm to refuse. The English locale fixes the
    // separator as a comma, which is why both this handler and Confirm strip commas before
    // parsing.
    connect(C_Cent, &QLineEdit::editingFinished, this, [this] {
        Money m;
        if (Money::parse(C_Cent->text().trimmed().remove(QLatin1Char(',')), &m))
            C_Cent->setText(QLocale(QLocale::English).toString(m.toDouble(), 'f', 2));
    });
}

void TfrmCentOperate::Confirm()
{
    const QString typed = C_Cent->text().trimmed().remove(QLatin1Char(','));
    Money amount;
    // An empty field skips the parse, so amount keeps its default and ends in the silent return
    // below rather than in the message about numbers.
    if (!typed.isEmpty() && !Money::parse(typed, &amount)) {
        Messenger().showMessage(m_kindName + QStringLiteral("必须是数字"), IMessenger::Warning);
        return;
    }
    if (amount <= Money())
        return;
    if (Messenger().ask(QStringLiteral("确定%1吗?").arg(m_kindName), IMessenger::Ok | IMessenger::Cancel) !=
        IMessenger::Ok)
        return;
    // With 100 points and 30 typed, a kind of sign -1 leaves 70 and other signs leave 130. The
    // amount itself is passed on positive; m_kind tells the direction.
    const Money left = (TDMSys::GetCentOperateKindSign(m_kind) == -1 ? -amount : amount) + m_current;
    try {
        if (MemberController->ApplyPointsOperation(m_kind, m_cardId, m_cardNo, m_memberName, m_cardTypeName,
                                                   amount, left) > 0)
            accept();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
}

bool TfrmCentOperate::Execute(int kind, int cardId, const QString& cardNo, const QString& memberName,
                              const QString& cardTypeName, Money currentPoints)
{
    TfrmCentOperate dialog(kind, cardId, cardNo, memberName, cardTypeName, currentPoints);
    return dialog.exec() == QDialog::Accepted;
}
