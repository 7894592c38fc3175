#pragma once

#include "core/PickList.h"
#include "members/ExtraRecordFieldTable.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// The category row the editor works on.
struct TExtraRecordCategory
{
    int intID = 0; // -1 for a category not stored yet, 0 for none
    QString vhrCode;
    QString vhrName;
    QDateTime dtmCreateTime;
    int intFormWidth = 400;
    int intFormHeight = 300;
    int intColNumber = 2;
    int intIsGlobal = 0;
    bool bitIsGlobal = false;
    int intCanModify = 1;

    bool CanModify() const { return intCanModify != 0; }
};

// The data side of the extra-record category editor: the categories of one
// owner kind, the memory copy of the current category and its fields, the
// editor's flags, and the save and delete of a category, each one unit of
// work on the common module's connection.
class TExtraRecordCateEditor : public QObject
{
    Q_OBJECT
public:
    explicit TExtraRecordCateEditor(int ownerKind, QObject* parent = nullptr);

    int OwnerKind() const { return m_ownerKind; }
    const TExtraRecordCategory& Category() const { return m_category; }
    TExtraRecordFieldTable* Fields() const { return m_fields; }
    bool IsLoaded() const { return m_category.intID != 0; }
    // Unsaved changes.
    bool IsModified() const { return m_modified; }
    // Something was saved or deleted.
    bool IsChanged() const { return m_changed; }

    // The owner kind's categories as code ":" name with their ids; a new
    // category not saved yet comes last with id 0.
    void FillCategoryList(TPickList& list) const;
    // Loads the category of a listed item: a stored one by its id; id 0 a
    // new category named after the item text's part behind the first ":";
    // a negative id leaves the editor without a category.
    void LoadCategory(int id, const QString& itemText);
    // Starts a new category under the trimmed name, refused when it is empty
    // or one of the listed names. Nothing is stored before the save.
    void NewCategory(const QString& name, const TPickList& listed);

    // Changes of the category row; each marks the editor modified.
    void SetName(const QString& name);
    void SetFormWidth(int width);
    void SetFormHeight(int height);
    void SetColNumber(int columns);
    // The reason the category row cannot be stored; empty when it can.
    QString CheckCategory() const;

    // Stores the category with its fields in one unit of work. Raises the
    // refusal of the category row or the database's error; nothing is
    // written then and the editor stays modified.
    void SaveCategory();
    // Deletes the stored category and its fields in one unit of work; the
    // editor is left without a category.
    void DeleteCategory();

    // Removes the current field (the caller asked first).
    void RemoveCurrentField();
    // Moves the current field one place up (-1) or down (1).
    void MoveCurrentField(int step);

    // Which controls of the editor are enabled.
    struct TControls
    {
        bool newCategory = false;
        bool deleteCategory = false;
        bool save = false;
        bool cancel = false;
        bool categoryBox = false;
        bool newField = false;
        bool editField = false; // also "删除字段"
        bool fieldUp = false;
        bool fieldDown = false;
        bool categoryEdits = false;
    };
    TControls Controls(bool categoriesListed) const;

private:
    void startNewCategory(const QString& name);
    void markModified();

    int m_ownerKind;
    TExtraRecordCategory m_category;
    TExtraRecordFieldTable* m_fields;
    bool m_modified = false;
    bool m_changed = false;
};
