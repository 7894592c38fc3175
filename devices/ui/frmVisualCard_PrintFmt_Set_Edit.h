#pragma once

#include "devices/DM_VisualCard.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// "打印格式字段": one line of a visual-card print format.
class TfrmVisualCard_PrintFmt_Set_Edit : public QDialog
{
    Q_OBJECT
public:
    // rowId 0: a new line.
    TfrmVisualCard_PrintFmt_Set_Edit(int rowId, int category, QWidget* parent = nullptr);

    // Answers the stored line's id after OK, else 0.
    static int EditFormatRow(int rowId, int category);

    // Stores the line and closes with OK.
    void Save();
    int RowId() const { return m_row.Id; }

    QComboBox* C_FieldName = nullptr;
    QLineEdit* C_DisplayLabel = nullptr;
    QLineEdit* C_Value = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    TVisualCardFormatRow m_row;
    int m_category;
};
