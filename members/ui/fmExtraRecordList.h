/*
 * Declares a dialog that a static call opens for one owner and that hands the chosen category back
 * through the caller's own variable. The owner, the two permission flags, the paging numbers and
 * the current category with its fields are kept as plain members, apart from the widgets. Read
 * accessors give out the widgets, the record model and the input form as raw pointers, so other
 * code can inspect or drive the dialog.
 */
#pragma once

#include "members/ExtraRecords.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class Tfm_ExtraRecordInput;

// "附属记录表": the extra records of one owner (a member, or the shop) in
// one category, 25 a page, with their input form and the way to the
// category editor.
class Tfm_ExtraRecordList : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_ExtraRecordList(QWidget* parent = nullptr);
    ~Tfm_ExtraRecordList() override;

    // Shows the list modally starting on the category (0: the first); on
    // return the category holds the one selected at close, 0 when none.
    static void ShowOwnerRecords(int ownerKind, const QString& ownerTitle, int ownerId,
                                 bool canManageCategories, bool canEditRecords, int& categoryId);

    // Takes the category by value, unlike ShowOwnerRecords, so a later selection cannot reach the
    // caller through this parameter.
    void Init(int ownerKind, const QString& ownerTitle, int ownerId, bool canManageCategories,
              bool canEditRecords, int categoryId);
    void LoadCategory();
    void Requery();
    void RefreshControls();

    void AppendRecord();
    void ModifyRecord();
    void DeleteCurrentRecord();
    void ManageCategories();
    void GoToPage(int pageIndex);

    int CurrentCategoryId() const;
    int PageIndex() const { return m_pageIndex; }
    int PageCount() const { return m_pageCount; }
    int RecordCount() const { return m_recordCount; }
    int CurrentRow() const;
    const QList<TExtraRecordField>& Fields() const { return m_fields; }

    QComboBox* CategoryBox() const { return ComboBox_Category; }
    QStackedWidget* Pages() const { return m_pages; }
    QTableView* Grid() const { return DBGridEh_Record; }
    QStandardItemModel* Records() const { return m_records; }
    QLabel* PageIndexLabel() const { return Label_PageIndex; }
    QLabel* RecordCountLabel() const { return Label_RecordCount; }
    QLabel* EmptyText() const { return m_emptyText; }
    Tfm_ExtraRecordInput* InputForm() const { return m_input; }
    QPushButton* Button(const QString& caption) const;

private:
    void FillCategories(int categoryId);
    void SaveRecord(QVariantMap& record);
    bool CheckFields() const;
    void SetupGrid();

    TExtraRecords m_data;
    int m_ownerKind = 0;
    int m_ownerId = 0;
    // Both rights start as false, so a dialog that has not been given them counts as having none.
    bool m_canManage = false;
    bool m_canEdit = false;
    // The paging numbers start at 0, the state of a list without records. At 25 records a page, 51
    // records need 3 pages.
    int m_pageIndex = 0;
    int m_pageCount = 0;
    int m_recordCount = 0;
    TExtraRecordCategory m_category;
    QList<TExtraRecordField> m_fields;
    QStandardItemModel* m_records = nullptr;
    Tfm_ExtraRecordInput* m_input = nullptr;

    // The widget pointers from here down have no initialiser, unlike m_records and m_input, so
    // they must be assigned before an accessor or a slot reads them.
    QComboBox* ComboBox_Category;
    QPushButton* Btn_CateMgr;
    QStackedWidget* m_pages;
    QLabel* m_emptyText;
    QTableView* DBGridEh_Record;
    QPushButton* Btn_AppendRecord;
    QPushButton* Btn_ModifyRecord;
    QPushButton* Btn_DeleteRecord;
    QPushButton* Btn_First;
    QPushButton* Btn_Prior;
    QPushButton* Btn_Next;
    QPushButton* Btn_Last;
    QLabel* Label_PageIndex;
    QLabel* Label_RecordCount;
};
