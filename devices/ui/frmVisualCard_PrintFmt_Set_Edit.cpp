/*
 * Edits one line of a print format in a modal dialog. The constructor loads the stored row through
 * DM_VisualCard and builds the inputs from it; OK runs Save, which copies the inputs back into
 * that row, stores it and closes. EditFormatRow wraps the round trip for callers. DM_VisualCard
 * must exist before the dialog is built.
 */
#include "devices/ui/frmVisualCard_PrintFmt_Set_Edit.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "devices/ui/CentreOnMainForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TfrmVisualCard_PrintFmt_Set_Edit::TfrmVisualCard_PrintFmt_Set_Edit(int rowId, int category, QWidget* parent)
    : QDialog(parent), m_category(category)
{
    setObjectName(QStringLiteral("frmVisualCard_PrintFmt_Set_Edit"));
    setWindowTitle(QStringLiteral("打印格式字段"));
    if (rowId != 0)
        m_row = DM_VisualCard->FormatRow(rowId);

    auto* form = new QFormLayout(this);
    C_FieldName = new QComboBox(this);
    C_FieldName->setObjectName(QStringLiteral("C_FieldName"));
    // The blank entry stays at index 0, where qMax below lands when findText answers -1.
    C_FieldName->addItem(QString());
    // The row's own field goes in first so that findText finds it whatever names the module
    // answers; a miss would select the blank entry and OK would store that.
    if (m_row.Id != 0 && !m_row.FieldName.isEmpty())
        C_FieldName->addItem(m_row.FieldName);
    QStringList names;
    DM_VisualCard->AvailableFieldNames(category, true, names);
    C_FieldName->addItems(names);
    C_FieldName->setCurrentIndex(qMax(0, C_FieldName->findText(m_row.FieldName)));
    C_DisplayLabel = new QLineEdit(m_row.DisplayLabel, this);
    C_DisplayLabel->setObjectName(QStringLiteral("C_DisplayLabel"));
    C_DisplayLabel->setMaxLength(50);
    C_Value = new QLineEdit(m_row.Value, this);
    C_Value->setObjectName(QStringLiteral("C_Value"));
    C_Value->setMaxLength(255);
    form->addRow(QStringLiteral("字段名称"), C_FieldName);
    form->addRow(QStringLiteral("打印标题"), C_DisplayLabel);
    form->addRow(QStringLiteral("打印内容"), C_Value);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    form->addRow(buttons);
    btnOK->setDefault(true);

    // activated fires on the user's choice, not on setCurrentIndex above, and a title already
    // typed is kept.
    connect(C_FieldName, &QComboBox::activated, this, [this] {
        if (C_DisplayLabel->text().isEmpty())
            C_DisplayLabel->setText(C_FieldName->currentText());
    });
    connect(btnOK, &QPushButton::clicked, this, &TfrmVisualCard_PrintFmt_Set_Edit::Save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmVisualCard_PrintFmt_Set_Edit::EditFormatRow(int rowId, int category)
{
    TfrmVisualCard_PrintFmt_Set_Edit dialog(rowId, category);
    CentreOnMainForm(&dialog);
    // This code never assigns m_row.Id after loading, so a new line's id must come from
    // SaveFormatRow.
    return dialog.exec() == QDialog::Accepted ? dialog.RowId() : 0;
}

void TfrmVisualCard_PrintFmt_Set_Edit::Save()
{
    m_row.FieldName = C_FieldName->currentText();
    m_row.DisplayLabel = C_DisplayLabel->text();
    m_row.Value = C_Value->text();
    try {
        DM_VisualCard->SaveFormatRow(m_row, m_category);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        // Leaving without accept keeps the dialog open with its inputs, so the user can correct
        // them.
        return;
    }
    accept();
}
