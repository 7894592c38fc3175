#pragma once

#include "core/PickList.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

// One field of an extra-record category as the category editor holds it.
struct TExtraRecordField
{
    int intID = 0; // negative while the field is not stored yet
    int intIndex = 0;
    int intDataType = 1;
    QString vhrName;
    QString vhrLabelName;
    QString vhrItems;
    int intListWidth = 0;
    int intImageWidth = 120;
    int intImageHeight = 90;
    QString vhrUnit;
    bool bitListShow = false;
    int intKeyMax = 0;

    // A short text chosen from a list.
    bool DropDownSelect() const { return intDataType == 1 && !vhrItems.isEmpty(); }
};

// The items of a short-text or check-box field as vhrItems stores them: a
// marker for the services, the products or the employees, or the own items
// URL-encoded (GB2312 bytes, a blank as "+") and joined by "&", each of a
// check-box field preceded by its key and ",".
namespace ExtraFieldItems {

enum Mode
{
    Custom,
    ServiceItems,
    ProductItems,
    Employee
};

struct Item
{
    int key = 0;
    QString text;
};

// The mode of the stored text; the own items are appended to items.
Mode Read(const QString& stored, int kind, QList<Item>& items);
// The stored text of a mode (the own items only for Custom).
QString Write(Mode mode, const QList<Item>& items, int kind);

} // namespace ExtraFieldItems

// The fields of the category being edited: the grid's rows (the fields in
// position order) and the one row that is being inserted or edited, with
// the rules of a field row. Removed fields are kept aside until the category
// is saved, where their stored rows are deleted.
class TExtraRecordFieldTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum State
    {
        Browse,
        Editing,
        Inserting
    };
    enum Column
    {
        ColIndex,
        ColName,
        ColKind,
        ColUnit,
        ColListWidth,
        ColListShow,
        ColDropDown,
        ColumnCount
    };

    explicit TExtraRecordFieldTable(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Replaces the fields (any order; sorted by position) without the row
    // rules; the first becomes current and the temporary ids start again.
    void Load(QList<TExtraRecordField> fields);
    void Clear() { Load({}); }

    int Count() const { return int(m_rows.size()); }
    const TExtraRecordField& At(int row) const { return m_rows.at(row); }
    // The row of the current field; -1 without fields.
    int CurrentRow() const { return m_current; }
    void SetCurrentRow(int row);
    // Position of the current field; 0 without fields.
    int CurrentIndex() const { return m_current >= 0 ? m_rows.at(m_current).intIndex : 0; }
    // The highest position in use.
    int HighestIndex() const { return Count(); }

    // ---- the row being inserted or edited ----
    State GetState() const { return m_state; }
    const TExtraRecordField& Buffer() const { return m_buffer; }
    // A new field: the next temporary id, a short text, a picture of
    // 120 x 90, the next position.
    void Append();
    // Puts the current field in edit; raises without fields.
    void Edit();
    // Each change of the name is copied into the list caption.
    void SetName(const QString& name);
    void SetLabelName(const QString& label);
    // A new kind sets the list width and visibility of its kind and empties
    // the unit; KindChanged then tells the open dialog.
    void SetKind(int kind);
    void SetListWidth(int width);
    void SetUnit(const QString& unit);
    void SetListShow(bool show);
    void SetItems(const QString& items);
    void SetKeyMax(int keyMax);
    void SetImageWidth(int width);
    void SetImageHeight(int height);
    // Checks the row and takes it into the table (it becomes current);
    // raises the reason of a refusal, the row staying in edit.
    void Post();
    void Cancel();
    // The reason a field row cannot be stored; empty when it can.
    static QString CheckField(const TExtraRecordField& field);

    // ---- changes of the field list ----
    // Removes the current field: the fields after it move up one place; the
    // current row becomes the first when the removed field was one of the
    // first two, else the one before it.
    void RemoveCurrent();
    // Swaps the current field with its neighbour (step -1 up, 1 down); the
    // moved field stays current. False when there is no such neighbour.
    bool MoveCurrent(int step);

    // Every field to store: the table's and the removed ones (position 0).
    QList<TExtraRecordField> FieldsToSave() const;
    // After a save: stored ids replace the temporary ones; removed fields
    // are forgotten.
    void ApplySaved(const QHash<int, int>& storedIds);

    // Called after a field row was posted.
    std::function<void()> OnPosted;
    // Called after the kind of the row being edited changed.
    std::function<void()> OnKindChanged;

private:
    void requireEditing() const;
    void sortRows(int currentId);

    QList<TExtraRecordField> m_rows;
    QList<TExtraRecordField> m_removed;
    TExtraRecordField m_buffer;
    State m_state = Browse;
    int m_current = -1;
    int m_nextTempId = -1;
    TPickList m_kinds;
};
