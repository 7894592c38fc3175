/*
 * Lets the operator change a row height held in the caller's own variable, through a modal dialog
 * with one spin box and a default button.
 */
#include "reports/ui/fReprotGridSet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfReprotGridSet::TfReprotGridSet(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fReprotGridSet"));
    setWindowTitle(QStringLiteral("报表设置"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("行高："), this));
    m_height = new QSpinBox(this);
    m_height->setObjectName(QStringLiteral("DBNE_RowHeight"));
    // The spin box clamps what Execute sets: 0 is shown as 1 and 600 as 500, and an accept hands
    // back the clamped value.
    m_height->setRange(1, 500);
    row->addWidget(m_height);
    layout->addLayout(row);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TfReprotGridSet::Execute(int& height)
{
    TfReprotGridSet dialog;
    dialog.m_height->setValue(height);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Read after exec has ended; the dialog is only hidden by then, so the box still holds the
    // entry.
    height = dialog.m_height->value();
    return true;
}
