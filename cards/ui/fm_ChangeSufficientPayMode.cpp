/*
 * Lets the user pick a replacement pay mode for a top-up and hands the choice back through a
 * reference. ChoosePayMode runs the dialog modally; the constructor puts the same mode in both
 * boxes, and each change of the new one re-evaluates whether OK may be pressed. Storing the result
 * is left to the caller.
 */
#include "cards/ui/fm_ChangeSufficientPayMode.h"

#include "cards/ui/CardMoneyGrids.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// On cancel payMode keeps the value it came in with, so callers must test the result before acting
// on it.
bool Tfm_ChangeSufficientPayMode::ChoosePayMode(int& payMode, QWidget* parent)
{
    Tfm_ChangeSufficientPayMode dialog(payMode, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    payMode = dialog.NewPayMode();
    return true;
}

Tfm_ChangeSufficientPayMode::Tfm_ChangeSufficientPayMode(int payMode, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fm_ChangeSufficientPayMode"));
    setWindowTitle(QStringLiteral("修改充值结算方式"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboBox_PayMode_Old = new QComboBox(this);
    ComboBox_PayMode_Old->setObjectName(QStringLiteral("ComboBox_PayMode_Old"));
    ComboBox_PayMode_New = new QComboBox(this);
    ComboBox_PayMode_New->setObjectName(QStringLiteral("ComboBox_PayMode_New"));
    // Both boxes start on the same mode, which leaves OK disabled until the new one differs.
    for (QComboBox* box : {ComboBox_PayMode_Old, ComboBox_PayMode_New}) {
        CardMoneyGrids::FillDepositPayModes(box);
        CardMoneyGrids::SelectPayMode(box, payMode);
    }
    ComboBox_PayMode_Old->setEnabled(false);
    form->addRow(QStringLiteral("老结算方式"), ComboBox_PayMode_Old);
    form->addRow(QStringLiteral("新结算方式"), ComboBox_PayMode_New);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    Btn_OK = new QPushButton(QStringLiteral("确定修改"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new QPushButton(QStringLiteral("取消返回"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    buttons->addStretch();
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    layout->addLayout(buttons);
    connect(ComboBox_PayMode_New, &QComboBox::currentIndexChanged, this,
            &Tfm_ChangeSufficientPayMode::ComboBox_PayMode_NewChange);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The signal was connected after the boxes were filled, so the first button state has to be
    // set by hand.
    ComboBox_PayMode_NewChange();
}

int Tfm_ChangeSufficientPayMode::NewPayMode() const
{
    return CardMoneyGrids::PayModeOf(ComboBox_PayMode_New);
}

void Tfm_ChangeSufficientPayMode::ComboBox_PayMode_NewChange()
{
    // An unchanged mode cannot be confirmed: old 1 and new 1 disable OK, old 1 and new 2 enable
    // it.
    Btn_OK->setEnabled(NewPayMode() != CardMoneyGrids::PayModeOf(ComboBox_PayMode_Old));
}
