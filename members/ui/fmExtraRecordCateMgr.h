#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TExtraRecordCateEditor;

// "附属记录种类管理": the categories of one owner kind of extra records,
// their names, the size and columns of the input form and their ordered
// fields. Works on a memory copy; "保存当前种类" stores a category with all
// its fields.
class Tfm_ExtraRecordCateMgr : public QDialog
{
    Q_OBJECT
public:
    Tfm_ExtraRecordCateMgr(int ownerKind, QWidget* parent = nullptr);

    // Opens the editor modally on the category; true when something was
    // saved or deleted.
    static bool ShowCategories(QWidget* owner, int ownerKind, int categoryId);

    // Fills the category box and loads the category with the id when it
    // is listed.
    void Init(int categoryId);
    TExtraRecordCateEditor* Editor() const { return m_editor; }

    // The buttons' actions; each shows its refusal or error.
    void NewCategory();
    void DeleteCategory();
    void SaveCategory();
    void RevertCategory();
    void NewField();
    void EditField();
    void DeleteField();
    void MoveField(int step);

    void reject() override;

private:
    void FillCategoryList();
    void LoadSelected();
    void ShowCategory();
    void RefreshButtons();
    void SelectCurrentField();
    // Saves without asking; false (with the reason shown) on a refusal.
    bool saveNow();

    TExtraRecordCateEditor* m_editor;
    bool m_loading = false;

    QComboBox* m_cateSet;
    QLineEdit* m_newCateName;
    QPushButton* m_deleteCate;
    QPushButton* m_newCate;
    QLineEdit* m_code;
    QLineEdit* m_created;
    QLineEdit* m_width;
    QLineEdit* m_height;
    QLineEdit* m_name;
    QLineEdit* m_colNumber;
    QCheckBox* m_isGlobal;
    QTableView* m_grid;
    QPushButton* m_newField;
    QPushButton* m_editField;
    QPushButton* m_deleteField;
    QPushButton* m_fieldUp;
    QPushButton* m_fieldDown;
    QPushButton* m_save;
    QPushButton* m_cancel;
};
