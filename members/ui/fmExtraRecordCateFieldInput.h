#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TExtraRecordFieldTable;

// "附属记录种类字段": one field of an extra-record category, edited in place
// on the category editor's field table (its row being inserted or edited).
class Tfm_ExtraRecordCateFieldInput : public QDialog
{
    Q_OBJECT
public:
    Tfm_ExtraRecordCateFieldInput(TExtraRecordFieldTable* table, QWidget* parent = nullptr);
    ~Tfm_ExtraRecordCateFieldInput() override;

    // Edits the table's row in edit modally; true when it was saved.
    static bool EditField(TExtraRecordFieldTable* table, QWidget* parent = nullptr);

    // "添加项目", "删除当前项", "保存修改"; each shows its refusal.
    void AppendPick();
    void DeletePick();
    bool Save();
    void reject() override;

private:
    void FillKindList();
    void ReadItems();
    void ShowValues();
    void RefreshControls();
    void WriteItems();
    void KindChanged();
    int Mode() const;

    TExtraRecordFieldTable* m_table;
    bool m_loading = false;

    QLineEdit* m_name;
    QLineEdit* m_label;
    QComboBox* m_kind;
    QLineEdit* m_listWidth;
    QLineEdit* m_unit;
    QCheckBox* m_listShow;
    QStackedWidget* m_pages;
    QWidget* m_modeRow;
    QButtonGroup* m_mode;
    QComboBox* m_pick;
    QLineEdit* m_newPick;
    QPushButton* m_appendPick;
    QPushButton* m_deletePick;
    QLineEdit* m_imageWidth;
    QLineEdit* m_imageHeight;
};
