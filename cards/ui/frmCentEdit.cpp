/*
 * Lets the operator type a new points balance for one card and books the change through
 * MemberController. EditPoints builds the dialog on the stack and runs it modally; the constructor
 * keeps the balance it was given in m_current, and Confirm measures the typed value against it.
 * NewPoints reads the spin box both for the booking and, after OK, for the caller's result, so the
 * value handed back is the one that was booked.
 */
#include "cards/ui/frmCentEdit.h"

#include "cards/CardPoints.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "members/MemberController.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kEditPointsKind = 3; // 修改积分

} // namespace

TfrmCentEdit::TfrmCentEdit(int cardId, const QString& cardNo, const QString& memberName,
                           const QString& cardTypeName, Money currentPoints, QWidget* parent)
    : QDialog(parent), m_cardId(cardId), m_cardNo(cardNo), m_memberName(memberName),
      m_cardTypeName(cardTypeName), m_current(currentPoints)
{
    setWindowTitle(QStringLiteral("修改积分"));
    setObjectName(QStringLiteral("frmCentEdit"));
    C_JF = new QLineEdit(CardPointsText(QVariant::fromValue(currentPoints)), this);
    C_JF->setObjectName(QStringLiteral("C_JF"));
    C_JF->setReadOnly(true);
    C_JF->setAlignment(Qt::AlignRight);
    C_JFNew = new QDoubleSpinBox(this);
    C_JFNew->setObjectName(QStringLiteral("C_JFNew"));
    C_JFNew->setDecimals(2);
    // Points are never negative; 0 empties the points account.
    C_JFNew->setRange(0, 999999999.99);
    C_JFNew->setButtonSymbols(QAbstractSpinBox::NoButtons);
    C_JFNew->setAlignment(Qt::AlignRight);
    // The range has to be set before the value: a QDoubleSpinBox clamps setValue to its current
    // range, whose default maximum is 99.99, so 1500 set earlier would show as 99.99.
    C_JFNew->setValue(currentPoints.toDouble());
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("当前积分："), C_JF);
    form->addRow(QStringLiteral("修改当前积分："), C_JFNew);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    resize(300, 130);
    connect(btnOK, &QPushButton::clicked, this, &TfrmCentEdit::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

Money TfrmCentEdit::NewPoints() const
{
    return Money::fromDouble(C_JFNew->value());
}

void TfrmCentEdit::Confirm()
{
    const Money wanted = NewPoints();
    if (Money::compare2(wanted, m_current) == 0)
        return;
    if (Messenger().ask(QStringLiteral("确定修改积分吗?"), IMessenger::Ok | IMessenger::Cancel) !=
        IMessenger::Ok)
        return;
    try {
        // The booking takes the signed difference and the resulting balance: with 100 points now
        // and 80 typed, it gets -20 and 80. Only a result above 0 closes the dialog.
        if (MemberController->ApplyPointsOperation(kEditPointsKind, m_cardId, m_cardNo, m_memberName,
                                                   m_cardTypeName, wanted - m_current, wanted) > 0)
            accept();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
}

bool TfrmCentEdit::EditPoints(int cardId, const QString& cardNo, const QString& memberName,
                              const QString& cardTypeName, Money currentPoints, Money& newPoints)
{
    TfrmCentEdit dialog(cardId, cardNo, memberName, cardTypeName, currentPoints);
    // newPoints is written only after OK; on cancel the caller's variable keeps its value.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    newPoints = dialog.NewPoints();
    return true;
}
