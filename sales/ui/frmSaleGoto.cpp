/*
 * Asks for a bill code in a small modal form and hands it back trimmed; the caller reads
 * BillCode() after the dialog is accepted, and nothing here checks that the code is filled in or
 * exists.
 */
#include "sales/ui/frmSaleGoto.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSaleGoto::TfrmSaleGoto(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSaleGoto"));
    setWindowTitle(QStringLiteral("转到"));
    m_billCode = new QLineEdit(this);
    m_billCode->setObjectName(QStringLiteral("DBEh_BillCode"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入单据号："), this));
    layout->addWidget(m_billCode);
    layout->addWidget(buttons);
    resize(280, 120);
}

// Reads the edit afresh at every call, so " A01 " gives "A01", and blanks alone give an empty
// string the caller must expect.
QString TfrmSaleGoto::BillCode() const
{
    return m_billCode->text().trimmed();
}
